// Rounds of variations: the same request gives the same round, and no tile repeats the parent
// or another tile or is dull where a better draw was to be had.
#include "flatness.h"
#include "variationround.h"
#include "variationtesting_support.h"

#include <gtest/gtest.h>

namespace {

// Checks MakeRound, which turns a request into a list of variations of a parent tree. RequestFor
// fills the request with a bare pointer to the parent, so the test must keep the owning unique_ptr
// alive until its last round is made. Rounds are compared by the text of their trees and, where
// looks matter, by rendered probes, since two different texts can show the same picture.
const GenerationSettings kSettings;

RoundRequest RequestFor(const EditNode* parent, std::uint32_t seed, int count, double strength = 0.5)
{
    RoundRequest request;
    request.parent = parent;
    request.settings = &kSettings;
    request.seed = seed;
    request.count = count;
    request.strength = strength;
    return request;
}

std::vector<std::string> Texts(const std::vector<Variation>& round)
{
    std::vector<std::string> texts;
    // A variation without a tree still takes its place as "none", so positions in two rounds stay
    // comparable.
    for (const Variation& v : round)
        texts.push_back(v.tree ? TextOf(*v.tree) : std::string("none"));
    return texts;
}

Raster ProbeOfTree(const EditNode& tree)
{
    Expression built;
    std::string error;
    Raster probe;
    // The function returns a value, which rules out the ASSERT macros; a failure is recorded and
    // the probe is returned all the same.
    EXPECT_TRUE(BuildExpression(tree, built, error));
    EXPECT_TRUE(RenderProbe(built.GetRoot(), nullptr, probe));
    return probe;
}

TEST(VariationRoundTest, TheSameRequestGivesTheSameRound)
{
    std::unique_ptr<EditNode> parent = RandomParent(11);
    RoundRequest request = RequestFor(parent.get(), 7, 8);
    const auto first = Texts(MakeRound(request));
    EXPECT_EQ(first, Texts(MakeRound(request)));
    ASSERT_EQ(first.size(), 8u);

    // A longer round begins with the shorter one: a grid of 15 shows the 8 and more.
    request.count = 15;
    const auto longer = Texts(MakeRound(request));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), longer.begin()));

    request.count = 8;
    request.seed = 8;
    EXPECT_NE(first, Texts(MakeRound(request)));
    // The seed goes back to 7 so that the strength is the one difference from the first request.
    request.seed = 7;
    request.strength = 0.9;
    EXPECT_NE(first, Texts(MakeRound(request)));
}

TEST(VariationRoundTest, TilesDifferFromTheParentFromEachOtherAndFromKeptTiles)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::unique_ptr<EditNode> parent = RandomParent(seed + 40);
        std::unique_ptr<EditNode> kept = RandomParent(seed + 90);
        // The strength runs through 0.5, 1 and 0: seed 1 gives 1 / 2.0, seed 2 gives 2 / 2.0 and
        // seed 3 gives 0.
        RoundRequest request = RequestFor(parent.get(), seed, 8, (seed % 3) / 2.0);
        request.kept = {kept.get()};
        const std::vector<Variation> round = MakeRound(request);
        ASSERT_EQ(round.size(), 8u);
        // Both lists start with the parent and the kept tile and grow by each tile checked, so a
        // tile is compared with all that came before it.
        std::vector<std::string> texts{TextOf(*parent), TextOf(*kept)};
        std::vector<Raster> probes{ProbeOfTree(*parent), ProbeOfTree(*kept)};
        for (const Variation& v : round) {
            ASSERT_TRUE(v.tree);
            const std::string text = TextOf(*v.tree);
            const Raster probe = ProbeOfTree(*v.tree);
            // A tile that has used up its redraws may repeat another or be dull, so it is held to
            // nothing here, but it still joins the lists for later tiles.
            if (v.redraws < kMaxRedraws) {
                EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
                EXPECT_EQ(std::count(probes.begin(), probes.end(), probe), 0) << text;
                EXPECT_FALSE(IsDull(MeasureFlatness(probe))) << text;
            }
            texts.push_back(text);
            probes.push_back(probe);
        }
    }
}

TEST(VariationRoundTest, ADullParentStillGetsLivelyTiles)
{
    // A flat parent: its variations are drawn again until they show something.
    std::unique_ptr<EditNode> parent = ParseTree("plus[BW[0.2],RGB[0.1,0.3,0.5]]");
    ASSERT_TRUE(parent);
    const RoundRequest request = RequestFor(parent.get(), 3, 6, 1.0);
    int lively = 0, redrawn = 0;
    for (const Variation& v : MakeRound(request)) {
        ASSERT_TRUE(v.tree);
        lively += !IsDull(MeasureFlatness(ProbeOfTree(*v.tree)));
        redrawn += v.redraws;
    }
    EXPECT_GE(lively, 4);
    EXPECT_GT(redrawn, 0) << "some flat mutants were drawn again";
}

TEST(VariationRoundTest, StopsWhenAborted)
{
    std::unique_ptr<EditNode> parent = RandomParent(5);
    RoundRequest request = RequestFor(parent.get(), 0, 8);
    // The flag is set before the call, so the round has to notice it without any tile being handed
    // back.
    std::atomic<bool> abort{true};
    EXPECT_TRUE(MakeRound(request, &abort).empty());
    request.parent = nullptr;
    EXPECT_TRUE(MakeRound(request).empty());
}

TEST(VariationRoundTest, BuiltVariationsWriteTheirText)
{
    std::unique_ptr<EditNode> parent = RandomParent(21);
    const RoundRequest request = RequestFor(parent.get(), 2, 3);
    for (const Variation& v : MakeRound(request)) {
        Expression built;
        std::string text, error;
        ASSERT_TRUE(BuildVariation(*v.tree, built, text, error)) << error;
        EXPECT_EQ(text, TextOf(*v.tree));
    }
}

} // namespace
