// Drawing a round on a worker thread.
#include "roundwatcher.h"

#include "queuedtarget.h"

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
        std::vector<Variation> made = MakeRound(round, &m_abort);
        if (m_abort.load())
            return;
        m_round = std::move(made);
        m_target->Post([this] { emit finished(); });
    });
}

RoundWatcher::~RoundWatcher()
{
    m_target->Detach();
    m_abort.store(true);
    if (m_worker.joinable())
        m_worker.join();
}
