// A round of variations drawn on a worker thread, each variation told to the window by a queued
// signal as soon as it is drawn.
#pragma once

#include "catalogue.h"
#include "edittree.h"
#include "raster.h"
#include "variationround.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QueuedTarget;

class RoundWatcher final : public QObject {
    Q_OBJECT
public:
    // What a round is drawn from; the watcher keeps its own copies, so that the window may
    // change at once.
    struct Request {
        std::unique_ptr<EditNode> parent;
        std::unique_ptr<EditNode> graft;               // or none
        std::vector<std::unique_ptr<EditNode>> kept;   // the locked tiles
        GenerationSettings settings;
        std::shared_ptr<const Raster> input;           // the picture "PIC" nodes sample, or none
        std::uint32_t seed = 0;
        double strength = 0.5;
        int count = 8;
    };

    explicit RoundWatcher(Request request, QObject* parent = nullptr);
    // Stops the worker and waits for it; only the application's end should come here with a
    // worker still drawing (see Dispose).
    ~RoundWatcher() override;

    // Asks the watcher's worker to stop and lets the watcher go at once: it tells nothing more
    // and deletes itself when its worker has ended (within one draw); until then the
    // application owns it. `watcher` is null afterwards.
    static void Dispose(RoundWatcher*& watcher);

signals:
    // Variation `index` of the round (from 0) is drawn; its tree, or none.
    void variationMade(int index, std::shared_ptr<EditNode> tree);
    void finished();

private:
    void WorkerEnded();

    Request m_request;
    std::atomic<bool> m_abort{false};
    bool m_abandoned = false;
    std::shared_ptr<QueuedTarget> m_target;
    std::thread m_worker;   // last: joined before the rest goes
};
