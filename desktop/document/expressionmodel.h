// The model over a document's expression: one row per node, its arguments as its children.
// Labels are shown and edited, thumbnails shown, and branches moved and copied by drag and
// drop (across documents too) and through the clipboard; every edit is one undo step of the
// document, and the expression stays the one source of truth.
#pragma once

#include "edittree.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QPixmap>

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

    explicit ExpressionModel(Document& document, QObject* parent = nullptr);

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

    // The node of an index, its place, and the index of a place.
    const ExprNode* Node(const QModelIndex& index) const;
    NodePath PathOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const NodePath& path) const;
    int NodeCount() const { return static_cast<int>(m_nodes.size()); }

    // The thumbnails of the current expression, one per node in pre-order; they go when the
    // expression changes. `size` is their size, shown (empty) before they arrive.
    void SetThumbnailSize(QSize size);
    QSize ThumbnailSize() const { return m_thumbnailSize; }
    void SetThumbnails(std::vector<QPixmap> thumbnails);
    bool HasThumbnails() const { return !m_thumbnails.empty(); }

    // The edits of the tree's menu, each one undo step; false when nothing changed (refused
    // edits also emit editRefused).
    bool InsertAbove(const QModelIndex& index);
    bool DeleteNode(const QModelIndex& index);
    bool PasteBranch(const QModelIndex& index, const QMimeData* data);
    // Whether the data hold a branch that a paste or drop would take.
    static bool HoldsBranch(const QMimeData* data);
    // Whether the data hold a branch of this document's own tree (a drag within it).
    bool IsOwnBranch(const QMimeData* data) const;

signals:
    // An edit was refused; `reason` says why ("The numbers of BW(a) lie between -1 and 1.").
    void editRefused(const QModelIndex& index, const QString& text, const QString& reason);
    // A drop or paste was refused, with the message to show.
    void dropRefused(const QString& message);

private:
    struct Entry {
        const ExprNode* node = nullptr;
        int parent = -1;   // its number, -1 for the root
        int row = 0;
        int children[3] = {-1, -1, -1};
        int childCount = 0;
    };

    void Rebuild();
    int Number(const QModelIndex& index) const;
    // Builds `tree` into a new expression and makes it the document's as one step; false
    // after emitting `refused` with the reason when it cannot be built.
    bool Commit(const EditNode& tree, const QString& text, const NodePath& before, const NodePath& focus,
                bool labelEdit, const QModelIndex& index = {}, const QString& label = {});
    std::unique_ptr<EditNode> BranchOf(const QMimeData* data) const;

    Document& m_document;
    std::vector<Entry> m_nodes;   // in pre-order
    // Each node's label, made when first asked for: a view measures and paints the same rows
    // again and again, and a tree may hold a hundred thousand of them.
    mutable std::vector<QString> m_labels;
    QFont m_terminalFont;
    std::vector<QPixmap> m_thumbnails;
    QPixmap m_placeholder;
    QSize m_thumbnailSize;
};
