// The steps of a document's undo history: a whole new expression, or one branch replaced.
#pragma once

#include "edittree.h"
#include "expression.h"

#include <QUndoCommand>

#include <memory>

class Document;

// What every step of a document's history offers the document: its size, to bound the
// history, and a copy to push again when the oldest steps are dropped.
class DocumentStep : public QUndoCommand {
public:
    using QUndoCommand::QUndoCommand;
    // The nodes the step holds.
    virtual long long Nodes() const = 0;
    // A copy of a step that the document has already taken: pushed, it changes nothing.
    virtual std::unique_ptr<DocumentStep> Taken() const = 0;
};

// A whole new expression (Generate Random and the like): the states before and after.
class ExpressionStep final : public DocumentStep {
public:
    // The node to select after the step (the one edited), and after its undo; empty paths for
    // the root.
    ExpressionStep(Document& document, std::shared_ptr<Expression> before, std::shared_ptr<Expression> after,
                   const QString& text, NodePath focusBefore = {}, NodePath focusAfter = {});
    std::unique_ptr<DocumentStep> Taken() const override;
    long long Nodes() const override;

    void undo() override;
    void redo() override;

    const std::shared_ptr<Expression>& Before() const { return m_before; }
    const std::shared_ptr<Expression>& After() const { return m_after; }

private:
    Document& m_document;
    std::shared_ptr<Expression> m_before;
    std::shared_ptr<Expression> m_after;
    NodePath m_focusBefore;
    NodePath m_focusAfter;
    bool m_skipRedo = false;
};

// An edit of the tree: the branch at one place before and after it. The history holds the
// edits, not the trees: undo puts the former branch back into whatever the document holds.
class BranchStep final : public DocumentStep {
public:
    // `built` is the expression after the edit, already made: the first redo takes it.
    BranchStep(Document& document, NodePath at, std::unique_ptr<EditNode> before, std::unique_ptr<EditNode> after,
               const QString& text, NodePath focusBefore, NodePath focusAfter,
               std::shared_ptr<Expression> built = nullptr);
    std::unique_ptr<DocumentStep> Taken() const override;
    long long Nodes() const override;

    void undo() override;
    void redo() override;

    const NodePath& At() const { return m_at; }

private:
    void Put(const EditNode& branch, const NodePath& focus);

    Document& m_document;
    NodePath m_at;
    std::unique_ptr<EditNode> m_before;
    std::unique_ptr<EditNode> m_after;
    NodePath m_focusBefore;
    NodePath m_focusAfter;
    std::shared_ptr<Expression> m_built;
    long long m_nodes = 0;
    bool m_skipRedo = false;
};
