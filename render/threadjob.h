// Work on a worker thread that reports progress and its end to an owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// The calculation progress message: wParam is the number of finished columns (1 or
// more), 0 when the job ended, -1 when it ended after an abort; lParam is always 0.
inline constexpr unsigned WM_CALC_PROGRESS = 1024 + 100;

// Where a job's messages go. Implementations must accept calls from any thread; the
// desktop turns them into posted events for the owner window.
class JobSink {
public:
    virtual ~JobSink() = default;
    virtual void PostJobMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

class CThreadJob {
public:
    CThreadJob() = default;
    // Waits for a worker that still runs: a job never outlives its worker.
    virtual ~CThreadJob();
    CThreadJob(const CThreadJob&) = delete;
    CThreadJob& operator=(const CThreadJob&) = delete;

    virtual int Run() = 0;

    // Starts the worker. The job holds the sink weakly: an owner that is gone when a
    // message is posted simply gets nothing. False when the worker could not be started
    // or the job still runs.
    bool Start(std::weak_ptr<JobSink> owner, unsigned message);
    void SetAbort(int value) { m_abort.store(value, std::memory_order_release); }
    bool IsAborted() const { return m_abort.load(std::memory_order_acquire) != 0; }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    int Result() const { return m_result.load(std::memory_order_acquire); }

    // The stop procedure: when the worker runs, set the abort flag and wait in steps
    // of 50 ms, at most 30, for it to end. True when the worker is no longer running.
    bool Stop();
    // Waits for the worker to end, however long it takes.
    void Join();

    void NotifyOwner(std::intptr_t wParam, std::intptr_t lParam);

private:
    static void ThreadJobProc(CThreadJob* job);

    std::weak_ptr<JobSink> m_owner;
    unsigned m_message = 0;
    std::atomic<int> m_result{0};
    std::atomic<int> m_abort{0};
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
