// The mutation operators: over many parents and seeds each keeps the tree one that the reader
// reads back with every node's arguments, within the limits, and changes what it says it does.
#include "mutation.h"
#include "variationtesting_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace {

// Applies the mutation operators to seeded random parents and checks the results. The
// parameterized test runs the rules common to all operators, which are arity, limits and an exact
// read back from text, and then hands parent, result and second parent to the check of that
// operator. Separate tests cover refusals, growth at the depth limit, the range of nudged values,
// and Mutate as a whole at several strengths. All randomness comes from fixed seeds, so a failing
// seed can be run again.
bool ArityHolds(const EditNode& node)
{
    // The range test must come first, because the kind is then used as an index into KindArity.
    if (node.kind < 0 || node.kind >= kKindCount || static_cast<int>(node.children.size()) != KindArity[node.kind])
        return false;
    for (const auto& child : node.children)
        if (!ArityHolds(*child))
            return false;
    return true;
}

// Visits a node before its children, and the children in order.
void ForEachNode(const EditNode& node, const std::function<void(const EditNode&)>& visit)
{
    visit(node);
    for (const auto& child : node.children)
        ForEachNode(*child, visit);
}

// Holds one text for each node, that of the whole branch below it, so a branch that occurs twice
// is held twice. A sine over X gives two entries: the whole tree and the leaf.
std::multiset<std::string> BranchTexts(const EditNode& tree)
{
    std::multiset<std::string> texts;
    ForEachNode(tree, [&](const EditNode& node) { texts.insert(TextOf(node)); });
    return texts;
}

struct OperatorCase {
    MutationKind kind;
    // What the change must look like, given the parent, the result and the second parent.
    std::function<void(const EditNode&, const EditNode&, const EditNode&)> check;
};

// Shared by every context built in these tests, so the operators differ only in seed, strength,
// second parent and limits.
const GenerationSettings kSettings;

class MutationOperators : public ::testing::TestWithParam<OperatorCase> {};

TEST_P(MutationOperators, KeepTheTreeValidWithinItsLimits)
{
    const OperatorCase& c = GetParam();
    int applied = 0;
    // Second parents use seeds 1001 to 1150, which never meet the parents' 1 to 150, so a graft
    // does not draw from a twin of its own parent.
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::unique_ptr<EditNode> parent = RandomParent(seed);
        std::unique_ptr<EditNode> second = RandomParent(seed + 1000);
        ASSERT_TRUE(parent && second);
        Random15 random(seed * 7 + 1);
        // The strength cycles through 0, 0.25, 0.5, 0.75 and 1: seed 4 gives 1 and seed 5 gives 0
        // again. The limits are taken from the parent before any change.
        MutationContext context{kSettings, random, (seed % 5) / 4.0, second.get(), LimitsFor(*parent)};
        std::unique_ptr<EditNode> tree = parent->Clone();
        // An operator may refuse a tree, but then it must leave it exactly as it was; such a seed
        // is not counted as applied.
        if (!ApplyMutation(c.kind, *tree, context)) {
            EXPECT_TRUE(SameBranch(*tree, *parent)) << "a refused operator left the tree changed";
            continue;
        }
        ++applied;
        EXPECT_TRUE(ArityHolds(*tree));
        EXPECT_LE(TreeDepth(*tree), context.limits.maxDepth);
        EXPECT_LE(BranchSize(*tree), context.limits.maxNodes);
        // The text holds rounded numbers, so the tree is rounded first; otherwise the exact
        // comparison with the tree read back could fail on digits that the text drops. The parent
        // is not rounded here, so the check that SwapKind changes no parameter relies on the
        // parent's numbers already being in stored form.
        RoundToStoredNumbers(*tree);
        const std::string text = TextOf(*tree);
        std::unique_ptr<EditNode> back = ParseTree(text);
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(SameBranch(*back, *tree)) << text;
        c.check(*parent, *tree, *second);
    }
    // At least 101 of the 150 seeds must apply, or an operator that refused nearly everything
    // would pass without being tested.
    EXPECT_GT(applied, 100) << MutationName(c.kind) << " found nothing to work on in most parents";
}

// Walks two trees side by side and adds to the counters, which the caller must start at zero. The
// results go through references because ASSERT_EQ needs a function that returns void. A failed
// assertion leaves only the current call, which keeps the loop below from indexing children that b
// does not have.
void SameShape(const EditNode& a, const EditNode& b, int& kindsChanged, int& paramsChanged)
{
    ASSERT_EQ(a.children.size(), b.children.size());
    kindsChanged += a.kind != b.kind;
    // All three slots are compared whatever the kind, so a change in a slot that the kind does not
    // use counts too.
    for (int i = 0; i < 3; ++i)
        paramsChanged += a.param[i] != b.param[i];
    for (std::size_t i = 0; i < a.children.size(); ++i)
        SameShape(*a.children[i], *b.children[i], kindsChanged, paramsChanged);
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, MutationOperators,
    ::testing::Values(
        OperatorCase{MutationKind::Nudge,
                     [](const EditNode& parent, const EditNode& tree, const EditNode&) {
                         int kinds = 0, params = 0;
                         SameShape(parent, tree, kinds, params);
                         EXPECT_EQ(kinds, 0);
                         // Looks at every node, not only the moved one, so the whole tree must
                         // stay between -1 and 1.
                         ForEachNode(tree, [](const EditNode& node) {
                             for (double p : node.param)
                                 EXPECT_LE(std::fabs(p), 1.0);
                         });
                     }},
        OperatorCase{MutationKind::SwapKind,
                     [](const EditNode& parent, const EditNode& tree, const EditNode&) {
                         int kinds = 0, params = 0;
                         SameShape(parent, tree, kinds, params);
                         // Exactly one node has a new kind, and SameShape has already required the
                         // same number of children everywhere, so the new kind must take as many
                         // arguments as the old one.
                         EXPECT_EQ(kinds, 1);
                         EXPECT_EQ(params, 0);
                     }},
        OperatorCase{MutationKind::SwapArguments,
                     [](const EditNode& parent, const EditNode& tree, const EditNode&) {
                         // Exchanging two arguments, as from minus[X[],Y[]] to minus[Y[],X[]],
                         // moves branches without adding or losing nodes. The trees must still
                         // differ, so exchanging two equal arguments does not count as a change.
                         EXPECT_FALSE(SameBranch(parent, tree));
                         EXPECT_EQ(BranchSize(parent), BranchSize(tree));
                         EXPECT_EQ(TreeDepth(parent), TreeDepth(tree));
                     }},
        OperatorCase{MutationKind::Hoist,
                     [](const EditNode& parent, const EditNode& tree, const EditNode&) {
                         // Nodes must disappear, but the depth may stay the same when the
                         // shortened branch is not on the longest path.
                         EXPECT_LT(BranchSize(tree), BranchSize(parent));
                         EXPECT_LE(TreeDepth(tree), TreeDepth(parent));
                     }},
        OperatorCase{MutationKind::Wrap,
                     [](const EditNode& parent, const EditNode& tree, const EditNode&) {
                         // The result must have more nodes, yet one application may add at most
                         // one level.
                         EXPECT_GT(BranchSize(tree), BranchSize(parent));
                         EXPECT_LE(TreeDepth(tree), TreeDepth(parent) + 1);
                     }},
        OperatorCase{MutationKind::Regrow,
                     [](const EditNode&, const EditNode& tree, const EditNode&) {
                         // Grown as the generator grows trees: never deeper than its 20 levels.
                         EXPECT_LE(TreeDepth(tree), 20);
                     }},
        OperatorCase{MutationKind::Graft,
                     [](const EditNode&, const EditNode& tree, const EditNode& second) {
                         // Some branch of the second parent is in the result.
                         const auto donors = BranchTexts(second);
                         bool found = false;
                         // Branches are compared by their text, and a single match is enough, even
                         // a leaf. Once one is found, the short circuit skips building further
                         // texts.
                         ForEachNode(tree, [&](const EditNode& node) { found = found || donors.count(TextOf(node)); });
                         EXPECT_TRUE(found);
                     }}),
    [](const ::testing::TestParamInfo<OperatorCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameterized
        // test, so the spaces of the operator's name are removed.
        std::string name(MutationName(info.param.kind));
        std::erase(name, ' ');
        return name;
    });

TEST(MutationTest, SwappedArgumentsKeepTheSameBranches)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::unique_ptr<EditNode> parent = RandomParent(seed);
        Random15 random(seed);
        // Swapping needs no second parent, so none is given.
        MutationContext context{kSettings, random, 0.5, nullptr, LimitsFor(*parent)};
        std::unique_ptr<EditNode> tree = parent->Clone();
        if (!ApplyMutation(MutationKind::SwapArguments, *tree, context))
            continue;
        EXPECT_FALSE(SameBranch(*tree, *parent)) << seed;
        // Only an order changed: the multiset of node labels is the same.
        std::multiset<NodeKind> before, after;
        ForEachNode(*parent, [&](const EditNode& n) { before.insert(n.kind); });
        ForEachNode(*tree, [&](const EditNode& n) { after.insert(n.kind); });
        EXPECT_EQ(before, after) << seed;
    }
}

TEST(MutationTest, GraftNeedsASecondParentAndHoistAFunction)
{
    std::unique_ptr<EditNode> parent = RandomParent(3);
    Random15 random(1);
    MutationContext context{kSettings, random, 1.0, nullptr, LimitsFor(*parent)};
    // The context has no second parent, so Graft must refuse; the 200 draws below check that
    // ChooseMutation does not offer it either.
    EXPECT_FALSE(ApplyMutation(MutationKind::Graft, *parent, context));
    for (int i = 0; i < 200; ++i)
        EXPECT_NE(ChooseMutation(context), MutationKind::Graft);

    // A lone leaf has no branch to lift, no arguments to exchange and no parameter, so three
    // operators must refuse it.
    EditNode single(K_X);
    EXPECT_FALSE(ApplyMutation(MutationKind::Hoist, single, context));
    EXPECT_FALSE(ApplyMutation(MutationKind::SwapArguments, single, context));
    EXPECT_FALSE(ApplyMutation(MutationKind::Nudge, single, context)) << "X has no parameter to move";
}

TEST(MutationTest, NothingGrowsBeyondTheLimits)
{
    // A parent already at the depth limit: wrapping its deepest leaf would go one deeper.
    auto chain = std::make_unique<EditNode>(K_X);
    // Starts at 1 because the single leaf is already one level deep. For a depth of 3 the loop
    // runs twice and gives a sine of a sine of X.
    for (int i = 1; i < kVariationDepth; ++i) {
        auto up = std::make_unique<EditNode>(K_SIN);
        // The chain must move into the new node before that node takes over the variable; the
        // other order would lose the chain.
        up->children.push_back(std::move(chain));
        chain = std::move(up);
    }
    ASSERT_EQ(TreeDepth(*chain), kVariationDepth);
    const MutationLimits limits = LimitsFor(*chain);
    EXPECT_EQ(limits.maxDepth, kVariationDepth);
    for (std::uint32_t seed = 1; seed <= 100; ++seed) {
        Random15 random(seed);
        MutationContext context{kSettings, random, 1.0, nullptr, limits};
        std::unique_ptr<EditNode> tree = chain->Clone();
        // The results are ignored because a refusal is fine here. The limits stay those of the
        // original chain, so repeated wraps cannot raise them step by step.
        for (int step = 0; step < 5; ++step)
            ApplyMutation(MutationKind::Wrap, *tree, context);
        EXPECT_LE(TreeDepth(*tree), kVariationDepth) << seed;
    }

    // A parent deeper than the default limit keeps its own depth as the limit.
    auto deeper = chain->Clone();
    auto top = std::make_unique<EditNode>(K_COS);
    top->children.push_back(std::move(deeper));
    // The limit is the larger of the default depth and the parent's own, so a deep parent can
    // still be varied.
    EXPECT_EQ(LimitsFor(*top).maxDepth, kVariationDepth + 1);
}

TEST(MutationTest, NudgedValuesStayInTheRangeTheReaderTakes)
{
    EditNode rgb(K_RGB);
    // The values start at or near the ends of the range, where a move is most likely to leave it.
    rgb.param[0] = 1.0;
    rgb.param[1] = -1.0;
    rgb.param[2] = 0.999;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        Random15 random(seed);
        MutationContext context{kSettings, random, 1.0, nullptr, LimitsFor(rgb)};
        // Each seed works on a fresh copy, so the moves do not add up and rgb stays the reference
        // for the distance below.
        EditNode tree = std::move(*rgb.Clone());
        ASSERT_TRUE(ApplyMutation(MutationKind::Nudge, tree, context));
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::fabs(tree.param[i]), 1.0) << seed;
            // At full strength a value may move by at most 0.5; the tiny extra allows for
            // floating-point error in the subtraction. With the range check, a start of 1.0 must
            // end between 0.5 and 1.0.
            EXPECT_LE(std::fabs(tree.param[i] - rgb.param[i]), 0.5 + 1e-12) << seed;
        }
        RoundToStoredNumbers(tree);
        EXPECT_TRUE(ParseTree(TextOf(tree))) << TextOf(tree);
    }
}

TEST(MutationTest, MutantsDifferFromTheirParentAndKeepSixDecimals)
{
    for (double strength : {0.0, 0.5, 1.0}) {
        for (std::uint32_t seed = 1; seed <= 80; ++seed) {
            SCOPED_TRACE(testing::Message() << "strength " << strength << " seed " << seed);
            std::unique_ptr<EditNode> parent = RandomParent(seed);
            std::unique_ptr<EditNode> second = RandomParent(seed + 500);
            Random15 random(seed);
            MutationContext context{kSettings, random, strength, second.get(), LimitsFor(*parent)};
            // Unlike the operator tests, nothing rounds the child here: Mutate itself must return
            // numbers in stored form, or the exact comparison after reading back would fail.
            std::unique_ptr<EditNode> child = Mutate(*parent, context);
            ASSERT_TRUE(child);
            EXPECT_FALSE(SameBranch(*child, *parent));
            // What the file holds reads back to exactly the same tree.
            std::unique_ptr<EditNode> back = ParseTree(TextOf(*child));
            ASSERT_TRUE(back);
            EXPECT_TRUE(SameBranch(*back, *child));
        }
    }
}

TEST(MutationTest, WildChangesMoreThanMild)
{
    // Over many parents, wild mutants share fewer branches with their parent than mild ones.
    auto shared = [](double strength) {
        // Counts the child's branches whose text also occurs in the parent. Each occurrence
        // counts, so a child with two X leaves adds 2 even if the parent has one.
        long long same = 0;
        for (std::uint32_t seed = 1; seed <= 100; ++seed) {
            std::unique_ptr<EditNode> parent = RandomParent(seed);
            Random15 random(seed);
            MutationContext context{kSettings, random, strength, nullptr, LimitsFor(*parent)};
            std::unique_ptr<EditNode> child = Mutate(*parent, context);
            const auto a = BranchTexts(*parent);
            const auto b = BranchTexts(*child);
            for (const std::string& text : b)
                same += static_cast<long long>(a.count(text) > 0);
        }
        return same;
    };
    // Both totals use the same 100 parents and the same random seeds, so only the strength
    // differs. The totals are compared, not single seeds, since one mild mutant may well change
    // more than a wild one.
    EXPECT_GT(shared(0.0), shared(1.0));
}

} // namespace
