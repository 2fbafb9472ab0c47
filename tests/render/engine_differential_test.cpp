// The fast engine against the reference evaluation: identical bytes for every tree.
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Reports the first pixel where two rasters differ.
::testing::AssertionResult SameRaster(const Raster& a, const Raster& b)
{
    // The loops below use a's bounds for both rasters, so b has to be the same size before any of
    // its pixels is read.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int j = 0; j < a.Height(); ++j)
        for (int i = 0; i < a.Width(); ++i)
            if (a.Pixel(i, j) != b.Pixel(i, j))
                return ::testing::AssertionFailure() << "pixel (" << i << ", " << j << "): " << std::hex
                                                     << a.Pixel(i, j) << " vs " << b.Pixel(i, j);
    return ::testing::AssertionSuccess();
}


// Takes the options by value, so switching the engine here leaves the caller's copy alone. The
// reference is rendered once and compared with a new fast picture at each vector width.
void ExpectEnginesAgree(const ExprNode* root, RenderOptions o, const char* what, std::uint32_t seed)
{
    o.engine = CalcEngine::Reference;
    const Raster reference = RenderTree(root, o);
    o.engine = CalcEngine::Fast;
    ForEachVectorWidth([&](const char* width) {
        const Raster fast = RenderTree(root, o);
        // EXPECT rather than ASSERT: a mismatch at one width still lets the other widths run and
        // report.
        EXPECT_TRUE(SameRaster(reference, fast)) << what << " seed " << seed << " aa " << o.antialias << " "
                                                 << o.width << "x" << o.height << ", " << width << " vectors";
    });
}

GenerationSettings WithPicture()
{
    GenerationSettings s;
    s.Prob[kKindPic] = 0.15;
    return s;
}

GenerationSettings AllFunctions()
{
    GenerationSettings s;
    for (int k = kFirstFunction; k < kKindCount; ++k)
        s.Prob[k] = 1.0;   // "id" and "cross" included
    s.Prob[kKindPic] = 0.05;
    return s;
}

// Pushes parameters to values that reach overflow, NaN and infinities.
void MakeExtreme(ExprNode* node, Random15& random, int depth = 0)
{
    // 1e300 overflows to infinity once squared, 1e-310 is subnormal, and 1e17 lies above 2^53, so
    // it has no fractional part left.
    static const double values[] = {1e300, -1e300, 0.0, -0.0, 1e-310, -1e-310, 5.0, -7.5, 1e17,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(), 1.0, -1.0, 0.5};
    for (double& p : node->param)
        if (random.Next() % 3 == 0)
            p = values[random.Next() % std::size(values)];
    // Nodes at depth 100 still get their own parameters changed, but the walk goes no deeper.
    if (node->kind >= kFirstFunction && depth < 100)
        for (int i = 0; i < KindArity[node->kind]; ++i)
            MakeExtreme(node->child[i], random, depth + 1);
}

} // namespace

TEST(EngineDifferential, GeneratedTreesWithDefaultSettings)
{
    const GenerationSettings settings;
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        auto expression = GenerateTree(seed, settings);
        RenderOptions o;
        // Widths run from 9 to 15 and heights from 5 to 9. As 7 and 5 share no factor, 35 seeds in
        // a row cover every pair: seed 8 gives 10 by 8 without antialiasing.
        o.width = 9 + seed % 7;
        o.height = 5 + seed % 5;
        o.antialias = seed % 2 == 1;
        ExpectEnginesAgree(expression->GetRoot(), o, "default", seed);
    }
}

TEST(EngineDifferential, EveryKindWithInputPicture)
{
    const GenerationSettings settings = AllFunctions();
    // Declared outside the loop because the options hold only its address.
    const Raster picture = NoisePicture(7, 5, 99);
    for (std::uint32_t seed = 0; seed < 800; ++seed) {
        auto expression = GenerateTree(seed, settings);
        RenderOptions o;
        o.width = 13;
        o.height = 11;
        o.antialias = seed % 3 == 0;
        o.input = &picture;
        ExpectEnginesAgree(expression->GetRoot(), o, "all kinds", seed);
    }
}

TEST(EngineDifferential, ExtremeParameters)
{
    const GenerationSettings settings = AllFunctions();
    const Raster picture = NoisePicture(3, 4, 5);
    for (std::uint32_t seed = 0; seed < 800; ++seed) {
        auto expression = GenerateTree(seed, settings);
        // A generator of its own, seeded from the loop's seed, so the seed in a failure message is
        // enough to rebuild the changed tree.
        Random15 random(seed * 7 + 1);
        MakeExtreme(expression->GetRoot(), random);
        RenderOptions o;
        o.width = 11;
        o.height = 9;
        o.antialias = seed % 2 == 0;
        // Multiples of 4 have the picture and antialiasing, the other even seeds antialiasing
        // without a picture, and odd seeds neither.
        o.input = seed % 4 == 0 ? &picture : nullptr;
        ExpectEnginesAgree(expression->GetRoot(), o, "extreme", seed);
    }
}

TEST(EngineDifferential, ManyTilesOnSeveralThreads)
{
    const GenerationSettings settings = WithPicture();
    const Raster picture = NoisePicture(50, 40, 3);
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        auto expression = GenerateTree(seed, settings);
        RenderOptions o;
        o.width = 61;
        o.height = 47;
        o.antialias = seed % 2 == 0;
        o.input = &picture;
        // One to three threads; with antialiasing on even seeds, six seeds in a row cover every
        // pairing.
        o.threads = 1 + seed % 3;
        ExpectEnginesAgree(expression->GetRoot(), o, "tiles", seed);
    }
}

TEST(EngineDifferential, ThumbnailsMatchTheNodeByNodeWalk)
{
    const GenerationSettings settings = AllFunctions();
    const Raster picture = NoisePicture(6, 6, 8);
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        auto expression = GenerateTree(seed, settings);
        if (seed % 5 == 0) {
            Random15 random(seed);
            MakeExtreme(expression->GetRoot(), random);
        }
        // Thumbnails take one sample per pixel: the sizes vary instead, across the tile edges.
        RenderOptions o;
        // Widths go from 10 to 34 in steps of 3 and heights from 8 to 41 in steps of 11; 36 seeds
        // in a row cover all pairs.
        o.width = 10 + static_cast<int>(seed % 9) * 3;
        o.height = 8 + static_cast<int>(seed % 4) * 11;
        o.input = &picture;
        Raster referenceTarget, fastTarget;
        o.engine = CalcEngine::Reference;
        const std::vector<Raster> reference = RenderThumbs(expression->GetRoot(), o, &referenceTarget);
        o.engine = CalcEngine::Fast;
        ForEachVectorWidth([&](const char* width) {
            const std::vector<Raster> fast = RenderThumbs(expression->GetRoot(), o, &fastTarget);
            // Inside the lambda a failed ASSERT leaves only the lambda, which keeps the loop below
            // from indexing past the shorter list while later widths and seeds still run.
            ASSERT_EQ(reference.size(), fast.size()) << "seed " << seed;
            for (std::size_t k = 0; k < reference.size(); ++k)
                EXPECT_TRUE(SameRaster(reference[k], fast[k])) << "seed " << seed << " node " << k << ", " << width;
            EXPECT_TRUE(SameRaster(referenceTarget, fastTarget)) << "seed " << seed << ", " << width;
        });
    }
}
