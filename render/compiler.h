// Compiles an expression tree into a program for the fast engine.
#pragma once

#include "program.h"

#include <optional>

class PixelEvaluator;
struct ExprNode;

enum class CompileMode {
    Raster,       // one picture: constants folded, x-only and y-only subtrees tabled, "if" branches on their samples
    Thumbnails,   // every node's picture: each node emits its own output (nodes inside a
                  // table's subtree emit over the table's distinct values)
};

// Empty when the tree cannot be run by the fast engine exactly (a missing child, an
// unknown kind, a child count that differs from the kind's arity in thumbnails mode,
// a tree deeper than the limit); the reference evaluation serves such trees.
std::optional<Program> CompileProgram(const ExprNode* root, CompileMode mode, const PixelEvaluator& evaluator);
