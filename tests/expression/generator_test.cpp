// The random generator's observable behaviour: tree shapes under the level settings,
// the random draws it makes, the kind tables, the picture guarantee and warning,
// and the layout of the tree in the node pool.
#include "catalogue.h"
#include "inputpicturelink.h"
#include "messagesink.h"
#include "random15.h"
#include "expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compared with the shown message character by character, so a change of wording in the program
// has to be made here as well.
const char kPictureWarning[] = "Warning: Picture in expression but no picture loaded (yet)";

// Keeps messages and questions in one list in the order they arrive, so a size check also catches
// an unexpected question. Questions are answered with yes.
class RecordingMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text, MessageIcon icon) override { shown.emplace_back(text, icon); }
    bool AskYesNo(const std::string& text) override
    {
        shown.emplace_back(text, MessageIcon::Question);
        return true;
    }
    std::vector<std::pair<std::string, MessageIcon>> shown;
};

// Stands in for the input picture with just a file name and a raster flag, and counts the calls
// that tests look at. Name and raster are independent, so a test can have one without the other.
class FakePicture final : public InputPictureLink {
public:
    FakePicture(std::string fileName, bool hasRaster) : m_fileName(std::move(fileName)), m_hasRaster(hasRaster) {}

    const std::string& FileName() const override { return m_fileName; }
    void SetFileName(const std::string& path) override { m_fileName = path; }
    int DeferredLoads() const override { return 0; }
    void AddDeferredLoad() override {}
    bool HasRaster() const override { return m_hasRaster; }
    void MakeBlankPicture() override
    {
        // The raster exists from here on, which is why a later tree must not ask for a blank
        // picture again. The file name is left as it was.
        ++blankPictures;
        m_hasRaster = true;
    }
    int LoadPicture(const std::string&, int) override
    {
        // Only counted: neither the name nor the raster changes.
        ++loads;
        return -1;
    }
    void StopPictureUsers() override {}
    void NotifyPictureUsers() override {}

    int blankPictures = 0;
    int loads = 0;

private:
    std::string m_fileName;
    bool m_hasRaster;
};

// Only the draws of the tree itself: no random kind counts, no shuffles.
void NoSubsetDraws(GenerationSettings& s)
{
    // Fixed counts save the count draws, and full counts of 13 and 21 save the 500 shuffle draws
    // for terminals and the 250 for functions.
    s.UseRandConst = 0;
    s.NumConsts = 13;
    s.UseRandFunc = 0;
    s.NumFuncs = 21;
}

// Function weights whose normalised running sum reaches exactly 1, so that every
// function draw finds a kind and no node falls back to "BW".
void ExactFunctionWeights(GenerationSettings& s)
{
    // All function weights are cleared first, so only the three set below can be drawn.
    for (int k = kFirstFunction; k < kKindCount; ++k)
        s.Prob[k] = 0;
    // Quarters and halves are exact in binary: 0.25 + 0.25 + 0.5 is exactly 1 in whatever order
    // the table holds them, and dividing by that sum changes nothing.
    s.Prob[K_SIN] = 0.25;
    s.Prob[K_PLUS] = 0.25;
    s.Prob[K_RGB3] = 0.5;
    // All 21 functions stay in use; a smaller subset could leave out some of the three weighted
    // kinds and alter the sum.
    s.UseRandFunc = 0;
    s.NumFuncs = 21;
}

// Maps a draw from 0 to 32767 onto -1 to 1: 0 gives -1 and 32767 gives 1. Tests compare the result
// exactly, so the order of the operations matters.
double Param(int r) { return r / 32767.0 * 2 - 1; }

void Advance(Random15& random, int draws)
{
    for (int i = 0; i < draws; ++i)
        random.Next();
}

// Visits a node before its children and the children from left to right, the order in which the
// pool is filled. The children of a terminal are not followed, whatever its childCount says.
void Visit(const ExprNode* node, int depth, const std::function<void(const ExprNode*, int)>& fn)
{
    fn(node, depth);
    if (!IsTerminal(node->kind))
        for (int i = 0; i < node->childCount; ++i)
            Visit(node->child[i], depth + 1, fn);
}

// Owns all that one expression needs. The expression keeps pointers to the settings and random
// members, so it is declared last, and a copy of this struct would still point into the original.
struct Generator {
    // The settings are copied, so a test can change gen.settings between runs without touching its
    // own object. The extra context brings the message sink and the picture.
    explicit Generator(const GenerationSettings& s, ExprContext extra = {})
        : settings(s), expression(WithSettings(extra))
    {
    }
    ExprContext WithSettings(ExprContext c)
    {
        c.settings = &settings;
        c.random = &random;
        return c;
    }
    // Grows the tree for one seed. The root lies in the pool that the next Run resets, so use it
    // before running again.
    const ExprNode* Run(std::uint32_t seed)
    {
        random.Seed(seed);
        expression.ResetPool();
        // Not an ASSERT, since that needs a function returning void.
        EXPECT_EQ(expression.Generate(), 1);
        return expression.GetRoot();
    }

    GenerationSettings settings;
    Random15 random;
    Expression expression;
};

// ------------------------------------------------------------------ shapes

TEST(GenerateShape, MaxlevelZeroGivesOneTerminal)
{
    GenerationSettings s;
    // The root is already at the last level, so it must be a terminal whatever the draws say.
    s.Maxlevel = 0;
    s.Termlevel = 0;
    Generator gen(s);
    for (std::uint32_t seed = 0; seed < 500; ++seed) {
        const ExprNode* root = gen.Run(seed);
        EXPECT_TRUE(IsTerminal(root->kind)) << "seed " << seed << " kind " << root->kind;
        EXPECT_EQ(root->childCount, 0);
        EXPECT_EQ(root->child[0], nullptr);
        EXPECT_EQ(gen.expression.NodesHandedOut(), 2);   // the root and one spare node
    }
}

TEST(GenerateShape, TermprobZeroPutsEveryLeafAtMaxlevel)
{
    // Pairs of Maxlevel and Termlevel. They include a root that may try to end, {1, 0}, and trees
    // where trying starts only at depth 3, {8, 3}.
    const std::pair<int, int> levels[] = {{1, 0}, {3, 1}, {6, 1}, {8, 3}};
    for (const auto& [maxlevel, termlevel] : levels) {
        GenerationSettings s;
        // Without exact weights a function draw could miss and leave "BW", a terminal, above the
        // last level.
        ExactFunctionWeights(s);
        s.Maxlevel = maxlevel;
        s.Termlevel = termlevel;
        s.Termprob = 0;
        Generator gen(s);
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            int wrong = 0;
            Visit(gen.Run(seed), 0, [&](const ExprNode* node, int depth) {
                // With Maxlevel 3 the nodes at depths 0 to 2 must be functions with their full
                // number of children and those at depth 3 terminals.
                const bool leafExpected = depth == maxlevel;
                if (IsTerminal(node->kind) != leafExpected || (!leafExpected && node->childCount != KindArity[node->kind]))
                    ++wrong;
            });
            EXPECT_EQ(wrong, 0) << "Maxlevel " << maxlevel << " Termlevel " << termlevel << " seed " << seed;
        }
    }
}

// Replays the random stream beside the tree for Termprob 1: a node at which early
// termination is tried ends unless its termination draw is 32767.
struct TermprobOneWalk {
    const GenerationSettings& s;
    // A second source with the tree's seed, advanced by hand in step with what the generator must
    // have drawn.
    Random15 stream;
    int mismatches = 0;
    int survivors = 0;   // nodes that did not end although termination was tried

    // Consumes the draws in the generator's order: three parameters, perhaps the termination draw,
    // the kind, then each child's whole subtree. After a mismatch the stream is out of step, so
    // further mismatches may only follow from the first.
    void Check(const ExprNode* node, int depth)
    {
        // Counts down from Maxlevel at the root to 0 at the deepest nodes.
        const int level = s.Maxlevel - depth;
        Advance(stream, 3);   // p1, p2, p3
        bool terminates = false;
        // With Maxlevel 8 and Termlevel 1 this holds for levels up to 7, so for all nodes but the
        // root.
        if (level <= s.Maxlevel - s.Termlevel) {
            terminates = stream.Next() != 32767;
            // A node at level 0 becomes a terminal either way, so it does not count as a survivor.
            if (!terminates && level > 0)
                ++survivors;
        }
        // Drawn for terminals and functions alike. The value is dropped, since only the shape is
        // checked here.
        stream.Next();   // the kind
        if (level == 0 || terminates) {
            if (!IsTerminal(node->kind))
                ++mismatches;
            return;
        }
        // Checked before going down, so the loop below never follows children that a terminal does
        // not have.
        if (IsTerminal(node->kind) || node->childCount != KindArity[node->kind]) {
            ++mismatches;
            return;
        }
        for (int i = 0; i < node->childCount; ++i)
            Check(node->child[i], depth + 1);
    }
};

TEST(GenerateShape, TermprobOneEndsEveryNodeFromTermlevelOn)
{
    // In {8, 0} the root may end at once; in {4, 4} termination is tried only at level 0, where it
    // changes nothing.
    const std::pair<int, int> levels[] = {{8, 1}, {8, 0}, {5, 3}, {4, 4}};
    for (const auto& [maxlevel, termlevel] : levels) {
        GenerationSettings s;
        NoSubsetDraws(s);
        ExactFunctionWeights(s);
        s.Maxlevel = maxlevel;
        s.Termlevel = termlevel;
        s.Termprob = 1;
        Generator gen(s);
        for (std::uint32_t seed = 0; seed < 500; ++seed) {
            TermprobOneWalk walk{s, Random15(seed)};
            walk.Check(gen.Run(seed), 0);
            EXPECT_EQ(walk.mismatches, 0) << "Maxlevel " << maxlevel << " Termlevel " << termlevel << " seed " << seed;
            // Equal next numbers show that the walk and the generator used up equally many draws.
            EXPECT_EQ(gen.random.Next(), walk.stream.Next()) << "seed " << seed;
        }
    }
}

TEST(GenerateShape, TerminationDrawOf32767DoesNotEndTheNode)
{
    GenerationSettings s;
    NoSubsetDraws(s);
    ExactFunctionWeights(s);
    s.Termprob = 1;
    // Termlevel 1 keeps the root from trying, so it makes four draws rather than five and its
    // first child's termination draw comes eighth.
    s.Termlevel = 1;
    // The root draws p1, p2, p3 and its kind; its first child draws p1, p2, p3 and then
    // the termination draw, the 8th number. Find a seed where that one is 32767.
    std::uint32_t seed = 0;
    for (;; ++seed) {
        // Bounds the search, so that a source which never gives 32767 there fails the test instead
        // of looping forever.
        ASSERT_LT(seed, 50'000'000u);
        Random15 probe(seed);
        Advance(probe, 7);
        if (probe.Next() == 32767)
            break;
    }
    Generator gen(s);
    const ExprNode* root = gen.Run(seed);
    // Fatal, because a terminal root has a null first child and the next line would dereference
    // it.
    ASSERT_FALSE(IsTerminal(root->kind));
    EXPECT_FALSE(IsTerminal(root->child[0]->kind)) << "seed " << seed;

    TermprobOneWalk walk{s, Random15(seed)};
    walk.Check(root, 0);
    EXPECT_EQ(walk.mismatches, 0);
    // Confirms that the walk met the rare case, and did not pass merely because no node survived.
    EXPECT_GE(walk.survivors, 1);
}

// ------------------------------------------------------------------ random draws

TEST(GenerateDraws, SubsetDrawsDependOnTheKindCounts)
{
    struct Case {
        int useRandConst, numConsts, useRandFunc, numFuncs;
    };
    // Covers full tables, tables one kind short, small ones down to a single kind, and random
    // counts. With a random count the fixed number next to it is ignored.
    const Case cases[] = {
        {0, 13, 0, 21}, {0, 12, 0, 21}, {0, 13, 0, 20}, {0, 3, 0, 5}, {0, 1, 0, 1},
        {1, 13, 0, 21}, {0, 13, 1, 20}, {1, 13, 1, 20},
    };
    for (const Case& c : cases) {
        GenerationSettings s;
        s.UseRandConst = c.useRandConst;
        s.NumConsts = c.numConsts;
        s.UseRandFunc = c.useRandFunc;
        s.NumFuncs = c.numFuncs;
        s.Maxlevel = 0;   // the tree: p1, p2, p3, the termination draw and the terminal
        s.Termlevel = 0;
        Generator gen(s);
        for (std::uint32_t seed = 0; seed < 300; ++seed) {
            const ExprNode* root = gen.Run(seed);

            // Replays the expected draws in order: terminal count, terminal shuffle, function
            // count, function shuffle, tree.
            Random15 hand(seed);
            int termCount = c.numConsts;
            if (c.useRandConst == 1) {
                // Each draw scales to 0 to 10. The result runs from (0 + 0 + 7) / 2 = 3 to (10 +
                // 10 + 7) / 2 = 13, and middle counts are more likely than the ends.
                const int a = hand.Next() * 11 / 32768;
                const int b = hand.Next() * 11 / 32768;
                termCount = (a + b + 7) / 2;
            }
            // The resulting count decides, not the setting: a random count that comes out as 13
            // skips the shuffle too. Otherwise the shuffle takes 500 draws whatever the count.
            if (termCount != 13)
                Advance(hand, 500);
            int funcCount = c.numFuncs;
            // One draw scaled to 0 to 18, plus 3, gives 3 to 21, all of them about equally likely.
            if (c.useRandFunc == 1)
                funcCount = hand.Next() * 19 / 32768 + 3;
            if (funcCount != 21)
                Advance(hand, 250);
            const std::string where = "case " + std::to_string(c.useRandConst) + "/" + std::to_string(c.numConsts) + "/" +
                                      std::to_string(c.useRandFunc) + "/" + std::to_string(c.numFuncs) + " seed " +
                                      std::to_string(seed);
            ASSERT_EQ(gen.expression.m_termCount, termCount) << where;
            ASSERT_EQ(gen.expression.m_funcCount, funcCount) << where;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(root->param[i], Param(hand.Next())) << where << " p" << i + 1;
            // Skips the termination draw and the kind, after which both streams must stand at the
            // same place.
            Advance(hand, 2);
            EXPECT_EQ(gen.random.Next(), hand.Next()) << where;

            // Without a shuffle the table keeps the kinds in their own order.
            if (termCount == 13) {
                for (int i = 0; i < 13; ++i)
                    EXPECT_EQ(gen.expression.m_termKinds[i], i) << where;
            }
            if (funcCount == 21) {
                for (int i = 0; i < 21; ++i)
                    EXPECT_EQ(gen.expression.m_funcKinds[i], kFirstFunction + i) << where;
            }
        }
    }
}

TEST(GenerateDraws, RandomKindCountsCoverTheirWholeRange)
{
    Generator gen(GenerationSettings{});
    // Changing the settings after construction works because the expression reads them through a
    // pointer to this member.
    gen.settings.Maxlevel = 0;
    gen.settings.Termlevel = 0;
    std::set<int> termCounts, funcCounts;
    // Consecutive small seeds give correlated first draws of the linear congruential
    // source; spread them over the whole seed range.
    for (std::uint32_t i = 0; i < 5000; ++i) {
        // The product wraps modulo 2 to the 32nd, and as the factor is odd no two values of i give
        // the same seed.
        gen.Run(i * 2654435761u);
        termCounts.insert(gen.expression.m_termCount);
        funcCounts.insert(gen.expression.m_funcCount);
    }
    std::set<int> allTerm, allFunc;
    // The rarest terminal count is 3, which needs both draws to scale to 0: 1 case in 121, or
    // about 41 of the 5000 runs.
    for (int n = 3; n <= 13; ++n)
        allTerm.insert(n);
    for (int n = 3; n <= 21; ++n)
        allFunc.insert(n);
    EXPECT_EQ(termCounts, allTerm);
    EXPECT_EQ(funcCounts, allFunc);
}

// ------------------------------------------------------------------ tables and tree

// The running sum of the normalised weights in use; below 1 only through rounding.
double RunningSum(const double* prob, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += prob[i];
    return sum;
}

TEST(GenerateTables, TablesArePermutationsWithNormalisedWeights)
{
    // Stays unchanged as the reference for the weights, while the generator's own copy gets its
    // levels set to 0.
    GenerationSettings defaults;
    Generator gen(defaults);
    gen.settings.Maxlevel = 0;
    gen.settings.Termlevel = 0;
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        gen.Run(seed);
        const Expression& e = gen.expression;
        // The whole table is taken, not just the entries in use: a shuffle may move kinds but must
        // neither lose nor repeat one.
        std::vector<int> terms(e.m_termKinds, e.m_termKinds + 13);
        std::vector<int> funcs(e.m_funcKinds, e.m_funcKinds + 21);
        std::sort(terms.begin(), terms.end());
        std::sort(funcs.begin(), funcs.end());
        for (int i = 0; i < 13; ++i)
            ASSERT_EQ(terms[i], i) << "seed " << seed;
        for (int i = 0; i < 21; ++i)
            ASSERT_EQ(funcs[i], kFirstFunction + i) << "seed " << seed;

        // Summed over the entries in use in table order, so that the quotients can be compared for
        // exact equality.
        double termSum = 0;
        for (int i = 0; i < e.m_termCount; ++i)
            termSum += defaults.Prob[e.m_termKinds[i]];
        for (int i = 0; i < e.m_termCount; ++i)
            EXPECT_EQ(e.m_termProb[i], defaults.Prob[e.m_termKinds[i]] / termSum) << "seed " << seed;
        double funcSum = 0;
        for (int i = 0; i < e.m_funcCount; ++i)
            funcSum += defaults.Prob[e.m_funcKinds[i]];
        for (int i = 0; i < e.m_funcCount; ++i) {
            // A small random subset may hold only functions of weight 0. Each then gets an equal
            // share, for example 1/4 for four functions.
            const double expected = funcSum > 0 ? defaults.Prob[e.m_funcKinds[i]] / funcSum : 1.0 / e.m_funcCount;
            EXPECT_EQ(e.m_funcProb[i], expected) << "seed " << seed;
        }
    }
}

TEST(GenerateTables, ZeroWeightsInUseBecomeUniform)
{
    struct Case {
        const char* name;
        // Both ends are inclusive.
        int first, last;   // the kinds whose weights are set to 0
    };
    const Case cases[] = {{"terminals", 0, 12}, {"functions", 13, 33}};
    for (const Case& c : cases) {
        GenerationSettings s;
        for (int k = c.first; k <= c.last; ++k)
            s.Prob[k] = 0;
        // The counts stay random, so the uniform share 1/count is tried with different table
        // sizes.
        Generator gen(s);
        for (std::uint32_t seed = 0; seed < 200; ++seed) {
            gen.Run(seed);
            const Expression& e = gen.expression;
            const bool terminals = c.first == 0;
            const int count = terminals ? e.m_termCount : e.m_funcCount;
            const double* prob = terminals ? e.m_termProb : e.m_funcProb;
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(prob[i], 1.0 / count) << c.name << " seed " << seed;
        }
    }
}

TEST(GenerateTree, KindsComeFromTheKindsInUse)
{
    Generator gen(GenerationSettings{});
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        const ExprNode* root = gen.Run(seed);
        const Expression& e = gen.expression;
        // Only the first m_termCount and m_funcCount entries may be drawn; the rest of each table
        // is out of use.
        const std::set<int> terms(e.m_termKinds, e.m_termKinds + e.m_termCount);
        const std::set<int> funcs(e.m_funcKinds, e.m_funcKinds + e.m_funcCount);
        // A draw above a running sum that rounding left below 1 keeps the node "BW".
        const bool fallbackPossible =
            RunningSum(e.m_termProb, e.m_termCount) < 1 || RunningSum(e.m_funcProb, e.m_funcCount) < 1;
        int wrong = 0;
        Visit(root, 0, [&](const ExprNode* node, int depth) {
            if (depth > gen.settings.Maxlevel)
                ++wrong;
            for (double p : node->param)
                if (!(p >= -1 && p <= 1))
                    ++wrong;
            if (IsTerminal(node->kind)) {
                if (!terms.count(node->kind) && !(node->kind == K_BW && fallbackPossible))
                    ++wrong;
                // The child pointers must be null as well, not merely left out of childCount.
                if (node->childCount != 0 || node->child[0] || node->child[1] || node->child[2])
                    ++wrong;
            } else {
                if (!funcs.count(node->kind) || node->childCount != KindArity[node->kind])
                    ++wrong;
                // Slots past the function's arity must be null, so no pointer of an earlier tree
                // in the reused pool is left behind.
                for (int i = node->childCount; i < 3; ++i)
                    if (node->child[i])
                        ++wrong;
            }
        });
        EXPECT_EQ(wrong, 0) << "seed " << seed;
        // With Termlevel 3 the root never ends early: it is a function unless its draw found none.
        EXPECT_TRUE(!IsTerminal(root->kind) || (root->kind == K_BW && fallbackPossible)) << "seed " << seed;
    }
}

TEST(GenerateTree, LiesInThePoolInPreOrderWithOneSpareNode)
{
    Generator gen(GenerationSettings{});
    for (std::uint32_t seed = 0; seed < 1000; ++seed) {
        const ExprNode* root = gen.Run(seed);
        // After the walk this holds the number of nodes in the tree.
        long long index = 0;
        long long outOfPlace = 0;
        Visit(root, 0, [&](const ExprNode* node, int) {
            // Only the first block is known to be contiguous, so root + index is formed only while
            // the index lies inside it.
            if (index < Expression::kFirstBlockSize && node != root + index)
                ++outOfPlace;
            ++index;
        });
        EXPECT_EQ(outOfPlace, 0) << "seed " << seed;
        EXPECT_EQ(gen.expression.NodesHandedOut(), index + 1) << "seed " << seed;
        // The spare node follows the last tree node directly, provided that it still fits into the
        // first block.
        if (index < Expression::kFirstBlockSize) {
            EXPECT_EQ(gen.expression.GetCurrentNode(), root + index) << "seed " << seed;
        }
    }
}

// ------------------------------------------------------------------ picture

TEST(GeneratePicture, PictureReplacesTheLastTerminalInUse)
{
    // The two settings differ in the picture's weight alone, so each difference between the tables
    // comes from the guarantee.
    GenerationSettings without;
    without.UseRandConst = 0;
    without.NumConsts = 3;
    without.Prob[K_PIC] = 0;
    GenerationSettings with = without;
    with.Prob[K_PIC] = 0.01;
    Generator plain(without);
    Generator guaranteed(with);
    int replaced = 0;
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        // The guarantee draws nothing, so both runs shuffle alike.
        plain.Run(seed);
        const ExprNode* root = guaranteed.Run(seed);
        const Expression& p = plain.expression;
        const Expression& g = guaranteed.expression;
        const bool present = std::count(p.m_termKinds, p.m_termKinds + 3, K_PIC) > 0;
        std::vector<int> expected(p.m_termKinds, p.m_termKinds + 13);
        if (!present) {
            // Index 2 is the last of the three entries in use. The kind that stood there drops
            // out, and "PIC" also keeps its old place among the unused entries, so the table is
            // then no permutation.
            expected[2] = K_PIC;
            ++replaced;
        }
        EXPECT_EQ(std::vector<int>(g.m_termKinds, g.m_termKinds + 13), expected) << "seed " << seed;

        // The weights are normalised after the replacement, so the sum takes in the picture's 0.01
        // and not the weight of the kind it displaced.
        double sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += with.Prob[expected[i]];
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(g.m_termProb[i], with.Prob[expected[i]] / sum) << "seed " << seed;

        // A function draw above a running sum that rounding left below 1 keeps the node "BW".
        const bool fallbackPossible = RunningSum(g.m_funcProb, g.m_funcCount) < 1;
        int foreign = 0;
        Visit(root, 0, [&](const ExprNode* node, int) {
            if (IsTerminal(node->kind) && std::count(expected.begin(), expected.begin() + 3, node->kind) == 0 &&
                !(node->kind == K_BW && fallbackPossible))
                ++foreign;
        });
        EXPECT_EQ(foreign, 0) << "seed " << seed;
    }
    // Both cases must occur among the seeds: the shuffle brought the picture into use by itself,
    // or it had to be put there.
    EXPECT_GT(replaced, 0);
    EXPECT_LT(replaced, 2000);
}

// Every terminal of these trees is "PIC": it is the only terminal kind in use.
GenerationSettings PictureOnly(int maxlevel)
{
    GenerationSettings s;
    s.UseRandConst = 0;
    s.NumConsts = 1;
    // Any weight above 0 would do. As the only terminal in use it is divided by itself and becomes
    // 1.
    s.Prob[K_PIC] = 0.5;
    s.Maxlevel = maxlevel;
    s.Termlevel = 0;
    return s;
}

TEST(GeneratePicture, WarnsOncePerExpressionObjectWhileNoPictureIsLoaded)
{
    RecordingMessages messages;
    FakePicture picture("", false);
    const GenerationSettings s = PictureOnly(2);

    // The sink and the picture are shared by both generators below, while the memory of having
    // warned belongs to each expression.
    Generator first(s, ExprContext{&messages, &picture});
    first.Run(1);
    ASSERT_TRUE(first.expression.m_usesPicture);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, kPictureWarning);
    EXPECT_EQ(messages.shown[0].second, MessageIcon::Error);
    EXPECT_TRUE(first.expression.m_noPictureWarned);
    EXPECT_EQ(picture.blankPictures, 1);

    first.Run(2);
    first.Run(3);
    // The file name is still empty, so it is the expression's own flag that keeps later trees
    // quiet. Resetting the pool must not clear it.
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(picture.blankPictures, 1);   // the blank picture exists from now on

    // A new expression warns again although the blank raster exists by now: a raster alone does
    // not count as a loaded picture.
    Generator second(s, ExprContext{&messages, &picture});
    second.Run(4);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].first, kPictureWarning);
    // Generating must not try to load a picture by itself.
    EXPECT_EQ(picture.loads, 0);
}

TEST(GeneratePicture, LoadedPictureAndRasterSilenceWarningAndBlankPicture)
{
    // The warning depends on the file name and the blank picture on the raster; the cases pair the
    // two so that neither can stand in for the other.
    struct Case {
        const char* name;
        std::string fileName;
        bool hasRaster;
        bool picTree;
        size_t warnings;
        int blankPictures;
    };
    const Case cases[] = {
        {"loaded picture", "/pictures/sunset.jpg", true, true, 0, 0},
        {"name but no raster", "/pictures/sunset.jpg", false, true, 0, 1},
        {"blank raster, no name", "", true, true, 1, 0},
        {"no picture in the tree", "", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        RecordingMessages messages;
        FakePicture picture(c.fileName, c.hasRaster);
        GenerationSettings s = PictureOnly(3);
        if (!c.picTree) {
            // With weight 0 the picture is no longer guaranteed, and using all 13 terminals leaves
            // other kinds to draw from.
            s.Prob[K_PIC] = 0;
            s.NumConsts = 13;
        }
        Generator gen(s, ExprContext{&messages, &picture});
        gen.Run(7);
        EXPECT_EQ(gen.expression.m_usesPicture, c.picTree ? 1 : 0) << c.name;
        EXPECT_EQ(messages.shown.size(), c.warnings) << c.name;
        EXPECT_EQ(gen.expression.m_noPictureWarned, c.warnings > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(picture.blankPictures, c.blankPictures) << c.name;
        // Making a blank picture must not give it a name, or the next expression would take it for
        // a loaded one.
        EXPECT_EQ(picture.FileName(), c.fileName) << c.name;
    }
}

TEST(GeneratePicture, PictureFlagBelongsToTheLatestTree)
{
    FakePicture picture("/pictures/p.png", true);
    GenerationSettings withPic = PictureOnly(2);
    Generator gen(withPic, ExprContext{nullptr, &picture});
    gen.Run(5);
    ASSERT_TRUE(gen.expression.m_usesPicture);

    // The same object and seed run again with only the settings changed, so the flag has to be
    // cleared for each new tree and not just set.
    gen.settings.Prob[K_PIC] = 0;
    gen.settings.NumConsts = 13;
    gen.Run(5);
    EXPECT_FALSE(gen.expression.m_usesPicture);
}

TEST(GeneratePicture, NoSinkAndNoPictureAreTolerated)
{
    // No sink and no picture are passed, so both the warning and the blank picture have to be
    // skipped without a crash.
    Generator gen(PictureOnly(2));
    const ExprNode* root = gen.Run(11);
    EXPECT_TRUE(gen.expression.m_usesPicture);
    int pictures = 0;
    // The comparison adds 1 for each picture node, which shows that the tree really reached the
    // case.
    Visit(root, 0, [&](const ExprNode* node, int) { pictures += node->kind == K_PIC; });
    EXPECT_GT(pictures, 0);
}

} // namespace
