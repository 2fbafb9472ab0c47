// The calculation job: its run, its outcome, the reference raster loop and the reference thumbnail walk.
#include "calcjob.h"

#include "fastengine.h"
#include "inputsampler.h"
#include "pixeleval.h"
#include "samplegrid.h"

#include <algorithm>
#include <new>

using namespace samplegrid;

namespace {

// Runs one render on the job's worker: Run picks the thumbnail walk when an image list is set,
// otherwise a single raster. Both entry points reset the outcome and reason, run a pass, then turn
// a bad_alloc into a failure and a set abort flag into an abort. RasterPass tries the fast engine
// and falls back to the reference loop, which evaluates pixel by pixel. The passes share the
// target raster, so each thumbnail is copied out before the next one is drawn.
const char* const kNoMemory = "there is not enough memory";

} // namespace

// The callback holds this job's address, so m_progress must not outlive the job.
CalcJob::CalcJob() : m_progress([this](int columns) { ReportProgress(columns); })
{
}

int CalcJob::ThreadCount() const
{
    if (m_threads > 0)
        return m_threads;
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown. The cap of 64 applies to this
    // automatic choice alone: 128 cores give 64, while m_threads = 100 stays 100.
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

void CalcJob::Fail(std::string reason)
{
    // The first reason is the one the user hears of.
    if (m_outcome == CalcOutcome::Failed)
        return;
    m_outcome = CalcOutcome::Failed;
    m_failure = std::move(reason);
}

int CalcJob::Run()
{
    if (!m_target || m_target->IsNull()) {
        // Reset first: after an earlier failed run, Fail would otherwise keep the old reason.
        m_outcome = CalcOutcome::Completed;
        m_failure.clear();
        Fail("there is no picture to draw into");
    } else if (m_imageList) {
        CalcThumbnails(m_root);
    } else {
        CalcRaster(m_root);
    }
    // Comes last, so the outcome and reason are already settled when the end is reported.
    ReportEnded(IsAborted());
    return 0;
}

bool CalcJob::CalcRaster(const ExprNode* node)
{
    m_outcome = CalcOutcome::Completed;
    m_failure.clear();
    if (!m_target || m_target->IsNull())
        return !IsAborted();
    bool done = false;
    try {
        const InputSampler input(m_input, m_target->Width(), m_target->Height());
        done = RasterPass(node, m_antialias, input);
    } catch (const std::bad_alloc&) {
        Fail(kNoMemory);
    }
    // An abort outranks a failure and drops its reason. The flag may also be set just after the
    // last pixel, so done can be true while the outcome is Aborted.
    if (IsAborted()) {
        m_outcome = CalcOutcome::Aborted;
        m_failure.clear();
    }
    return done;
}

bool CalcJob::RasterPass(const ExprNode* node, bool antialias, const InputSampler& input)
{
    m_progress.Restart();
    if (m_engine == CalcEngine::Fast) {
        const EngineContext context{m_evaluator, AbortFlag(), m_progress};
        const FastResult result = RenderFast({context, node, *m_target, input, antialias, ThreadCount()});
        // Only NotCompiled leads to the reference loop; any other result is final.
        if (result != FastResult::NotCompiled)
            return result == FastResult::Finished;
    }
    return RasterReference(node, antialias, input);
}

bool CalcJob::RasterReference(const ExprNode* node, bool antialias, const InputSampler& input)
{
    Raster& target = *m_target;
    const int w = CappedSide(target.Width());
    const int h = CappedSide(target.Height());
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            std::uint32_t pixel = 0;
            if (!EvaluatePixel(m_evaluator, node, i, j, w, h, antialias, input, pixel)) {
                // Gets the same sample arguments as the failed evaluation, so the cost of finding
                // a reason falls only on failure.
                Fail(PixelFailureReason(m_evaluator, node, i, j, w, h, antialias, input));
                return false;
            }
            target.Pixel(i, j) = pixel;
            if (IsAborted())
                return false;
        }
        m_progress.ColumnsDone(i + 1);
    }
    return !IsAborted();
}

bool CalcJob::CalcThumbnails(const ExprNode* node)
{
    m_outcome = CalcOutcome::Completed;
    m_failure.clear();
    if (!m_target || m_target->IsNull() || !m_imageList)
        return true;
    try {
        ThumbnailsPass(node);
    } catch (const std::bad_alloc&) {
        Fail(kNoMemory);
    }
    if (IsAborted()) {
        m_outcome = CalcOutcome::Aborted;
        m_failure.clear();
    }
    // True on this path even after a failure or an abort; Outcome tells them apart.
    return true;
}

bool CalcJob::ThumbnailsPass(const ExprNode* node)
{
    const InputSampler input(m_input, m_target->Width(), m_target->Height());
    // Thumbnails are sampled once per pixel, whatever the antialias flag says: they are
    // small, and the tree view that asks for them sets no antialias choice.
    if (m_engine == CalcEngine::Fast) {
        const EngineContext context{m_evaluator, AbortFlag(), m_progress};
        if (RenderThumbnailsFast({context, node, *m_target, input, false, *m_imageList}))
            return true;
    }
    ThumbnailsReference(node, input);
    return true;
}

void CalcJob::ThumbnailsReference(const ExprNode* node, const InputSampler& input)
{
    // Pre-order without recursion on the machine stack: children pushed in reverse.
    std::vector<const ExprNode*> pending{node};
    while (!pending.empty()) {
        const ExprNode* current = pending.back();
        pending.pop_back();
        // RasterPass, not CalcRaster, which would reset the outcome and lose an earlier subtree's
        // failure.
        RasterPass(current, false, input);   // a failure is recorded; the walk goes on
        // Appended after a failed pass too, so the pictures stay in step with the nodes visited.
        m_imageList->push_back(*m_target);
        if (!current || IsTerminal(current->kind))
            continue;
        // Bounds the index whatever the node claims: a childCount of 5 visits three children, -1
        // none.
        const int count = std::clamp(current->childCount, 0, 3);
        for (int i = count - 1; i >= 0; --i)
            if (current->child[i])
                pending.push_back(current->child[i]);
    }
}
