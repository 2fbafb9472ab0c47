// Edits of a tree as plain values: what each edit makes of a tree, that built expressions keep
// every parameter exactly, and the limits of building.
#include "edittree.h"
#include "numbertext.h"
#include "expression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// Reads a text into an edit tree, or gives null when it does not parse. The expression and its
// node pool end with this function, so the returned tree has to stand without them.
std::unique_ptr<EditNode> Parse(const std::string& text)
{
    Expression expression;
    TextArchiveReader reader(text, "a.tesu");
    if (!expression.Read(reader, expression.ResetPool()))
        return nullptr;
    return ToEditTree(expression.GetRoot());
}

// The tree as a file writes it, or the build's error.
std::string Built(const EditNode& tree, bool exact = false)
{
    Expression expression;
    std::string error;
    // A failed build comes back as text too, so a test can compare one string whether it expects a
    // tree or an error.
    if (!BuildExpression(tree, expression, error))
        return "error: " + error;
    TextArchiveWriter writer("a.tesu");
    writer.SetExactNumbers(exact);
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}

// One edit and what it should lead to. For a refused edit, changed is false and result repeats
// start, so the tree must come out untouched.
struct EditCase {
    const char* name;
    const char* start;
    std::function<bool(EditNode&)> edit;
    bool changed;
    const char* result;
};

// GoogleTest finds this function through the namespace of EditCase and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditTreeEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditTreeEdits, GiveTheExpectedTree)
{
    const EditCase& c = GetParam();
    std::unique_ptr<EditNode> tree = Parse(c.start);
    ASSERT_TRUE(tree);
    // The return value and the tree are checked separately, so an edit that reports no change but
    // alters the tree still fails.
    EXPECT_EQ(c.edit(*tree), c.changed);
    EXPECT_EQ(Built(*tree), c.result);
}

const double kZero[3] = {0, 0, 0};
const double kHalf[3] = {0.5, 0.5, 0.5};

// A path lists argument indices from the root down: {} is the root, {1} its second argument, {1,
// 0} the first argument of that one. In the case "elsewhere", X at {0, 0} leaves minus[X[],Y[]]; Y
// moves up, black fills the free second place, and X replaces R at {1, 0}.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditTreeEdits,
    ::testing::Values(
        EditCase{"rename keeps the first argument", "plus[X[],Y[]]",
                 [](EditNode& t) { return Relabel(t, {}, K_SIN, kZero, true); }, true, "sin[X[]]"},
        EditCase{"a leaf renamed plus gets black arguments", "sin[X[]]",
                 [](EditNode& t) { return Relabel(t, {0}, K_PLUS, kZero, true); }, true,
                 "sin[plus[RGB[0.000000,0.000000,0.000000],RGB[0.000000,0.000000,0.000000]]]"},
        EditCase{"a constant drops the arguments", "plus[X[],Y[]]",
                 [](EditNode& t) { return Relabel(t, {}, K_BW, kHalf, false); }, true, "BW[0.500000]"},
        EditCase{"a path that leads nowhere", "plus[X[],Y[]]",
                 [](EditNode& t) { return Relabel(t, {2}, K_X, kZero, true); }, false, "plus[X[],Y[]]"},
        EditCase{"insert above an argument", "minus[X[],Y[]]", [](EditNode& t) { return InsertAbove(t, {1}); },
                 true, "minus[X[],id[Y[]]]"},
        EditCase{"insert above the root", "minus[X[],Y[]]", [](EditNode& t) { return InsertAbove(t, {}); }, true,
                 "id[minus[X[],Y[]]]"},
        EditCase{"delete a function: its first argument takes its place", "plus[sin[R[]],Y[]]",
                 [](EditNode& t) { return DeleteNode(t, {0}); }, true, "plus[R[],Y[]]"},
        EditCase{"delete the root function", "plus[sin[R[]],Y[]]", [](EditNode& t) { return DeleteNode(t, {}); },
                 true, "sin[R[]]"},
        EditCase{"delete a terminal: a BW constant", "plus[X[],Y[]]", [](EditNode& t) { return DeleteNode(t, {1}); },
                 true, "plus[X[],BW[0.000000]]"},
        EditCase{"replace a branch", "plus[X[],Y[]]",
                 [](EditNode& t) { return ReplaceBranch(t, {0}, Parse("cos[PHI[]]")); }, true, "plus[cos[PHI[]],Y[]]"},
        EditCase{"move the second argument onto the first swaps them", "minus[X[],Y[]]",
                 [](EditNode& t) { return MoveBranch(t, {1}, {0}); }, true, "minus[Y[],X[]]"},
        EditCase{"C onto A gives C, A, B", "rgb[X[],Y[],R[]]", [](EditNode& t) { return MoveBranch(t, {2}, {0}); },
                 true, "rgb[R[],X[],Y[]]"},
        EditCase{"A onto C gives B, A, C", "rgb[X[],Y[],R[]]", [](EditNode& t) { return MoveBranch(t, {0}, {2}); },
                 true, "rgb[Y[],X[],R[]]"},
        EditCase{"onto an ancestor: into its place", "plus[sin[cos[X[]]],Y[]]",
                 [](EditNode& t) { return MoveBranch(t, {0, 0}, {0}); }, true, "plus[cos[X[]],Y[]]"},
        EditCase{"elsewhere: its old place closes up", "plus[minus[X[],Y[]],sin[R[]]]",
                 [](EditNode& t) { return MoveBranch(t, {0, 0}, {1, 0}); }, true,
                 "plus[minus[Y[],RGB[0.000000,0.000000,0.000000]],sin[X[]]]"},
        EditCase{"onto its own branch is refused", "plus[sin[cos[X[]]],Y[]]",
                 [](EditNode& t) { return MoveBranch(t, {0}, {0, 0}); }, false, "plus[sin[cos[X[]]],Y[]]"},
        EditCase{"the root does not move", "plus[X[],Y[]]", [](EditNode& t) { return MoveBranch(t, {}, {0}); }, false,
                 "plus[X[],Y[]]"}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        // Test names may not hold spaces or punctuation, so these become underscores. Two case
        // names that differ only in such characters would clash.
        std::string name;
        // The cast matters because isalnum is undefined for negative char values.
        for (const char* c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// Edits keep the parameters of every node they do not change to the last bit, and exact text
// carries them between trees.
TEST(EditTree, ParametersSurviveEditsAndExactTextBitForBit)
{
    // The numbers have more than six decimals, so any pass through the rounded file format would
    // show.
    const std::string start = "plus[BW[0.1234567891],RGB[0.987654321,-0.000400001,0.333333333333]]";
    std::unique_ptr<EditNode> tree = Parse(start);
    ASSERT_TRUE(tree);
    const double bw = tree->children[0]->param[0];
    EXPECT_EQ(bw, 0.1234567891);
    // The two edits give plus[BW,id[RGB]] and then plus[id[RGB],BW]. That is why the constant is
    // looked for at children[1] below and the colour at children[0]->children[0].
    ASSERT_TRUE(InsertAbove(*tree, {1}));
    ASSERT_TRUE(MoveBranch(*tree, {1}, {0}));
    const std::string exact = Built(*tree, true);
    std::unique_ptr<EditNode> again = Parse(exact);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->children[1]->param[0], bw);
    EXPECT_EQ(again->children[0]->children[0]->param[1], -0.000400001);
    EXPECT_EQ(again->children[0]->children[0]->param[2], 0.333333333333);
    // Files keep six decimals.
    EXPECT_EQ(Built(*tree), "plus[id[RGB[0.987654,-0.000400,0.333333]],BW[0.123457]]");
}

TEST(EditTree, RoundingToStoredNumbersGivesWhatAFileReadsBack)
{
    // A deep chain too, walked without recursion.
    std::string start = "plus[BW[0.1234567891],RGB[0.9876545,-0.000400001,0.333333333333]]";
    // The 900 levels, with the plus and its constants beneath, stay under the limit of 1000 that
    // building enforces.
    for (int level = 0; level < 900; ++level)
        start = "sin[" + start + "]";
    std::unique_ptr<EditNode> tree = Parse(start);
    ASSERT_TRUE(tree);
    RoundToStoredNumbers(*tree);
    const std::string rounded = Built(*tree, true);
    // The other way to the same numbers: written with six decimals and read back. Both results are
    // then compared as exact text.
    std::unique_ptr<EditNode> fromFile = Parse(Built(*Parse(start)));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(rounded, Built(*fromFile, true));
    // Shows that rounding did change the numbers; otherwise the comparison above would hold
    // without any rounding.
    EXPECT_NE(rounded, Built(*Parse(start), true));
    // Rounding what a file holds changes nothing.
    RoundToStoredNumbers(*fromFile);
    EXPECT_EQ(Built(*fromFile, true), rounded);
    // The seventh decimal is 5 and more digits follow, so the sixth goes up from 6 to 7.
    EXPECT_EQ(StoredNumber(0.1234567891), 0.123457);
    EXPECT_EQ(StoredNumber(-0.0000004), -0.0);
}

TEST(EditTree, ExactNumbersReadBackAsTheSameBits)
{
    // Among the values are negative zero, the smallest positive double, 5e-324, and the largest
    // double below 1.
    for (const double value : {0.1, -0.0, 1.0, -1.0, 1e-300, 5e-324, 0.30000000000000004, -0.7071067811865476,
                               std::nextafter(1.0, 0.0)}) {
        const std::string text = FormatExact(value);
        const double back = ParseNumberPrefix(text);
        // The bytes are compared because == takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

TEST(EditTree, BuildingRefusesTreesTooDeep)
{
    auto tree = std::make_unique<EditNode>(K_X);
    // Built from the leaf up, each round putting a sin above the tree so far. That makes 1001
    // functions over X, one more than building accepts; the inner tree below, with 1000, passes.
    for (int level = 0; level < kMaxTreeDepth + 1; ++level) {
        auto above = std::make_unique<EditNode>(K_SIN);
        above->children.push_back(std::move(tree));
        tree = std::move(above);
    }
    EXPECT_EQ(Built(*tree), "error: The tree would be deeper than 1000 levels.");
    // One level less builds.
    std::unique_ptr<EditNode> inner = std::move(tree->children[0]);
    // The start of the text is enough to tell a tree from a message, which would begin with
    // "error: ".
    EXPECT_EQ(Built(*inner).substr(0, 8), "sin[sin[");
}

TEST(EditTree, PathsFindNodes)
{
    Expression expression;
    TextArchiveReader reader("plus[sin[R[]],cos[Y[]]]", "a.tesu");
    ASSERT_TRUE(expression.Read(reader, expression.ResetPool()));
    const ExprNode* root = expression.GetRoot();
    NodePath path;
    ASSERT_TRUE(PathOf(root, root->child[1]->child[0], path));
    // From the root, index 1 leads to cos and index 0 from there to Y.
    EXPECT_EQ(path, (NodePath{1, 0}));
    EXPECT_EQ(NodeAt(root, path), root->child[1]->child[0]);
    // sin has a single argument, so index 1 below it leads nowhere and gives null.
    EXPECT_EQ(NodeAt(root, NodePath{0, 1}), nullptr);
    Expression other;
    other.ResetPool();
    other.SetDefaultExpression();
    // A node of another expression is not found, though it is a valid node in its own tree.
    EXPECT_FALSE(PathOf(root, other.GetRoot(), path));
    // The second path must be the beginning of the first, and a node counts as part of its own
    // branch. {0, 1} is not in {1}: the comparison runs from the root, not from the end.
    EXPECT_TRUE(IsInBranch({1, 0}, {1}));
    EXPECT_TRUE(IsInBranch({1}, {1}));
    EXPECT_FALSE(IsInBranch({1}, {1, 0}));
    EXPECT_FALSE(IsInBranch({0, 1}, {1}));
}

} // namespace
