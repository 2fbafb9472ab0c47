// Drives the batch engine without widgets: a host that queues the workers' reports, records
// messages, questions, pictures and feedback, and answers the overwrite prompt from a list.
#pragma once

#include "batchengine.h"
#include "catalogue.h"
#include "generationstore.h"
#include "inputpicture.h"
#include "messagesink.h"
#include "random15.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace batchtesting {

class TestHost final : public BatchHost {
public:
    // Answers to the overwrite prompt, from the front; Yes when the list is empty.
    std::deque<OverwriteAnswer> answers;
    // The questions asked, each with the existing files of one picture.
    std::vector<std::vector<std::string>> asked;
    std::vector<BatchMessage> messages;
    std::vector<BatchPictureRecord> records;
    // Every distinct pair of progress and time lines, in order.
    std::vector<std::pair<std::string, std::string>> lines;
    BatchFeedback last;
    // Called after each finished picture (on the engine's thread), e.g. to move a fake clock.
    std::function<void(const BatchPictureRecord&)> onPicture;
    // Called while the overwrite question stands open, before it is answered.
    std::function<void()> onAsk;

    void PostReport(const BatchReport& report) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(report);
        }
        m_arrived.notify_one();
    }
    void ShowMessage(const BatchMessage& message) override { messages.push_back(message); }
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override
    {
        asked.push_back(paths);
        if (onAsk)
            onAsk();
        if (answers.empty())
            return OverwriteAnswer::Yes;
        const OverwriteAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void FeedbackChanged(const BatchFeedback& feedback) override
    {
        last = feedback;
        if (lines.empty() || lines.back().first != feedback.progressLine || lines.back().second != feedback.timeLine)
            lines.emplace_back(feedback.progressLine, feedback.timeLine);
    }
    void PictureFinished(const BatchPictureRecord& record) override
    {
        records.push_back(record);
        if (onPicture)
            onPicture(record);
    }

    // Hands the next report to the engine; false when none came within the time.
    bool DeliverOne(BatchEngine& engine, std::chrono::milliseconds timeout = std::chrono::milliseconds(20000))
    {
        BatchReport report;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_arrived.wait_for(lock, timeout, [this] { return !m_reports.empty(); }))
                return false;
            report = m_reports.front();
            m_reports.pop_front();
        }
        engine.HandleReport(report);
        return true;
    }

    // Delivers reports until the run has ended; false when it did not end in time.
    bool RunToEnd(BatchEngine& engine, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000))
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (engine.IsRunning()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !DeliverOne(engine, left))
                return false;
        }
        return true;
    }

    // Delivers whatever else arrives within the time (reports of an earlier run, for instance).
    void DrainFor(BatchEngine& engine, std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
            DeliverOne(engine, std::chrono::milliseconds(10));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<BatchReport> m_reports;
};

// The engine with its own input picture, default generation settings and a seeded generator.
struct Rig {
    explicit Rig(std::uint32_t seed = 1) : random(seed)
    {
        InitCatalogueFromStore(settings, nullptr);
    }
    SilentMessageSink quiet;
    InputPicture picture{&quiet, nullptr, nullptr};
    GenerationSettings settings;
    Random15 random;
    TestHost host;
    BatchEngine engine{host, {&quiet, &picture, &settings, &random}};
};

// Parameters for a run in the given folders: small pictures, no pause, type BMP.
inline BatchParameters SmallRun(const std::string& tesuDir, const std::string& bmpDir, std::uint32_t count)
{
    BatchParameters p;
    p.tesuDir = tesuDir;
    p.bmpDir = bmpDir;
    p.count = count;
    p.x = 16;
    p.y = 12;
    p.pauseAfterStartMs = 0;
    return p;
}

} // namespace batchtesting
