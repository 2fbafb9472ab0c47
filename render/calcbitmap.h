// The calculation job's evaluator: the colour of an expression tree at one point.
#pragma once

#include "evalconstants.h"
#include "exprnode.h"

class CCalcBitmap {
public:
    CCalcBitmap() = default;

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

    EvalConstants m_constants;
};
