// The mutation operators and the choice among them.
#include "mutation.h"

#include "expression.h"
#include "random15.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

namespace {

// A node of the tree with where it lies: its parent (null for the root), its argument
// number there and its depth (the root is at depth 1).
struct Place {
    // The pointers own nothing and hold only while the tree keeps its shape, so every operator
    // collects its places afresh.
    EditNode* node;
    EditNode* parent;
    int index;
    int depth;
};

void CollectPlaces(EditNode& node, EditNode* parent, int index, int depth, std::vector<Place>& places)
{
    // The parent goes in before its children, so the root is at the front; Regrow and Graft rely
    // on this to leave it out by drawing from index 1.
    places.push_back({&node, parent, index, depth});
    for (std::size_t i = 0; i < node.children.size(); ++i)
        CollectPlaces(*node.children[i], &node, static_cast<int>(i), depth + 1, places);
}

std::vector<Place> Places(EditNode& tree)
{
    std::vector<Place> places;
    CollectPlaces(tree, nullptr, 0, 1, places);
    return places;
}

// An index 0 to n - 1 (n of any size) from the 15-bit source.
std::size_t DrawIndex(Random15& random, std::size_t n)
{
    // Nothing is drawn from the source here. An empty list gives 0 as well, so callers must rule
    // it out before they index.
    if (n <= 1)
        return 0;
    if (n <= 32768)
        return static_cast<std::size_t>(random.NextIndex(static_cast<int>(n)));
    // Two 15-bit draws make a 30-bit number, which the remainder brings below n.
    const std::size_t wide = static_cast<std::size_t>(random.Next()) * 32768u + static_cast<std::size_t>(random.Next());
    return wide % n;
}

// A fraction in [0, 1).
double DrawFraction(Random15& random)
{
    return random.Next() / 32768.0;
}

// Which parameters a kind draws its picture with.
std::pair<int, int> UsedParameters(NodeKind kind)
{
    // The pair is a half-open range of indices into param: {2, 3} is param[2] alone, and {0, 0} is
    // none, which makes Nudge pass over the node.
    switch (kind) {
    case K_BW: return {0, 1};
    case K_RGB:
    case K_SPIRC: return {0, 3};
    case K_R2C: return {0, 2};
    case K_SPIR: return {2, 3};
    default: return {0, 0};
    }
}

// An index drawn with chances in proportion to `weights`, or evenly when no weight is above 0.
std::size_t DrawWeighted(std::span<const double> weights, Random15& random)
{
    double sum = 0.0;
    for (double w : weights)
        sum += w;
    if (sum <= 0.0)
        return DrawIndex(random, weights.size());
    // The target lies below the sum and falls into the stretch of one weight. With weights 1, 0, 3
    // and a target of 1, the running sums 1 and 1 are not above it and 4 is, so index 2 is taken.
    // The strict comparison keeps an entry of weight 0 from being chosen.
    const double target = DrawFraction(random) * sum;
    double running = 0.0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (target < running)
            return i;
        if (weights[i] > 0.0)
            last = i;
    }
    return last;   // reached only through rounding
}

// A kind drawn by the settings' weights from `kinds`; the kinds with no weight are drawn
// evenly when none has one. -1 when `kinds` is empty.
NodeKind DrawKind(const std::vector<NodeKind>& kinds, const GenerationSettings& settings, Random15& random)
{
    if (kinds.empty())
        return -1;
    std::vector<double> weights;
    weights.reserve(kinds.size());
    for (NodeKind kind : kinds)
        weights.push_back(settings.Prob[kind]);
    return kinds[DrawWeighted(weights, random)];
}

// The kinds of `arity` arguments other than `except` that the settings give weight to, or
// (when none has weight) all of them; "id" and "PIC" only when weighted.
std::vector<NodeKind> KindsOfArity(int arity, NodeKind except, const GenerationSettings& settings)
{
    std::vector<NodeKind> weighted, all;
    for (NodeKind kind = 0; kind < kKindCount; ++kind) {
        if (kind == except || KindArity[kind] != arity)
            continue;
        if (settings.Prob[kind] > 0.0)
            weighted.push_back(kind);
        else if (kind != K_ID && kind != K_PIC)
            all.push_back(kind);
    }
    // The result is empty when the arity has no weighted kind and no other candidate than "id",
    // "PIC" or the excluded one; DrawKind then answers -1.
    return weighted.empty() ? all : weighted;
}

std::unique_ptr<EditNode> RandomTerminal(const GenerationSettings& settings, Random15& random)
{
    // Kinds count from 0, so -1 excludes none of them.
    auto node = std::make_unique<EditNode>(DrawKind(KindsOfArity(0, -1, settings), settings, random));
    // Every parameter gets a value from -1 to 1, also those the kind does not use, so a later
    // change of kind finds them filled.
    for (double& p : node->param)
        p = random.NextFraction() * 2 - 1;
    return node;
}

// A new branch grown by the generator with the user's settings, as deep as a branch that
// starts at `depth` of a generated tree may be.
std::unique_ptr<EditNode> GrowBranch(int depth, const GenerationSettings& settings, Random15& random)
{
    GenerationSettings shape = settings;
    // The levels above the branch are taken off both limits, and neither goes below 0. At depth 5,
    // a Maxlevel of 12 and a Termlevel of 3 become 8 and 0.
    shape.Maxlevel = std::max(0, std::min(settings.Maxlevel, 19) - (depth - 1));
    shape.Termlevel = std::max(0, std::min(settings.Termlevel, settings.Maxlevel) - (depth - 1));
    Expression grown({nullptr, nullptr, &shape, &random});
    if (!grown.ResetPool() || !grown.Generate() || !grown.GetRoot())
        return nullptr;
    // The grown expression is local to this function, so its tree is turned into edit nodes before
    // it goes.
    return ToEditTree(grown.GetRoot());
}

// Puts a branch where the place points, which frees what was there. The root has no parent slot,
// so its contents are replaced instead and the caller's tree object stays the same one. The branch
// must already be detached from the tree.
void PutAt(EditNode& tree, const Place& place, std::unique_ptr<EditNode> branch)
{
    if (place.parent)
        place.parent->children[static_cast<std::size_t>(place.index)] = std::move(branch);
    else
        tree = std::move(*branch);
}

bool Nudge(EditNode& tree, MutationContext& context)
{
    std::vector<Place> places = Places(tree);
    std::vector<EditNode*> nodes;
    for (const Place& place : places) {
        const auto [first, end] = UsedParameters(place.node->kind);
        if (first < end)
            nodes.push_back(place.node);
    }
    if (nodes.empty())
        return false;
    const double s = std::clamp(context.strength, 0.0, 1.0);
    std::size_t count = 1 + DrawIndex(context.random, 2);
    if (s >= 0.9)
        count = nodes.size();
    else
        count = std::max(count, static_cast<std::size_t>(static_cast<double>(nodes.size()) * s * s));
    // A tree with a single such node may have drawn 2.
    count = std::min(count, nodes.size());
    // The furthest a parameter moves either way: 0.05 when mild, 0.275 at 0.5 and 0.5 when wild.
    const double reach = 0.05 + 0.45 * s;
    for (std::size_t n = 0; n < count; ++n) {
        // Nodes drawn without repeats: the chosen one moves to the end of the list.
        const std::size_t left = nodes.size() - n;
        std::swap(nodes[DrawIndex(context.random, left)], nodes[left - 1]);
        EditNode& node = *nodes[left - 1];
        const auto [first, end] = UsedParameters(node.kind);
        for (int i = first; i < end; ++i) {
            const double old = node.param[i];
            // A value already at 1.0 that is pushed upwards ends where it was, so a nudge can
            // report success without a change; Mutate finds that out in its final comparison.
            const double moved = old + (DrawFraction(context.random) * 2 - 1) * reach;
            // Kept in the range that the reader takes.
            node.param[i] = std::clamp(moved, -1.0, 1.0);
        }
    }
    return true;
}

bool Regrow(EditNode& tree, MutationContext& context)
{
    std::vector<Place> places = Places(tree);
    // The whole tree grows anew only when it is a single node or the change is wild.
    const bool root = places.size() == 1 || DrawFraction(context.random) < 0.15 * context.strength;
    const Place& place = root ? places.front() : places[1 + DrawIndex(context.random, places.size() - 1)];
    // The branch is grown before the tree is touched, and the place's depth tells it how many
    // levels are left.
    std::unique_ptr<EditNode> branch = GrowBranch(place.depth, context.settings, context.random);
    if (!branch)
        return false;
    PutAt(tree, place, std::move(branch));
    return true;
}

// Gives a random node another kind of the same arity, or fails when there is none to draw.
bool SwapKind(EditNode& tree, MutationContext& context)
{
    std::vector<Place> places = Places(tree);
    EditNode& node = *places[DrawIndex(context.random, places.size())].node;
    const NodeKind kind =
        DrawKind(KindsOfArity(KindArity[node.kind], node.kind, context.settings), context.settings, context.random);
    if (kind < 0)
        return false;
    // The arguments still fit because the arity is equal, and the parameters keep their values
    // under the new kind.
    node.kind = kind;
    return true;
}

bool SwapArguments(EditNode& tree, MutationContext& context)
{
    std::vector<EditNode*> functions;
    // The list of places ends with the loop, but the collected pointers lead into the tree itself
    // and stay good.
    for (const Place& place : Places(tree)) {
        const auto& children = place.node->children;
        bool differing = false;
        for (std::size_t i = 0; i < children.size() && !differing; ++i)
            for (std::size_t j = i + 1; j < children.size() && !differing; ++j)
                differing = !SameBranch(*children[i], *children[j]);
        // A function qualifies when at least one pair of its arguments differs, since swapping
        // equal branches would change nothing.
        if (differing)
            functions.push_back(place.node);
    }
    if (functions.empty())
        return false;
    auto& children = functions[DrawIndex(context.random, functions.size())]->children;
    // Draws until it hits a differing pair. The test above made sure that the chosen function has
    // one; without it this loop could run for ever.
    for (;;) {
        const std::size_t i = DrawIndex(context.random, children.size());
        const std::size_t j = DrawIndex(context.random, children.size());
        if (i != j && !SameBranch(*children[i], *children[j])) {
            std::swap(children[i], children[j]);
            return true;
        }
    }
}

// Replaces a function by one of its arguments and drops the others: f(a, b) becomes a or b.
bool Hoist(EditNode& tree, MutationContext& context)
{
    std::vector<Place> functions;
    for (const Place& place : Places(tree))
        if (!place.node->children.empty())
            functions.push_back(place);
    if (functions.empty())
        return false;
    const Place& place = functions[DrawIndex(context.random, functions.size())];
    auto& children = place.node->children;
    // The argument is taken out first, because putting it in the function's place frees the
    // function with everything still below it.
    std::unique_ptr<EditNode> argument = std::move(children[DrawIndex(context.random, children.size())]);
    PutAt(tree, place, std::move(argument));
    return true;
}

bool Wrap(EditNode& tree, MutationContext& context)
{
    std::vector<Place> places = Places(tree);
    const Place& place = places[DrawIndex(context.random, places.size())];
    std::vector<NodeKind> functions;
    // Terminals are left out because the wrapper needs a slot for the branch. The fallback to
    // unweighted kinds works per arity, but DrawKind weighs the joint list, so those kinds have a
    // chance only when no function has weight.
    for (int arity = 1; arity <= 3; ++arity)
        for (NodeKind kind : KindsOfArity(arity, K_ID, context.settings))
            functions.push_back(kind);
    const NodeKind kind = DrawKind(functions, context.settings, context.random);
    if (kind < 0)
        return false;
    auto wrapper = std::make_unique<EditNode>(kind);
    for (double& p : wrapper->param)
        p = context.random.NextFraction() * 2 - 1;
    const std::size_t at = DrawIndex(context.random, static_cast<std::size_t>(KindArity[kind]));
    // The slot for the wrapped branch stays null until the branch is moved in below; the other
    // slots get random terminals.
    for (std::size_t i = 0; i < static_cast<std::size_t>(KindArity[kind]); ++i)
        wrapper->children.push_back(i == at ? nullptr : RandomTerminal(context.settings, context.random));
    if (place.parent) {
        // The branch must leave its slot before the wrapper goes in, or the assignment would free
        // it.
        wrapper->children[at] = std::move(place.parent->children[static_cast<std::size_t>(place.index)]);
        place.parent->children[static_cast<std::size_t>(place.index)] = std::move(wrapper);
    } else {
        // The root cannot be detached, so its contents move into a new node under the wrapper, and
        // the wrapper's contents then become the tree.
        wrapper->children[at] = std::make_unique<EditNode>(std::move(tree));
        tree = std::move(*wrapper);
    }
    return true;
}

bool Graft(EditNode& tree, MutationContext& context)
{
    if (!context.graft)
        return false;
    // The second parent is read-only while Places wants a tree it may change, so the donors are
    // collected from a copy. Its root is among them, so the whole second parent may be grafted.
    EditNode source = std::move(*context.graft->Clone());
    std::vector<Place> donors = Places(source);
    const Place& donor = donors[DrawIndex(context.random, donors.size())];
    std::vector<Place> places = Places(tree);
    // The whole tree gives way only when it is a single node.
    const Place& place = places.size() == 1 ? places.front() : places[1 + DrawIndex(context.random, places.size() - 1)];
    PutAt(tree, place, donor.node->Clone());
    return true;
}

// Both limits are inclusive.
bool Within(const EditNode& tree, const MutationLimits& limits)
{
    return TreeDepth(tree) <= limits.maxDepth && BranchSize(tree) <= limits.maxNodes;
}

} // namespace

std::string_view MutationName(MutationKind kind)
{
    // The order must follow MutationKind, whose value is the index.
    static constexpr std::array<std::string_view, kMutationKinds> names = {
        "nudge", "regrow", "swap kind", "swap arguments", "hoist", "wrap", "graft"};
    return names[static_cast<std::size_t>(kind)];
}

int TreeDepth(const EditNode& node)
{
    // Iterative: a tree may be as deep as the reader allows.
    int deepest = 0;
    // Pairs of a node still to visit and its depth; the order of visits does not matter for the
    // maximum.
    std::vector<std::pair<const EditNode*, int>> open{{&node, 1}};
    while (!open.empty()) {
        const auto [at, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : at->children)
            open.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

MutationLimits LimitsFor(const EditNode& parent)
{
    // A parent 30 deep may have children 30 deep, while one 5 deep gets the full kVariationDepth.
    return {std::max(TreeDepth(parent), kVariationDepth), std::max(BranchSize(parent), kVariationNodes)};
}

bool ApplyMutation(MutationKind kind, EditNode& tree, MutationContext& context)
{
    // The operator works on a copy, so a failed or oversized result can be thrown away with the
    // tree untouched. The random numbers it drew stay used, and the next try therefore differs.
    std::unique_ptr<EditNode> changed = tree.Clone();
    bool applied = false;
    switch (kind) {
    case MutationKind::Nudge: applied = Nudge(*changed, context); break;
    case MutationKind::Regrow: applied = Regrow(*changed, context); break;
    case MutationKind::SwapKind: applied = SwapKind(*changed, context); break;
    case MutationKind::SwapArguments: applied = SwapArguments(*changed, context); break;
    case MutationKind::Hoist: applied = Hoist(*changed, context); break;
    case MutationKind::Wrap: applied = Wrap(*changed, context); break;
    case MutationKind::Graft: applied = Graft(*changed, context); break;
    }
    if (!applied || !Within(*changed, context.limits))
        return false;
    tree = std::move(*changed);
    return true;
}

MutationKind ChooseMutation(MutationContext& context)
{
    const double s = std::clamp(context.strength, 0.0, 1.0);
    // The order must follow MutationKind, as the drawn index is cast to it. At strength 0 without
    // a second parent the weights add up to 10, so a nudge has a chance of 4 in 10; at strength 1
    // they add up to 11 and regrowing leads with 4. Without a second parent, grafting has weight 0
    // and is not drawn.
    const std::array<double, kMutationKinds> weights = {
        4.0 - 3.0 * s,                             // nudge
        1.0 + 3.0 * s,                             // regrow
        3.0 - 1.5 * s,                             // swap kind
        1.0,                                       // swap arguments
        0.5 + 1.0 * s,                             // hoist
        0.5 + 1.5 * s,                             // wrap
        context.graft ? 1.0 + 3.0 * s : 0.0,       // graft
    };
    return static_cast<MutationKind>(DrawWeighted(weights, context.random));
}

std::unique_ptr<EditNode> Mutate(const EditNode& parent, MutationContext& context)
{
    const double s = std::clamp(context.strength, 0.0, 1.0);
    // Every attempt starts from a fresh copy of the parent, so changes do not pile up over failed
    // attempts.
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::unique_ptr<EditNode> child = parent.Clone();
        // Strength 0 gives one step, 0.5 one or two, and 1 one to three.
        const std::size_t steps = 1 + DrawIndex(context.random, 1 + static_cast<std::size_t>(2.0 * s + 0.5));
        for (std::size_t step = 0; step < steps; ++step) {
            // A new operator is chosen for each try, as the last one may have had nothing to work
            // on; after eight failures the step is passed over.
            for (int tries = 0; tries < 8; ++tries)
                if (ApplyMutation(ChooseMutation(context), *child, context))
                    break;
        }
        // Rounding comes before the comparison, so that a change too small for the stored
        // decimals, or steps that undo each other, count as no variation.
        RoundToStoredNumbers(*child);
        if (!SameBranch(*child, parent))
            return child;
    }
    return nullptr;
}
