// The worker thread of a job and its stop procedure.
#include "threadjob.h"

#include <chrono>
#include <system_error>

CThreadJob::~CThreadJob()
{
    // A subclass that is destroyed while its worker runs must have stopped it in its own
    // destructor; this is the last line of defence for the thread object itself.
    Join();
}

bool CThreadJob::Start(std::weak_ptr<JobSink> owner, unsigned message)
{
    if (IsRunning())
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_owner = std::move(owner);
    m_message = message;
    m_abort.store(0);
    m_result.store(0);
    // Set before the worker can run, so that a worker that ends at once cannot leave it set.
    m_running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread(&CThreadJob::ThreadJobProc, this);
    } catch (const std::system_error&) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void CThreadJob::ThreadJobProc(CThreadJob* job)
{
    job->m_result.store(job->Run(), std::memory_order_release);
    job->m_running.store(false, std::memory_order_release);
}

bool CThreadJob::Stop()
{
    if (!IsRunning())
        return true;
    SetAbort(1);
    for (int step = 0; step < 30 && IsRunning(); ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (IsRunning())
        return false;
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

void CThreadJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CThreadJob::NotifyOwner(std::intptr_t wParam, std::intptr_t lParam)
{
    if (m_message == 0)
        return;
    if (const std::shared_ptr<JobSink> owner = m_owner.lock())
        owner->PostJobMessage(m_message, wParam, lParam);
}
