// The node pool of an expression: default tree, block growth, copies and the picture flag.
#include "expression.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Params {
    double p1, p2, p3;
};

ExprNode* Fill(ExprNode* node, NodeKind kind, Params p, int childCount = 0)
{
    node->kind = kind;
    node->param[0] = p.p1;
    node->param[1] = p.p2;
    node->param[2] = p.p3;
    node->childCount = childCount;
    return node;
}

// The nodes of a tree in pre-order, children in order.
void PreOrder(const ExprNode* node, std::vector<const ExprNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->childCount; ++i)
        if (node->child[i])
            PreOrder(node->child[i], out);
}

bool InRange(const ExprNode* node, const ExprNode* first, long long count)
{
    return node >= first && node < first + count;
}

// Builds, in `source`, the tree
//   if(0.1, 0.2, 0.3)[ sin(0.4, 0.5, 0.6)[ RGB(0.7, 0.8, 0.9) ],
//                      plus(-0.1, -0.2, -0.3)[ X, SPIRC(-0.4, -0.5, -0.6) ],
//                      PIC ]
// taking the nodes from the pool in an order that is not pre-order, so that a copy
// has to place them itself.
ExprNode* BuildMixedTree(Expression& source)
{
    ExprNode* root = source.ResetPool();
    ExprNode* pic = source.NewNode();
    ExprNode* spirc = source.NewNode();
    ExprNode* x = source.NewNode();
    ExprNode* plus = source.NewNode();
    ExprNode* rgbTerm = source.NewNode();
    ExprNode* sin = source.NewNode();

    Fill(root, K_IF, {0.1, 0.2, 0.3}, 3);
    root->child[0] = sin;
    root->child[1] = plus;
    root->child[2] = pic;
    Fill(sin, K_SIN, {0.4, 0.5, 0.6}, 1);
    sin->child[0] = rgbTerm;
    Fill(rgbTerm, K_RGB, {0.7, 0.8, 0.9});
    Fill(plus, K_PLUS, {-0.1, -0.2, -0.3}, 2);
    plus->child[0] = x;
    plus->child[1] = spirc;
    Fill(x, K_X, {0.0, 0.0, 0.0});
    Fill(spirc, K_SPIRC, {-0.4, -0.5, -0.6});
    Fill(pic, K_PIC, {0.25, 0.5, 0.75});
    return root;
}

} // namespace

TEST(NodePool, EmptyBeforeFirstReset)
{
    Expression expression;
    EXPECT_EQ(expression.GetRoot(), nullptr);
    EXPECT_EQ(expression.NodesHandedOut(), 0);
    EXPECT_EQ(expression.NewNode(), nullptr);
    EXPECT_FALSE(expression.UpdateUsesPicture());
}

TEST(NodePool, ResetGivesRootAsCurrentNode)
{
    Expression expression;
    ExprNode* root = expression.ResetPool();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(expression.GetRoot(), root);
    EXPECT_EQ(expression.GetCurrentNode(), root);
    EXPECT_EQ(expression.NodesHandedOut(), 1);
    for (ExprNode* link : root->child)
        EXPECT_EQ(link, nullptr);

    ExprNode* second = expression.NewNode();
    EXPECT_EQ(second, root + 1);
    EXPECT_EQ(expression.GetCurrentNode(), second);
    for (ExprNode* link : second->child)
        EXPECT_EQ(link, nullptr);
}

TEST(NodePool, DefaultExpressionShapeAndNextNode)
{
    Expression expression;
    expression.ResetPool();
    ASSERT_EQ(expression.SetDefaultExpression(), 1);

    ExprNode* root = expression.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->kind, K_RGB3);
    EXPECT_EQ(root->childCount, 3);

    struct Expected {
        NodeKind kind;
        double param;
    };
    const Expected children[] = {{K_X, 0.0}, {K_Y, 0.0}, {K_BW, -1.0}};
    for (int i = 0; i < 3; ++i) {
        const ExprNode* child = root->child[i];
        // The default tree occupies the first four nodes of the first block.
        ASSERT_EQ(child, root + 1 + i) << "child " << i;
        EXPECT_EQ(child->kind, children[i].kind) << "child " << i;
        EXPECT_EQ(child->childCount, 0) << "child " << i;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(child->param[p], children[i].param) << "child " << i << " param " << p;
        for (ExprNode* link : child->child)
            EXPECT_EQ(link, nullptr);
    }
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(root->param[p], 0.0);

    EXPECT_EQ(expression.GetCurrentNode(), root + 3);
    EXPECT_EQ(expression.GetCurrentNode()->kind, K_BW);
    EXPECT_EQ(expression.NodesHandedOut(), 4);

    ExprNode* fifth = expression.NewNode();
    EXPECT_EQ(fifth, root + 4);
    EXPECT_EQ(expression.NodesHandedOut(), 5);
    // Handing out the fifth node leaves the tree alone.
    EXPECT_EQ(root->child[2]->kind, K_BW);
    EXPECT_EQ(root->child[2]->param[0], -1.0);
}

TEST(NodePool, DefaultExpressionLeavesPictureFlag)
{
    Expression expression;
    expression.ResetPool();
    expression.SetDefaultExpression();
    EXPECT_FALSE(expression.m_usesPicture);
}

// The first block holds 4096 nodes, each further block twice as many as the one before.
TEST(NodePool, GrowsIntoDoublingBlocksAndResetReleasesThem)
{
    constexpr long long kFirst = Expression::kFirstBlockSize;
    static_assert(kFirst == 4096);

    Expression expression;
    ExprNode* root = expression.ResetPool();

    // Nodes 2 to 4096 follow the root in the first block.
    for (long long n = 2; n <= kFirst; ++n) {
        ExprNode* node = expression.NewNode();
        ASSERT_EQ(node, root + (n - 1)) << "node " << n;
    }
    EXPECT_EQ(expression.NodesHandedOut(), kFirst);

    // The 4097th node is the first of a new block, outside the first one.
    ExprNode* secondBlock = expression.NewNode();
    ASSERT_NE(secondBlock, nullptr);
    EXPECT_FALSE(InRange(secondBlock, root, kFirst));
    EXPECT_EQ(expression.GetCurrentNode(), secondBlock);
    EXPECT_EQ(expression.NodesHandedOut(), kFirst + 1);
    for (ExprNode* link : secondBlock->child)
        EXPECT_EQ(link, nullptr);

    // A tree of 5000 nodes leaves the rest of the second block in order after it.
    for (long long n = kFirst + 2; n <= 5000; ++n)
        ASSERT_EQ(expression.NewNode(), secondBlock + (n - kFirst - 1)) << "node " << n;
    EXPECT_EQ(expression.NodesHandedOut(), 5000);

    // The second block holds 8192 nodes: all of them are contiguous, the next one is not.
    for (long long n = 5001; n <= kFirst + 2 * kFirst; ++n)
        ASSERT_EQ(expression.NewNode(), secondBlock + (n - kFirst - 1)) << "node " << n;
    EXPECT_EQ(expression.NodesHandedOut(), kFirst + 2 * kFirst);
    ExprNode* thirdBlock = expression.NewNode();
    ASSERT_NE(thirdBlock, nullptr);
    EXPECT_FALSE(InRange(thirdBlock, secondBlock, 2 * kFirst));
    EXPECT_FALSE(InRange(thirdBlock, root, kFirst));
    EXPECT_EQ(expression.NodesHandedOut(), kFirst + 2 * kFirst + 1);

    // A reset releases the further blocks: counting and handing out start over.
    ExprNode* newRoot = expression.ResetPool();
    EXPECT_EQ(expression.NodesHandedOut(), 1);
    EXPECT_EQ(expression.GetCurrentNode(), newRoot);
    EXPECT_EQ(expression.NewNode(), newRoot + 1);
    for (long long n = 3; n <= kFirst; ++n)
        ASSERT_EQ(expression.NewNode(), newRoot + (n - 1));
    ExprNode* again = expression.NewNode();
    EXPECT_FALSE(InRange(again, newRoot, kFirst));
    EXPECT_EQ(expression.NodesHandedOut(), kFirst + 1);
}

TEST(NodePool, FreePoolEmptiesTheExpression)
{
    Expression expression;
    expression.ResetPool();
    expression.SetDefaultExpression();
    expression.FreePool();
    EXPECT_EQ(expression.GetRoot(), nullptr);
    EXPECT_EQ(expression.GetCurrentNode(), nullptr);
    EXPECT_EQ(expression.NodesHandedOut(), 0);
    EXPECT_EQ(expression.NewNode(), nullptr);
}

TEST(CopyFrom, LeafGivesOneNodeTree)
{
    Expression source;
    source.ResetPool();
    source.SetDefaultExpression();
    const ExprNode* leaf = source.GetRoot()->child[2];   // BW(-1)

    Expression copy;
    // The copy replaces whatever the pool held before.
    copy.ResetPool();
    for (int i = 0; i < 5000; ++i)
        copy.NewNode();
    ASSERT_EQ(copy.CopyFrom(leaf), 1);

    const ExprNode* root = copy.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, leaf);
    EXPECT_EQ(root->kind, K_BW);
    EXPECT_EQ(root->childCount, 0);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(root->param[p], -1.0);
    for (ExprNode* link : root->child)
        EXPECT_EQ(link, nullptr);
    // The root and the next node to fill, which a build takes but never fills.
    EXPECT_EQ(copy.NodesHandedOut(), 2);
    EXPECT_EQ(copy.GetCurrentNode(), root + 1);
}

TEST(CopyFrom, WholeTreeInPreOrderWithAllParameters)
{
    Expression source;
    const ExprNode* sourceRoot = BuildMixedTree(source);

    Expression copy;
    copy.m_pictureFile = "/pictures/kept.jpg";
    ASSERT_EQ(copy.CopyFrom(sourceRoot), 1);

    std::vector<const ExprNode*> want, got;
    PreOrder(sourceRoot, want);
    PreOrder(copy.GetRoot(), got);
    ASSERT_EQ(got.size(), want.size());

    const NodeKind order[] = {K_IF, K_SIN, K_RGB, K_PLUS, K_X, K_SPIRC, K_PIC};
    ASSERT_EQ(got.size(), std::size(order));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("pre-order node " + std::to_string(i));
        // The copy lies in the pool in pre-order, the root first.
        EXPECT_EQ(got[i], copy.GetRoot() + i);
        EXPECT_EQ(got[i]->kind, order[i]);
        EXPECT_EQ(got[i]->kind, want[i]->kind);
        EXPECT_EQ(got[i]->childCount, want[i]->childCount);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(got[i]->param[p], want[i]->param[p]) << "param " << p;
        for (int c = got[i]->childCount; c < 3; ++c)
            EXPECT_EQ(got[i]->child[c], nullptr) << "unused link " << c;
        // No link of the copy reaches into the source's pool.
        for (int c = 0; c < got[i]->childCount; ++c)
            EXPECT_TRUE(InRange(got[i]->child[c], copy.GetRoot(), static_cast<long long>(got.size())));
    }
    EXPECT_EQ(copy.NodesHandedOut(), static_cast<long long>(got.size()) + 1);

    // The copy leaves the expression's picture state to the caller.
    EXPECT_FALSE(copy.m_usesPicture);
    EXPECT_EQ(copy.m_pictureFile, "/pictures/kept.jpg");
    EXPECT_TRUE(copy.UpdateUsesPicture());

    // The source is untouched.
    EXPECT_EQ(sourceRoot->child[0]->kind, K_SIN);
    EXPECT_EQ(sourceRoot->child[0]->param[1], 0.5);
}

TEST(CopyFrom, MissingChildrenStayMissing)
{
    // A function node with fewer children than its arity, as the reader may build it.
    Expression source;
    ExprNode* root = Fill(source.ResetPool(), K_PLUS, {0.5, 0.5, 0.5}, 1);
    root->child[0] = Fill(source.NewNode(), K_Y, {0, 0, 0});

    Expression copy;
    copy.CopyFrom(root);
    const ExprNode* copied = copy.GetRoot();
    EXPECT_EQ(copied->kind, K_PLUS);
    EXPECT_EQ(copied->childCount, 1);
    ASSERT_NE(copied->child[0], nullptr);
    EXPECT_EQ(copied->child[0]->kind, K_Y);
    EXPECT_EQ(copied->child[1], nullptr);
    EXPECT_EQ(copied->child[2], nullptr);
}

TEST(CopyFrom, TreeAtDepthLimitIsCopiedWhole)
{
    // A chain of "neg" nodes whose "X" leaf lies at depth kMaxTreeDepth (the root at depth 0).
    Expression source;
    ExprNode* node = source.ResetPool();
    for (int depth = 0; depth < kMaxTreeDepth; ++depth) {
        Fill(node, K_NEG, {0, 0, 0}, 1);
        node->child[0] = source.NewNode();
        node = node->child[0];
    }
    Fill(node, K_X, {0, 0, 0});

    Expression copy;
    copy.CopyFrom(source.GetRoot());
    const ExprNode* walk = copy.GetRoot();
    int depth = 0;
    while (walk->kind == K_NEG && walk->childCount == 1 && walk->child[0]) {
        walk = walk->child[0];
        ++depth;
    }
    EXPECT_EQ(depth, kMaxTreeDepth);
    EXPECT_EQ(walk->kind, K_X);
}

TEST(UpdateUsesPicture, FindsPictureAnywhereInPreOrder)
{
    // A chain of "sin" nodes ending in an "if" whose third child is the only "PIC" node.
    Expression deep;
    ExprNode* node = deep.ResetPool();
    for (int i = 0; i < 40; ++i) {
        Fill(node, K_SIN, {0, 0, 0}, 1);
        node->child[0] = deep.NewNode();
        node = node->child[0];
    }
    Fill(node, K_IF, {0, 0, 0}, 3);
    ExprNode* a = deep.NewNode();
    ExprNode* b = deep.NewNode();
    ExprNode* c = deep.NewNode();
    node->child[0] = Fill(a, K_X, {0, 0, 0});
    node->child[1] = Fill(b, K_RGB, {0.1, 0.2, 0.3});
    node->child[2] = Fill(c, K_PIC, {0, 0, 0});
    EXPECT_TRUE(deep.UpdateUsesPicture());
    EXPECT_TRUE(deep.m_usesPicture);

    // Once the picture is replaced the flag drops again.
    Fill(c, K_Y, {0, 0, 0});
    EXPECT_FALSE(deep.UpdateUsesPicture());
    EXPECT_FALSE(deep.m_usesPicture);
}

TEST(UpdateUsesPicture, DefaultTreeAndSingleNodes)
{
    struct Case {
        const char* name;
        NodeKind rootKind;
        bool expected;
    };
    const Case cases[] = {
        {"default tree", -2, false},
        {"picture root", K_PIC, true},
        {"other terminal root", K_SPIR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Expression expression;
        expression.m_usesPicture = !c.expected;   // a stale value is overwritten
        ExprNode* root = expression.ResetPool();
        if (c.rootKind == -2)
            expression.SetDefaultExpression();
        else
            Fill(root, c.rootKind, {0, 0, 0});
        EXPECT_EQ(expression.UpdateUsesPicture(), c.expected);
        EXPECT_EQ(expression.m_usesPicture, c.expected);
    }
}

TEST(UpdateUsesPicture, OnlyCountedChildrenAreSearched)
{
    // Links beyond a node's child count are not part of the tree.
    Expression expression;
    ExprNode* root = Fill(expression.ResetPool(), K_PLUS, {0, 0, 0}, 1);
    root->child[0] = Fill(expression.NewNode(), K_X, {0, 0, 0});
    root->child[1] = Fill(expression.NewNode(), K_PIC, {0, 0, 0});
    EXPECT_FALSE(expression.UpdateUsesPicture());

    root->childCount = 2;
    EXPECT_TRUE(expression.UpdateUsesPicture());
}
