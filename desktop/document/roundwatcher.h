// A round of variations drawn on a worker thread, told to the window by a queued signal.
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
        std::shared_ptr<const Raster> input;           // the picture "PIC" nodes sample
        std::uint32_t seed = 0;
        double strength = 0.5;
        int count = 8;
    };

    explicit RoundWatcher(Request request, QObject* parent = nullptr);
    // Asks the worker to stop and waits for it: at most one variation's draws.
    ~RoundWatcher() override;

    // The round, once finished() is emitted.
    std::vector<Variation> TakeRound() { return std::move(m_round); }

signals:
    void finished();

private:
    Request m_request;
    std::vector<Variation> m_round;
    std::atomic<bool> m_abort{false};
    std::shared_ptr<QueuedTarget> m_target;
    std::thread m_worker;   // last: joined before the rest goes
};
