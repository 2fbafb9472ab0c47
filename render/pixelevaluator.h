// The reference evaluation of a tree at one point, and the reason when a tree cannot be evaluated.
#pragma once

#include "evalconstants.h"
#include "exprnode.h"

#include <string>

class PixelEvaluator {
public:
    // On entry r, g, b hold the input colour of the sample; on success they hold the
    // node's colour. Fails for a missing node, a kind outside 0 to 33, a failing child or
    // a tree deeper than kMaxTreeDepth. Keeps no state between calls.
    bool Evaluate(const ExprNode* node, double x, double y, double& r, double& g, double& b) const
    {
        return EvaluateAt(node, x, y, r, g, b, 0);
    }

    // Why Evaluate fails for this sample, as a user reads it ("plus needs 2 arguments");
    // empty when it succeeds. Follows the same path through the tree as Evaluate.
    std::string FailureReason(const ExprNode* node, double x, double y, double r, double g, double b) const;

    const EvalConstants& Constants() const { return m_constants; }

private:
    bool EvaluateAt(const ExprNode* node, double x, double y, double& r, double& g, double& b, int depth) const;
    std::string ReasonAt(const ExprNode* node, double x, double y, double r, double g, double b, int depth) const;

    EvalConstants m_constants;
};
