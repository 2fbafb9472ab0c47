// The calculation job: renders an expression tree into a raster, or every subtree into thumbnails.
#pragma once

#include "evalconstants.h"
#include "exprnode.h"
#include "raster.h"
#include "threadjob.h"

#include <vector>

class InputSampler;

enum class CalcEngine {
    Fast,        // compiled program over tiles of samples, on every core
    Reference,   // one recursive evaluation per sample, column by column
};

class CCalcBitmap : public CThreadJob {
public:
    CCalcBitmap() = default;
    ~CCalcBitmap() override;

    // Inputs, set by the owner before Start and left alone while the job runs.
    const ExprNode* m_pRoot = nullptr;
    Raster* m_pTarget = nullptr;
    const Raster* m_pInput = nullptr;           // the picture that "PIC" nodes sample, or none
    bool m_bAntialias = false;
    std::vector<Raster>* m_pImageList = nullptr;   // present: thumbnails mode
    CalcEngine m_engine = CalcEngine::Fast;
    int m_nThreads = 0;                          // 0: every core

    int Run() override;

    // Renders the subtree at node into the target raster; true when it ran to the end,
    // false when it was aborted or an evaluation failed.
    bool CalcRaster(const ExprNode* node);
    // Renders every subtree in pre-order, one sample per pixel, and appends each picture to
    // the image list.
    bool CalcThumbnails(const ExprNode* node);

    // The reference evaluation. On entry r, g, b hold the input colour of the sample;
    // on success they hold the node's colour. Fails for a missing node, a kind outside
    // 0 to 33 or a failing child.
    bool Evaluate(const ExprNode* node, double x, double y, double& r, double& g, double& b) const
    {
        return EvaluateAt(node, x, y, r, g, b, 0);
    }

    const EvalConstants& Constants() const { return m_constants; }

private:
    bool EvaluateAt(const ExprNode* node, double x, double y, double& r, double& g, double& b, int depth) const;
    bool CalcRasterReference(const ExprNode* node, const InputSampler& input);
    void CalcThumbnailsReference(const ExprNode* node, const InputSampler& input);
    int ThreadCount() const;

    EvalConstants m_constants;
};
