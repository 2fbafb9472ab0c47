// Random draws that pass over dull pictures: off, exactly the generator; on, the same seed
// gives the same lively expression, and the skipped draws are counted.
#include "flatness.h"
#include "skipdull.h"
#include "variationtesting_support.h"

#include <gtest/gtest.h>

namespace {

// Checks GenerateSkippingDull by drawing from the same seed with skipping off and on, then
// comparing the texts and the skip counts. Draw starts a new generator and a new expression on
// each call, so two calls with one seed differ in the switch alone. DullText judges a result from
// its text, by building it again and measuring a probe, and so sorts the seeds into dull and
// lively ones.
const GenerationSettings kSettings;

RandomDraw Draw(std::uint32_t seed, bool skipDull, std::string* plainText = nullptr)
{
    Random15 random(seed);
    Expression expression({nullptr, nullptr, &kSettings, &random});
    RandomDraw draw = GenerateSkippingDull(expression, std::string(), skipDull, nullptr);
    if (plainText)
        *plainText = TextOf(*ToEditTree(expression.GetRoot()));
    return draw;
}

bool DullText(const std::string& text)
{
    std::unique_ptr<EditNode> tree = ParseTree(text);
    Expression built;
    std::string error;
    Raster probe;
    // Text that cannot be parsed, built or rendered counts as not dull, because the chain stops
    // before the measurement.
    return tree && BuildExpression(*tree, built, error) && RenderProbe(built.GetRoot(), nullptr, probe) &&
           IsDull(MeasureFlatness(probe));
}

TEST(SkipDullTest, OffIsOneDrawOfTheGenerator)
{
    for (std::uint32_t seed : {1u, 7u, 123456u}) {
        const RandomDraw draw = Draw(seed, false);
        ASSERT_TRUE(draw.made);
        EXPECT_EQ(draw.skipped, 0);
        // RandomParent calls Generate itself, so equal text shows that the switch, when off,
        // changes nothing.
        std::unique_ptr<EditNode> expected = RandomParent(seed);
        EXPECT_EQ(draw.text, TextOf(*expected)) << seed;
    }
}

TEST(SkipDullTest, OnPassesOverDullPicturesTheSameWayEveryTime)
{
    int dullSeeds = 0;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        const RandomDraw plain = Draw(seed, false);
        if (!DullText(plain.text))
            continue;
        ++dullSeeds;
        SCOPED_TRACE(seed);
        const RandomDraw skipping = Draw(seed, true);
        ASSERT_TRUE(skipping.made);
        EXPECT_GT(skipping.skipped, 0);
        EXPECT_LE(skipping.skipped, kMaxDullSkips);
        EXPECT_NE(skipping.text, plain.text);
        EXPECT_FALSE(DullText(skipping.text));
        const RandomDraw again = Draw(seed, true);
        EXPECT_EQ(again.text, skipping.text);
        EXPECT_EQ(again.skipped, skipping.skipped);
    }
    // Lively seeds are passed over above, so without this count the loop could succeed having
    // compared nothing.
    EXPECT_GT(dullSeeds, 3) << "default trees are dull now and then; the test needs some";
}

TEST(SkipDullTest, ALivelyFirstDrawIsKept)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const RandomDraw plain = Draw(seed, false);
        if (DullText(plain.text))
            continue;
        const RandomDraw skipping = Draw(seed, true);
        EXPECT_EQ(skipping.skipped, 0) << seed;
        EXPECT_EQ(skipping.text, plain.text) << seed;
    }
}

} // namespace
