// A batch run as a front end drives it: the engine, the run's folders and manifest, and the
// workers' reports handed to the engine one call at a time.
#pragma once

#include "batchengine.h"
#include "batchoutput.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// What a front end of batch runs provides (the batch dialog, tesu-cli batch). Every call but
// ReportsWaiting comes on the run's thread.
class BatchFront {
public:
    virtual ~BatchFront() = default;
    // Any thread: a worker's report waits. The front has BatchRun::DeliverReports called on the
    // run's thread soon (a window posts the call; a console waits in WaitForReports).
    virtual void ReportsWaiting() {}
    virtual void ShowMessage(const BatchMessage& message) = 0;
    virtual OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) = 0;
    virtual void FeedbackChanged(const BatchFeedback&) {}
    // The run's folders are there and its manifest is open, before its first file is written.
    virtual void OutputReady(const BatchOutput&) {}
    // After the picture's line is in the manifest.
    virtual void PictureFinished(const BatchPictureRecord&) {}
    // The run is over (IsRunning is false): a run started, not one refused by Start.
    virtual void RunEnded(BatchEnd) {}
};

class BatchRun final : private BatchHost {
public:
    BatchRun(BatchFront& front, BatchSources sources);
    // A run still going on is aborted; the engine waits for its workers.
    ~BatchRun() override;
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Starts a run; `seed` goes into the manifest's seed column (empty: none). False as the
    // engine's Create.
    bool Start(const BatchParameters& parameters, const std::string& seed = {});
    // Stops the run: see BatchEngine::Abort. The front learns of the end through RunEnded.
    void Abort();
    void FinishAfterCurrent();

    // On the run's thread: hands the waiting reports to the engine. A call made while the
    // engine is busy (from an event loop that a message or the overwrite question runs)
    // leaves them to the engine's return.
    void DeliverReports();
    // Waits until a report waits, at most `timeout`; true when one does.
    bool WaitForReports(std::chrono::milliseconds timeout);

    bool IsRunning() const { return m_engine.IsRunning(); }
    BatchEnd LastEnd() const { return m_engine.LastEnd(); }
    const BatchEngine& Engine() const { return m_engine; }
    BatchEngine& Engine() { return m_engine; }
    const BatchOutput& Output() const { return m_output; }

private:
    template <typename F>
    void InEngine(F&& call);
    void Drain();

    // BatchHost.
    void PostReport(const BatchReport& report) override;
    void ShowMessage(const BatchMessage& message) override;
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override;
    bool PrepareOutput(const BatchParameters& parameters) override;
    bool MakeSubfolder(const std::string& folder, BatchMessage& failure) override;
    void FeedbackChanged(const BatchFeedback& feedback) override;
    void PictureFinished(const BatchPictureRecord& record) override;
    void RunEnded(BatchEnd end) override;

    BatchFront& m_front;
    std::string m_seed;
    BatchOutput m_output;
    int m_depth = 0;

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<BatchReport> m_reports;
    // Last: its workers post into the queue above until they end.
    BatchEngine m_engine;
};
