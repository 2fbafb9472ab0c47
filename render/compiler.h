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

// Bounds that keep the memory of a run small whatever the tree's shape:
// - an "if" nested inside more than this many branches of other "if" nodes is evaluated
//   sample by sample (each level of branches holds a frame of slots while it runs);
inline constexpr int kMaxBranchDepth = 6;
// - at most this many subtree values are kept in a block for later occurrences;
inline constexpr int kMaxSharedPerBlock = 8;
// - at most this many angles and logarithms of distances are kept in a block for the
//   other "PHI", "SPIR" and "SPIRC" nodes around the same centre;
inline constexpr int kMaxPolarPerBlock = 4;
// - at most this many tables of x-only or y-only subtrees (each holds a value for every
//   distinct x or y of the raster).
inline constexpr int kMaxTables = 32;

// Empty when the tree cannot be run by the fast engine exactly (a missing child, an
// unknown kind, a child count that differs from the kind's arity in thumbnails mode,
// a tree deeper than the limit); the reference evaluation serves such trees.
std::optional<Program> CompileProgram(const ExprNode* root, CompileMode mode, const PixelEvaluator& evaluator);
