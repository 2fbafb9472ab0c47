// Undo and redo of a change of a document's expression.
#include "expressionstep.h"

#include "document.h"

ExpressionStep::ExpressionStep(Document& document, std::shared_ptr<Expression> before,
                               std::shared_ptr<Expression> after, const QString& text, NodePath focusBefore,
                               NodePath focusAfter)
    : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
      m_focusBefore(std::move(focusBefore)), m_focusAfter(std::move(focusAfter))
{
}

void ExpressionStep::undo()
{
    m_document.SetState(m_before, m_focusBefore);
}

void ExpressionStep::redo()
{
    if (m_skipRedo) {
        m_skipRedo = false;
        return;
    }
    m_document.SetState(m_after, m_focusAfter);
}

std::unique_ptr<ExpressionStep> ExpressionStep::Taken() const
{
    auto copy = std::make_unique<ExpressionStep>(m_document, m_before, m_after, text(), m_focusBefore, m_focusAfter);
    copy->m_skipRedo = true;
    return copy;
}
