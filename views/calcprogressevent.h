// The calculation progress message as a Qt event posted to the view that started the job.
#pragma once

#include "threadjob.h"

#include <QEvent>

#include <cstdint>
#include <memory>
#include <mutex>

class QObject;

class CalcProgressEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 100);

    CalcProgressEvent(std::uint64_t serial, std::intptr_t progress)
        : QEvent(kType), m_serial(serial), m_progress(progress)
    {
    }
    // The task that posted it.
    std::uint64_t Serial() const { return m_serial; }
    // Finished columns (1 or more), 0 at the end, -1 at the end after an abort.
    std::intptr_t Progress() const { return m_progress; }

private:
    std::uint64_t m_serial;
    std::intptr_t m_progress;
};

// Every progress event is made and posted under one lock, and a receiver takes that lock
// before it reads an event or lets Qt drop the ones still queued for it. Qt's own lock of its
// event queue is invisible to the thread checker; this one makes the hand-over from the
// worker to the user-interface thread visible, so that the check stays meaningful.
void AcquirePostedCalcEvents();

// Turns a job's messages into events posted to a receiver on the user-interface thread. The
// receiver detaches itself before it goes; a message after that is dropped.
class EventJobSink final : public JobSink {
public:
    EventJobSink(QObject* receiver, std::uint64_t serial) : m_receiver(receiver), m_serial(serial) {}

    void PostJobMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    void Detach();

private:
    std::mutex m_mutex;
    QObject* m_receiver;
    std::uint64_t m_serial;
};
