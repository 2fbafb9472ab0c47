// The fast engine on its own: a context of an evaluator, an abort flag and a progress report.
#include "enginecontext.h"
#include "fastengine.h"
#include "inputsampler.h"
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// The members are initialised in declaration order, so the evaluator, the flag and the progress
// report must stand before the context built from them. The progress callback captures this, which
// ties it to the one object whose posted list it fills.
struct Context {
    PixelEvaluator evaluator;
    std::atomic<bool> abort{false};
    std::vector<std::intptr_t> posted;
    ColumnProgress progress{[this](std::intptr_t v) { posted.push_back(v); }};
    EngineContext context{evaluator, abort, progress};
};

TEST(FastEngine, RendersWithoutAJob)
{
    TextTree tree("plus[sin[X[]],if[Y[],R[],times[X[],Y[]]]]");
    RenderOptions o;
    o.width = 45;
    o.height = 33;
    o.engine = CalcEngine::Reference;
    const Raster expected = RenderTree(tree.Root(), o);

    Context c;
    Raster target(45, 33);
    const InputSampler input(nullptr, 45, 33);
    // The picture to match comes from the reference engine on the same tree and size, so equality
    // here means the two engines agree pixel for pixel.
    EXPECT_EQ(RenderFast({c.context, tree.Root(), target, input, false, 2}), FastResult::Finished);
    EXPECT_EQ(target, expected);
    // Reports come every ten columns, counted from 1, so 45 columns give five of them; no closing
    // value follows the last.
    const std::vector<std::intptr_t> progress = {1, 11, 21, 31, 41};
    EXPECT_EQ(c.posted, progress);
}

TEST(FastEngine, StopsAtTheAbortFlagAndLeavesTheReferenceTheTreesItCannotRun)
{
    TextTree good("sin[X[]]");
    TextTree missing("plus[X[]]");
    const InputSampler input(nullptr, 30, 20);

    Context aborted;
    // The flag is up before the call, so nothing is posted and even the last pixel keeps its fill
    // colour.
    aborted.abort = true;
    Raster target(30, 20, 0x00ABCDEF);
    EXPECT_EQ(RenderFast({aborted.context, good.Root(), target, input, true, 1}), FastResult::Aborted);
    EXPECT_TRUE(aborted.posted.empty());
    EXPECT_EQ(target.Pixel(29, 19), 0x00ABCDEFu);

    Context plain;
    Raster untouched(30, 20, 0x00ABCDEF);
    EXPECT_EQ(RenderFast({plain.context, missing.Root(), untouched, input, false, 1}), FastResult::NotCompiled);
    EXPECT_EQ(untouched, Raster(30, 20, 0x00ABCDEF));
    EXPECT_TRUE(plain.posted.empty());
}

} // namespace
