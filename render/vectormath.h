// Loops of the fast engine over arrays of samples, two lanes at a time without a branch per
// sample, giving the bits of the single-value functions (nodemath, exactmath) in every lane.
// Only operations that IEEE arithmetic defines exactly appear: +, -, *, / of two doubles,
// comparisons, and bitwise selects of whole lanes.
#pragma once

#include "exactmath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vectormath {

using V = double __attribute__((vector_size(16)));
using M = std::int64_t __attribute__((vector_size(16)));   // a lane mask: all ones or all zeros

inline V Load(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
inline V Splat(double d) { return V{d, d}; }
inline M AsMask(V v) { return std::bit_cast<M>(v); }
inline V AsDouble(M m) { return std::bit_cast<V>(m); }
// The lanes of a where m is set, of b elsewhere.
inline V Select(M m, V a, V b) { return AsDouble((m & AsMask(a)) | (~m & AsMask(b))); }

inline constexpr std::int64_t kSign = static_cast<std::int64_t>(exactmath::kSignBit);

// exactmath::Frac in every lane.
inline V Frac(V v)
{
    const M sign = AsMask(v) & kSign;
    const V a = AsDouble(AsMask(v) & ~kSign);
    const V two52 = Splat(exactmath::kTwo52);
    V t = (a + two52) - two52;
    t = t - AsDouble((t > a) & AsMask(Splat(1.0)));
    const M small = a < two52;
    // Beyond 2^52 every double is an integer: a - a is 0, or NaN for NaN; infinities give 0.
    V f = a - Select(small, t, a);
    f = AsDouble(AsMask(f) & ~(a == Splat(__builtin_inf())));
    return AsDouble(AsMask(f) | sign);
}

#if defined(__SSE2__)
inline V Sqrt(V v) { return _mm_sqrt_pd(v); }
#else
inline V Sqrt(V v) { return V{std::sqrt(v[0]), std::sqrt(v[1])}; }
#endif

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
inline V Saw(V v)
{
    const V f2 = Splat(2.0) * Frac(v);
    return Select(v >= Splat(0.0), f2 - Splat(1.0), f2 + Splat(1.0));
}

// The node "div1" per lane: 0 where a = 0, otherwise the fractional part of a / b.
inline V Div1(V a, V b)
{
    return AsDouble(AsMask(Frac(a / b)) & ~(a == Splat(0.0)));
}

// The node "fmod" for one value: b where b = 0, otherwise fmod(a, b).
inline double FmodNode(double a, double b)
{
    return b == 0 ? b : exactmath::Fmod(a, b);
}

// The lanes where |a| < 16 |b|: four steps of exact long division (each r - |b| 2^k has
// |b| 2^k <= r < |b| 2^(k+1)). `other` is set in the lanes left to FmodNode.
inline V FmodSteps(V a, V b, M& other)
{
    const M signA = AsMask(a) & kSign;
    const V ax = AsDouble(AsMask(a) & ~kSign);
    const V bx = AsDouble(AsMask(b) & ~kSign);
    const M zero = b == Splat(0.0);
    const M steps = ax < bx * Splat(16.0);
    V r = ax;
    const V b8 = bx * Splat(8.0), b4 = bx * Splat(4.0), b2 = bx * Splat(2.0);
    r = Select(r >= b8, r - b8, r);
    r = Select(r >= b4, r - b4, r);
    r = Select(r >= b2, r - b2, r);
    r = Select(r >= bx, r - bx, r);
    other = ~(steps | zero);
    return Select(zero, b, AsDouble(AsMask(r) | signA));
}

// out[s] = f(a[s]) for a function of lanes and its single-value twin; out may be a.
template <typename FV, typename F1>
inline void Map1(int n, double* out, const double* a, FV fv, F1 f1)
{
    int s = 0;
    for (; s + 2 <= n; s += 2)
        Store(out + s, fv(Load(a + s)));
    for (; s < n; ++s)
        out[s] = f1(a[s]);
}

template <typename FV, typename F1>
inline void Map2(int n, double* out, const double* a, const double* b, FV fv, F1 f1)
{
    int s = 0;
    for (; s + 2 <= n; s += 2)
        Store(out + s, fv(Load(a + s), Load(b + s)));
    for (; s < n; ++s)
        out[s] = f1(a[s], b[s]);
}

inline void FracArray(int n, double* out, const double* v)
{
    Map1(n, out, v, [](V x) { return Frac(x); }, [](double x) { return exactmath::Frac(x); });
}

// The node "fmod" over arrays; the lanes that four steps cannot finish are done one by
// one (before the store, since `out` may be a or b). Such lanes are rare in pictures.
inline void FmodArray(int n, double* out, const double* a, const double* b)
{
    int s = 0;
    for (; s + 2 <= n; s += 2) {
        const V va = Load(a + s), vb = Load(b + s);
        M other;
        V r = FmodSteps(va, vb, other);
        if ((other[0] | other[1]) != 0) {
            if (other[0])
                r[0] = FmodNode(va[0], vb[0]);
            if (other[1])
                r[1] = FmodNode(va[1], vb[1]);
        }
        Store(out + s, r);
    }
    for (; s < n; ++s)
        out[s] = FmodNode(a[s], b[s]);
}

} // namespace vectormath
