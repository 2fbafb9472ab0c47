// An expression tree as plain values, for edits: each node owns its arguments, so that a branch
// can be moved, copied or replaced by ordinary means, and the result built into a new
// expression that keeps every parameter exactly.
#pragma once

#include "catalogue.h"
#include "exprnode.h"

#include <memory>
#include <string>
#include <vector>

class Expression;

struct EditNode {
    NodeKind kind = K_BW;
    double param[3] = {0.0, 0.0, 0.0};
    std::vector<std::unique_ptr<EditNode>> children;

    EditNode() = default;
    EditNode(NodeKind k) : kind(k) {}
    std::unique_ptr<EditNode> Clone() const;
};

// Rounds every parameter of `branch` to what a ".tesu" file keeps of it (six decimals), so that
// numbers typed or pasted as text draw the picture their file will draw.
void RoundToStoredNumbers(EditNode& branch);

// Where a node lies: the argument numbers from the root down; empty for the root.
using NodePath = std::vector<int>;

// The tree below `node` (a copy: the expression may change or go afterwards).
std::unique_ptr<EditNode> ToEditTree(const ExprNode* node);

// The node at `path`, or null when the path leads nowhere.
EditNode* NodeAt(EditNode& root, const NodePath& path);
const ExprNode* NodeAt(const ExprNode* root, const NodePath& path);
// The path of `node` in the tree of `root`; false when it is not in it.
bool PathOf(const ExprNode* root, const ExprNode* node, NodePath& path);

// Builds `tree` into `target`, which is reset first: a function takes as many arguments as it
// has (those beyond are dropped, missing ones are black RGB(0, 0, 0) constants), terminals
// take none. False, with the reason for the user in `error`, when the tree is deeper than an
// expression may be or has more nodes than its pool holds; `target` is then unusable.
bool BuildExpression(const EditNode& tree, Expression& target, std::string& error);

// The edits of the tree editor, each on the tree in place. False when the path leads nowhere
// (or, for moves, the edit is not possible); the tree is then unchanged.

// The node takes a new kind and parameters, keeping its arguments.
bool Relabel(EditNode& root, const NodePath& at, NodeKind kind, const double param[3], bool keepArguments);
// An "id" node takes the place of the node, with the node as its argument.
bool InsertAbove(EditNode& root, const NodePath& at);
// A function node gives way to its first argument; a terminal becomes a BW(0) constant.
bool DeleteNode(EditNode& root, const NodePath& at);
// A branch takes the place of the node at `at`.
bool ReplaceBranch(EditNode& root, const NodePath& at, std::unique_ptr<EditNode> branch);
// The branch at `from` moves: among the arguments of one function, to just before `to` (the
// others keep their order); onto an ancestor of its own, into that ancestor's place;
// anywhere else, into the place of `to`, its old place closing up (the function it leaves
// gets a black argument at the end). False when `to` lies in the branch of `from`. `landed`
// receives where the branch lies afterwards.
bool MoveBranch(EditNode& root, const NodePath& from, const NodePath& to, NodePath* landed = nullptr);
// Whether `inner` lies in the branch at `outer` (the node at `outer` included).
bool IsInBranch(const NodePath& inner, const NodePath& outer);
// The deepest node whose branch holds both places.
NodePath CommonBranch(const NodePath& a, const NodePath& b);
// Whether two branches are the same nodes with the same parameters, to the bit (those that a
// file keeps: the ones that make the picture).
bool SameBranch(const EditNode& a, const EditNode& b);
// The number of nodes of a branch.
long long BranchSize(const EditNode& branch);
