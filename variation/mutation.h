// Mutation operators: each changes a copy of a tree a little (or a lot) and keeps it a tree
// that the reader reads back, within the depth and node limits of a variation.
#pragma once

#include "catalogue.h"
#include "edittree.h"

#include <memory>
#include <string_view>

class Random15;

enum class MutationKind {
    Nudge,           // the parameters of a few nodes (all, when wild) move a little
    Regrow,          // a branch grows anew with the generation settings
    SwapKind,        // a node becomes another of the same number of arguments
    SwapArguments,   // two different arguments of a function change places
    Hoist,           // an argument takes its function's place
    Wrap,            // a branch becomes an argument of a new random function
    Graft,           // a branch of a second parent takes the place of a branch
};
inline constexpr int kMutationKinds = 7;

std::string_view MutationName(MutationKind kind);

// How large a variation may grow: never smaller than the parent itself, so that a parent that
// is already deep or large can still vary.
struct MutationLimits {
    int maxDepth = 0;          // nodes on the longest path from the root, the root included
    long long maxNodes = 0;
};
inline constexpr int kVariationDepth = 24;
inline constexpr long long kVariationNodes = 4000;
MutationLimits LimitsFor(const EditNode& parent);

// The longest path from the node down, the node included.
int TreeDepth(const EditNode& node);

struct MutationContext {
    const GenerationSettings& settings;   // the kinds' weights and the tree shape for new branches
    Random15& random;
    double strength = 0.5;                 // 0: mild, 1: wild
    const EditNode* graft = nullptr;       // the second parent, or none
    MutationLimits limits;
};

// Applies one operator to `tree` in place; false (tree unchanged) when the operator has
// nothing to work on here (no function to hoist, no second parent to graft from) or its
// result would break a limit.
bool ApplyMutation(MutationKind kind, EditNode& tree, MutationContext& context);

// The operator to try next, drawn with weights that the strength shifts: mild favours
// nudges and swaps of kind, wild favours regrowing, wrapping and grafting.
MutationKind ChooseMutation(MutationContext& context);

// A variation of `parent`: one operator or more (more the wilder), its parameters rounded to
// the six decimals a ".tesu" file keeps. Null when no operator changed anything in a bounded
// number of tries.
std::unique_ptr<EditNode> Mutate(const EditNode& parent, MutationContext& context);
