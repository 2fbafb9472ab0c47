// Drawing a round on a worker thread.
#include "roundwatcher.h"

#include "queuedtarget.h"

#include <QCoreApplication>

// Runs MakeRound on a thread of its own and posts each variation back to the watcher's thread.
// WorkerEnded is posted last and queued calls keep their order, so finished follows the
// variations. The worker reads m_abort, hence the atomic; m_abandoned is left to the watcher's
// thread.
RoundWatcher::RoundWatcher(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_target(std::make_shared<QueuedTarget>(this))
{
    m_worker = std::thread([this] {
        RoundRequest round;
        round.parent = m_request.parent.get();
        round.settings = &m_request.settings;
        round.seed = m_request.seed;
        round.strength = m_request.strength;
        round.count = m_request.count;
        round.graft = m_request.graft.get();
        round.input = m_request.input.get();
        for (const auto& kept : m_request.kept)
            round.kept.push_back(kept.get());
        MakeRound(round, &m_abort, [this](int index, const Variation& variation) {
            // The posted call runs later, so it carries its own copy of the tree.
            std::shared_ptr<EditNode> tree(variation.tree ? variation.tree->Clone() : nullptr);
            m_target->Post([this, index, tree] {
                if (!m_abandoned)
                    emit variationMade(index, tree);
            });
        });
        m_target->Post([this] { WorkerEnded(); });
    });
}

RoundWatcher::~RoundWatcher()
{
    // Detach comes first, so that nothing more is posted to a dying object; the abort must precede
    // the join, or the join could last the whole round.
    m_target->Detach();
    m_abort.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

void RoundWatcher::WorkerEnded()
{
    // The worker's last word: it is about to return, so the join is short.
    if (m_worker.joinable())
        m_worker.join();
    if (m_abandoned)
        deleteLater();
    else
        emit finished();
}

void RoundWatcher::Dispose(RoundWatcher*& watcher)
{
    if (!watcher)
        return;
    RoundWatcher* going = watcher;
    watcher = nullptr;
    going->disconnect();
    going->m_abandoned = true;
    going->m_abort.store(true);
    // With the application as parent, the end of the window does not delete the watcher and wait
    // in its join.
    going->setParent(QCoreApplication::instance());
}
