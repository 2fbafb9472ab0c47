// One node of an expression tree: a kind, three parameters and up to three children.
#pragma once

#include "catalogue.h"

struct ExprNode {
    NodeKind kind;
    double param[3];
    int childCount;
    ExprNode* child[3];
};

// Trees deeper than this are refused by every builder that reads outside input:
// the reader, the copy, the writer and the evaluator recurse once per level, and
// no tree that the generator (at most 20 levels) or the editor makes comes near it.
inline constexpr int kMaxTreeDepth = 1000;
