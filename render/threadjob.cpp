// The worker thread of a job and its stop procedure.
#include "threadjob.h"

#include <chrono>
#include <system_error>

// Runs a job's Run on a thread that Launch creates, with the atomic running mark telling other
// threads when it has ended. A finished thread stays joinable until Start, Stop, Join or the
// worker's destructor joins it. Start does so before it replaces the sink and launches again,
// since assigning to a joinable std::thread terminates the program.
bool ThreadJob::Start(std::weak_ptr<JobSink> sink)
{
    if (IsRunning())
        return false;
    Worker().Join();
    m_sink = std::move(sink);
    m_abort.store(false);
    m_result.store(0);
    // Set before the worker can run, so that a worker that ends at once cannot leave it set.
    m_running.store(true, std::memory_order_release);
    if (!Worker().Launch()) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

bool ThreadJob::Stop()
{
    if (!IsRunning())
        return true;
    SetAbort(true);
    // Waits about 1.5 s at most (30 x 50 ms). On a timeout the abort flag stays set and the thread
    // unjoined, so Stop can be called again.
    for (int step = 0; step < 30 && IsRunning(); ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (IsRunning())
        return false;
    Worker().Join();
    return true;
}

void ThreadJob::Join()
{
    Worker().Join();
}

void ThreadJob::ReportProgress(int columns)
{
    // The locked pointer keeps the sink alive until the call returns.
    if (const std::shared_ptr<JobSink> sink = m_sink.lock())
        sink->Progress(columns);
}

void ThreadJob::ReportEnded(bool aborted)
{
    if (const std::shared_ptr<JobSink> sink = m_sink.lock())
        sink->Ended(aborted);
}

JobWorker::~JobWorker()
{
    if (m_thread.joinable()) {
        if (m_job.IsRunning())
            m_job.SetAbort(true);
        m_thread.join();
    }
}

bool JobWorker::Launch()
{
    try {
        m_thread = std::thread([this] {
            // The result is stored before the running mark clears, so whoever sees IsRunning()
            // false reads this run's result.
            m_job.m_result.store(m_job.Run(), std::memory_order_release);
            m_job.m_running.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void JobWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
