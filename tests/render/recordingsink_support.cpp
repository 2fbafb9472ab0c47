// The recording job sink: its log and the gate that can hold a posting worker.
#include "recordingsink_support.h"

// Logs messages under one mutex and can park the posting thread on a condition variable. Record
// appends and counts itself in m_held before it waits, so when WaitForHeldPoster returns true the
// message can already be read. Waiting releases the mutex, which lets readers and OpenGate in.
void MessageLog::Record(const PostedMessage& message)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
    if (!m_gateClosed)
        return;
    ++m_held;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_gateClosed; });
    --m_held;
}

std::vector<PostedMessage> MessageLog::Messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

std::vector<std::intptr_t> MessageLog::Values() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::intptr_t> values;
    values.reserve(m_messages.size());
    for (const PostedMessage& m : m_messages)
        values.push_back(m.value);
    return values;
}

void MessageLog::CloseGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateClosed = true;
}

void MessageLog::OpenGate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gateClosed = false;
    // Posters and WaitForHeldPoster share this condition variable, so waking just one could miss a
    // poster.
    m_changed.notify_all();
}

bool MessageLog::WaitForHeldPoster(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_held > 0; });
}
