// Driving a batch run: the engine's calls one at a time, its reports, its folders and manifest.
#include "batchrun.h"

// Passes calls and reports to the engine on the run's thread, one at a time. Workers queue reports
// under a mutex from their own threads, and Drain hands them on once no engine call is in
// progress, which m_depth tracks. The engine's callbacks go out to the front, after the output has
// been prepared, recorded or finished, so the front finds it up to date.
BatchRun::BatchRun(BatchFront& front, BatchSources sources) : m_front(front), m_engine(*this, sources) {}

BatchRun::~BatchRun()
{
    // Called directly, not through InEngine, so reports still queued are not drained during
    // destruction.
    if (m_engine.IsRunning())
        m_engine.Abort();
}

template <typename F>
void BatchRun::InEngine(F&& call)
{
    ++m_depth;
    call();
    --m_depth;
    // Only the outermost call drains: an Abort made from a front callback during Start goes from
    // depth 2 back to 1 and leaves the queue to Start's return.
    if (m_depth == 0)
        Drain();
}

void BatchRun::Drain()
{
    for (;;) {
        BatchReport report;
        {
            // The lock covers only the pop. Held across HandleReport, it would block workers in
            // PostReport and deadlock if the handler posted on this thread.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_reports.empty())
                return;
            report = m_reports.front();
            m_reports.pop_front();
        }
        ++m_depth;
        m_engine.HandleReport(report);
        --m_depth;
    }
}

bool BatchRun::Start(const BatchParameters& parameters, const std::string& seed)
{
    // Set before Create, because PrepareOutput reads it when the engine calls back.
    m_seed = seed;
    bool started = false;
    InEngine([&] { started = m_engine.Create(parameters); });
    return started;
}

void BatchRun::Abort()
{
    InEngine([this] { m_engine.Abort(); });
}

void BatchRun::FinishAfterCurrent()
{
    InEngine([this] { m_engine.FinishAfterCurrent(); });
}

void BatchRun::DeliverReports()
{
    if (m_depth == 0)
        Drain();
}

bool BatchRun::WaitForReports(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate makes a report queued before the wait count at once and ignores spurious
    // wakeups.
    return m_arrived.wait_for(lock, timeout, [this] { return !m_reports.empty(); });
}

void BatchRun::PostReport(const BatchReport& report)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(report);
    }
    m_arrived.notify_one();
    m_front.ReportsWaiting();
}

void BatchRun::ShowMessage(const BatchMessage& message)
{
    m_front.ShowMessage(message);
}

OverwriteAnswer BatchRun::AskOverwrite(const std::vector<std::string>& paths)
{
    return m_front.AskOverwrite(paths);
}

bool BatchRun::PrepareOutput(const BatchParameters& parameters)
{
    BatchMessage failure;
    if (!m_output.Prepare(parameters, m_seed, failure)) {
        m_front.ShowMessage(failure);
        return false;
    }
    m_front.OutputReady(m_output);
    return true;
}

bool BatchRun::MakeSubfolder(const std::string& folder, BatchMessage& failure)
{
    return m_output.MakeSubfolder(folder, failure);
}

void BatchRun::FeedbackChanged(const BatchFeedback& feedback)
{
    m_front.FeedbackChanged(feedback);
}

void BatchRun::PictureFinished(const BatchPictureRecord& record)
{
    BatchMessage failure;
    // A failed manifest line is shown, yet the front still hears of the picture.
    if (!m_output.Record(record, failure))
        m_front.ShowMessage(failure);
    m_front.PictureFinished(record);
}

void BatchRun::RunEnded(BatchEnd end)
{
    m_output.Finish();
    m_front.RunEnded(end);
}
