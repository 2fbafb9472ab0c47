// Trees of unusual shape on the fast engine: small working memory, and the reference's pictures.
#include "compiler.h"
#include "fastengine.h"
#include "programrunner.h"
#include "renderhelpers.h"
#include "unusualtrees.h"

#include <gtest/gtest.h>

namespace {

using unusualtrees::LargeShapes;
using unusualtrees::Shape;
using unusualtrees::SmallShapes;

// Runs trees of unusual shape through the fast engine and checks its memory and its pictures. The
// memory tests compile a tree to a Program and build ProgramRunners on it directly. The picture
// tests render the same tree with the same options twice, first with the Reference engine and then
// with the Fast one, and compare the results. Each tree's root is asserted first, since text that
// does not load gives a null root.
constexpr std::size_t kMiB = 1024 * 1024;

TEST(UnusualShapes, WorkingMemoryOfARunnerStaysSmall)
{
    const PixelEvaluator evaluator;
    for (const Shape& shape : LargeShapes()) {
        TextTree tree(shape.text);
        ASSERT_NE(tree.Root(), nullptr) << shape.name;
        // Each mode compiles the tree into a program of its own, so the limits on memory and
        // tables are checked for both.
        for (CompileMode mode : {CompileMode::Raster, CompileMode::Thumbnails}) {
            const std::optional<Program> program = CompileProgram(tree.Root(), mode, evaluator);
            ASSERT_TRUE(program) << shape.name;
            const ProgramRunner runner(*program, evaluator, kFastTileSamples);
            // Every thread has a runner of its own: a few megabytes each, whatever the tree.
            EXPECT_LE(runner.BufferBytes(), 3 * kMiB) << shape.name << " mode " << static_cast<int>(mode);
            EXPECT_LE(program->tables.size(), static_cast<std::size_t>(kMaxTables)) << shape.name;
        }
    }
}

// The runner that fills the tables holds the frames of the table blocks only, and refuses the
// picture's block rather than running past its memory.
TEST(UnusualShapesDeathTest, RunnerForTheTablesHoldsOnlyTheirFrames)
{
    const PixelEvaluator evaluator;
    TextTree tree("plus[sin[X[]],minus[times[Y[],cos[plus[X[],Y[]]]],fmod[R[],maxg[XYM[],CIR[]]]]]");
    ASSERT_NE(tree.Root(), nullptr);
    const std::optional<Program> program = CompileProgram(tree.Root(), CompileMode::Raster, evaluator);
    ASSERT_TRUE(program);
    // The test needs a tree that compiles to at least one table; without it tables[0] below would
    // not exist.
    ASSERT_FALSE(program->tables.empty());
    const ProgramRunner picture(*program, evaluator, kFastTileSamples);
    // Same program and same sample count as the runner above, so the choice of blocks alone
    // accounts for the smaller buffers.
    const ProgramRunner tables(*program, evaluator, kFastTileSamples, nullptr, RunnerBlocks::Tables);
    EXPECT_LT(tables.BufferBytes(), picture.BufferBytes());

    std::vector<double> zeros(kFastTileSamples, 0.0);
    SampleSet set;
    set.n = kFastTileSamples;
    // All inputs share one array of zeros, because what is checked is whether a block may run and
    // not what it computes.
    set.x = set.y = zeros.data();
    for (int c = 0; c < 3; ++c)
        set.in[c] = zeros.data();
    const double* result[3];
    ProgramRunner runner(*program, evaluator, kFastTileSamples, nullptr, RunnerBlocks::Tables);
    // Running a table block first shows that the sample set is acceptable, so the death below
    // comes from the block asked for and not from its input.
    runner.Run(program->tables[0].block, set, result);   // a table block runs
    // The statement runs in a child process, which must die with a message matching the text; the
    // test itself goes on.
    EXPECT_DEATH(runner.Run(0, set, result), "not made for");
}

TEST(UnusualShapes, FastEngineGivesTheReferencePicture)
{
    const Raster picture = NoisePicture(9, 7, 4);
    for (const Shape& shape : LargeShapes()) {
        TextTree tree(shape.text);
        ASSERT_NE(tree.Root(), nullptr) << shape.name;
        for (bool antialias : {false, true}) {
            RenderOptions o;
            // 67 is no multiple of four or eight, so a row does not divide into whole vectors, and
            // the input picture has another size than the target.
            o.width = 67;
            o.height = 45;
            o.antialias = antialias;
            o.input = &picture;
            o.threads = 2;
            o.engine = CalcEngine::Reference;
            const Raster reference = RenderTree(tree.Root(), o);
            o.engine = CalcEngine::Fast;
            // Starts false and is set from the render's own result, so a render that reports
            // failure is caught even if the pixels agree.
            bool finished = false;
            EXPECT_EQ(RenderTree(tree.Root(), o, &finished), reference) << shape.name << " antialias " << antialias;
            EXPECT_TRUE(finished) << shape.name;
        }
    }
}

TEST(UnusualShapes, ThumbnailsGiveTheNodeByNodePictures)
{
    struct Size {
        std::vector<Shape> shapes;
        // Thumbnails give a list of pictures for each tree, so the large shapes are rendered at 3
        // by 2, six pixels a picture, and the small ones at 19 by 13.
        int width, height;
    } sizes[] = {{SmallShapes(), 19, 13}, {LargeShapes(), 3, 2}};
    for (const Size& size : sizes)
        for (const Shape& shape : size.shapes) {
            TextTree tree(shape.text);
            ASSERT_NE(tree.Root(), nullptr) << shape.name;
            RenderOptions o;
            o.width = size.width;
            o.height = size.height;
            o.engine = CalcEngine::Reference;
            const std::vector<Raster> reference = RenderThumbs(tree.Root(), o);
            o.engine = CalcEngine::Fast;
            const std::vector<Raster> fast = RenderThumbs(tree.Root(), o);
            // Must stop the test on a mismatch, since the loop indexes both lists by the size of
            // the first.
            ASSERT_EQ(fast.size(), reference.size()) << shape.name;
            for (std::size_t k = 0; k < fast.size(); ++k)
                ASSERT_EQ(fast[k], reference[k]) << shape.name << " " << size.width << "x" << size.height << " node " << k;
        }
}

} // namespace
