// The node pool and the builders that do not read outside input: default tree, copy, picture flag.
#include "expression.h"

#include "messagesink.h"
#include "random15.h"

#include <cstring>
#include <new>

namespace {

std::unique_ptr<ExprNode[]> AllocateBlock(int count)
{
    // Default-initialised: a block of the largest sizes is not touched before use.
    return std::unique_ptr<ExprNode[]>(new (std::nothrow) ExprNode[count]);
}

void ClearNode(ExprNode* node)
{
    std::memset(node, 0, sizeof(ExprNode));
}

} // namespace

Expression::Expression(ExprContext context) : m_context(context) {}

Expression::~Expression() = default;

void Expression::FreePool()
{
    for (auto& block : m_blocks)
        block.reset();
    m_root.reset();
    m_current = nullptr;
    m_usedCount = 0;
    m_capacityCount = 0;
    m_blockCount = 0;
}

ExprNode* Expression::ResetPool()
{
    FreePool();
    m_root = AllocateBlock(kFirstBlockSize);
    if (!m_root)
        throw std::bad_alloc();
    m_current = &m_root[0];
    ClearNode(m_current);
    m_usedCount = 1;
    m_capacityCount = kFirstBlockSize;
    m_blockCount = 0;
    return m_current;
}

ExprNode* Expression::NewNode()
{
    if (!m_root)
        return nullptr;
    if (m_usedCount < m_capacityCount) {
        ++m_current;
        ++m_usedCount;
    } else {
        std::unique_ptr<ExprNode[]> block;
        if (m_blockCount < kMaxFurtherBlocks)
            block = AllocateBlock(m_capacityCount * 2);
        if (!block) {
            if (m_context.messages)
                m_context.messages->ShowMessage("No memory", MessageIcon::Warning);
            return nullptr;
        }
        m_capacityCount *= 2;
        m_blocks[m_blockCount++] = std::move(block);
        m_current = &m_blocks[m_blockCount - 1][0];
        m_usedCount = 1;
    }
    ClearNode(m_current);
    return m_current;
}

long long Expression::NodesHandedOut() const
{
    if (!m_root)
        return 0;
    long long total = 0;
    long long size = kFirstBlockSize;
    for (int i = 0; i < m_blockCount; ++i) {
        total += size;
        size *= 2;
    }
    return total + m_usedCount;
}

int Expression::SetDefaultExpression()
{
    ExprNode* n = m_root.get();
    for (int i = 0; i < 4; ++i)
        ClearNode(&n[i]);
    n[0].kind = K_RGB3;
    n[0].childCount = 3;
    n[0].child[0] = &n[1];
    n[0].child[1] = &n[2];
    n[0].child[2] = &n[3];
    n[1].kind = K_X;
    n[2].kind = K_Y;
    n[3].kind = K_BW;
    n[3].param[0] = n[3].param[1] = n[3].param[2] = -1.0;
    m_usedCount = 4;
    m_current = &n[3];
    return 1;
}

int Expression::CopyFrom(const ExprNode* source)
{
    ExprNode* root = ResetPool();
    if (source)
        CopyNode(source, root, 0);
    return 1;
}

// Copies one node and its subtree into `node`; returns the next node to fill, or null
// when the pool ran dry. A node whose children could not all be placed becomes a
// "BW" terminal, so the copy never links to a node that was not filled.
ExprNode* Expression::CopyNode(const ExprNode* source, ExprNode* node, int depth)
{
    node->kind = source->kind;
    std::memcpy(node->param, source->param, sizeof node->param);
    node->childCount = source->childCount;
    ExprNode* next = NewNode();
    const int count = (source->childCount < 0) ? 0 : (source->childCount > 3 ? 3 : source->childCount);
    for (int i = 0; i < count; ++i) {
        if (!source->child[i])
            continue;   // a missing child stays missing in the copy
        if (!next || depth >= kMaxTreeDepth) {
            node->kind = K_BW;
            node->childCount = 0;
            node->child[0] = node->child[1] = node->child[2] = nullptr;
            return next;
        }
        node->child[i] = next;
        next = CopyNode(source->child[i], next, depth + 1);
    }
    return next;
}

bool Expression::UpdateUsesPicture()
{
    m_usesPicture = false;
    const ExprNode* root = GetRoot();
    if (!root)
        return false;
    // Iterative pre-order walk, so that no tree shape can exhaust the stack.
    const ExprNode* stack[3 * (kMaxTreeDepth + 2)];
    int top = 0;
    stack[top++] = root;
    while (top > 0) {
        const ExprNode* node = stack[--top];
        if (node->kind == kKindPic) {
            m_usesPicture = true;
            break;
        }
        if (node->kind < kFirstFunction || top + 3 > static_cast<int>(std::size(stack)))
            continue;
        for (int i = (node->childCount > 3 ? 3 : node->childCount) - 1; i >= 0; --i)
            if (node->child[i])
                stack[top++] = node->child[i];
    }
    return m_usesPicture;
}
