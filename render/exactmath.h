// The fractional part and the remainder of a division without a library call, to the bit
// what std::modf and std::fmod give for every input, and their loops over arrays.
//
// Both are exact operations: the fractional part of a double and the remainder of two
// doubles are themselves doubles, so any method that computes them exactly gives the
// library's bits. The methods here keep every intermediate step exact:
// - for |v| < 2^52, t = (|v| + 2^52) - 2^52 is |v| rounded to an integer, one less when
//   that rounded up is floor(|v|), and |v| - floor(|v|) is exact;
// - for |b| <= r < 2|b|, r - |b| is exact (Sterbenz), and so is every step of the long
//   division r -= |b| 2^k from the highest bit of the quotient down;
// - a longer division is done on the integer significands, 11 bits of quotient at a time.
// The sign of the result is the sign of the argument (of a for the remainder), zeros
// included; NaN keeps its sign and payload and becomes quiet, as in the library.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

// Every step must round to double: no wider intermediate precision.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must be evaluated in double precision");

namespace exactmath {

inline std::uint64_t Bits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline double FromBits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline constexpr std::uint64_t kSignBit = 0x8000000000000000ull;
inline constexpr double kTwo52 = 4503599627370496.0;   // 2^52: from here on every double is an integer

// The fractional part of v with the sign of v; +-0 for infinities and integers.
inline double Frac(double v)
{
    const std::uint64_t sign = Bits(v) & kSignBit;
    const double a = std::fabs(v);
    double f;
    if (a < kTwo52) {
        double t = (a + kTwo52) - kTwo52;
        if (t > a)
            t -= 1;
        f = a - t;
    } else if (a == a) {
        f = 0;   // an integer or an infinity
    } else {
        f = a - a;   // NaN: made quiet, payload kept
    }
    return FromBits(Bits(f) | sign);
}

namespace detail {

// |a| mod |b| for finite a and b with |a| >= |b| > 0, by long division of the integer
// significands; the sign is added by the caller.
inline double RemainderOfSignificands(std::uint64_t ia, std::uint64_t ib)
{
    constexpr std::uint64_t kFraction = (1ull << 52) - 1;
    int ea = static_cast<int>(ia >> 52), eb = static_cast<int>(ib >> 52);
    std::uint64_t ma = ia & kFraction, mb = ib & kFraction;
    // a = ma 2^(ea - 1075) with ea >= 1 for subnormals too.
    if (ea == 0)
        ea = 1;
    else
        ma |= 1ull << 52;
    if (eb == 0)
        eb = 1;
    else
        mb |= 1ull << 52;
    std::uint64_t r = ma % mb;
    for (int d = ea - eb; d > 0 && r != 0;) {
        const int s = d < 11 ? d : 11;   // r < 2^53: r << 11 fits in 64 bits
        r = (r << s) % mb;
        d -= s;
    }
    if (r == 0)
        return 0;
    // r 2^(eb - 1075) is below |b| and a multiple of b's last place: a double, so the
    // product below is exact.
    const int k = eb - 1075;
    const double scale = k >= -1022 ? FromBits(static_cast<std::uint64_t>(k + 1023) << 52)
                                    : FromBits(1ull << (k + 1074));
    return static_cast<double>(r) * scale;
}

} // namespace detail

// fmod(a, b): the remainder of a / b truncated toward zero, with the sign of a.
inline double Fmod(double a, double b)
{
    const std::uint64_t ia = Bits(a) & ~kSignBit, ib = Bits(b) & ~kSignBit;
    const std::uint64_t sign = Bits(a) & kSignBit;
    constexpr std::uint64_t kInfinity = 0x7FF0000000000000ull;
    if (ia >= kInfinity || ib > kInfinity || ib == 0)
        return std::fmod(a, b);   // a infinite or NaN, b NaN or zero: NaN or as the library says
    if (ia < ib)
        return a;   // b infinite included
    return FromBits(Bits(detail::RemainderOfSignificands(ia, ib)) | sign);
}

} // namespace exactmath
