// How a calculation job ends: completed, aborted or failed with a reason; memory refused on the
// worker; progress that never goes back; and jobs destroyed while their worker runs.
#include "allocationlimit.h"
#include "enginecontext.h"
#include "recordingsink_support.h"
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

struct EngineCase {
    CalcEngine engine;
    int threads;
    const char* name;
};

const EngineCase kEngines[] = {
    {CalcEngine::Fast, 1, "FastOneThread"},
    {CalcEngine::Fast, 2, "FastTwoThreads"},
    {CalcEngine::Reference, 1, "Reference"},
};

std::string EngineName(const ::testing::TestParamInfo<EngineCase>& info)
{
    return info.param.name;
}

class CalcOutcomeTest : public ::testing::TestWithParam<EngineCase> {
protected:
    void Prepare(CalcJob& job, const ExprNode* root, Raster& target) const
    {
        job.m_root = root;
        job.m_target = &target;
        job.m_engine = GetParam().engine;
        job.m_threads = GetParam().threads;
    }
};

INSTANTIATE_TEST_SUITE_P(BothEngines, CalcOutcomeTest, ::testing::ValuesIn(kEngines), EngineName);

// A chain of `depth` "neg" nodes over X, built in the pool (the reader refuses such depths).
void BuildChain(Expression& expression, int depth)
{
    ExprNode* node = expression.ResetPool();
    for (int k = 0; k < depth; ++k) {
        node->kind = K_NEG;
        node->childCount = 1;
        node->child[0] = expression.NewNode();
        node = node->child[0];
    }
    node->kind = K_X;
    node->childCount = 0;
}

TEST_P(CalcOutcomeTest, RasterTellsWhetherItWasCompletedAndWhyNot)
{
    struct Case {
        const char* text;
        CalcOutcome outcome;
        const char* reason;
    } cases[] = {
        {"sin[plus[X[],Y[]]]", CalcOutcome::Completed, ""},
        {"plus[X[]]", CalcOutcome::Failed, "plus needs 2 arguments"},
        {"cos[plus[Y[]]]", CalcOutcome::Failed, "plus needs 2 arguments"},
        {"if[X[],plus[X[]],Y[]]", CalcOutcome::Failed, "plus needs 2 arguments"},
        {"if[X[],Y[],rgb[X[],Y[]]]", CalcOutcome::Failed, "rgb needs 3 arguments"},
        // A branch that is never chosen is never evaluated.
        {"if[BW[1.0],X[],plus[X[]]]", CalcOutcome::Completed, ""},
        {"times[X[],if[BW[-1.0],min[X[]],neg[Y[]]]]", CalcOutcome::Completed, ""},
    };
    for (const Case& c : cases) {
        TextTree tree(c.text);
        ASSERT_NE(tree.Root(), nullptr) << c.text;
        Raster target(31, 7);
        auto sink = std::make_shared<RecordingSink>();
        CalcJob job;
        Prepare(job, tree.Root(), target);
        ASSERT_TRUE(job.Start(sink));
        job.Join();
        EXPECT_EQ(job.Outcome(), c.outcome) << c.text;
        EXPECT_EQ(job.FailureText(), c.reason) << c.text;
        // The end message stays 0 for a failed raster too.
        EXPECT_EQ(sink->Log()->Values().back(), 0) << c.text;
        // CalcRaster alone says the same.
        CalcJob direct;
        Prepare(direct, tree.Root(), target);
        EXPECT_EQ(direct.CalcRaster(tree.Root()), c.outcome == CalcOutcome::Completed) << c.text;
        EXPECT_EQ(direct.Outcome(), c.outcome) << c.text;
        EXPECT_EQ(direct.FailureText(), c.reason) << c.text;
    }
}

TEST_P(CalcOutcomeTest, UnknownKindsAndTooDeepTreesAreNamed)
{
    TextTree unknown("plus[X[],sin[Y[]]]");
    ASSERT_NE(unknown.Root(), nullptr);
    unknown.MutableRoot()->child[1]->kind = 34;

    Expression deep;
    BuildChain(deep, kMaxTreeDepth + 1);
    Expression deepest;
    BuildChain(deepest, kMaxTreeDepth);

    struct Case {
        const char* what;
        const ExprNode* root;
        CalcOutcome outcome;
        std::string reason;
    } cases[] = {
        {"kind 34", unknown.Root(), CalcOutcome::Failed, "unknown node kind 34"},
        {"too deep", deep.GetRoot(), CalcOutcome::Failed,
         "the expression is nested more than " + std::to_string(kMaxTreeDepth) + " levels deep"},
        {"deepest allowed", deepest.GetRoot(), CalcOutcome::Completed, ""},
        {"no tree", nullptr, CalcOutcome::Failed, "there is no expression"},
    };
    for (const Case& c : cases) {
        Raster target(5, 4);
        CalcJob job;
        Prepare(job, c.root, target);
        job.CalcRaster(c.root);
        EXPECT_EQ(job.Outcome(), c.outcome) << c.what;
        EXPECT_EQ(job.FailureText(), c.reason) << c.what;
    }
}

TEST_P(CalcOutcomeTest, AbortedRenderIsNeitherCompletedNorFailed)
{
    for (const char* text : {"sin[X[]]", "plus[X[]]"}) {
        TextTree tree(text);
        Raster target(20, 20);
        CalcJob job;
        Prepare(job, tree.Root(), target);
        job.SetAbort(true);
        EXPECT_FALSE(job.CalcRaster(tree.Root()));
        EXPECT_EQ(job.Outcome(), CalcOutcome::Aborted) << text;
        EXPECT_EQ(job.FailureText(), "") << text;
    }
}

TEST_P(CalcOutcomeTest, ThumbnailsReportTheFirstFailingSubtree)
{
    // Pre-order: plus, X, if, Y, minus, X, times, Y; "minus" and "times" lack an argument.
    TextTree tree("plus[X[],if[Y[],minus[X[]],times[Y[]]]]");
    ASSERT_NE(tree.Root(), nullptr);
    Raster target(9, 8);
    std::vector<Raster> images;
    CalcJob job;
    Prepare(job, tree.Root(), target);
    job.m_imageList = &images;
    job.Run();
    EXPECT_EQ(images.size(), 8u);
    EXPECT_EQ(job.Outcome(), CalcOutcome::Failed);
    // "plus" fails first, through the branch of "if" that its first sample takes (y < 0).
    EXPECT_EQ(job.FailureText(), "times needs 2 arguments");

    TextTree good("plus[X[],if[Y[],sin[X[]],cos[Y[]]]]");
    images.clear();
    job.m_root = good.Root();
    job.Run();
    EXPECT_EQ(images.size(), 8u);
    EXPECT_EQ(job.Outcome(), CalcOutcome::Completed);
    EXPECT_EQ(job.FailureText(), "");
}

TEST_P(CalcOutcomeTest, ThumbnailsLeaveTheJobsInputsAsTheOwnerSetThem)
{
    // The owner may read its job's inputs while the worker runs: the worker must not write them.
    TextTree tree("plus[sin[X[]],times[Y[],cos[R[]]]]");
    Raster target(300, 200);
    std::vector<Raster> images;
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    job.m_antialias = true;
    job.m_imageList = &images;
    ASSERT_TRUE(job.Start(sink));
    bool alwaysSet = true;
    while (job.IsRunning())
        alwaysSet = alwaysSet && job.m_antialias;   // a race that ThreadSanitizer would report
    job.Join();
    EXPECT_TRUE(alwaysSet);
    EXPECT_TRUE(job.m_antialias);
    ASSERT_EQ(images.size(), 7u);
    // One sample per pixel all the same.
    RenderOptions o;
    o.width = 300;
    o.height = 200;
    o.engine = GetParam().engine;
    EXPECT_EQ(images[0], RenderTree(tree.Root(), o));
}

TEST_P(CalcOutcomeTest, RefusedMemoryOnTheWorkerEndsTheThumbnailsAsFailed)
{
    // Every thumbnail is 160,000 bytes: with larger allocations refused, no image can be
    // kept. The job must say so, not end the program.
    if (!AllocationLimit::Available())
        GTEST_SKIP() << "the sanitizer's allocator cannot be limited";
    TextTree tree("plus[X[],sin[Y[]]]");
    Raster target(200, 200);
    std::vector<Raster> images;
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    job.m_imageList = &images;
    {
        const AllocationLimit limit(100000);
        ASSERT_TRUE(job.Start(sink));
        job.Join();
    }
    EXPECT_FALSE(job.IsRunning());
    EXPECT_EQ(job.Outcome(), CalcOutcome::Failed);
    EXPECT_EQ(job.FailureText(), "there is not enough memory");
    EXPECT_EQ(sink->Log()->Values().back(), 0);
}

TEST_P(CalcOutcomeTest, RefusedMemoryInTheFastEngineFallsBackToTheSamePicture)
{
    // 12 KiB and more refused: the fast engine cannot make its buffers; the plain loop,
    // which needs none, draws the picture, and progress counts up once.
    if (!AllocationLimit::Available())
        GTEST_SKIP() << "the sanitizer's allocator cannot be limited";
    TextTree tree("plus[sin[X[]],times[Y[],cos[R[]]]]");
    RenderOptions o;
    o.width = 64;
    o.height = 48;
    o.engine = CalcEngine::Reference;
    const Raster expected = RenderTree(tree.Root(), o);
    Raster target(64, 48);
    auto sink = std::make_shared<RecordingSink>();
    CalcJob job;
    Prepare(job, tree.Root(), target);
    {
        const AllocationLimit limit(12 * 1024);
        ASSERT_TRUE(job.Start(sink));
        job.Join();
    }
    EXPECT_EQ(job.Outcome(), CalcOutcome::Completed);
    EXPECT_EQ(target, expected);
    const std::vector<std::intptr_t> expectedMessages = {1, 11, 21, 31, 41, 51, 61, 0};
    EXPECT_EQ(sink->Log()->Values(), expectedMessages);
}

TEST(ColumnProgress, NeverGoesBackWithinOneRaster)
{
    std::vector<std::intptr_t> posted;
    ColumnProgress progress([&](std::intptr_t v) { posted.push_back(v); });
    progress.ColumnsDone(1);
    progress.ColumnsDone(35);   // one engine got this far
    progress.ColumnsDone(12);   // another starts again from the left
    progress.ColumnsDone(30);
    progress.ColumnsDone(52);
    const std::vector<std::intptr_t> once = {1, 11, 21, 31, 41, 51};
    EXPECT_EQ(posted, once);
    progress.Restart();   // the next raster
    progress.ColumnsDone(11);
    const std::vector<std::intptr_t> again = {1, 11, 21, 31, 41, 51, 1, 11};
    EXPECT_EQ(posted, again);
}

// A job whose destructor does not stop its worker, and whose Run reads its own members to
// the end: the worker must be stopped before those members go.
class MemberReadingJob final : public ThreadJob {
public:
    std::atomic<bool> started{false};

    int Run() override
    {
        started = true;
        long long sum = 0;
        while (!IsAborted())
            for (int v : m_values)
                sum += v;
        return static_cast<int>(sum & 1);
    }

protected:
    JobWorker& Worker() override { return m_worker; }

private:
    std::vector<int> m_values = std::vector<int>(4096, 1);
    JobWorker m_worker{*this};
};

TEST(ThreadJobLifetime, DestroyingARunningJobStopsItsWorkerBeforeItsMembersGo)
{
    for (int round = 0; round < 20; ++round) {
        auto job = std::make_unique<MemberReadingJob>();
        ASSERT_TRUE(job->Start({}));
        while (!job->started)
            std::this_thread::yield();
        job.reset();   // no Stop: the worker must still end first (AddressSanitizer checks the rest)
    }
}

} // namespace
