// Loops of the fast engine over arrays of samples, several lanes at a time without a branch
// per sample, giving the bits of the single-value functions (nodemath, exactmath) in every
// lane. Only operations that IEEE arithmetic defines exactly appear: +, -, *, / and square
// roots of doubles, comparisons, and bitwise selects of whole lanes; they give the same bits
// in vectors of any width, so every function here is written once for two and four lanes.
// The fractional part, the square root and the remainder have second forms for four lanes
// with the rounding to an integer, the 256-bit square root and the fused multiply-add of
// AVX2 processors, themselves exactly defined (Avx2Lanes, FmodArrayFused).
#pragma once

#include "exactmath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vectormath {

template <int N>
struct Lanes;
template <>
struct Lanes<2> {
    using V = double __attribute__((vector_size(16)));
    using M = std::int64_t __attribute__((vector_size(16)));   // a lane mask: all ones or all zeros
};
template <>
struct Lanes<4> {
    using V = double __attribute__((vector_size(32)));
    using M = std::int64_t __attribute__((vector_size(32)));
};

// Two lanes: what every x86-64 processor has.
using V = Lanes<2>::V;
using M = Lanes<2>::M;

template <typename T>
inline constexpr int kLanes = static_cast<int>(sizeof(T) / sizeof(double));
template <typename T>
using MaskOf = typename Lanes<kLanes<T>>::M;
template <typename T>
using DoublesOf = typename Lanes<kLanes<T>>::V;

template <typename VT = V>
inline VT Load(const double* p)
{
    VT v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename VT>
inline void Store(double* p, VT v)
{
    std::memcpy(p, &v, sizeof v);
}
template <typename VT = V>
inline VT Splat(double d)
{
    VT v = {};
    for (int i = 0; i < kLanes<VT>; ++i)
        v[i] = d;
    return v;
}
template <typename VT>
inline MaskOf<VT> AsMask(VT v)
{
    return std::bit_cast<MaskOf<VT>>(v);
}
template <typename MT>
inline DoublesOf<MT> AsDouble(MT m)
{
    return std::bit_cast<DoublesOf<MT>>(m);
}
// The lanes of a where m is set, of b elsewhere.
template <typename VT>
inline VT Select(MaskOf<VT> m, VT a, VT b)
{
    return AsDouble((m & AsMask(a)) | (~m & AsMask(b)));
}
// The lanes of a mask that are set, as bits from bit 0: the lanes' signs at once.
template <typename MT>
inline int LaneBits(MT m)
{
    if constexpr (kLanes<MT> == 4) {
        return LaneBits(__builtin_shufflevector(m, m, 0, 1)) | LaneBits(__builtin_shufflevector(m, m, 2, 3)) << 2;
    } else {
#if defined(__SSE2__)
        return _mm_movemask_pd(std::bit_cast<__m128d>(m));
#else
        return (m[0] != 0 ? 1 : 0) | (m[1] != 0 ? 2 : 0);
#endif
    }
}

// Whether any lane of a mask is set (four lanes folded to two first).
template <typename MT>
inline bool Any(MT m)
{
    if constexpr (kLanes<MT> == 4)
        return Any(__builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3));
    else
        return LaneBits(m) != 0;
}

inline constexpr std::int64_t kSign = static_cast<std::int64_t>(exactmath::kSignBit);

// exactmath::Frac in every lane.
template <typename VT>
inline VT Frac(VT v)
{
    const MaskOf<VT> sign = AsMask(v) & kSign;
    const VT a = AsDouble(AsMask(v) & ~kSign);
    const VT two52 = Splat<VT>(exactmath::kTwo52);
    VT t = (a + two52) - two52;
    t = t - AsDouble((t > a) & AsMask(Splat<VT>(1.0)));
    const MaskOf<VT> small = a < two52;
    // Beyond 2^52 every double is an integer: a - a is 0, or NaN for NaN; infinities give 0.
    VT f = a - Select(small, t, a);
    f = AsDouble(AsMask(f) & ~(a == Splat<VT>(__builtin_inf())));
    return AsDouble(AsMask(f) | sign);
}

// The square root of every lane, two lanes at a time.
template <typename VT>
inline VT Sqrt(VT v)
{
    VT r = {};
    for (int i = 0; i < kLanes<VT>; i += 2) {
#if defined(__SSE2__)
        const V half = _mm_sqrt_pd(V{v[i], v[i + 1]});
#else
        const V half{std::sqrt(v[i]), std::sqrt(v[i + 1])};
#endif
        r[i] = half[0];
        r[i + 1] = half[1];
    }
    return r;
}

// The fractional part and the square root for the loops: as above in vectors of any width
// (`PortableLanes`), or with single instructions of AVX2 processors on four lanes, for code
// compiled for them (`Avx2Lanes`). There, the fractional part is |v| - trunc(|v|) with the
// rounding toward zero, exact (a multiple of the last place of |v| below 1), 0 for integers
// and NaN for NaN (quiet, payload kept), as above; infinities give 0 as above. The square
// root is correctly rounded at any width. Both work on the vector in place: a 256-bit vector
// passed by value between code built with and without AVX would change hands differently on
// each side (and some compilers refuse it).
struct PortableLanes {
    template <typename VT>
    static void Frac(VT& v)
    {
        v = vectormath::Frac(v);
    }
    template <typename VT>
    static void Sqrt(VT& v)
    {
        v = vectormath::Sqrt(v);
    }
};
#if defined(__x86_64__) || defined(__i386__)
// Written with the processor's own operations alone, so that no function compiled without
// AVX is called with or for a 256-bit vector, whatever the compiler inlines.
struct Avx2Lanes {
    using VT = Lanes<4>::V;
    [[gnu::target("avx2")]] static void Frac(VT& v)
    {
        const __m256d sign = _mm256_set1_pd(-0.0);
        const __m256d a = _mm256_andnot_pd(sign, v);
        const __m256d f = _mm256_sub_pd(a, _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
        const __m256d finite = _mm256_andnot_pd(_mm256_cmp_pd(a, _mm256_set1_pd(__builtin_inf()), _CMP_EQ_OQ), f);
        v = _mm256_or_pd(finite, _mm256_and_pd(sign, v));
    }
    [[gnu::target("avx2")]] static void Sqrt(VT& v) { v = _mm256_sqrt_pd(v); }
};
#endif

// The fractional part and the square root by `Ops`, for lanes passed by value.
template <typename Ops, typename VT>
inline VT FracBy(VT v)
{
    Ops::Frac(v);
    return v;
}
template <typename Ops, typename VT>
inline VT SqrtBy(VT v)
{
    Ops::Sqrt(v);
    return v;
}

// nodemath::Saw and the node "div1" with the exact fractional part, one value.
inline double SawScalar(double v)
{
    return v >= 0 ? 2 * exactmath::Frac(v) - 1 : 2 * exactmath::Frac(v) + 1;
}
inline double Div1Scalar(double a, double b)
{
    return a == 0 ? 0 : exactmath::Frac(a / b);
}

// nodemath::Saw in every lane.
template <typename Ops = PortableLanes, typename VT>
inline VT Saw(VT v)
{
    const VT f2 = Splat<VT>(2.0) * FracBy<Ops>(v);
    return Select(v >= Splat<VT>(0.0), f2 - Splat<VT>(1.0), f2 + Splat<VT>(1.0));
}

// The node "div1" per lane: 0 where a = 0, otherwise the fractional part of a / b.
template <typename Ops = PortableLanes, typename VT>
inline VT Div1(VT a, VT b)
{
    return AsDouble(AsMask(FracBy<Ops>(a / b)) & ~(a == Splat<VT>(0.0)));
}

// The node "fmod" for one value: b where b = 0, otherwise fmod(a, b).
inline double FmodNode(double a, double b)
{
    return b == 0 ? b : exactmath::Fmod(a, b);
}

// The lanes where |a| < 16 |b|: four steps of exact long division (each r - |b| 2^k has
// |b| 2^k <= r < |b| 2^(k+1)). `other` is set in the lanes left to FmodNode.
template <typename VT>
inline VT FmodSteps(VT a, VT b, MaskOf<VT>& other)
{
    const MaskOf<VT> signA = AsMask(a) & kSign;
    const VT ax = AsDouble(AsMask(a) & ~kSign);
    const VT bx = AsDouble(AsMask(b) & ~kSign);
    const MaskOf<VT> zero = b == Splat<VT>(0.0);
    const MaskOf<VT> steps = ax < bx * Splat<VT>(16.0);
    VT r = ax;
    const VT b8 = bx * Splat<VT>(8.0), b4 = bx * Splat<VT>(4.0), b2 = bx * Splat<VT>(2.0);
    r = Select(r >= b8, r - b8, r);
    r = Select(r >= b4, r - b4, r);
    r = Select(r >= b2, r - b2, r);
    r = Select(r >= bx, r - bx, r);
    other = ~(steps | zero);
    return Select(zero, b, AsDouble(AsMask(r) | signA));
}

// n copies of v.
template <typename VT = V>
inline void FillArray(double* out, int n, double v)
{
    constexpr int w = kLanes<VT>;
    const VT lanes = Splat<VT>(v);
    int s = 0;
    for (; s + w <= n; s += w)
        Store(out + s, lanes);
    for (; s < n; ++s)
        out[s] = v;
}

// out[s] = f(a[s]) for a function of lanes and its single-value twin; out may be a.
template <typename VT = V, typename FV, typename F1>
inline void Map1(int n, double* out, const double* a, FV fv, F1 f1)
{
    constexpr int w = kLanes<VT>;
    int s = 0;
    for (; s + w <= n; s += w)
        Store(out + s, fv(Load<VT>(a + s)));
    for (; s < n; ++s)
        out[s] = f1(a[s]);
}

template <typename VT = V, typename FV, typename F1>
inline void Map2(int n, double* out, const double* a, const double* b, FV fv, F1 f1)
{
    constexpr int w = kLanes<VT>;
    int s = 0;
    for (; s + w <= n; s += w)
        Store(out + s, fv(Load<VT>(a + s), Load<VT>(b + s)));
    for (; s < n; ++s)
        out[s] = f1(a[s], b[s]);
}

template <typename VT = V>
inline void FracArray(int n, double* out, const double* v)
{
    Map1<VT>(n, out, v, [](VT x) { return Frac(x); }, [](double x) { return exactmath::Frac(x); });
}

// The node "fmod" over arrays; the lanes that four steps cannot finish are done one by
// one (before the store, since `out` may be a or b). Such lanes are rare in pictures.
template <typename VT = V>
inline void FmodArray(int n, double* out, const double* a, const double* b)
{
    constexpr int w = kLanes<VT>;
    int s = 0;
    for (; s + w <= n; s += w) {
        const VT va = Load<VT>(a + s), vb = Load<VT>(b + s);
        MaskOf<VT> other;
        VT r = FmodSteps(va, vb, other);
        if (Any(other)) {
            // Through memory, and from a and b again: the common path keeps its vectors
            // in registers.
            double lanes[w];
            const int left = LaneBits(other);
            Store(lanes, r);
            for (int i = 0; i < w; ++i)
                if ((left >> i) & 1)
                    lanes[i] = FmodNode(a[s + i], b[s + i]);
            r = Load<VT>(lanes);
        }
        Store(out + s, r);
    }
    for (; s < n; ++s)
        out[s] = FmodNode(a[s], b[s]);
}

#if defined(__x86_64__) || defined(__i386__)
// The node "fmod" over arrays on processors with AVX2 and fused multiply-add, for code
// compiled for them (the wide runner): r = |a| - q |b| with q the truncated quotient of the
// rounded |a| / |b|, by one fused multiply-add, and |b| added where r < 0. Exact wherever the
// quotient is below 2^52: rounding cannot carry it across an integer downward (integers below
// 2^52 are doubles), so q is the true quotient's integer part or one more; r then lies
// strictly between -|b| and |b| and is a multiple of the last place of |b| (as |a| is where
// |a| >= |b|), hence a double, which the fused operation gives unrounded, and so is r + |b|.
// Lanes with larger quotients, infinities or NaN are done one by one. Written with the
// processor's own operations alone, as Avx2Lanes is.
[[gnu::target("avx2,fma")]] inline void FmodArrayFused(int n, double* out, const double* a, const double* b)
{
    const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
    int s = 0;
    for (; s + 4 <= n; s += 4) {
        const __m256d va = _mm256_loadu_pd(a + s), vb = _mm256_loadu_pd(b + s);
        const __m256d ax = _mm256_andnot_pd(sign, va), bx = _mm256_andnot_pd(sign, vb);
        const __m256d t = _mm256_div_pd(ax, bx);
        const __m256d q = _mm256_round_pd(t, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        __m256d r = _mm256_fnmadd_pd(q, bx, ax);
        r = _mm256_blendv_pd(r, _mm256_add_pd(r, bx), _mm256_cmp_pd(r, zero, _CMP_LT_OQ));
        r = _mm256_or_pd(r, _mm256_and_pd(sign, va));
        const __m256d divisorZero = _mm256_cmp_pd(vb, zero, _CMP_EQ_OQ);
        r = _mm256_blendv_pd(r, vb, divisorZero);
        const __m256d exact = _mm256_and_pd(_mm256_cmp_pd(t, _mm256_set1_pd(exactmath::kTwo52), _CMP_LT_OQ),
                                            _mm256_cmp_pd(bx, _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ));
        const int left = ~_mm256_movemask_pd(_mm256_or_pd(exact, divisorZero)) & 15;
        _mm256_storeu_pd(out + s, r);
        if (left != 0) {
            // Rare: after the store, from a and b as loaded (out may be either of them).
            double va1[4], vb1[4];
            _mm256_storeu_pd(va1, va);
            _mm256_storeu_pd(vb1, vb);
            for (int i = 0; i < 4; ++i)
                if ((left >> i) & 1)
                    out[s + i] = FmodNode(va1[i], vb1[i]);
        }
    }
    for (; s < n; ++s)
        out[s] = FmodNode(a[s], b[s]);
}
#endif

} // namespace vectormath
