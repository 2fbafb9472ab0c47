// Calculations that did not stop within the wait, kept until their workers end.
#pragma once

#include "calctask.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class JobParking final : public QObject {
public:
    JobParking();
    // Waits for every parked worker: nothing may outlive the program's end.
    ~JobParking() override;

    // Takes a task whose worker may still run; frees it once the worker has ended.
    void Park(std::unique_ptr<CalcTask> task);
    // Frees the tasks whose workers have ended; the number still running.
    std::size_t Sweep();
    std::size_t Count() const { return m_tasks.size(); }

private:
    std::vector<std::unique_ptr<CalcTask>> m_tasks;
    QTimer m_timer;
};

// The stop procedure on a view's task: when its worker runs, abort and wait in steps of
// 50 ms, at most 30. A task whose worker still runs then goes to the parking; `task` is
// empty afterwards either way when `release` is true, else it keeps a stopped task.
void StopTask(std::unique_ptr<CalcTask>& task, JobParking& parking, bool release);
