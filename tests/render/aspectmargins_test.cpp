// Aspect margins: the sizes, the place of the picture, the black bands and the margin modes.
#include "aspectmargins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A pixel that is never black, different from its neighbours, so a shifted copy shows.
std::uint32_t SourcePixel(int x, int y)
{
    return PackRgb(x % 251 + 1, y % 241 + 1, (x * 7 + y * 3) % 256);
}

Raster MakeSource(int width, int height)
{
    Raster raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.Pixel(x, y) = SourcePixel(x, y);
    return raster;
}

// Counts the pixels that differ from the picture placed at (left, top) on black.
long CountWrongPixels(const Raster& framed, int width, int height, int left, int top)
{
    long wrong = 0;
    for (int y = 0; y < framed.Height(); ++y)
        for (int x = 0; x < framed.Width(); ++x) {
            const bool inside = x >= left && x < left + width && y >= top && y < top + height;
            const std::uint32_t expected = inside ? SourcePixel(x - left, y - top) : 0u;
            if (framed.Pixel(x, y) != expected)
                ++wrong;
        }
    return wrong;
}

} // namespace

struct MarginCase {
    int width, height, mode;
    int newWidth, newHeight, left, top;
};

TEST(AddAspectMargins, AddsCentredBlackBands)
{
    const MarginCase cases[] = {
        {300, 300, 1, 300, 450, 0, 75},   // portrait 2:3: 75 rows above and below
        {300, 300, 2, 300, 400, 0, 50},   // portrait 3:4
        {300, 300, 3, 450, 300, 75, 0},   // landscape 3:2: 75 columns left and right
        {300, 300, 4, 400, 300, 50, 0},   // landscape 4:3
        {500, 400, 4, 533, 400, 16, 0},   // 1600 / 3 truncated; 33 columns split 16 + 17
        {301, 300, 1, 301, 451, 0, 75},   // 903 / 2 truncated; 151 rows split 75 + 76
        {200, 100, 1, 200, 300, 0, 100},  // a wide picture made portrait
        {100, 200, 3, 300, 200, 100, 0},  // a tall picture made landscape
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " + std::to_string(c.mode));
        unsigned a = 0;
        unsigned b = 0;
        ASSERT_TRUE(MarginRatio(c.mode, a, b));
        Raster raster = MakeSource(c.width, c.height);
        EXPECT_EQ(AddAspectMargins(raster, a, b), 1);
        ASSERT_EQ(raster.Width(), c.newWidth);
        ASSERT_EQ(raster.Height(), c.newHeight);
        EXPECT_EQ(CountWrongPixels(raster, c.width, c.height, c.left, c.top), 0);
    }
}

TEST(AddAspectMargins, UnevenBandsLeaveTheLargerOneRightOrBelow)
{
    Raster wide = MakeSource(500, 400);
    ASSERT_EQ(AddAspectMargins(wide, 4, 3), 1);
    ASSERT_EQ(wide.Width(), 533);
    // Column 15 is the last black one on the left, 516 the first black one on the right.
    for (int y = 0; y < 400; y += 57) {
        EXPECT_EQ(wide.Pixel(15, y), 0u);
        EXPECT_EQ(wide.Pixel(16, y), SourcePixel(0, y));
        EXPECT_EQ(wide.Pixel(515, y), SourcePixel(499, y));
        EXPECT_EQ(wide.Pixel(516, y), 0u);
    }

    Raster tall = MakeSource(301, 300);
    ASSERT_EQ(AddAspectMargins(tall, 2, 3), 1);
    ASSERT_EQ(tall.Height(), 451);
    EXPECT_EQ(tall.Pixel(0, 74), 0u);
    EXPECT_EQ(tall.Pixel(0, 75), SourcePixel(0, 0));
    EXPECT_EQ(tall.Pixel(0, 374), SourcePixel(0, 299));
    EXPECT_EQ(tall.Pixel(0, 375), 0u);
}

TEST(AddAspectMargins, KeepsAPictureThatHasTheRatio)
{
    const MarginCase cases[] = {
        {400, 300, 4, 400, 300, 0, 0},
        {300, 450, 1, 300, 450, 0, 0},
        {30, 40, 2, 30, 40, 0, 0},
        {3, 2, 3, 3, 2, 0, 0},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " + std::to_string(c.mode));
        unsigned a = 0;
        unsigned b = 0;
        ASSERT_TRUE(MarginRatio(c.mode, a, b));
        Raster raster = MakeSource(c.width, c.height);
        EXPECT_EQ(AddAspectMargins(raster, a, b), 1);
        EXPECT_EQ(raster, MakeSource(c.width, c.height));
    }
}

TEST(AddAspectMargins, ZeroRatioPartDoesNothing)
{
    const std::pair<unsigned, unsigned> ratios[] = {{0, 3}, {2, 0}, {0, 0}};
    for (const auto& [a, b] : ratios) {
        SCOPED_TRACE(std::to_string(a) + ":" + std::to_string(b));
        Raster raster = MakeSource(40, 30);
        EXPECT_EQ(AddAspectMargins(raster, a, b), 0);
        EXPECT_EQ(raster, MakeSource(40, 30));
    }
}

TEST(MarginRatio, MapsModesToWidthAndHeightParts)
{
    struct {
        int mode;
        unsigned a, b;
    } const cases[] = {{1, 2, 3}, {2, 3, 4}, {3, 3, 2}, {4, 4, 3}};
    for (const auto& c : cases) {
        unsigned a = 99;
        unsigned b = 99;
        EXPECT_TRUE(MarginRatio(c.mode, a, b)) << c.mode;
        EXPECT_EQ(a, c.a) << c.mode;
        EXPECT_EQ(b, c.b) << c.mode;
    }
}

TEST(MarginRatio, ModesWithoutMarginsLeaveTheRatioAlone)
{
    for (int mode : {0, -1, 5, 100}) {
        unsigned a = 99;
        unsigned b = 98;
        EXPECT_FALSE(MarginRatio(mode, a, b)) << mode;
        EXPECT_EQ(a, 99u) << mode;
        EXPECT_EQ(b, 98u) << mode;
    }
}

// The names of the command line and the manifests, one each way: tesu-cli render and batch
// read them, and the manifests write them.
TEST(MarginModeOptionNames, NameEveryModeAndReadBack)
{
    const char* const names[] = {"normal", "portrait-2:3", "portrait-3:4", "landscape-3:2", "landscape-4:3"};
    for (int mode = 0; mode < kMarginModeCount; ++mode) {
        EXPECT_STREQ(MarginModeName(mode), names[mode]) << mode;
        EXPECT_EQ(MarginModeOfName(names[mode]), mode) << names[mode];
    }
    for (int mode : {-1, 5, 100})
        EXPECT_STREQ(MarginModeName(mode), "normal") << mode;
    for (const char* text : {"", "square", "portrait (2:3)", "Normal", "portrait-2:3 "})
        EXPECT_EQ(MarginModeOfName(text), -1) << text;
}

TEST(MarginModeNames, NameEveryModeInDialogOrder)
{
    const std::string expected[] = {"normal", "portrait (2:3)", "portrait (3:4)", "landscape (3:2)", "landscape (4:3)"};
    ASSERT_EQ(kMarginModeCount, 5);
    for (int mode = 0; mode < kMarginModeCount; ++mode)
        EXPECT_EQ(kMarginModeNames[mode], expected[mode]) << mode;
}
