// Work on a worker thread that reports progress and its end to an owner.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// Where a job tells of its progress and its end. Both calls come from the job's worker
// thread; the desktop carries them to its windows as queued calls.
class JobSink {
public:
    virtual ~JobSink() = default;
    // The number of columns of the picture finished so far (1 or more).
    virtual void Progress(int columns) = 0;
    // The worker's last word: the job has ended, `aborted` when it stopped on its abort flag.
    virtual void Ended(bool aborted) = 0;
};

class JobWorker;

// A job's state shared with its worker: the abort flag, the running mark, the result and
// the owner to report to. The worker thread itself lives in a JobWorker that the most
// derived job holds as its last member: members are destroyed in reverse order, so the
// worker is stopped and joined before anything that Run reads goes, and no destructor
// has to remember to stop it.
class ThreadJob {
public:
    ThreadJob() = default;
    virtual ~ThreadJob() = default;
    ThreadJob(const ThreadJob&) = delete;
    ThreadJob& operator=(const ThreadJob&) = delete;

    virtual int Run() = 0;

    // Starts the worker. The job holds the sink weakly: an owner that is gone when the job
    // reports simply hears nothing. False when the worker could not be started or the job
    // still runs.
    bool Start(std::weak_ptr<JobSink> sink);
    void SetAbort(bool abort) { m_abort.store(abort, std::memory_order_release); }
    bool IsAborted() const { return m_abort.load(std::memory_order_acquire); }
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    int Result() const { return m_result.load(std::memory_order_acquire); }
    // The abort flag itself, for work that runs without the job (the engines).
    const std::atomic<bool>& AbortFlag() const { return m_abort; }

    // The stop procedure: when the worker runs, set the abort flag and wait in steps
    // of 50 ms, at most 30, for it to end. True when the worker is no longer running.
    bool Stop();
    // Waits for the worker to end, however long it takes.
    void Join();

protected:
    // Tell the sink, if it is still there (from the worker thread).
    void ReportProgress(int columns);
    void ReportEnded(bool aborted);

    // The worker of the most derived job.
    virtual JobWorker& Worker() = 0;

private:
    friend class JobWorker;

    std::weak_ptr<JobSink> m_sink;
    std::atomic<int> m_result{0};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
};

// The worker thread of one job. Its destructor aborts the job and waits for the thread, so
// a job that holds it as its last member can never run on a half-destroyed object.
class JobWorker {
public:
    explicit JobWorker(ThreadJob& job) : m_job(job) {}
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Starts the thread that runs the job; false when it could not be created.
    bool Launch();
    void Join();

private:
    ThreadJob& m_job;
    std::thread m_thread;
};
