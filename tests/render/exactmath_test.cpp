// The exact fractional part and remainder, and the fast engine's loops over arrays, against
// the maths library bit for bit: special values, every tail length, many random bit patterns.
// Four-lane vectors are passed here without AVX on both sides of every call: the warning
// about their calling convention does not concern this file.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "exactmath.h"
#include "nodemath.h"
#include "vectormath.h"
#include "widevectors.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using exactmath::Bits;
using exactmath::FromBits;

// Signed zeros, infinities, NaNs of both signs (quiet, signalling, with payloads),
// subnormals, the edges of the integers at 2^52 and 2^53, halves, and the extremes.
std::vector<double> SpecialValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {
        0.0, 1.0, 0.5, 0.25, 0.75, 1.5, 2.0, 2.5, 3.0, 7.0, 0.1, 0.7, 1.0 / 3, 0.9999999999999999, 1.0000000000000002,
        0.2, 0.3, 1e-3, 123.456, 1e6 + 0.5, 4503599627370495.5, 4503599627370496.0, 4503599627370497.0,
        9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 1e17, 1e300, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::min() * 1.5,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::denorm_min() * 3,
        FromBits(0x000FFFFFFFFFFFFFull), 1e-310, 1e-300, inf,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN(),
        FromBits(0x7FF8000000000123ull), FromBits(0x7FF0000000000001ull), FromBits(0x7FFFFFFFFFFFFFFFull),
    };
    const std::size_t positive = values.size();
    for (std::size_t k = 0; k < positive; ++k)
        values.push_back(FromBits(Bits(values[k]) ^ exactmath::kSignBit));
    return values;
}

double LibraryFrac(double v)
{
    double whole;
    return std::modf(v, &whole);
}

::testing::AssertionResult SameBits(double expected, double actual)
{
    if (Bits(expected) == Bits(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << "expected " << expected << " (0x" << std::hex
                                         << Bits(expected) << "), got " << actual << " (0x" << Bits(actual) << ")";
}

TEST(ExactMath, FractionalPartOfKnownValues)
{
    const struct {
        double v, frac;
    } cases[] = {
        {2.75, 0.75},   {-2.75, -0.75}, {-3.0, -0.0}, {3.0, 0.0},   {-0.0, -0.0},
        {0.0, 0.0},     {0.5, 0.5},     {-0.5, -0.5}, {1e300, 0.0}, {-std::numeric_limits<double>::infinity(), -0.0},
        {4503599627370495.5, 0.5},      {-4503599627370495.5, -0.5},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SameBits(c.frac, exactmath::Frac(c.v))) << c.v;
        EXPECT_TRUE(SameBits(c.frac, vectormath::Frac(vectormath::Splat(c.v))[0])) << c.v;
    }
}

TEST(ExactMath, FractionalPartOfSpecialValuesIsTheLibrarys)
{
    for (double v : SpecialValues()) {
        EXPECT_TRUE(SameBits(LibraryFrac(v), exactmath::Frac(v))) << std::hexfloat << v;
        const vectormath::V lanes = vectormath::Frac(vectormath::V{v, -v});
        EXPECT_TRUE(SameBits(LibraryFrac(v), lanes[0])) << std::hexfloat << v;
        EXPECT_TRUE(SameBits(LibraryFrac(-v), lanes[1])) << std::hexfloat << -v;
    }
}

TEST(ExactMath, FractionalPartOfRandomBitPatternsIsTheLibrarys)
{
    std::mt19937_64 random(12);
    long long differing = 0;
    for (int k = 0; k < 8'000'000; ++k) {
        const std::uint64_t bits = random();
        // Half of them with exponents near 2^0 ... 2^53, where the fraction is not trivial.
        const double v = k % 2 ? FromBits(bits)
                               : FromBits((bits & 0x800FFFFFFFFFFFFFull) | ((1000 + bits % 60) << 52));
        if (Bits(LibraryFrac(v)) != Bits(exactmath::Frac(v)) ||
            Bits(LibraryFrac(v)) != Bits(vectormath::Frac(vectormath::Splat(v))[1]))
            ++differing;
    }
    EXPECT_EQ(differing, 0);
}

TEST(ExactMath, RemainderOfKnownValues)
{
    const struct {
        double a, b, r;
    } cases[] = {
        {-0.7, 0.5, -0.7 + 0.5},      {7.0, 2.0, 1.0},   {-7.0, 2.0, -1.0},  {7.0, -2.0, 1.0},
        {-4.0, 2.0, -0.0},            {4.0, -2.0, 0.0},  {0.25, 1.0, 0.25},  {5.0, std::numeric_limits<double>::infinity(), 5.0},
        {1e300, 3.0, std::fmod(1e300, 3.0)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(SameBits(c.r, exactmath::Fmod(c.a, c.b))) << c.a << " " << c.b;
}

TEST(ExactMath, RemainderOfEveryPairOfSpecialValuesIsTheLibrarys)
{
    const std::vector<double> values = SpecialValues();
    for (double a : values)
        for (double b : values)
            EXPECT_TRUE(SameBits(std::fmod(a, b), exactmath::Fmod(a, b))) << std::hexfloat << a << " " << b;
}

TEST(ExactMath, RemainderOfRandomBitPatternsIsTheLibrarys)
{
    std::mt19937_64 random(34);
    long long differing = 0;
    auto check = [&](double a, double b) {
        if (Bits(std::fmod(a, b)) != Bits(exactmath::Fmod(a, b)))
            ++differing;
    };
    // Any bits at all.
    for (int k = 0; k < 500'000; ++k)
        check(FromBits(random()), FromBits(random()));
    // Exponents within 60 of each other: a few steps of long division, subnormals included.
    for (int k = 0; k < 3'000'000; ++k) {
        const std::uint64_t a = random(), b = random();
        const long long ea = static_cast<long long>((a >> 52) & 0x7FF);
        const long long eb = std::clamp<long long>(ea + static_cast<long long>(b % 121) - 60, 0, 0x7FE);
        check(FromBits(a), FromBits((b & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(eb) << 52)));
    }
    // Values of pictures: both in [-2, 2], many quotients below 16.
    std::uniform_real_distribution<double> picture(-2.0, 2.0);
    for (int k = 0; k < 3'000'000; ++k)
        check(picture(random), picture(random));
    EXPECT_EQ(differing, 0);
}

// The node functions of the reference, one value at a time.
double NodeFmod(double a, double b) { return nodemath::Fmod(a, b); }

// Quotients |a / b| of every size from below 1 to 2^30, across the change of the array loop
// from four steps of long division to one value at a time; exact multiples, subnormal
// divisors and divisors whose multiples overflow among them.
TEST(VectorMath, RemaindersOfEveryQuotientSizeGiveTheReferenceBits)
{
    std::mt19937_64 random(91);
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    std::uniform_int_distribution<int> power(-3, 30);
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    auto pair = [&](double& a, double& b) {
        switch (random() % 5) {
        case 0:   // an exact multiple, or one place beside it
            b = unit(random) * std::ldexp(1.0, power(random) - 20);
            a = b * static_cast<double>(random() % (1u << 26));
            if (random() % 2)
                a = std::nextafter(a, random() % 2 ? huge : -huge);
            break;
        case 1:   // subnormal divisors
            b = tiny * static_cast<double>(1 + random() % 1000);
            a = b * unit(random) * std::ldexp(1.0, power(random));
            break;
        case 2:   // divisors whose multiples overflow
            b = huge / std::ldexp(unit(random), power(random) & 31);
            a = huge * (unit(random) - 1.0);
            break;
        default:
            b = unit(random) * std::ldexp(1.0, power(random) - 10);
            a = b * unit(random) * std::ldexp(1.0, power(random));
            break;
        }
        if (random() % 2)
            a = -a;
        if (random() % 2)
            b = -b;
    };
    using V4 = vectormath::Lanes<4>::V;
    constexpr int n = 257;
    std::vector<double> a(n), b(n), out(n), out4(n);
    for (int round = 0; round < 2000; ++round) {
        for (int s = 0; s < n; ++s)
            pair(a[s], b[s]);
        vectormath::FmodArray(n, out.data(), a.data(), b.data());
        vectormath::FmodArray<V4>(n, out4.data(), a.data(), b.data());
        for (int s = 0; s < n; ++s) {
            const double expected = NodeFmod(a[s], b[s]);
            ASSERT_TRUE(SameBits(expected, out[s])) << std::hexfloat << a[s] << " " << b[s];
            ASSERT_TRUE(SameBits(expected, out4[s])) << "four lanes " << std::hexfloat << a[s] << " " << b[s];
        }
    }
}

TEST(VectorMath, ArrayLoopsGiveTheReferenceBitsForEveryLengthAndAliasing)
{
    std::mt19937_64 random(56);
    const std::vector<double> special = SpecialValues();
    std::uniform_real_distribution<double> picture(-1.5, 1.5);
    auto draw = [&]() {
        switch (random() % 6) {
        case 0: return special[random() % special.size()];
        case 1: return FromBits(random());
        case 2: return 0.0;
        default: return picture(random);
        }
    };
    // Lengths across the two-lane tails and the 128-lane chunks of the remainder loop.
    for (int n = 0; n <= 300; ++n) {
        std::vector<double> a(static_cast<std::size_t>(n)), b(a.size()), out(a.size());
        for (int s = 0; s < n; ++s) {
            a[s] = draw();
            b[s] = draw();
        }
        vectormath::FmodArray(n, out.data(), a.data(), b.data());
        std::vector<double> inA = a, inB = b;
        vectormath::FmodArray(n, inA.data(), inA.data(), b.data());   // out is a
        vectormath::FmodArray(n, inB.data(), a.data(), inB.data());   // out is b
        for (int s = 0; s < n; ++s) {
            const double expected = NodeFmod(a[s], b[s]);
            ASSERT_TRUE(SameBits(expected, out[s])) << "fmod n " << n << " lane " << s;
            ASSERT_TRUE(SameBits(expected, inA[s])) << "fmod into a, n " << n << " lane " << s;
            ASSERT_TRUE(SameBits(expected, inB[s])) << "fmod into b, n " << n << " lane " << s;
        }
        std::vector<double> frac = a;
        vectormath::FracArray(n, frac.data(), frac.data());
        for (int s = 0; s < n; ++s)
            ASSERT_TRUE(SameBits(nodemath::Frac(a[s]), frac[s])) << "frac n " << n << " lane " << s;
        // The same loops four lanes at a time.
        using V4 = vectormath::Lanes<4>::V;
        std::vector<double> out4(a.size()), frac4 = a;
        vectormath::FmodArray<V4>(n, out4.data(), a.data(), b.data());
        vectormath::FracArray<V4>(n, frac4.data(), frac4.data());
        for (int s = 0; s < n; ++s) {
            ASSERT_TRUE(SameBits(NodeFmod(a[s], b[s]), out4[s])) << "four-lane fmod n " << n << " lane " << s;
            ASSERT_TRUE(SameBits(nodemath::Frac(a[s]), frac4[s])) << "four-lane frac n " << n << " lane " << s;
        }
        for (int s = 0; s + 4 <= n; s += 4) {
            const V4 va = vectormath::Load<V4>(&a[s]), vb = vectormath::Load<V4>(&b[s]);
            const V4 saw = vectormath::Saw(va), div1 = vectormath::Div1(va, vb), root = vectormath::Sqrt(va);
            for (int lane = 0; lane < 4; ++lane) {
                ASSERT_TRUE(SameBits(nodemath::Saw(a[s + lane]), saw[lane])) << std::hexfloat << a[s + lane];
                ASSERT_TRUE(SameBits(nodemath::Div1(a[s + lane], b[s + lane]), div1[lane]))
                    << std::hexfloat << a[s + lane] << " " << b[s + lane];
                ASSERT_TRUE(SameBits(std::sqrt(a[s + lane]), root[lane])) << std::hexfloat << a[s + lane];
            }
        }
        for (int s = 0; s + 2 <= n; s += 2) {
            const vectormath::V va = vectormath::Load(&a[s]), vb = vectormath::Load(&b[s]);
            const vectormath::V saw = vectormath::Saw(va), div1 = vectormath::Div1(va, vb);
            for (int lane = 0; lane < 2; ++lane) {
                ASSERT_TRUE(SameBits(nodemath::Saw(a[s + lane]), saw[lane])) << std::hexfloat << a[s + lane];
                ASSERT_TRUE(SameBits(nodemath::Div1(a[s + lane], b[s + lane]), div1[lane]))
                    << std::hexfloat << a[s + lane] << " " << b[s + lane];
                ASSERT_TRUE(SameBits(nodemath::Saw(a[s + lane]), vectormath::SawScalar(a[s + lane])));
                ASSERT_TRUE(SameBits(nodemath::Div1(a[s + lane], b[s + lane]), vectormath::Div1Scalar(a[s + lane], b[s + lane])));
            }
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)

// The four-lane forms that only code compiled for AVX2 and FMA may call, over arrays; callers
// check ProcessorHasWideVectors() first.
[[gnu::target("avx2,fma")]] void FusedFmodArray(int n, double* out, const double* a, const double* b)
{
    vectormath::FmodArrayFused(n, out, a, b);
}

// frac(a), frac(a / b) and sqrt(a) with the AVX2 forms (which div1 and the spirals take their
// fractional parts from); n a multiple of 4. Only the processor's operations around them, so
// that nothing compiled without AVX is called with a 256-bit vector, even unoptimised.
[[gnu::target("avx2")]] void Avx2Forms(int n, const double* a, const double* b, double* frac, double* quotientFrac,
                                      double* root)
{
    using Ops = vectormath::Avx2Lanes;
    for (int s = 0; s + 4 <= n; s += 4) {
        const __m256d va = _mm256_loadu_pd(a + s), vb = _mm256_loadu_pd(b + s);
        Ops::VT f = va, q = _mm256_div_pd(va, vb), r = va;
        Ops::Frac(f);
        Ops::Frac(q);
        Ops::Sqrt(r);
        _mm256_storeu_pd(frac + s, f);
        _mm256_storeu_pd(quotientFrac + s, q);
        _mm256_storeu_pd(root + s, r);
    }
}

// Pairs (a, b) for the wide forms: every pair of special values, any bits, exponents within 60
// of each other, values of pictures, and quotients on both sides of 2^52 where the fused
// remainder hands over to the long division, with a on, beside and just below multiples of b
// (where the rounded quotient is the next integer).
void WidePairs(std::vector<double>& a, std::vector<double>& b)
{
    const std::vector<double> special = SpecialValues();
    for (double x : special)
        for (double y : special) {
            a.push_back(x);
            b.push_back(y);
        }
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> picture(-2.0, 2.0), unit(1.0, 2.0);
    for (int k = 0; k < 400'000; ++k) {
        const std::uint64_t x = random(), y = random();
        double va, vb;
        switch (k % 4) {
        case 0:
            va = FromBits(x);
            vb = FromBits(y);
            break;
        case 1: {
            const long long ea = static_cast<long long>((x >> 52) & 0x7FF);
            const long long eb = std::clamp<long long>(ea + static_cast<long long>(y % 121) - 60, 0, 0x7FE);
            va = FromBits(x);
            vb = FromBits((y & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(eb) << 52));
            break;
        }
        case 2:
            va = picture(random);
            vb = picture(random);
            break;
        default: {
            const int bits = 40 + static_cast<int>(y % 15);   // quotients of 2^40 to 2^54
            vb = std::ldexp(unit(random), static_cast<int>(x % 200) - 100);
            va = static_cast<double>(random() >> (64 - bits)) * vb;
            if (y & 16)
                va = std::nextafter(va, y & 32 ? 0.0 : 2 * va);
            if (y & 64)
                va = -va;
            if (y & 128)
                vb = -vb;
            break;
        }
        }
        a.push_back(va);
        b.push_back(vb);
    }
}

#endif

TEST(VectorMath, WideFormsGiveTheReferenceBits)
{
#if defined(__x86_64__) || defined(__i386__)
    if (!ProcessorHasWideVectors())
        GTEST_SKIP() << "no AVX2 with FMA on this processor";
    std::vector<double> a, b;
    WidePairs(a, b);
    while (a.size() % 4 != 0) {
        a.push_back(1.0);
        b.push_back(3.0);
    }
    const int n = static_cast<int>(a.size());
    std::vector<double> fmod(a.size()), frac(a.size()), quotientFrac(a.size()), root(a.size());
    FusedFmodArray(n, fmod.data(), a.data(), b.data());
    Avx2Forms(n, a.data(), b.data(), frac.data(), quotientFrac.data(), root.data());
    long long differing = 0;
    for (int s = 0; s < n; ++s) {
        const bool same = Bits(NodeFmod(a[s], b[s])) == Bits(fmod[s]) && Bits(LibraryFrac(a[s])) == Bits(frac[s]) &&
                          Bits(LibraryFrac(a[s] / b[s])) == Bits(quotientFrac[s]) && Bits(std::sqrt(a[s])) == Bits(root[s]);
        if (!same && ++differing <= 5)
            ADD_FAILURE() << std::hexfloat << "a " << a[s] << " b " << b[s] << ": fmod " << fmod[s] << " frac " << frac[s]
                          << " frac of a / b " << quotientFrac[s] << " sqrt " << root[s];
    }
    EXPECT_EQ(differing, 0);
    // Every length across the vector tails, the output in place of either argument.
    for (int len = 0; len <= 40; ++len) {
        std::vector<double> out(static_cast<std::size_t>(len)), inA(a.begin(), a.begin() + len), inB(b.begin() + 7, b.begin() + 7 + len);
        const std::vector<double> origA = inA, origB = inB;
        FusedFmodArray(len, out.data(), origA.data(), origB.data());
        FusedFmodArray(len, inA.data(), inA.data(), origB.data());
        FusedFmodArray(len, inB.data(), origA.data(), inB.data());
        for (int s = 0; s < len; ++s) {
            const double expected = NodeFmod(origA[s], origB[s]);
            ASSERT_TRUE(SameBits(expected, out[s])) << "n " << len << " lane " << s;
            ASSERT_TRUE(SameBits(expected, inA[s])) << "into a, n " << len << " lane " << s;
            ASSERT_TRUE(SameBits(expected, inB[s])) << "into b, n " << len << " lane " << s;
        }
    }
#else
    GTEST_SKIP() << "no wide forms on this processor";
#endif
}

} // namespace
