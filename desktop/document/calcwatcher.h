// The one bridge from a calculation job of the core to Qt: it owns the job and everything the
// job reads and writes, and tells of its progress and its end by queued signals.
#pragma once

#include "calcjob.h"
#include "raster.h"
#include "expression.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class CalcWatcher final : public QObject {
    Q_OBJECT
public:
    struct Request {
        const ExprNode* root = nullptr;              // copied before the job starts
        std::shared_ptr<const Raster> input;         // the picture that "PIC" nodes sample
        int width = 0;                               // of the picture, or of each thumbnail
        int height = 0;
        bool antialias = false;
        bool thumbnails = false;                     // every branch, in pre-order, instead of the picture
        CalcEngine engine = CalcEngine::Fast;
        // Only a completed picture is used: its pixels are left without a value until they
        // are calculated, instead of being cleared first on the caller's thread (for a
        // 4096 x 4096 picture that took half a second on a loaded machine).
        bool completedOnly = false;
    };

    // Copies the tree and starts the job. A request that cannot start (no memory for the
    // picture, no thread) gives a watcher that is not running and tells why.
    explicit CalcWatcher(const Request& request, QObject* parent = nullptr);
    // Stops the job and waits for its worker: nothing the job touches goes before it ends.
    ~CalcWatcher() override;

    bool Started() const { return m_started; }
    bool IsRunning() const;
    // Whether the job has ended and finished() was emitted; its results can then be taken.
    bool HasEnded() const { return m_ended; }

    // The results, once finished() is emitted.
    CalcOutcome Outcome() const { return m_task->job.Outcome(); }
    // Why the calculation failed or could not start; empty when it did not.
    QString FailureText() const;
    Raster TakePicture() { return std::move(m_task->target); }
    std::vector<Raster> TakeThumbnails() { return std::move(m_task->images); }

    // Asks the job to stop and waits for it, 50 ms at a time, at most 1.5 s; true when it has
    // ended (its end is still told by finished()).
    bool Stop();
    // The owner lets go: the watcher tells nothing more, asks its job to stop and deletes
    // itself once the worker has ended (soon after, when it has). Until then the application
    // owns it, so that no worker outlives the program.
    void Abandon();

    // Asks the watcher's job to stop and lets it go at once (the job owns all it reads and
    // writes, so nobody waits for it); `watcher` is empty afterwards.
    static void Dispose(CalcWatcher*& watcher);

signals:
    // Columns finished so far (pictures only: thumbnails report none).
    void progress(int columns);
    // The job has ended: completed, failed or stopped (see Outcome).
    void finished();

private:
    class Sink;
    struct Task {
        Expression tree;
        std::shared_ptr<const Raster> input;
        Raster target;
        std::vector<Raster> images;
        CalcJob job;   // last: its worker is joined before the rest goes
    };

    void ReceiveProgress(int columns);
    void ReceiveEnd();

    std::unique_ptr<Task> m_task;
    std::shared_ptr<Sink> m_sink;
    QString m_startFailure;
    bool m_started = false;
    bool m_ended = false;
    bool m_abandoned = false;
};
