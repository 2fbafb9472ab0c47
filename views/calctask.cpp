// Making and starting the calculations of views, their progress events and the parking of late jobs.
#include "calctask.h"

#include "calcprogressevent.h"
#include "jobparking.h"

#include <QCoreApplication>

#include <atomic>

namespace {

// Carries a calculation from its making to its release. A task gathers what its worker thread
// uses, and its sink turns the worker's messages into Qt events for the receiver. Stopping either
// ends the task at once or parks it until its thread has finished, with a timer sweeping the
// parked ones.
std::atomic<std::uint64_t> g_nextSerial{1};
std::mutex g_postLock;

} // namespace

std::unique_ptr<CalcTask> MakeTask(const ExprNode* root, std::shared_ptr<const Raster> input)
{
    auto task = std::make_unique<CalcTask>();
    task->serial = g_nextSerial.fetch_add(1);
    task->tree = std::make_unique<CTesuExpression>();
    task->tree->ResetPool();
    if (root)
        task->tree->CopyFrom(root);
    task->input = std::move(input);
    task->job.m_pRoot = root ? task->tree->GetRoot() : nullptr;
    // The job holds plain pointers into the task, so the task must outlive the running job; this
    // is why late jobs are parked and not freed.
    task->job.m_pInput = task->input.get();
    task->job.m_pTarget = &task->target;
    task->job.m_engine = CalcEngine::Fast;
    return task;
}

bool StartTask(CalcTask& task, QObject* receiver)
{
    // The sink must exist before the start, since the job reports through it.
    task.sink = std::make_shared<EventJobSink>(receiver, task.serial);
    return task.job.Start(task.sink, WM_CALC_PROGRESS);
}

void EventJobSink::PostJobMessage(unsigned, std::intptr_t wParam, std::intptr_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_receiver)
        return;
    // Posting happens with both locks held, so once Detach returns no further event goes to the
    // receiver.
    std::lock_guard<std::mutex> posting(g_postLock);
    QCoreApplication::postEvent(m_receiver, new CalcProgressEvent(m_serial, wParam));
}

void AcquirePostedCalcEvents()
{
    std::lock_guard<std::mutex> lock(g_postLock);
}

void EventJobSink::Detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receiver = nullptr;
}

JobParking::JobParking()
{
    m_timer.setInterval(100);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (Sweep() == 0)
            m_timer.stop();
    });
}

JobParking::~JobParking()
{
    // Waits for every parked thread before the tasks and their rasters are freed.
    m_timer.stop();
    for (auto& task : m_tasks)
        task->job.Join();
}

void JobParking::Park(std::unique_ptr<CalcTask> task)
{
    if (!task)
        return;
    // Detached first, because the receiver may go while the job still runs.
    if (task->sink)
        task->sink->Detach();
    m_tasks.push_back(std::move(task));
    if (!m_timer.isActive())
        m_timer.start();
}

std::size_t JobParking::Sweep()
{
    std::erase_if(m_tasks, [](const std::unique_ptr<CalcTask>& task) { return !task->job.IsRunning(); });
    return m_tasks.size();
}

void StopTask(std::unique_ptr<CalcTask>& task, JobParking& parking, bool release)
{
    if (!task)
        return;
    task->job.Stop();
    if (task->job.IsRunning()) {
        parking.Park(std::move(task));
        return;
    }
    task->job.Join();
    // Without release the finished task stays with the caller, its target included.
    if (release) {
        if (task->sink)
            task->sink->Detach();
        task.reset();
    }
}
