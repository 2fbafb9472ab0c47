// One calculation of a view together with everything its worker reads and writes.
#pragma once

#include "calcbitmap.h"
#include "raster.h"
#include "tesuexpression.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventJobSink;
class QObject;

// The tree is a copy and the input picture a shared reference, so the document may change
// its expression and the input picture may be replaced at once; the target raster and the
// image list belong to the task. A task whose worker did not stop in time is parked
// (JobParking) and freed when the worker has ended; nothing else touches it meanwhile.
struct CalcTask {
    std::uint64_t serial = 0;                   // tells its messages from those of earlier tasks
    std::unique_ptr<CTesuExpression> tree;
    std::shared_ptr<const Raster> input;
    Raster target;
    std::vector<Raster> images;
    std::shared_ptr<EventJobSink> sink;         // the job holds it weakly
    CCalcBitmap job;                            // last: stopped before the rest goes
};

// A new task over a copy of `root`; the caller sets the target size, the image list use and
// the antialias flag, then starts it with StartTask.
std::unique_ptr<CalcTask> MakeTask(const ExprNode* root, std::shared_ptr<const Raster> input);

// Starts the task's job, reporting to `receiver` with CalcProgressEvent. False when the worker
// could not be started.
bool StartTask(CalcTask& task, QObject* receiver);
