// The four-lane exp and log (libmlanes.h). Every step is the library's, in its order: each
// fused multiply-add is one that its FMA build computes, and no other operation is fused.
#include "libmlanes.h"

#include "libmtables.h"
#include "widevectors.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESU_LIBM_LANES 1
#endif

namespace libmlanes {

#if TESU_LIBM_LANES

namespace {

// exp: x = k ln2/128 + r, exp(x) = 2^(k/128) exp(r).
constexpr double kInvLn2N = 0x1.71547652b82fep0 * 128;
constexpr double kNegLn2HiN = -0x1.62e42fefa0000p-8;
constexpr double kNegLn2LoN = -0x1.cf79abc9e3b3ap-47;
constexpr double kShift = 0x1.8p52;
constexpr double kExpC2 = 0x1.ffffffffffdbdp-2;
constexpr double kExpC3 = 0x1.555555555543cp-3;
constexpr double kExpC4 = 0x1.55555cf172b91p-5;
constexpr double kExpC5 = 0x1.1111167a4d017p-7;

// log: x = 2^k z, log(x) = k ln2 + log(c) + log1p(z/c - 1).
constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
constexpr double kLogA0 = -0x1.0000000000001p-1;
constexpr double kLogA1 = 0x1.555555551305bp-2;
constexpr double kLogA2 = -0x1.fffffffeb459p-3;
constexpr double kLogA3 = 0x1.999b324f10111p-3;
constexpr double kLogA4 = -0x1.55575e506c89fp-3;
constexpr std::int64_t kLogOff = 0x3fe6000000000000;
constexpr std::int64_t kNearOneLow = 0x3fee000000000000;    // 1 - 0x1p-4
constexpr std::int64_t kNearOneHigh = 0x3ff1090000000000;   // 1 + 0x1.09p-4

// pow's logarithm: the same ln2, another table and polynomial, more bits.
constexpr std::int64_t kPowLogOff = 0x3fe6955500000000;
constexpr double kPowA[7] = {-0x1p-1,
                             0x1.555555555556p-2 * -2,
                             -0x1.0000000000006p-2 * -2,
                             0x1.999999959554ep-3 * 4,
                             -0x1.555555529a47ap-3 * 4,
                             0x1.2495b9b4845e9p-3 * -8,
                             -0x1.0002b8b263fc3p-3 * -8};

// k of x = 2^k z (x's exponent less that of the table's interval) from tmp = ix - OFF: the top
// 12 bits with their sign, as a double through 1.5 * 2^52 + k.
[[gnu::target("avx2,fma")]] inline __m256d SignedExponent(__m256i tmp)
{
    const __m256i k = _mm256_sub_epi64(_mm256_xor_si256(_mm256_srli_epi64(tmp, 52), _mm256_set1_epi64x(0x800)),
                                       _mm256_set1_epi64x(0x800));
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(k, _mm256_set1_epi64x(0x4338000000000000))),
                         _mm256_set1_pd(0x1.8p52));
}

// x = 2^k z, z within the table's interval [OFF, 2 OFF): z, k as a double and the index i of
// z's subinterval.
struct Split {
    __m256d z, kd;
    __m256i i;
};
[[gnu::target("avx2,fma")]] inline Split SplitExponent(__m256i ix, std::int64_t off)
{
    const __m256i tmp = _mm256_sub_epi64(ix, _mm256_set1_epi64x(off));
    const __m256i iz = _mm256_sub_epi64(ix, _mm256_and_si256(tmp, _mm256_set1_epi64x(static_cast<long long>(0xfff0000000000000ull))));
    return {_mm256_castsi256_pd(iz), SignedExponent(tmp),
            _mm256_and_si256(_mm256_srli_epi64(tmp, 45), _mm256_set1_epi64x(127))};
}

[[gnu::target("avx2,fma")]] inline void ExpOutside(__m256d x, __m256i& special);
[[gnu::target("avx2,fma")]] inline __m256d ExpReduce(__m256d x, __m256i& ki);
[[gnu::target("avx2,fma")]] inline __m256d ExpFromReduced(__m256d r, __m256i ki);

// Four lanes of exp, and in `special` the lanes that the library computes on another path.
[[gnu::target("avx2,fma")]] inline __m256d Exp4(__m256d x, __m256i& special)
{
    ExpOutside(x, special);
    __m256i ki;
    const __m256d r = ExpReduce(x, ki);
    return ExpFromReduced(r, ki);
}

// Pow's logarithm of x (positive and normal) as hi + lo.
[[gnu::target("avx2,fma")]] inline __m256d PowLog4(__m256i ix, __m256d& lo)
{
    const auto [z, kd, i] = SplitExponent(ix, kPowLogOff);
    const __m256i four = _mm256_slli_epi64(i, 2);
    const __m256d invc = _mm256_i64gather_pd(libmtables::kPowLogTable, four, 8);
    const __m256d logc = _mm256_i64gather_pd(libmtables::kPowLogTable + 2, four, 8);
    const __m256d logctail = _mm256_i64gather_pd(libmtables::kPowLogTable + 3, four, 8);
    const __m256d t1 = _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Hi), logc);
    const __m256d lo1 = _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Lo), logctail);
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d ar = _mm256_mul_pd(r, _mm256_set1_pd(kPowA[0]));
    const __m256d u1 = _mm256_fmadd_pd(r, _mm256_set1_pd(kPowA[2]), _mm256_set1_pd(kPowA[1]));
    const __m256d u2 = _mm256_fmadd_pd(r, _mm256_set1_pd(kPowA[4]), _mm256_set1_pd(kPowA[3]));
    const __m256d t2 = _mm256_add_pd(r, t1);
    const __m256d ar2 = _mm256_mul_pd(r, ar);
    const __m256d ar3 = _mm256_mul_pd(r, ar2);
    const __m256d lo3 = _mm256_fmsub_pd(ar, r, ar2);
    const __m256d lo2 = _mm256_add_pd(_mm256_sub_pd(t1, t2), r);
    const __m256d u3 = _mm256_fmadd_pd(r, _mm256_set1_pd(kPowA[6]), _mm256_set1_pd(kPowA[5]));
    const __m256d hi = _mm256_add_pd(t2, ar2);
    const __m256d v1 = _mm256_fmadd_pd(u3, ar2, u2);
    const __m256d lo4 = _mm256_add_pd(_mm256_sub_pd(t2, hi), ar2);
    const __m256d v2 = _mm256_fmadd_pd(ar2, v1, u1);
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(lo1, lo2), lo3), lo4);
    const __m256d l = _mm256_fmadd_pd(ar3, v2, sum);
    const __m256d y = _mm256_add_pd(hi, l);
    lo = _mm256_add_pd(_mm256_sub_pd(hi, y), l);
    return y;
}

// pow(x, y) for one y whose exponent the library's common path takes (see Pow).
[[gnu::target("avx2,fma")]] inline __m256d Pow4(__m256d x, __m256d y, __m256i& special)
{
    const __m256i ix = _mm256_castpd_si256(x);
    // x positive and normal: (top12 - 1) in [0, 0x7fd]
    const __m256i top = _mm256_sub_epi64(_mm256_srli_epi64(ix, 52), _mm256_set1_epi64x(1));
    special = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), top),
                              _mm256_cmpgt_epi64(top, _mm256_set1_epi64x(0x7fd)));
    __m256d llo;
    const __m256d lhi = PowLog4(ix, llo);
    const __m256d ehi = _mm256_mul_pd(y, lhi);
    const __m256d elo = _mm256_fmadd_pd(y, llo, _mm256_fmsub_pd(lhi, y, ehi));
    __m256i expSpecial;
    ExpOutside(ehi, expSpecial);
    special = _mm256_or_si256(special, expSpecial);
    __m256i ki;
    const __m256d r = _mm256_add_pd(elo, ExpReduce(ehi, ki));
    return ExpFromReduced(r, ki);
}

// Lanes of exp's argument outside its common path: |x| below 2^-54, or 512 and above.
[[gnu::target("avx2,fma")]] inline void ExpOutside(__m256d x, __m256i& special)
{
    const __m256i ix = _mm256_castpd_si256(x);
    const __m256i abstop = _mm256_and_si256(_mm256_srli_epi64(ix, 52), _mm256_set1_epi64x(0x7ff));
    const __m256i biased = _mm256_sub_epi64(abstop, _mm256_set1_epi64x(0x3c9));
    special = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_setzero_si256(), biased),
                              _mm256_cmpgt_epi64(biased, _mm256_set1_epi64x(0x3e)));
}

// x = k ln2/128 + r: r, and k's bits in the low bits of `ki`.
[[gnu::target("avx2,fma")]] inline __m256d ExpReduce(__m256d x, __m256i& ki)
{
    __m256d kd = _mm256_fmadd_pd(x, _mm256_set1_pd(kInvLn2N), _mm256_set1_pd(kShift));
    ki = _mm256_castpd_si256(kd);
    kd = _mm256_sub_pd(kd, _mm256_set1_pd(kShift));
    const __m256d r = _mm256_fmadd_pd(kd, _mm256_set1_pd(kNegLn2HiN), x);
    return _mm256_fmadd_pd(kd, _mm256_set1_pd(kNegLn2LoN), r);
}

// 2^(k/128) exp(r).
[[gnu::target("avx2,fma")]] inline __m256d ExpFromReduced(__m256d r, __m256i ki)
{
    const __m256i idx = _mm256_slli_epi64(_mm256_and_si256(ki, _mm256_set1_epi64x(127)), 1);
    const __m256i top = _mm256_slli_epi64(ki, 45);
    const long long* table = reinterpret_cast<const long long*>(libmtables::kExpTable);
    const __m256d tail = _mm256_castsi256_pd(_mm256_i64gather_epi64(table, idx, 8));
    const __m256i sbits = _mm256_add_epi64(_mm256_i64gather_epi64(table + 1, idx, 8), top);
    const __m256d p1 = _mm256_fmadd_pd(r, _mm256_set1_pd(kExpC3), _mm256_set1_pd(kExpC2));
    const __m256d sum = _mm256_add_pd(r, tail);
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d p2 = _mm256_fmadd_pd(r, _mm256_set1_pd(kExpC5), _mm256_set1_pd(kExpC4));
    const __m256d b = _mm256_fmadd_pd(p1, r2, sum);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d tmp = _mm256_fmadd_pd(r4, p2, b);
    const __m256d scale = _mm256_castsi256_pd(sbits);
    return _mm256_fmadd_pd(scale, tmp, scale);
}

[[gnu::target("avx2,fma")]] inline __m256d Log4(__m256d x, __m256i& special)
{
    const __m256i ix = _mm256_castpd_si256(x);
    // Near 1, and below the normal numbers, negative, infinite or NaN: other paths.
    const __m256i nearOne = _mm256_and_si256(_mm256_cmpgt_epi64(ix, _mm256_set1_epi64x(kNearOneLow - 1)),
                                             _mm256_cmpgt_epi64(_mm256_set1_epi64x(kNearOneHigh), ix));
    const __m256i top16 = _mm256_srli_epi64(ix, 48);
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(0x10), top16),
                                            _mm256_cmpgt_epi64(top16, _mm256_set1_epi64x(0x7fef)));
    special = _mm256_or_si256(nearOne, outside);
    const auto [z, kd, i] = SplitExponent(ix, kLogOff);
    const __m256i pair = _mm256_slli_epi64(i, 1);
    const __m256d invc = _mm256_i64gather_pd(libmtables::kLogTable, pair, 8);
    const __m256d logc = _mm256_i64gather_pd(libmtables::kLogTable + 1, pair, 8);
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    const __m256d w = _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Hi), logc);
    const __m256d hi = _mm256_add_pd(r, w);
    const __m256d lo = _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Lo), _mm256_add_pd(_mm256_sub_pd(w, hi), r));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r3 = _mm256_mul_pd(r, r2);
    const __m256d q1 = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA2), _mm256_set1_pd(kLogA1));
    const __m256d q2 = _mm256_fmadd_pd(r, _mm256_set1_pd(kLogA4), _mm256_set1_pd(kLogA3));
    const __m256d q = _mm256_fmadd_pd(q2, r2, q1);
    const __m256d s1 = _mm256_fmadd_pd(r2, _mm256_set1_pd(kLogA0), lo);
    const __m256d s2 = _mm256_fmadd_pd(r3, q, s1);
    return _mm256_add_pd(s2, hi);
}

// The functions of two arguments, the second the same for every value.
[[gnu::target("avx2,fma")]] inline __m256d ExpLanes(__m256d x, __m256d, __m256i& special)
{
    return Exp4(x, special);
}
[[gnu::target("avx2,fma")]] inline __m256d LogLanes(__m256d x, __m256d, __m256i& special)
{
    return Log4(x, special);
}
double LibraryExp(double v, double)
{
    return std::exp(v);
}
double LibraryLog(double v, double)
{
    return std::log(v);
}
double LibraryPow(double v, double y)
{
    return std::pow(v, y);
}

// Four values at a time, the lanes of other paths and the last n % 4 values by the library.
template <__m256d (*Lanes)(__m256d, __m256d, __m256i&), double (*Library)(double, double)>
[[gnu::target("avx2,fma")]] void Apply(const double* in, double y, double* out, int n)
{
    const __m256d ys = _mm256_set1_pd(y);
    int s = 0;
    for (; s + 4 <= n; s += 4) {
        const __m256d x = _mm256_loadu_pd(in + s);
        __m256i special;
        const __m256d result = Lanes(x, ys, special);
        const int others = _mm256_movemask_pd(_mm256_castsi256_pd(special));
        if (others == 0) {
            _mm256_storeu_pd(out + s, result);
            continue;
        }
        alignas(32) double xs[4], results[4];
        _mm256_store_pd(xs, x);
        _mm256_store_pd(results, result);
        for (int l = 0; l < 4; ++l)
            out[s + l] = (others >> l) & 1 ? Library(xs[l], y) : results[l];
    }
    for (; s < n; ++s)
        out[s] = Library(in[s], y);
}

// Whether pow's common path takes every x with this y: |y| from 2^-65 to below 2^63 (the
// lanes leave out the other x themselves).
bool PowLanesTake(double y)
{
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    return ((bits >> 52) & 0x7ff) - 0x3be < 0x80;
}

// The values the check compares: each path's range densely, the edges of the paths, and
// numbers of every exponent.
bool SameAsLibrary()
{
    constexpr int kCount = 4096;
    static double in[kCount], out[kCount];
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const double edges[] = {0.0, -0.0, 1.0, -1.0, 0x1p-54, -0x1p-54, 511.9, 512.0, -745.2, 709.7, 1 - 0x1p-4,
                            1 + 0x1.09p-4, 0x1p-1022, 0x1p-1023, 1e300, HUGE_VAL, -HUGE_VAL, NAN};
    for (int pass = 0; pass < 3; ++pass) {
        int n = 0;
        for (double e : edges)
            in[n++] = e;
        while (n < kCount) {
            const std::uint64_t bits = next();
            double v;
            switch (n % 4) {
            case 0: v = static_cast<double>(bits >> 11) * 0x1p-53 * 4 - 2; break;              // [-2, 2)
            case 1: v = static_cast<double>(bits >> 11) * 0x1p-53 * 1400 - 700; break;        // exp's range
            case 2: v = static_cast<double>(bits >> 11) * 0x1p-53 * 0.25 + 0.875; break;      // log near 1
            default: std::memcpy(&v, &bits, sizeof v); break;                                  // any bits
            }
            in[n++] = v;
        }
        const double third = 1.0 / 3.0;
        if (pass == 0)
            Apply<ExpLanes, LibraryExp>(in, 0, out, kCount);
        else if (pass == 1)
            Apply<LogLanes, LibraryLog>(in, 0, out, kCount);
        else
            Apply<Pow4, LibraryPow>(in, third, out, kCount);
        for (int s = 0; s < kCount; ++s) {
            const double expected = pass == 0 ? std::exp(in[s]) : pass == 1 ? std::log(in[s]) : std::pow(in[s], third);
            if (std::memcmp(&expected, &out[s], sizeof expected) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool InUse()
{
    static const bool inUse = ProcessorHasWideVectors() && SameAsLibrary();
    return inUse;
}

void Exp(const double* in, double* out, int n)
{
    Apply<ExpLanes, LibraryExp>(in, 0, out, n);
}

void Log(const double* in, double* out, int n)
{
    Apply<LogLanes, LibraryLog>(in, 0, out, n);
}

void Pow(const double* in, double y, double* out, int n)
{
    if (PowLanesTake(y)) {
        Apply<Pow4, LibraryPow>(in, y, out, n);
        return;
    }
    for (int s = 0; s < n; ++s)
        out[s] = std::pow(in[s], y);
}

#else

bool InUse()
{
    return false;
}

void Exp(const double* in, double* out, int n)
{
    for (int s = 0; s < n; ++s)
        out[s] = std::exp(in[s]);
}

void Log(const double* in, double* out, int n)
{
    for (int s = 0; s < n; ++s)
        out[s] = std::log(in[s]);
}

void Pow(const double* in, double y, double* out, int n)
{
    for (int s = 0; s < n; ++s)
        out[s] = std::pow(in[s], y);
}

#endif

} // namespace libmlanes
