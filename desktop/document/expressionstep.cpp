// Undo and redo of the changes of a document's expression.
#include "expressionstep.h"

#include "document.h"

// Both kinds of step change the document through SetState alone: one swaps whole shared
// expressions, the other rebuilds the tree around a stored branch. A QUndoStack calls redo as it
// takes a step, so the first redo does the edit itself, unless Taken made the step. Undo and redo
// must follow the stack's order, because the place and branch of a BranchStep fit the tree that
// its neighbours leave.
ExpressionStep::ExpressionStep(Document& document, std::shared_ptr<Expression> before,
                               std::shared_ptr<Expression> after, const QString& text, NodePath focusBefore,
                               NodePath focusAfter)
    : DocumentStep(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
      m_focusBefore(std::move(focusBefore)), m_focusAfter(std::move(focusAfter))
{
}

void ExpressionStep::undo()
{
    m_document.SetState(m_before, m_focusBefore, std::nullopt);
}

void ExpressionStep::redo()
{
    // A copy from Taken stands for a change already in place, so the redo made by its push is
    // swallowed once; later ones work as usual.
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    m_document.SetState(m_after, m_focusAfter, std::nullopt);
}

long long ExpressionStep::Nodes() const
{
    return m_before->NodesHandedOut() + m_after->NodesHandedOut();
}

std::unique_ptr<DocumentStep> ExpressionStep::Taken() const
{
    auto copy = std::make_unique<ExpressionStep>(m_document, m_before, m_after, text(), m_focusBefore, m_focusAfter);
    copy->m_skipRedo = true;
    return copy;
}

BranchStep::BranchStep(Document& document, NodePath at, std::unique_ptr<EditNode> before,
                       std::unique_ptr<EditNode> after, const QString& text, NodePath focusBefore,
                       NodePath focusAfter, std::shared_ptr<Expression> built)
    : DocumentStep(text), m_document(document), m_at(std::move(at)), m_before(std::move(before)),
      m_after(std::move(after)), m_focusBefore(std::move(focusBefore)), m_focusAfter(std::move(focusAfter)),
      m_built(std::move(built))
{
    // Neither branch may be null here. They stay as they are afterwards, so one count serves: 3
    // nodes replaced by 5 give 8.
    m_nodes = BranchSize(*m_before) + BranchSize(*m_after);
}

long long BranchStep::Nodes() const
{
    return m_nodes;
}

void BranchStep::undo()
{
    Put(*m_before, m_focusBefore);
}

void BranchStep::redo()
{
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    if (m_built) {
        // The edit made the expression already; later redos build it again.
        std::shared_ptr<Expression> built = std::move(m_built);
        // Moving m_built out left it null, so the step no longer holds a whole tree and the next
        // redo goes through Put.
        m_document.SetState(std::move(built), m_focusAfter, m_at);
        return;
    }
    Put(*m_after, m_focusAfter);
}

void BranchStep::Put(const EditNode& branch, const NodePath& focus)
{
    // The branch went in and came out of this same tree, so it builds again.
    std::shared_ptr<Expression> next = m_document.WithBranch(m_at, branch);
    if (next)
        m_document.SetState(std::move(next), focus, m_at);
}

std::unique_ptr<DocumentStep> BranchStep::Taken() const
{
    // m_built is left out: the copy skips its first redo, and later ones build from m_after.
    auto copy = std::make_unique<BranchStep>(m_document, m_at, m_before->Clone(), m_after->Clone(), text(),
                                             m_focusBefore, m_focusAfter);
    copy->m_skipRedo = true;
    return copy;
}
