// Calls made on worker threads that run later on the thread of a QObject, as queued calls,
// until the object lets go: the one way results and reports cross from workers to windows.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <utility>

class QueuedTarget {
public:
    explicit QueuedTarget(QObject* target) : m_target(target) {}

    // Any thread: `call` runs later on the target's thread, unless the target has let go by
    // then (its queued calls go with it).
    template <typename Call>
    void Post(Call&& call)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::forward<Call>(call), Qt::QueuedConnection);
    }

    // The target's thread, before the target goes: no call is posted to it after this returns.
    void Detach()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::mutex m_mutex;
    QObject* m_target;
};
