// Channel values to pixels: the four-wide and the eight-wide packing give, for every value,
// the pixel of the one-value conversion, on grey and colour arrays of every tail length.
#include "pixelpacking.h"
#include "samplegrid.h"
#include "widevectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Checks the array packings against OnePixel, which converts and packs a single sample. FromBits
// makes a double of a given bit pattern by copying its bytes, so NaNs with payloads and subnormals
// can be made too. EdgeValues supplies the hard values, which the main test mixes with random bits
// and ordinary picture values before handing whole arrays to every entry of Packings that the
// processor can run. A marker word behind each output shows a write past the end, and the test of
// FillPixels uses the same marker.
double FromBits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Values whose conversion is on an edge: the ends of [-1, 1], the steps between two
// integers, the ends of the 32-bit range, and what has no integer at all.
std::vector<double> EdgeValues()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.0 / 255, 2.0 / 255 - 1, 3.0, -3.0, inf, -inf,
                                  std::numeric_limits<double>::quiet_NaN(), FromBits(0xFFF8000000000001ull),
                                  std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(), 1e300, -1e300};
    // Where v + 1 is smallest (halving it is exact there too, which the one factor relies on).
    for (double v : {-1.0, 1e-300, -1e-300})
        for (int k = 0; k < 3; ++k) {
            values.push_back(std::nextafter(v, -inf));
            values.push_back(std::nextafter(v, inf));
            v = std::nextafter(v, k % 2 ? inf : -inf);
        }
    // Around each step k / 127.5 - 1 and around the ends of the 32-bit range.
    for (int k = 0; k <= 255; k += 17) {
        // The inverse of (v + 1) * 127.5 = k: k = 0 gives -1, k = 51 gives -0.6 and k = 255 gives
        // 1. The two neighbours put the value just below and just above the step, where one
        // rounding too many would change the integer.
        const double step = k / 127.5 - 1;
        values.push_back(step);
        values.push_back(std::nextafter(step, -inf));
        values.push_back(std::nextafter(step, inf));
    }
    for (double t : {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0}) {
        // The same inverse puts the scaled value at the largest and smallest 32-bit integers and
        // one beyond each, where a conversion stops having a result that fits.
        const double v = t / 127.5 - 1;
        values.push_back(v);
        values.push_back(std::nextafter(v, -inf));
        values.push_back(std::nextafter(v, inf));
    }
    return values;
}

std::uint32_t OnePixel(double r, double g, double b)
{
    using namespace samplegrid;
    return PackChannels(ChannelToInt(r), ChannelToInt(g), ChannelToInt(b));
}

using PackFunction = void (*)(const double*, const double*, const double*, int, std::uint32_t*);

struct Packing {
    const char* name;
    PackFunction pack;
    // Must be false where the processor lacks the instructions, because the test calls every
    // available entry.
    bool available;
};

std::vector<Packing> Packings()
{
    return {{"four-wide", samplegrid::PackPixels, true},
            {"eight-wide", PackPixelsWide, ProcessorHasWideVectors()},
            {"rows of the widest in use",
             [](const double* r, const double* g, const double* b, int n, std::uint32_t* out) {
                 // Fits the row function to the common signature by passing the samples as a
                 // single row of n. The lambda captures nothing, which is what lets it convert to
                 // a plain function pointer.
                 PackPixelRows(r, g, b, n, 1, out, n);
             },
             true}};
}

TEST(PixelPacking, EveryPackingGivesTheOneValuePixels)
{
    std::mt19937_64 random(78);
    const std::vector<double> edges = EdgeValues();
    // A sixth of this range lies outside [-1, 1], so values beyond both ends sit among ordinary
    // ones.
    std::uniform_real_distribution<double> picture(-1.2, 1.2);
    // A quarter of the draws are edge values, a quarter any bit pattern and half picture values.
    // Neighbouring samples therefore differ in kind, and a NaN in one lane must not disturb the
    // next.
    auto draw = [&]() {
        switch (random() % 4) {
        case 0: return edges[random() % edges.size()];
        case 1: return FromBits(random());
        default: return picture(random);
        }
    };
    bool wideRan = false;
    for (const Packing& packing : Packings()) {
        if (!packing.available)
            continue;
        // Only the direct entry counts; the rows entry may run without wide vectors and proves
        // nothing about them.
        wideRan = wideRan || packing.pack == PackPixelsWide;
        // Every length across the eight-wide and four-wide tails, and whole edge lists.
        for (int n = 0; n <= 40; ++n) {
            for (int round = 0; round < 50; ++round) {
                std::vector<double> r(static_cast<std::size_t>(n)), g(r.size()), b(r.size());
                for (int s = 0; s < n; ++s) {
                    r[s] = draw();
                    g[s] = draw();
                    b[s] = draw();
                }
                // One element more than the packing is told of: index n must still hold the marker
                // afterwards, also for n = 0.
                std::vector<std::uint32_t> colour(r.size() + 1, 0xDEADBEEF), grey(r.size() + 1, 0xDEADBEEF);
                packing.pack(r.data(), g.data(), b.data(), n, colour.data());
                packing.pack(r.data(), r.data(), r.data(), n, grey.data());
                for (int s = 0; s < n; ++s) {
                    ASSERT_EQ(OnePixel(r[s], g[s], b[s]), colour[s])
                        << packing.name << " n " << n << " sample " << s << std::hexfloat << " " << r[s] << " " << g[s]
                        << " " << b[s];
                    ASSERT_EQ(OnePixel(r[s], r[s], r[s]), grey[s]) << packing.name << " grey n " << n << " sample " << s;
                }
                EXPECT_EQ(colour[n], 0xDEADBEEFu) << packing.name << " wrote past " << n;
                EXPECT_EQ(grey[n], 0xDEADBEEFu) << packing.name << " wrote past " << n;
            }
        }
        for (double v : edges) {
            // 19 is two vectors of eight and three left over, or four of four and three left over,
            // so each edge value meets both whole vectors and a tail.
            const std::vector<double> same(19, v);
            std::uint32_t out[19];
            packing.pack(same.data(), same.data(), same.data(), 19, out);
            for (std::uint32_t p : out)
                ASSERT_EQ(OnePixel(v, v, v), p) << packing.name << std::hexfloat << " " << v;
        }
    }
    // Comes last so that the other packings have been checked before the test is reported as
    // skipped.
    if (!wideRan)
        GTEST_SKIP() << "this processor has no 256-bit integer vectors: only the four-wide packing was checked";
}

TEST(PixelPacking, FillWritesEveryPixelAndNothingPast)
{
    for (int n = 0; n <= 21; ++n) {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(n) + 1, 0xDEADBEEF);
        FillPixels(out.data(), n, 0x00ABCDEF);
        for (int s = 0; s < n; ++s)
            ASSERT_EQ(out[s], 0x00ABCDEFu) << "n " << n << " pixel " << s;
        EXPECT_EQ(out[n], 0xDEADBEEFu) << "wrote past " << n;
    }
}

} // namespace
