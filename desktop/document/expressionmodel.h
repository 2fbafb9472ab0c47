// The model over a document's expression: one row per node, its arguments as its children.
// Labels are shown and edited, thumbnails shown, and branches moved and copied by drag and
// drop (across documents too) and through the clipboard. The model only shows: it hands every
// edit to the document, and turns each change the document announces into the narrowest
// signals of a model, so that editors, the selection and what is open survive edits.
#pragma once

#include "edittree.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QPixmap>

#include "raster.h"

#include <memory>
#include <vector>

class Document;
class QMimeData;

class ExpressionModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // A branch as exact text (every bit of its parameters), and where it comes from.
    static const QString kBranchMimeType;
    static const QString kSourceMimeType;
    // Branches pasted or dropped as text are as long as a ".tesu" file may be at most.
    static constexpr qsizetype kMaxBranchText = 4 * 1024 * 1024;

    explicit ExpressionModel(Document& document, QObject* parent = nullptr);
    ~ExpressionModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A new label for a node: a function name or a constant. One undo step; false, with
    // editRefused, for a label that is no node or a tree that would be too deep.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    // The branch of the one node given: exact text, ".tesu" text, and where it comes from.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    // A branch dropped onto the node `parent` (`row` -1) or onto the row `row` of it: moved
    // within this document for a move, copied into the node's place otherwise.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The node of an index (in the document's expression), its place, and the index of a place.
    const ExprNode* Node(const QModelIndex& index) const;
    NodePath PathOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const NodePath& path) const;
    int NodeCount() const { return m_count; }

    // Thumbnails, one per node. `size` is their size, shown (empty) for a node whose picture
    // has not arrived; a change of the expression takes the pictures of the changed branch and
    // of its ancestors, every other node keeps its own.
    void SetThumbnailSize(QSize size);
    QSize ThumbnailSize() const { return m_thumbnailSize; }
    // The pictures of every node of the expression in pre-order: the nodes without one take
    // theirs; announced as changed data of those rows.
    void SetThumbnails(const std::vector<Raster>& pictures);
    // Every node's picture goes (another size, another input picture).
    void ClearThumbnails();
    // Whether every node has its picture, and whether some node lacks one.
    bool HasThumbnails() const { return m_count > 0 && m_missingThumbnails == 0; }
    bool LacksThumbnails() const { return m_missingThumbnails > 0; }

    // The edits of the tree's menu, each one undo step; false when nothing changed (refused
    // edits also emit dropRefused).
    bool InsertAbove(const QModelIndex& index);
    bool DeleteNode(const QModelIndex& index);
    bool PasteBranch(const QModelIndex& index, const QMimeData* data);
    // Whether the data hold a branch that a paste or drop would take.
    static bool HoldsBranch(const QMimeData* data);
    // A branch as it travels in a drag: exactly for trees, as a file holds it for text.
    static QMimeData* BranchData(const ExprNode* node);
    // Whether the data hold a branch of this document's own tree (a drag within it).
    bool IsOwnBranch(const QMimeData* data) const;

signals:
    // An edit was refused; `reason` says why ("The numbers of BW(a) lie between -1 and 1.").
    void editRefused(const QModelIndex& index, const QString& text, const QString& reason);
    // A drop or paste was refused, with the message to show.
    void dropRefused(const QString& message);
    // A change of the document reached the model: the rows show the new expression.
    void expressionShown();

private:
    struct Item;

    void Rebuild();
    void ShowChangedBranch(const NodePath& at);
    // Brings the item's branch to the node's, with the narrowest signals; true when anything
    // in it changed.
    bool Sync(Item& item, const ExprNode* node);
    std::unique_ptr<Item> MakeBranch(const ExprNode* node, Item* parent, int row);
    void DropThumbnail(Item& item);
    void AnnounceThumbnails(const std::vector<Item*>& items);
    Item* ItemOf(const QModelIndex& index) const;
    QModelIndex IndexOfItem(const Item* item) const;
    bool Refuse(const QString& reason);
    std::unique_ptr<EditNode> BranchOf(const QMimeData* data, QString& refusal) const;

    Document& m_document;
    std::unique_ptr<Item> m_root;
    int m_count = 0;
    int m_missingThumbnails = 0;
    QFont m_terminalFont;
    QPixmap m_placeholder;
    QSize m_thumbnailSize;
};
