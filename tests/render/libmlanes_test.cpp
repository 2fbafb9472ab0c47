// exp, log and pow four values at a time against the maths library, bit for bit.
#include "libmlanes.h"
#include "widevectors.h"

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Range {
    const char* name;
    double low, high;   // uniform in [low, high); both 0: any bit pattern
};

const Range kRanges[] = {
    {"channel values", -2, 2},
    {"exp's whole range", -760, 720},
    {"log near 1", 0.85, 1.15},
    {"log of small distances", 0, 1e-3},
    {"pow of large values", 0, 1e12},
    {"any bits", 0, 0},
};

std::vector<double> Values(const Range& range, int count)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(count) + 32);
    // The edges of the library's paths, signed zeros, subnormals, infinities and NaN.
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {0.0, -0.0, 1.0, -1.0, 0x1p-54, -0x1p-54, 0x1.fffffffffffffp-55, 511.99, 512.0, -512.0, 1024.0, -745.2,
                     709.78, 1 - 0x1p-4, 1 + 0x1.09p-4, std::nextafter(1 + 0x1.09p-4, 0.0), 0x1p-1022, 0x1p-1074, -0x1p-1074,
                     inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        values.push_back(v);
    std::uint64_t state = 0x2545f4914f6cdd1dull;
    while (static_cast<int>(values.size()) < count) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double v;
        if (range.low == 0 && range.high == 0)
            std::memcpy(&v, &state, sizeof v);
        else
            v = range.low + static_cast<double>(state >> 11) * 0x1p-53 * (range.high - range.low);
        values.push_back(v);
    }
    return values;
}

// The number of values whose bits differ from the library's, and the first of them.
template <typename Lanes, typename Library>
void ExpectLibraryBits(Lanes lanes, Library library, const char* function)
{
    for (const Range& range : kRanges) {
        std::vector<double> in = Values(range, 1 << 18);
        in.resize(in.size() - 3);   // a tail that is not a whole vector
        std::vector<double> out(in.size());
        lanes(in.data(), out.data(), static_cast<int>(in.size()));
        long long differing = 0;
        double first = 0;
        for (std::size_t s = 0; s < in.size(); ++s) {
            const double expected = library(in[s]);
            if (std::memcmp(&expected, &out[s], sizeof expected) != 0 && differing++ == 0)
                first = in[s];
        }
        EXPECT_EQ(differing, 0) << function << " over " << range.name << ", first at " << first;
        // In place, as the engine calls them.
        lanes(in.data(), in.data(), static_cast<int>(in.size()));
        EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(double)), 0) << function << " in place";
    }
}

// The lanes compute the algorithms of GNU libc 2.28 and later; elsewhere the check at the first
// use finds other bits and the library is called.
bool LibraryOfTheLanes()
{
#if defined(__GLIBC__)
    int major = 0, minor = 0;
    return std::sscanf(gnu_get_libc_version(), "%d.%d", &major, &minor) == 2 && (major > 2 || (major == 2 && minor >= 28));
#else
    return false;
#endif
}

TEST(LibmLanes, ExpLogAndPowGiveTheLibrarysBitsForEveryValue)
{
    if (!ProcessorHasWideVectors())
        GTEST_SKIP() << "no AVX2 and FMA: the library is called";
    if (!LibraryOfTheLanes())
        GTEST_SKIP() << "not GNU libc 2.28 or later: the library is called";
    ExpectLibraryBits(libmlanes::Exp, [](double v) { return std::exp(v); }, "exp");
    ExpectLibraryBits(libmlanes::Log, [](double v) { return std::log(v); }, "log");
    // pow with the cube root's exponent, others, and exponents its common path does not take
    for (double y : {1.0 / 3.0, 2.5, -0.7, 1e-30, 1e30}) {
        const std::string name = "pow with y = " + std::to_string(y);
        ExpectLibraryBits([y](const double* in, double* out, int n) { libmlanes::Pow(in, y, out, n); },
                          [y](double v) { return std::pow(v, y); }, name.c_str());
    }
    // A library that gives these bits passes the check made at the first use.
    EXPECT_TRUE(libmlanes::InUse());
}

} // namespace
