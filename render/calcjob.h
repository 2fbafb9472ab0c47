// The calculation job: renders an expression tree into a raster, or every subtree into thumbnails.
#pragma once

#include "enginecontext.h"
#include "exprnode.h"
#include "pixelevaluator.h"
#include "raster.h"
#include "threadjob.h"

#include <string>
#include <vector>

class InputSampler;

enum class CalcEngine {
    Fast,        // compiled program over tiles of samples, on every core
    Reference,   // one recursive evaluation per sample, column by column
};

// How the last render of a job ended.
enum class CalcOutcome {
    Completed,   // every pixel (of every thumbnail) written
    Aborted,     // the abort flag stopped it
    Failed,      // the tree could not be evaluated somewhere, or memory ran out; see FailureText
};

class CalcJob final : public ThreadJob {
public:
    CalcJob();
    ~CalcJob() override = default;

    // Inputs, set by the owner before Start and left alone while the job runs.
    const ExprNode* m_root = nullptr;
    Raster* m_target = nullptr;
    const Raster* m_input = nullptr;           // the picture that "PIC" nodes sample, or none
    bool m_antialias = false;
    std::vector<Raster>* m_imageList = nullptr;   // present: thumbnails mode
    CalcEngine m_engine = CalcEngine::Fast;
    int m_threads = 0;                          // 0: every core

    int Run() override;

    // Renders the subtree at node into the target raster; true when it ran to the end,
    // false when it was aborted or an evaluation failed.
    bool CalcRaster(const ExprNode* node);
    // Renders every subtree in pre-order, one sample per pixel, and appends each picture to
    // the image list.
    bool CalcThumbnails(const ExprNode* node);

    // How the last Run, CalcRaster or CalcThumbnails ended, and why it failed ("plus needs
    // 2 arguments"). Read them once the worker has ended.
    CalcOutcome Outcome() const { return m_outcome; }
    const std::string& FailureText() const { return m_failure; }

    // The reference evaluation (see PixelEvaluator).
    bool Evaluate(const ExprNode* node, double x, double y, double& r, double& g, double& b) const
    {
        return m_evaluator.Evaluate(node, x, y, r, g, b);
    }
    const EvalConstants& Constants() const { return m_evaluator.Constants(); }

protected:
    JobWorker& Worker() override { return m_worker; }

private:
    bool RasterPass(const ExprNode* node, bool antialias, const InputSampler& input);
    bool RasterReference(const ExprNode* node, bool antialias, const InputSampler& input);
    void ThumbnailsReference(const ExprNode* node, const InputSampler& input);
    bool ThumbnailsPass(const ExprNode* node);
    void Fail(std::string reason);
    int ThreadCount() const;

    PixelEvaluator m_evaluator;
    ColumnProgress m_progress;
    CalcOutcome m_outcome = CalcOutcome::Completed;
    std::string m_failure;
    // Last: joined before any other member goes.
    JobWorker m_worker{*this};
};
