// The expression tree view: one item per node, each with a thumbnail of its own subtree.
#pragma once

#include "docview.h"

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTreeWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class AppServices;
struct CalcTask;
struct ExprNode;
class QDrag;
class QLineEdit;
class QMenu;
class QPainter;

class CLeftView final : public QTreeWidget, public CDocView {
    Q_OBJECT
public:
    static constexpr int kMaxUndo = 64;
    // Dragging: the band at the top and bottom edge in which the tree scrolls, the time the
    // cursor rests before the first scroll or expand step, and the time between steps.
    static constexpr int kScrollMargin = 10;
    static constexpr int kHoverDelay = 500;
    static constexpr int kScrollInterval = 200;

    CLeftView(AppServices& app, QWidget* parent = nullptr);
    ~CLeftView() override;

    void OnInitialUpdate();
    void OnUpdate(CDocView* sender, int hint, std::intptr_t param) override;
    const QTreeWidgetItem* RootItem() const override;
    void PushUndo(std::unique_ptr<CTesuExpression> snapshot, std::uint64_t revision) override;
    std::size_t UndoCount() const { return m_undoList.size(); }
    // The expression that Undo would bring back, or null.
    const CTesuExpression* UndoTop() const
    {
        return m_undoList.empty() ? nullptr : m_undoList.front().expression.get();
    }
    // The most nodes the undo list keeps in all: a step that would take it above this goes
    // with the oldest steps (the newest step is always kept).
    static constexpr long long kMaxUndoNodes = 1'000'000;

    int m_nThumbWidth = 0;
    int m_nThumbHeight = 0;

    // The node an item stands for (null for items that carry none), and the item's pre-order number.
    static const ExprNode* ItemNode(const QTreeWidgetItem* item);
    static int ItemIndex(const QTreeWidgetItem* item);
    // Expands or collapses an item and every item below it.
    static void ExpandBranch(QTreeWidgetItem* item, bool expand);
    // The union of the label rectangles of the visible items, in viewport coordinates;
    // empty when the tree has no items.
    QRect GetTreeExtent() const;

    // Whether the thumbnails of the current tree are attached.
    bool ThumbnailsAttached() const { return m_bThumbsAttached; }
    // Thumbnails take memory and time for every node: a tree whose thumbnails would hold more
    // pixels than this shows none.
    static constexpr long long kMaxThumbnailPixels = 32LL * 1024 * 1024;
    bool ThumbnailsOff() const { return m_bThumbsOff; }
    // The running thumbnail calculation, if any.
    bool IsCalculating() const;
    // The item the tree menu acts on.
    QTreeWidgetItem* ContextItem() const;
    void SetContextItem(QTreeWidgetItem* item);
    QMenu* TreeMenu() const { return m_pTreeMenu; }
    QMenu* LeftContextMenu() const { return m_pLeftMenu; }

    // The tree at its full extent, as one picture: for printing with room of a thumbnail
    // below the last item, for the clipboard with half of that.
    QImage RenderFullTree(bool forClipboard = false);
    // Pages of printing: the tree tiled over pages of 1000 x 1400 units.
    int PrintPagesAcross() const { return m_nPagesAcross; }
    int PrintPagesDown() const { return m_nPagesDown; }
    void PreparePrinting();
    void PrintPage(QPainter& painter, const QRect& page, int pageNumber);

    // Editing. Each edit that changes the expression leaves a snapshot of the expression
    // before it on the undo list; the document then rebuilds its expression from the labels.

    // "&Insert node": an "id" item above the context item, carried into the expression by
    // the next edit.
    void OnInsertNode();
    // "E&dit node": the label editor on the context item.
    void OnEditNode();
    // The end of a label edit with a new text: the document takes the edited tree, or the
    // old label comes back and the editor opens again on the rejected text.
    void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
    // The open label editor, or null.
    QLineEdit* LabelEditor() const;
    bool IsEditingLabel() const { return LabelEditor() != nullptr; }
    // A drop of `dragged` (an item of this tree or of another document's tree) onto `target`
    // (an item of this tree). Within this tree the branch moves, or with `copy` a copy of
    // it takes the target's place; from another tree a copy always takes the target's
    // place. False when nothing changed.
    bool DropBranch(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy);
    // The item a drag is over, highlighted as the place of the drop; null when none.
    QTreeWidgetItem* DropTarget() const;
    bool IsDragging() const { return m_bDragging; }
    // What carries out a drag that this tree starts, in place of the platform's drag loop
    // (for platforms without one); the drag's events must reach the views before it returns.
    void SetDragRunner(std::function<void(QDrag&)> runner) { m_dragRunner = std::move(runner); }
    // "&Undo": the expression before the last edit comes back.
    void OnUndo();
    bool CanUndo() const { return !m_undoList.empty(); }
    // "&Copy": the label editor's selected text while a label is edited, else the whole tree
    // as a picture.
    void OnEditCopy();
    // "&Paste": the clipboard's text into the label editor; only while a label is edited.
    void OnEditPaste();
    bool CanPaste() const;
    // "&Expand fully" and "&Collapse fully" on the context item.
    void OnExpandFully();
    void OnCollapseFully();
    // "&As new picture" on the context item.
    void OnAsNewPicture();

signals:
    // The thumbnails of a rebuild are attached.
    void thumbnailsAttached();
    // The tree is too large for thumbnails (true), or has them again (false).
    void thumbnailsOffChanged(bool off);
    // "As new picture" on a node: the main window opens a new document with the branch.
    void newPictureFromBranch(const ExprNode* node);

protected:
    void customEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    friend class CLabelDelegate;
    // The label editor opens on an item: a snapshot of the tree is kept for Undo.
    void OnBeginLabelEdit(QTreeWidgetItem* item);
    // A snapshot of the expression as the tree shows it, in m_pPendingSnapshot; pushed at
    // once when `push` is set. False when the tree does not form an expression.
    bool TakeSnapshot(bool push);
    void ReopenLabelEditor(QTreeWidgetItem* item, const QString& rejected);
    QTreeWidgetItem* ParentOf(QTreeWidgetItem* item);
    // A copy of `source` with its branch under `parent`, just before `before` (last when
    // null); its items carry no node. The copy is selected.
    QTreeWidgetItem* CopyBranch(QTreeWidgetItem* parent, const QTreeWidgetItem* source, QTreeWidgetItem* before);
    // Stops the calculations, rebuilds the document's expression from the tree and, when
    // that succeeded, puts `snapshot` (if any) on the undo list and recalculates.
    bool CommitTree(std::unique_ptr<CTesuExpression> snapshot, std::uint64_t revision);
    void SetDropTarget(QTreeWidgetItem* item);
    void EndDrag();
    QTreeWidgetItem* ItemOf(const QPersistentModelIndex& index) const;

    void Rebuild();
    void StopThumbnails(bool release);
    QTreeWidgetItem* InsertSubtree(const ExprNode* node, QTreeWidgetItem* parent, int& counter);
    void AttachThumbnails();
    void SetBackground(const QColor& colour);

    AppServices& m_app;
    std::unique_ptr<CalcTask> m_pThumbJob;
    std::vector<QIcon> m_thumbIcons;
    bool m_bThumbsAttached = false;
    bool m_bThumbsOff = false;
    bool m_bInitialised = false;
    QPersistentModelIndex m_hContextItem;
    // An expression before an edit, and the document's revision of it.
    struct UndoStep {
        std::unique_ptr<CTesuExpression> expression;
        std::uint64_t revision = 0;
    };
    std::deque<UndoStep> m_undoList;
    long long m_undoNodes = 0;
    std::unique_ptr<CTesuExpression> m_pPendingSnapshot;
    std::uint64_t m_pendingRevision = 0;
    QString m_strOldLabel;
    bool m_bDragging = false;
    std::unique_ptr<QPixmap> m_pDragImage;
    QPersistentModelIndex m_hDragItem;
    QPersistentModelIndex m_hDropTarget;
    QBasicTimer m_dragTimer;
    QPoint m_dragPos;
    QPoint m_pressPos;
    std::function<void(QDrag&)> m_dragRunner;
    // Label edits are numbered as they begin; the end of each is handled once.
    int m_nLabelEdit = 0;
    int m_nLabelEditEnded = 0;
    QMenu* m_pTreeMenu = nullptr;
    QMenu* m_pLeftMenu = nullptr;
    int m_nPagesAcross = 0;
    int m_nPagesDown = 0;
    QImage m_printImage;
};
