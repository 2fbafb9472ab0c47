// Edits of an expression tree as plain values, and the building of the result.
#include "edittree.h"

#include "expression.h"
#include "numbertext.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Copies the whole branch with one recursive call per level. Each child pointer is followed
// without a test, so the branch must hold no null argument.
std::unique_ptr<EditNode> EditNode::Clone() const
{
    auto copy = std::make_unique<EditNode>(kind);
    std::memcpy(copy->param, param, sizeof param);
    copy->children.reserve(children.size());
    for (const auto& child : children)
        copy->children.push_back(child->Clone());
    return copy;
}

// Recurses into each argument; a null node gives a null result.
std::unique_ptr<EditNode> ToEditTree(const ExprNode* node)
{
    if (!node)
        return nullptr;
    auto copy = std::make_unique<EditNode>(node->kind);
    std::memcpy(copy->param, node->param, sizeof node->param);
    // A node has three child slots whatever childCount says, so the count is clamped. The loop
    // also ends at the first null slot, which leaves no gaps in the copy: with child[1] missing,
    // only child[0] is taken over.
    const int count = std::clamp(node->childCount, 0, 3);
    for (int i = 0; i < count && node->child[i]; ++i)
        copy->children.push_back(ToEditTree(node->child[i]));
    return copy;
}

EditNode* NodeAt(EditNode& root, const NodePath& path)
{
    EditNode* node = &root;
    for (int index : path) {
        if (index < 0 || index >= static_cast<int>(node->children.size()))
            return nullptr;
        node = node->children[static_cast<std::size_t>(index)].get();
    }
    return node;
}

// A child slot may be null here. The test at the start of the next step catches that, and a null
// at the end of the path is returned as it is.
const ExprNode* NodeAt(const ExprNode* root, const NodePath& path)
{
    const ExprNode* node = root;
    for (int index : path) {
        if (!node || index < 0 || index >= std::clamp(node->childCount, 0, 3))
            return nullptr;
        node = node->child[index];
    }
    return node;
}

namespace {

// Depth-first search by address, not by content. `path` serves as the stack: on success it holds
// the argument numbers down to the node, on failure it is as long as it was on entry.
bool FindPath(const ExprNode* at, const ExprNode* node, NodePath& path, int depth)
{
    if (at == node)
        return true;
    if (depth > kMaxTreeDepth)
        return false;
    const int count = std::clamp(at->childCount, 0, 3);
    for (int i = 0; i < count; ++i) {
        if (!at->child[i])
            continue;
        path.push_back(i);
        if (FindPath(at->child[i], node, path, depth + 1))
            return true;
        path.pop_back();
    }
    return false;
}

// Fills the expression's current node from `source` (the builders' protocol: the next node is
// taken at once); the next node to fill, or null.
ExprNode* Build(const EditNode& source, Expression& target, int depth, std::string& error)
{
    // The current node must be taken before NewNode, which makes the following node the current
    // one. That node is then filled by the first recursive call, so `next` and the pool's current
    // node stay the same. One spare node is drawn at the end: a tree of 2 nodes hands out 3.
    ExprNode* node = target.GetCurrentNode();
    ExprNode* next = target.NewNode();
    if (!next) {
        error = "The tree has more nodes than an expression may have.";
        return nullptr;
    }
    node->kind = source.kind;
    std::memcpy(node->param, source.param, sizeof node->param);
    node->childCount = 0;
    node->child[0] = node->child[1] = node->child[2] = nullptr;
    // A kind outside the table counts as having no arguments, so KindArity is not read out of
    // range.
    const int arity = source.kind >= 0 && source.kind < kKindCount ? KindArity[source.kind] : 0;
    // The root has depth 0. A terminal may stand at depth 1000, but a function there is refused
    // because its arguments would lie at 1001.
    if (arity > 0 && depth >= kMaxTreeDepth) {
        error = "The tree would be deeper than " + std::to_string(kMaxTreeDepth) + " levels.";
        return nullptr;
    }
    static const EditNode black(K_RGB);
    for (int i = 0; i < arity; ++i) {
        const EditNode& argument = i < static_cast<int>(source.children.size()) ? *source.children[std::size_t(i)] : black;
        node->child[node->childCount++] = next;
        next = Build(argument, target, depth + 1, error);
        // The inner call has already set `error`.
        if (!next)
            return nullptr;
    }
    return next;
}

EditNode* ParentOf(EditNode& root, const NodePath& path)
{
    if (path.empty())
        return nullptr;
    return NodeAt(root, NodePath(path.begin(), path.end() - 1));
}

} // namespace

// An empty path means the root on success but is also what a failed search leaves, so the return
// value must be checked.
bool PathOf(const ExprNode* root, const ExprNode* node, NodePath& path)
{
    path.clear();
    return root && node && FindPath(root, node, path, 0);
}

bool BuildExpression(const EditNode& tree, Expression& target, std::string& error)
{
    error.clear();
    // ResetPool makes the cleared root the current node, which is where Build starts. The picture
    // flag is worked out last, as it needs the finished tree.
    if (!target.ResetPool() || !Build(tree, target, 0, error))
        return false;
    target.UpdateUsesPicture();
    return true;
}

bool Relabel(EditNode& root, const NodePath& at, NodeKind kind, const double param[3], bool keepArguments)
{
    EditNode* node = NodeAt(root, at);
    if (!node || kind < 0 || kind >= kKindCount)
        return false;
    node->kind = kind;
    std::memcpy(node->param, param, sizeof node->param);
    // Surplus arguments are destroyed. Missing ones are not added here: BuildExpression fills them
    // in with black.
    if (!keepArguments || IsTerminal(kind))
        node->children.clear();
    else if (static_cast<int>(node->children.size()) > KindArity[kind])
        node->children.resize(static_cast<std::size_t>(KindArity[kind]));
    return true;
}

bool InsertAbove(EditNode& root, const NodePath& at)
{
    EditNode* node = NodeAt(root, at);
    if (!node)
        return false;
    // The contents move to a new node while the node itself stays at its address. This way the
    // root, which no pointer in the tree owns, can be wrapped like any other node.
    auto moved = std::make_unique<EditNode>(std::move(*node));
    *node = EditNode(K_ID);
    node->children.push_back(std::move(moved));
    return true;
}

bool DeleteNode(EditNode& root, const NodePath& at)
{
    EditNode* node = NodeAt(root, at);
    if (!node)
        return false;
    if (!IsTerminal(node->kind) && !node->children.empty()) {
        // The first argument is detached before the assignment, which destroys the node's old
        // argument list and the other arguments with it. A function without arguments takes the
        // other way and becomes BW(0).
        std::unique_ptr<EditNode> first = std::move(node->children.front());
        *node = std::move(*first);
    } else {
        *node = EditNode(K_BW);
    }
    return true;
}

// The branch is taken over by value, so it is destroyed even when the edit is refused.
bool ReplaceBranch(EditNode& root, const NodePath& at, std::unique_ptr<EditNode> branch)
{
    EditNode* node = NodeAt(root, at);
    if (!node || !branch)
        return false;
    *node = std::move(*branch);
    return true;
}

bool IsInBranch(const NodePath& inner, const NodePath& outer)
{
    // A prefix test: [0, 1, 2] lies in [0, 1], and every path lies in the empty one. The sizes are
    // compared first because std::equal reads as many elements of `inner` as `outer` has.
    return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

NodePath CommonBranch(const NodePath& a, const NodePath& b)
{
    // The longest common prefix: [0, 1, 2] and [0, 2] give [0]; paths that differ at once give the
    // root.
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return NodePath(a.begin(), differ.first);
}

namespace {

// Whether two nodes of one kind hold the same numbers, to the bit: those a file keeps of the
// kind (the rest play no part in the picture and differ with where a node came from).
bool SameNumbers(const EditNode& a, const EditNode& b)
{
    // Comparing bytes makes 0.0 and -0.0 differ, and a NaN equal to one with the same bits.
    auto same = [&](int i) { return std::memcmp(&a.param[i], &b.param[i], sizeof(double)) == 0; };
    // Only the kind of `a` is looked at, so the caller must have found both kinds equal.
    switch (a.kind) {
    case K_BW:
        return same(0);
    case K_RGB:
    case K_SPIRC:
        return same(0) && same(1) && same(2);
    case K_R2C:
        return same(0) && same(1);
    case K_SPIR:
        return same(2);
    default:
        return true;
    }
}

} // namespace

bool SameBranch(const EditNode& a, const EditNode& b)
{
    // Iterative: a branch may be as deep as the deepest tree.
    std::vector<std::pair<const EditNode*, const EditNode*>> pending{{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        // Equal argument counts let the loop below index both lists with one number.
        if (x->kind != y->kind || !SameNumbers(*x, *y) || x->children.size() != y->children.size())
            return false;
        for (std::size_t i = 0; i < x->children.size(); ++i) {
            // Two missing arguments match; a missing one against a present one does not.
            if (!x->children[i] || !y->children[i]) {
                if (x->children[i] != y->children[i])
                    return false;
                continue;
            }
            pending.emplace_back(x->children[i].get(), y->children[i].get());
        }
    }
    return true;
}

long long BranchSize(const EditNode& branch)
{
    long long count = 0;
    std::vector<const EditNode*> pending{&branch};
    while (!pending.empty()) {
        const EditNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const auto& child : node->children)
            if (child)
                pending.push_back(child.get());
    }
    return count;
}

bool MoveBranch(EditNode& root, const NodePath& from, const NodePath& to, NodePath* landed)
{
    // The root has no parent to leave, and a branch put inside itself would be cut off from the
    // tree.
    if (from.empty() || from == to || IsInBranch(to, from))
        return false;
    // All places are looked up before anything changes, since both paths count arguments as they
    // stand before the move.
    EditNode* dragged = NodeAt(root, from);
    EditNode* target = NodeAt(root, to);
    EditNode* parent = ParentOf(root, from);
    if (!dragged || !target || !parent)
        return false;
    auto& siblings = parent->children;
    const auto fromIndex = static_cast<std::size_t>(from.back());
    if (to.size() == from.size() && std::equal(from.begin(), from.end() - 1, to.begin())) {
        // Among the arguments of one function: the branch goes just before the target, the
        // others keep their order (so onto the next argument it stays where it is).
        std::size_t toIndex = static_cast<std::size_t>(to.back());
        // Taking the branch out shifts the later arguments down by one. Moving 0 to 2 in A, B, C
        // inserts at 1 and gives B, A, C; moving 2 to 0 needs no correction and gives C, A, B.
        if (fromIndex < toIndex)
            --toIndex;
        std::unique_ptr<EditNode> branch = std::move(siblings[fromIndex]);
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(fromIndex));
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(toIndex), std::move(branch));
        if (landed) {
            *landed = to;
            landed->back() = static_cast<int>(toIndex);
        }
        return true;
    }
    if (IsInBranch(from, to)) {
        // Onto an ancestor: the branch takes its place, and the rest of the ancestor goes.
        std::unique_ptr<EditNode> branch = std::move(siblings[fromIndex]);
        *target = std::move(*branch);
        if (landed)
            *landed = to;
        return true;
    }
    // `from` is read again after `landed` is written, so the two must be different objects.
    if (landed) {
        // The old place closes up: a target after it among the same arguments moves up.
        *landed = to;
        const std::size_t level = from.size() - 1;
        // Only a target path that runs through a later argument of the same parent changes. From
        // [0] to [2, 1], the branch lands at [1, 1].
        if (to.size() > level && std::equal(from.begin(), from.end() - 1, to.begin()) && to[level] > from[level])
            --(*landed)[level];
    }
    // Nodes are owned through pointers, so the target stays where it is while the branch
    // leaves its old place.
    std::unique_ptr<EditNode> branch = std::move(siblings[fromIndex]);
    // Removes the emptied slot, so that no null argument stays behind in the list.
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(fromIndex));
    *target = std::move(*branch);
    return true;
}

void RoundToStoredNumbers(EditNode& branch)
{
    // Iterative: a branch may be as deep as the deepest tree.
    std::vector<EditNode*> pending{&branch};
    while (!pending.empty()) {
        EditNode* node = pending.back();
        pending.pop_back();
        // All three numbers are rounded, whether or not the kind uses them.
        for (double& value : node->param)
            value = StoredNumber(value);
        for (const std::unique_ptr<EditNode>& child : node->children)
            if (child)
                pending.push_back(child.get());
    }
}
