// The expression tree view: one item per node, each with a thumbnail of its own subtree.
#pragma once

#include "docview.h"

#include <QTreeWidget>

#include <deque>
#include <memory>
#include <vector>

class AppServices;
struct CalcTask;
struct ExprNode;
class QMenu;
class QPainter;

class CLeftView final : public QTreeWidget, public CDocView {
    Q_OBJECT
public:
    static constexpr int kMaxUndo = 64;

    CLeftView(AppServices& app, QWidget* parent = nullptr);
    ~CLeftView() override;

    void OnInitialUpdate();
    void OnUpdate(CDocView* sender, int hint, std::intptr_t param) override;
    const QTreeWidgetItem* RootItem() const override;
    void PushUndo(std::unique_ptr<CTesuExpression> snapshot) override;
    std::size_t UndoCount() const { return m_undoList.size(); }
    // The expression that Undo would bring back, or null.
    const CTesuExpression* UndoTop() const { return m_undoList.empty() ? nullptr : m_undoList.front().get(); }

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
    // The running thumbnail calculation, if any.
    bool IsCalculating() const;
    // The item the tree menu acts on.
    QTreeWidgetItem* ContextItem() const { return m_hContextItem; }
    void SetContextItem(QTreeWidgetItem* item) { m_hContextItem = item; }
    QMenu* TreeMenu() const { return m_pTreeMenu; }
    QMenu* LeftContextMenu() const { return m_pLeftMenu; }

    // The tree at its full extent, as one picture (for printing and copying).
    QImage RenderFullTree();
    // Pages of printing: the tree tiled over pages of 1000 x 1400 units.
    int PrintPagesAcross() const { return m_nPagesAcross; }
    int PrintPagesDown() const { return m_nPagesDown; }
    void PreparePrinting();
    void PrintPage(QPainter& painter, const QRect& page, int pageNumber);

signals:
    // The thumbnails of a rebuild are attached.
    void thumbnailsAttached();
    // "As new picture" on a node: the main window opens a new document with the branch.
    void newPictureFromBranch(const ExprNode* node);
    // "&Copy" of the tree's own menu.
    void copyRequested();

protected:
    void customEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Rebuild();
    void StopThumbnails(bool release);
    QTreeWidgetItem* InsertSubtree(const ExprNode* node, QTreeWidgetItem* parent, int& counter);
    void AttachThumbnails();
    void SetBackground(const QColor& colour);
    void OnAsNewPicture();

    AppServices& m_app;
    std::unique_ptr<CalcTask> m_pThumbJob;
    std::vector<QIcon> m_thumbIcons;
    bool m_bThumbsAttached = false;
    bool m_bInitialised = false;
    QTreeWidgetItem* m_hContextItem = nullptr;
    std::deque<std::unique_ptr<CTesuExpression>> m_undoList;
    QMenu* m_pTreeMenu = nullptr;
    QMenu* m_pLeftMenu = nullptr;
    int m_nPagesAcross = 0;
    int m_nPagesDown = 0;
    QImage m_printImage;
};
