// The flatness measure over pictures made to be flat, nearly flat or lively, and the small
// render that it reads.
#include "flatness.h"
#include "variationtesting_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Paints square pictures pixel by pixel from a function of x and y, measures each with
// MeasureFlatness and checks that IsDull gives the listed verdict. An empty raster goes through
// the same two calls. Short trees in text form are parsed, built into an expression and rendered
// by RenderProbe first, so the verdict is also checked on real renders of the same side length.
Raster Painted(const std::function<std::uint32_t(int, int)>& paint)
{
    Raster picture(kProbeSide, kProbeSide);
    for (int y = 0; y < kProbeSide; ++y)
        for (int x = 0; x < kProbeSide; ++x)
            picture.Pixel(x, y) = paint(x, y);
    return picture;
}

struct FlatCase {
    const char* name;
    std::function<std::uint32_t(int, int)> paint;
    bool dull;
};

TEST(FlatnessTest, TellsDullPicturesFromLivelyOnes)
{
    // The cases sit on both sides of the verdict. The ripple changes red only between 100 and 102,
    // so it counts as dull although its pixels differ. The checkerboard has squares of 4 pixels: x
    // 3, y 0 gives 0 and blue, x 4, y 0 gives 1 and red.
    const FlatCase cases[] = {
        {"one colour", [](int, int) { return PackRgb(200, 30, 90); }, true},
        {"one colour with a dot in a corner",
         [](int x, int y) { return x < 3 && y < 3 ? PackRgb(255, 255, 255) : PackRgb(0, 0, 0); }, true},
        {"a faint ripple within one shade", [](int x, int) { return PackRgb(100 + x % 3, 100, 100); }, true},
        {"a grey ramp across", [](int x, int) { return PackRgb(x * 6, x * 6, x * 6); }, false},
        {"two halves", [](int x, int) { return x < kProbeSide / 2 ? PackRgb(0, 0, 0) : PackRgb(255, 255, 0); }, false},
        {"a checkerboard", [](int x, int y) { return (x / 4 + y / 4) % 2 ? PackRgb(255, 0, 0) : PackRgb(0, 0, 255); },
         false},
        {"nine tenths one colour, a band of another",
         [](int x, int) { return x < 4 ? PackRgb(0, 255, 0) : PackRgb(0, 0, 0); }, true},
    };
    for (const FlatCase& c : cases) {
        const Flatness f = MeasureFlatness(Painted(c.paint));
        // The message prints both measures, so a failure shows which of them moved the verdict.
        EXPECT_EQ(IsDull(f), c.dull) << c.name << ": one colour " << f.dominantShare << ", detail " << f.detail;
    }
}

TEST(FlatnessTest, AnEmptyPictureIsDull)
{
    EXPECT_TRUE(IsDull(MeasureFlatness(Raster())));
}

TEST(FlatnessTest, ProbesOfTreesAgreeWithTheirLooks)
{
    // A constant leaf gives one colour everywhere and must be dull; a tree that depends on X must
    // not be.
    const struct {
        const char* text;
        bool dull;
    } cases[] = {
        {"BW[0.5]", true},
        {"RGB[0.1,0.9,-0.3]", true},
        {"X[]", false},
        {"sin[times[X[],Y[]]]", false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<EditNode> tree = ParseTree(c.text);
        ASSERT_TRUE(tree) << c.text;
        Expression built;
        std::string error;
        ASSERT_TRUE(BuildExpression(*tree, built, error));
        Raster probe;
        ASSERT_TRUE(RenderProbe(built.GetRoot(), nullptr, probe));
        EXPECT_EQ(probe.Width(), kProbeSide);
        EXPECT_EQ(IsDull(MeasureFlatness(probe)), c.dull) << c.text;
    }
}

} // namespace
