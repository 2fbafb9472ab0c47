// The tree view: the document's expression, one row per node with a thumbnail of its own
// branch, and the editor of the picture: labels, inserted and deleted nodes, branches moved
// and copied by drag and drop and through the clipboard.
#pragma once

#include "edittree.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <optional>

class AppContext;
class CalcWatcher;
class Document;
class ExpressionModel;
class QTimer;
class QMenu;
class QMimeData;
class QPainter;
struct ExprNode;

class ExpressionTreeView final : public QTreeView {
    Q_OBJECT
public:
    // Thumbnails take memory and time for every node: a tree whose thumbnails would hold more
    // pixels than this shows none.
    static constexpr long long kMaxThumbnailPixels = 32LL * 1024 * 1024;

    ExpressionTreeView(AppContext& app, Document& document, QWidget* parent = nullptr);
    ~ExpressionTreeView() override;

    Document& GetDocument() const { return m_document; }
    ExpressionModel* Model() const { return m_model; }
    // The width of the tree's column: as wide as its widest row that shows, measured now if a
    // change since is not measured yet.
    int ColumnWidth();

    // Thumbnails: their size (0: none), whether they are calculated, attached or off because
    // the tree is too large.
    int ThumbnailSize() const { return m_thumbnailSize; }
    // A new size (0 keeps the current one) for this view; the indent follows it.
    void SetThumbnailSize(int size);
    // The tree display settings: a new thumbnail size as SetThumbnailSize takes it, and the
    // tree opened fully or down to its root item as the settings' "ExpandTree" says now.
    void Refresh(int thumbnailSize);
    bool IsCalculating() const;
    bool ThumbnailsAttached() const { return m_thumbnailsAttached; }
    bool ThumbnailsOff() const { return m_thumbnailsOff; }

    // The node a command of the tree's menu acts on: the current one.
    QModelIndex ContextIndex() const;
    QMenu* TreeMenu() const { return m_treeMenu; }
    QMenu* EmptyAreaMenu() const { return m_emptyAreaMenu; }
    // The open label editor's text box, if any.
    class QLineEdit* LabelEditor() const;
    bool IsEditingLabel() const { return LabelEditor() != nullptr; }
    // Ends an open label edit as Return does, before a command reads or replaces the
    // document. False when the text was refused: it stays open for correction, after a
    // message saying why, and the command should stop.
    bool FinishEditing();
    // Closes an open label editor without taking its text.
    void DiscardEditing();

    // The commands of the tree.
    void AsNewPicture();
    void InsertNode();
    void EditNode();
    void DeleteNode();
    void ExpandFully();
    void CollapseFully();
    // "&Copy": the label editor's selected text while a label is edited; else the current
    // node's branch as text, with the whole tree as a picture. "Cu&t": the same, then the node
    // goes. "&Paste": the clipboard's text into the label editor, or a branch in its text onto
    // the current node.
    void Copy();
    void Cut();
    void Paste();
    bool CanPaste() const;

signals:
    // The thumbnails of the current tree are attached.
    void thumbnailsAttached();
    // The tree is too large for thumbnails (true), or has them again (false).
    void thumbnailsOffChanged(bool off);
    // "As new picture" on a node: the main window opens a new document with the branch.
    void newPictureFromBranch(const ExprNode* node);
    // A branch of another window's tree was dropped here.
    void droppedFromElsewhere();
    // A passing note for the status bar.
    void statusMessage(const QString& message);
    // The menus' "&Settings...": the tree display settings.
    void settingsRequested();

protected slots:
    void commitData(QWidget* editor) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // Draws the tree as the view draws itself, for the clipboard and the printer.
    friend class TreePicture;

    void FollowExpression();
    void MeasureColumnLater();
    void WidenColumnFor(const QModelIndex& first, const QModelIndex& last);
    // Calculates the thumbnails the rows lack; RedoThumbnails drops them all first.
    void StartThumbnails();
    void RedoThumbnails();
    void StopThumbnails();
    void ApplyThumbnails();
    void SetBackground(const QColor& colour);
    void ShowRefusal(const QModelIndex& index, const QString& text, const QString& reason);
    Qt::DropAction DropActionFor(const QDropEvent* event) const;
    QAction* AddCommand(QMenu* menu, const char* name, void (ExpressionTreeView::*handler)());

    AppContext& m_app;
    Document& m_document;
    ExpressionModel* m_model = nullptr;
    CalcWatcher* m_thumbnails = nullptr;
    int m_thumbnailSize = 0;
    bool m_thumbnailsAttached = false;
    bool m_thumbnailsOff = false;
    bool m_finishing = false;
    bool m_committing = false;
    struct Refusal {
        QPersistentModelIndex index;
        QString text;
        QString reason;
    };
    std::optional<Refusal> m_finishRefusal;
    QTimer* m_measure = nullptr;
    QMenu* m_treeMenu = nullptr;
    QMenu* m_emptyAreaMenu = nullptr;
    // Where the mouse was pressed, in viewport coordinates: a dragged row hangs from there.
    QPoint m_pressPosition;
};
