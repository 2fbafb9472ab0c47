// The job bridge: queued messages from the worker, and the end of jobs that outlive their owner.
#include "calcwatcher.h"

#include "queuedtarget.h"

#include <QCoreApplication>

// Takes the worker's messages to the watcher's thread. The watcher detaches it before it goes;
// a message after that is dropped. Thumbnails tell no progress: a tree of thousands of nodes
// would queue a call for each, and nobody shows it.
class CalcWatcher::Sink final : public JobSink {
public:
    Sink(CalcWatcher* watcher, bool reportsProgress)
        : m_watcher(watcher), m_target(watcher), m_reportsProgress(reportsProgress)
    {
    }

    void Progress(int columns) override
    {
        if (!m_reportsProgress)
            return;
        CalcWatcher* watcher = m_watcher;
        m_target.Post([watcher, columns] { watcher->ReceiveProgress(columns); });
    }
    void Ended(bool) override
    {
        CalcWatcher* watcher = m_watcher;
        m_target.Post([watcher] { watcher->ReceiveEnd(); });
    }

    void Detach() { m_target.Detach(); }

private:
    CalcWatcher* const m_watcher;
    QueuedTarget m_target;
    const bool m_reportsProgress;
};

CalcWatcher::CalcWatcher(const Request& request, QObject* parent)
    : QObject(parent), m_task(std::make_unique<Task>()), m_sink(std::make_shared<Sink>(this, !request.thumbnails))
{
    Task& task = *m_task;
    task.tree.ResetPool();
    if (request.root)
        task.tree.CopyFrom(request.root);
    task.input = request.input;
    CalcJob& job = task.job;
    job.m_root = request.root ? task.tree.GetRoot() : nullptr;
    job.m_input = task.input.get();
    job.m_target = &task.target;
    job.m_antialias = request.antialias;
    job.m_engine = request.engine;
    if (request.thumbnails)
        job.m_imageList = &task.images;
    const bool made = request.completedOnly ? task.target.CreateForOverwrite(request.width, request.height)
                                            : task.target.Create(request.width, request.height);
    if (!made) {
        m_startFailure = tr("there is not enough memory for a picture of %1 x %2").arg(request.width).arg(request.height);
        return;
    }
    m_started = job.Start(m_sink);
    if (!m_started)
        m_startFailure = tr("the calculation could not be started");
}

CalcWatcher::~CalcWatcher()
{
    m_sink->Detach();
    // The job's own worker is joined with the task; asking it to stop first makes that short.
    m_task->job.SetAbort(true);
}

bool CalcWatcher::IsRunning() const
{
    return m_started && !m_ended;
}

QString CalcWatcher::FailureText() const
{
    if (!m_startFailure.isEmpty())
        return m_startFailure;
    return m_ended && Outcome() == CalcOutcome::Failed ? QString::fromStdString(m_task->job.FailureText()) : QString();
}

bool CalcWatcher::Stop()
{
    return m_task->job.Stop();
}

void CalcWatcher::ReceiveProgress(int columns)
{
    if (!m_ended && !m_abandoned)
        emit progress(columns);
}

void CalcWatcher::ReceiveEnd()
{
    if (m_ended)
        return;
    // The worker told its last and is ending now.
    m_task->job.Join();
    m_ended = true;
    if (m_abandoned)
        deleteLater();
    else
        emit finished();
}

void CalcWatcher::Abandon()
{
    m_abandoned = true;
    disconnect();
    m_task->job.SetAbort(true);
    // Later, never here: the owner may be in a slot of this watcher's own signal.
    if (!m_started || m_ended)
        deleteLater();
    else
        setParent(QCoreApplication::instance());
}

void CalcWatcher::Dispose(CalcWatcher*& watcher)
{
    if (!watcher)
        return;
    CalcWatcher* going = watcher;
    watcher = nullptr;
    going->Abandon();
}
