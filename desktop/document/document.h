// A document: one expression, its file, its undo history and its modified state. Views listen
// to its signals; every change of the expression is an undo step.
#pragma once

#include "edittree.h"
#include "expression.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>

class AppContext;
class BranchStep;
class ExpressionStep;

class Document final : public QObject {
    Q_OBJECT
public:
    // The undo history keeps at most this many steps, and at most this many nodes in all the
    // expressions it holds (the newest step is always kept).
    static constexpr int kUndoLimit = 64;
    static constexpr long long kMaxUndoNodes = 1'000'000;

    explicit Document(AppContext& app, QObject* parent = nullptr);
    ~Document() override;

    // How a document starts. The default expression; a new random one (modified until saved);
    // a copy of a branch of another document (the same); a ".tesu" file (false after a
    // message saying why it cannot be read), or a picture that carries its expression, which
    // opens as a new document, modified and without a file.
    bool StartDefault();
    bool StartRandom();
    void StartFromBranch(const ExprNode* branch);
    bool Open(const QString& path);
    // Writes the expression so that a failed save leaves the former file intact; false after a
    // message saying why. On success the document takes the path and is unmodified.
    bool Save(const QString& path);

    const Expression& Tree() const { return *m_expression; }
    // The ".tesu" text that a picture of the expression carries: the input picture is named by
    // its file name only.
    std::string PictureText() const;
    // The current state itself: each change makes a new one, so that a state never changes.
    const std::shared_ptr<Expression>& State() const { return m_expression; }
    // A new, empty expression with this document's context.
    std::shared_ptr<Expression> NewExpression() const;

    // Every change of the expression: `next` becomes the expression as one undo step named
    // `text`; `focus` is the node to select afterwards.
    void ChangeExpression(std::shared_ptr<Expression> next, const QString& text, const NodePath& focusBefore = {},
                          const NodePath& focus = {});
    // "&Generate Random": a new random expression, as its file will hold it, as one undo step.
    // False after a message when none could be made.
    bool GenerateRandom();
    // How many dull pictures the last new random expression passed over ("Skip dull
    // pictures" on).
    int SkippedDullPictures() const { return m_skippedDull; }
    // The node to select after the last change (its path), for the views; none after the
    // document started or opened.
    const std::optional<NodePath>& Focus() const { return m_focus; }
    // What the change under way (or the last one) replaced: the branch at this place, every
    // other node staying as it was; none when the whole expression is new.
    const std::optional<NodePath>& ChangedBranch() const { return m_changedBranch; }

    // How an edit of the tree went: the expression changed (one undo step), nothing changed,
    // or the edit was refused and `reason` says why.
    struct EditOutcome {
        enum class Result { Changed, Unchanged, Refused };
        Result result = Result::Unchanged;
        NodePath focus;   // where the edited node lies afterwards
        QString reason;
        bool Changed() const { return result == Result::Changed; }
        bool Refused() const { return result == Result::Refused; }
    };
    // The edits of the tree, each at a node's place; every other node keeps its parameters
    // exactly. A new label (a function keeps its arguments when `keepArguments`)...
    EditOutcome EditLabel(const NodePath& at, NodeKind kind, const double param[3], bool keepArguments);
    // ... an "id" node above the node ...
    EditOutcome InsertAbove(const NodePath& at);
    // ... the node gives way to its first argument (a constant to BW) ...
    EditOutcome DeleteNode(const NodePath& at);
    // ... a branch (pasted, or dropped from elsewhere) takes the node's place, as the step
    // named `text` ...
    EditOutcome PutBranch(const NodePath& at, std::unique_ptr<EditNode> branch, const QString& text);
    // ... or the branch at `from` moves onto the node at `to` (see ::MoveBranch); a branch
    // dropped onto its own children is refused.
    EditOutcome MoveBranch(const NodePath& from, const NodePath& to);
    // The expression with `branch` in the place `at`; none when it cannot be built.
    std::shared_ptr<Expression> WithBranch(const NodePath& at, const EditNode& branch) const;

    QUndoStack* UndoStack() { return &m_undo; }

    // Modified: the history is not at the state last saved (a new random document or a
    // branch's copy has no such state until saved).
    bool IsModified() const { return !m_undo.isClean(); }
    // The file's full path; empty for a document never saved.
    const QString& FilePath() const { return m_filePath; }
    // "Tesu1" for a new document, the file's name for an opened or saved one.
    const QString& Title() const { return m_title; }

    // Picture options of this document's views.
    bool Antialias() const { return m_antialias; }
    bool FollowsPictureSize() const { return m_followsPictureSize; }
    // The picture display settings for this document: its picture becomes `size` large and
    // is calculated again with `antialias`; `followsPictureSize` decides what a later change
    // of the input picture does to it.
    void SetDisplay(QSize size, bool antialias, bool followsPictureSize);
    // The margin mode of the last custom copy confirmed in this document (0 to 4).
    int ClipMargins() const { return m_clipMargins; }
    void SetClipMargins(int mode) { m_clipMargins = mode; }

    // The input picture was replaced: the views calculate again, at the picture's size when the
    // document follows it.
    void InputPictureChanged(QSize size);

signals:
    // The expression is about to be replaced; expressionChanged() always follows.
    void aboutToChange();
    void expressionChanged();
    // The input picture changed, the expression did not.
    void inputPictureChanged();
    // The picture's size should become `size` (a document that follows the input picture).
    void pictureSizeChanged(QSize size);
    // The picture display settings gave the picture a size (and perhaps another antialiasing):
    // the picture, not the tree, is calculated again.
    void displayChanged(QSize size);
    void modificationChanged(bool modified);
    void titleChanged(const QString& title);

private:
    friend class ExpressionStep;
    friend class BranchStep;
    // Makes `state` the expression and tells the views; only undo steps call it.
    void SetState(std::shared_ptr<Expression> state, std::optional<NodePath> focus,
                  std::optional<NodePath> changedBranch);
    void Reset(std::shared_ptr<Expression> state, bool worthSaving);
    void SetTitle(const QString& title);
    // Makes the edit by `change` (on a plain copy of the tree, within the branch at `at`) one
    // step; `change` may say where the edited node lands, else it stays at `focusBefore`.
    EditOutcome Edit(const QString& text, const NodePath& at, const NodePath& focusBefore,
                     const std::function<bool(EditNode& tree, NodePath& focus)>& change);
    // Drops the oldest undo steps while the history holds more nodes than it may.
    void TrimHistory();
    bool GenerateInto(Expression& expression);

    AppContext& m_app;
    std::shared_ptr<Expression> m_expression;
    std::optional<NodePath> m_focus;
    std::optional<NodePath> m_changedBranch;
    QUndoStack m_undo;
    bool m_trimming = false;
    QString m_filePath;
    QString m_title;
    int m_clipMargins = 0;
    int m_skippedDull = 0;
    bool m_antialias = false;
    bool m_followsPictureSize = false;
};
