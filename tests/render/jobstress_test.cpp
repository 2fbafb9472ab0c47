// Calculation jobs under stress: many at once, aborted, restarted, destroyed and orphaned while running.
#include "recordingsink_support.h"
#include "renderhelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The job points at the tree and the raster, so both live on the heap and stay put when
// the set is moved.
struct JobSet {
    std::unique_ptr<Expression> expression;
    std::unique_ptr<Raster> target;
    std::unique_ptr<CalcJob> job;
    std::shared_ptr<RecordingSink> sink;
};

JobSet MakeJob(std::uint32_t seed, int side, CalcEngine engine)
{
    static const GenerationSettings settings;
    JobSet set;
    set.expression = GenerateTree(seed, settings);
    set.target = std::make_unique<Raster>(side, side);
    set.job = std::make_unique<CalcJob>();
    set.job->m_root = set.expression->GetRoot();
    set.job->m_target = set.target.get();
    set.job->m_antialias = seed % 2 == 0;
    set.job->m_engine = engine;
    set.job->m_threads = 1 + seed % 3;
    set.sink = std::make_shared<RecordingSink>();
    return set;
}

// The last message of a finished job is its one end message, 0 or -1.
void ExpectOneEndMessage(const MessageLog& log)
{
    const std::vector<std::intptr_t> w = log.Values();
    ASSERT_FALSE(w.empty());
    EXPECT_LE(w.back(), 0);
    int ends = 0;
    for (std::intptr_t v : w)
        ends += v <= 0;
    EXPECT_EQ(ends, 1);
}

} // namespace

TEST(JobStress, ManyJobsStartedAbortedAndRestarted)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    std::uint32_t seed = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<JobSet> jobs;
        for (int k = 0; k < 6; ++k, ++seed)
            jobs.push_back(MakeJob(seed, 40 + k * 7, k % 2 ? CalcEngine::Fast : CalcEngine::Reference));
        for (JobSet& j : jobs)
            ASSERT_TRUE(j.job->Start(j.sink));
        // Abort half of them at once, let the others run; then restart the aborted ones.
        for (std::size_t k = 0; k < jobs.size(); k += 2)
            EXPECT_TRUE(jobs[k].job->Stop());
        for (std::size_t k = 0; k < jobs.size(); k += 2) {
            ExpectOneEndMessage(*jobs[k].sink->Log());
            jobs[k].sink = std::make_shared<RecordingSink>();
            ASSERT_TRUE(jobs[k].job->Start(jobs[k].sink));
        }
        for (JobSet& j : jobs) {
            j.job->Join();
            EXPECT_FALSE(j.job->IsRunning());
            ExpectOneEndMessage(*j.sink->Log());
        }
    }
}

TEST(JobStress, DestroyedWhileRunningAndOrphanedSinks)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::uint32_t seed = 500;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int k = 0; k < 4; ++k, ++seed) {
            JobSet j = MakeJob(seed, 120, k % 2 ? CalcEngine::Fast : CalcEngine::Reference);
            std::weak_ptr<JobSink> weak = j.sink;
            ASSERT_TRUE(j.job->Start(weak));
            if (k % 2 == 0)
                j.sink.reset();   // the owner goes away first: later messages are dropped
            std::this_thread::sleep_for(std::chrono::microseconds(200 * k));
            j.job.reset();        // destroyed while it may still run: waits for its worker
        }
    }
}
