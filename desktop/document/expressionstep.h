// One step of a document's undo history: the expression before and after a change.
#pragma once

#include "edittree.h"
#include "expression.h"

#include <QUndoCommand>

#include <memory>

class Document;

class ExpressionStep final : public QUndoCommand {
public:
    // The node to select after the step (the one edited), and after its undo; empty paths for
    // the root.
    ExpressionStep(Document& document, std::shared_ptr<Expression> before, std::shared_ptr<Expression> after,
                   const QString& text, NodePath focusBefore = {}, NodePath focusAfter = {});
    // A copy of a step that the document has already taken: pushed, it changes nothing.
    std::unique_ptr<ExpressionStep> Taken() const;

    void undo() override;
    void redo() override;

    const std::shared_ptr<Expression>& Before() const { return m_before; }
    const std::shared_ptr<Expression>& After() const { return m_after; }
    const NodePath& FocusBefore() const { return m_focusBefore; }
    const NodePath& FocusAfter() const { return m_focusAfter; }

private:
    Document& m_document;
    std::shared_ptr<Expression> m_before;
    std::shared_ptr<Expression> m_after;
    NodePath m_focusBefore;
    NodePath m_focusAfter;
    bool m_skipRedo = false;
};
