// A job sink that records every message it is given, from any thread, and can hold the poster.
#pragma once

#include "threadjob.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One call of a job to its sink: Progress with its columns, or Ended with 0 (-1 after an abort).
struct PostedMessage {
    enum class Call { Progress, Ended };
    Call call;
    std::intptr_t value;

    bool operator==(const PostedMessage&) const = default;
};

// What a sink received. It lives apart from the sink, so that it can still be read after
// the sink is gone. Its gate, while closed, holds every posting thread inside
// the sink's call (after the call is recorded) until the gate opens again.
class MessageLog {
public:
    void Record(const PostedMessage& message);

    std::vector<PostedMessage> Messages() const;
    std::vector<std::intptr_t> Values() const;

    void CloseGate();
    void OpenGate();
    // Waits until a poster is held at the closed gate; false when none arrived in time.
    bool WaitForHeldPoster(std::chrono::milliseconds timeout);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PostedMessage> m_messages;
    bool m_gateClosed = false;
    int m_held = 0;
};

class RecordingSink final : public JobSink {
public:
    explicit RecordingSink(std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>())
        : m_log(std::move(log))
    {
    }

    void Progress(int columns) override { m_log->Record({PostedMessage::Call::Progress, columns}); }
    void Ended(bool aborted) override { m_log->Record({PostedMessage::Call::Ended, aborted ? -1 : 0}); }

    const std::shared_ptr<MessageLog>& Log() const { return m_log; }

private:
    std::shared_ptr<MessageLog> m_log;
};
