// The expression as an item model: rows from the nodes, edits into undo steps, branches in and out.
#include "expressionmodel.h"

#include "document.h"
#include "fileio.h"
#include "labelreader.h"
#include "nodelabel.h"
#include "numbertext.h"
#include "rasterimage.h"
#include "recordingpicture.h"
#include "sentence.h"
#include "textarchive.h"

#include <QCoreApplication>
#include <QFont>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <functional>

// Presents a document's expression to Qt views as a one-column tree and turns what the user does
// there into document edits. It keeps its own tree of items, each with a copy of its node's kind
// and parameters, and finds the node itself by path when needed. Edits do not touch the items:
// they go to the document, whose signals come back and either rebuild the items or bring one
// branch into line. Thumbnails arrive separately, in pre-order, and are dropped where a change
// reaches them. Dragged and pasted branches travel as expression text, with a tag that lets a
// document recognise its own.
const QString ExpressionModel::kBranchMimeType = QStringLiteral("application/x-tesu-branch");
const QString ExpressionModel::kSourceMimeType = QStringLiteral("application/x-tesu-branch-source");

namespace {

// A branch as text: exactly, or as a file holds it. A branch never names a picture: "PIC"
// nodes sample whatever picture the program has loaded.
std::string BranchText(const ExprNode* node, bool exact)
{
    // The branch is copied into an expression of its own, so that the writer sees it as a complete
    // tree with its own root.
    Expression copy;
    copy.ResetPool();
    copy.CopyFrom(node);
    TextArchiveWriter writer(std::string{});
    writer.SetExactNumbers(exact);
    copy.Write(writer, copy.GetRoot());
    return writer.Text();
}

// Where a dragged branch comes from: this process, the document and the node's place.
QByteArray SourceTag(const Document& document, const NodePath& path)
{
    // An address means something only within one process, so the process id goes first. The place
    // follows as numbers: path {0, 2} adds " 0 2", and the root adds nothing.
    QByteArray tag = QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                     QByteArray::number(reinterpret_cast<quintptr>(&document));
    for (int index : path)
        tag += ' ' + QByteArray::number(index);
    return tag;
}

bool FromDocument(const QByteArray& tag, const Document& document, NodePath& path)
{
    const QList<QByteArray> parts = tag.split(' ');
    // The address in the tag is only compared, never followed, so a tag from another process or
    // document is simply not a match.
    if (parts.size() < 2 || parts[0].toLongLong() != QCoreApplication::applicationPid() ||
        parts[1].toULongLong() != reinterpret_cast<quintptr>(&document))
        return false;
    path.clear();
    for (qsizetype i = 2; i < parts.size(); ++i) {
        // A part that is no number rejects the whole tag. `path` may be partly filled by then, so
        // it counts only when the result is true.
        bool ok = false;
        path.push_back(parts[i].toInt(&ok));
        if (!ok)
            return false;
    }
    return true;
}

// The arguments a node shows: as many as its kind takes and it holds.
int ShownChildren(const ExprNode* node)
{
    const NodeKind kind = node->kind;
    // A kind outside the table counts as taking no arguments, which keeps the index within
    // KindArity.
    const int arity = kind >= 0 && kind < kKindCount ? KindArity[kind] : 0;
    // The 3 is the number of child slots a node has.
    const int count = std::min({arity, node->childCount, 3});
    int present = 0;
    // Stops at the first empty slot, so row numbers and argument numbers agree: with slots filled,
    // empty, filled, only one row is shown.
    while (present < count && node->child[present])
        ++present;
    return present;
}

} // namespace

// One row: what its node shows, and its arguments' rows. A change of the expression updates
// the items in place, so that indexes, editors and what is open stay with their rows.
struct ExpressionModel::Item {
    // Each item owns its children and points back to its parent. `row` must equal its place in the
    // parent's `children`, because indexes and paths are made from it.
    NodeKind kind = K_BW;
    double param[3] = {0.0, 0.0, 0.0};
    Item* parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<Item>> children;
    // Made when first asked for: a view measures and paints the same rows again and again,
    // and a tree may hold a hundred thousand of them.
    mutable QString label;
    // Null means still missing; m_missingThumbnails counts these items, so both have to change
    // together.
    QPixmap thumbnail;

    bool Shows(const ExprNode* node) const
    {
        // Compares the bits, not the values: 0.0 and -0.0 differ, and a NaN equals the same NaN,
        // so an unchanged row is not taken for a changed one.
        return kind == node->kind && std::memcmp(param, node->param, sizeof param) == 0;
    }
    void Take(const ExprNode* node)
    {
        kind = node->kind;
        std::memcpy(param, node->param, sizeof param);
        // A null string marks the label as not yet made; data() formats it on demand.
        label = QString();
    }
};

namespace {

// Every item of a branch in pre-order, without recursion on the machine stack.
template <typename Item, typename Visit>
void ForEachItem(Item& branch, Visit visit)
{
    // Children are pushed last to first, so the first one is popped next. A root with children A
    // and B, where A has a child a, gives root, A, a, B.
    std::vector<Item*> pending{&branch};
    while (!pending.empty()) {
        Item* item = pending.back();
        pending.pop_back();
        visit(*item);
        for (auto child = item->children.rbegin(); child != item->children.rend(); ++child)
            pending.push_back(child->get());
    }
}

} // namespace

ExpressionModel::ExpressionModel(Document& document, QObject* parent) : QAbstractItemModel(parent), m_document(document)
{
    m_terminalFont.setBold(true);
    // A whole new expression resets the model; an edit changes the rows of its branch.
    connect(&document, &Document::aboutToChange, this, [this] {
        // The reset must begin while the items still match what the views know; the second handler
        // ends it once they are rebuilt. Both handlers ask the same ChangedBranch(), so begin and
        // end stay paired.
        if (!m_document.ChangedBranch())
            beginResetModel();
    });
    connect(&document, &Document::expressionChanged, this, [this] {
        if (const std::optional<NodePath>& at = m_document.ChangedBranch()) {
            // The document already holds the new expression here, while the items still show the
            // old one. Views can go on reading rows during the update because data() uses only the
            // items.
            ShowChangedBranch(*at);
        } else {
            Rebuild();
            endResetModel();
        }
        emit expressionShown();
    });
    // No reset signals are needed for this first filling, as nothing can be attached to the model
    // yet.
    Rebuild();
}

// Defined here because destroying the items needs the complete Item type, which only this file
// has.
ExpressionModel::~ExpressionModel() = default;

std::unique_ptr<ExpressionModel::Item> ExpressionModel::MakeBranch(const ExprNode* node, Item* parent, int row)
{
    auto item = std::make_unique<Item>();
    item->Take(node);
    item->parent = parent;
    item->row = row;
    // The counters cover each item made, and a new item has no picture yet. Rebuild sets both to
    // zero first, while Sync lets them grow by what it inserts.
    ++m_count;
    ++m_missingThumbnails;
    const int count = ShownChildren(node);
    item->children.reserve(static_cast<std::size_t>(count));
    // Each item is allocated on its own, so the parent pointer given to the children stays valid
    // when vectors grow or the item is moved into its owner.
    for (int i = 0; i < count; ++i)
        item->children.push_back(MakeBranch(node->child[i], item.get(), i));
    return item;
}

// Sends no signals itself: a caller with views attached has to wrap it in beginResetModel() and
// endResetModel().
void ExpressionModel::Rebuild()
{
    m_root.reset();
    m_count = 0;
    m_missingThumbnails = 0;
    const ExprNode* root = m_document.Tree().GetRoot();
    // An expression without a root, or with a negative root kind, gives an empty model.
    if (root && root->kind >= 0)
        m_root = MakeBranch(root, nullptr, 0);
}

void ExpressionModel::ShowChangedBranch(const NodePath& at)
{
    // The same path is followed twice, through the items and through the new expression's nodes,
    // to pair the row with the node it must now show.
    Item* item = m_root.get();
    for (int row : at) {
        if (!item || row < 0 || row >= static_cast<int>(item->children.size())) {
            item = nullptr;
            break;
        }
        item = item->children[static_cast<std::size_t>(row)].get();
    }
    const ExprNode* node = NodeAt(m_document.Tree().GetRoot(), at);
    if (!item || !node) {
        // Never for the document's own edits; a model out of step shows the expression anew.
        beginResetModel();
        Rebuild();
        endResetModel();
        return;
    }
    if (!Sync(*item, node))
        return;
    // The pictures of the branch's ancestors show the change too.
    std::vector<Item*> dropped;
    // Sync covers the changed branch only, but each node above it computes its picture from that
    // branch, so those thumbnails are outdated as well.
    for (Item* above = item->parent; above; above = above->parent) {
        if (!above->thumbnail.isNull()) {
            DropThumbnail(*above);
            dropped.push_back(above);
        }
    }
    std::reverse(dropped.begin(), dropped.end());
    AnnounceThumbnails(dropped);
}

bool ExpressionModel::Sync(Item& item, const ExprNode* node)
{
    bool changed = false;
    // Stays valid through the whole function, since neither the item's address nor its own row
    // changes.
    const QModelIndex at = IndexOfItem(&item);
    if (!item.Shows(node)) {
        item.Take(node);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole, Qt::FontRole});
        changed = true;
    }
    const int before = static_cast<int>(item.children.size());
    const int after = ShownChildren(node);
    // The recursive call stands before `||` on purpose: the other way round, the first change
    // would short-circuit the rest and leave later arguments out of date.
    for (int i = 0; i < std::min(before, after); ++i)
        changed = Sync(*item.children[static_cast<std::size_t>(i)], node->child[i]) || changed;
    if (before > after) {
        // Views must hear of the removal while the rows still exist. Going from 3 arguments to 1
        // removes rows 1 to 2.
        beginRemoveRows(at, after, before - 1);
        for (int i = after; i < before; ++i) {
            // The whole branch under each row disappears with it, so its items leave the counts
            // before resize() destroys them.
            ForEachItem(*item.children[static_cast<std::size_t>(i)], [this](Item& gone) {
                --m_count;
                if (gone.thumbnail.isNull())
                    --m_missingThumbnails;
            });
        }
        item.children.resize(static_cast<std::size_t>(after));
        endRemoveRows();
        changed = true;
    } else if (after > before) {
        // Going from 1 argument to 3 inserts rows 1 to 2, after those already brought into line
        // above.
        beginInsertRows(at, before, after - 1);
        for (int i = before; i < after; ++i)
            item.children.push_back(MakeBranch(node->child[i], &item, i));
        endInsertRows();
        changed = true;
    }
    // The children have been handled by now, so `changed` covers the whole branch: a thumbnail
    // survives only when nothing beneath it changed.
    if (changed && !item.thumbnail.isNull()) {
        DropThumbnail(item);
        emit dataChanged(at, at, {Qt::DecorationRole});
    }
    return changed;
}

// Only for an item that has a thumbnail, otherwise it would be counted as missing twice. The
// caller also has to tell the views.
void ExpressionModel::DropThumbnail(Item& item)
{
    item.thumbnail = QPixmap();
    ++m_missingThumbnails;
}

void ExpressionModel::AnnounceThumbnails(const std::vector<Item*>& items)
{
    // One notice for each run of neighbouring rows of one parent, not one per row: a whole
    // tree of thousands arrives at once.
    std::vector<Item*> sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const Item* a, const Item* b) {
        // Only the grouping by parent matters, not which parent comes first. std::less gives
        // unrelated pointers a proper order, which a plain `<` does not guarantee.
        return a->parent != b->parent ? std::less<const Item*>()(a->parent, b->parent) : a->row < b->row;
    });
    std::size_t i = 0;
    while (i < sorted.size()) {
        std::size_t last = i;
        // Rows 0, 1 and 3 of one parent give two notices, one for 0 to 1 and one for 3.
        while (last + 1 < sorted.size() && sorted[last + 1]->parent == sorted[i]->parent &&
               sorted[last + 1]->row == sorted[last]->row + 1)
            ++last;
        emit dataChanged(IndexOfItem(sorted[i]), IndexOfItem(sorted[last]), {Qt::DecorationRole});
        i = last + 1;
    }
}

ExpressionModel::Item* ExpressionModel::ItemOf(const QModelIndex& index) const
{
    // An index of another model carries a pointer of a different kind, so it must be turned away
    // before the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Item*>(index.internalPointer());
}

QModelIndex ExpressionModel::IndexOfItem(const Item* item) const
{
    // Null gives an invalid index, which is just what parent() has to return for the root.
    return item ? createIndex(item->row, 0, const_cast<Item*>(item)) : QModelIndex();
}

QModelIndex ExpressionModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The invalid index stands for the invisible top of the model, and its only child is the
    // expression's root at row 0.
    if (!parent.isValid())
        return row == 0 && m_root ? IndexOfItem(m_root.get()) : QModelIndex();
    const Item* item = ItemOf(parent);
    if (!item || row >= static_cast<int>(item->children.size()))
        return {};
    return IndexOfItem(item->children[static_cast<std::size_t>(row)].get());
}

QModelIndex ExpressionModel::parent(const QModelIndex& child) const
{
    const Item* item = ItemOf(child);
    return item ? IndexOfItem(item->parent) : QModelIndex();
}

int ExpressionModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_root ? 1 : 0;
    if (parent.column() != 0)
        return 0;
    const Item* item = ItemOf(parent);
    return item ? static_cast<int>(item->children.size()) : 0;
}

int ExpressionModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ExpressionModel::data(const QModelIndex& index, int role) const
{
    const Item* item = ItemOf(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (item->label.isNull()) {
            // The label is made from a node without children, so it depends on kind and parameters
            // alone and needs no new text when an argument changes.
            ExprNode node{item->kind, {item->param[0], item->param[1], item->param[2]}, 0, {nullptr, nullptr, nullptr}};
            item->label = QString::fromStdString(FormatNodeLabel(node));
        }
        return item->label;
    case Qt::FontRole:
        if (item->kind >= 0 && IsTerminal(item->kind))
            return m_terminalFont;
        return {};
    case Qt::DecorationRole:
        if (!item->thumbnail.isNull())
            return item->thumbnail;
        // The transparent placeholder has the size of a thumbnail and so keeps its room in the row
        // until the picture arrives.
        if (!m_placeholder.isNull())
            return m_placeholder;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ExpressionModel::flags(const QModelIndex& index) const
{
    const Item* item = ItemOf(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    // The root stays where it is.
    if (item->parent)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

const ExprNode* ExpressionModel::Node(const QModelIndex& index) const
{
    if (!ItemOf(index))
        return nullptr;
    // Looked up afresh each time, because each change gives the document a new expression. Do not
    // keep the pointer across an edit.
    return NodeAt(m_document.Tree().GetRoot(), PathOf(index));
}

NodePath ExpressionModel::PathOf(const QModelIndex& index) const
{
    NodePath path;
    // Collects rows from the item up to the root and then reverses them: the second argument of
    // the root's first argument is {0, 1}. The root gives an empty path, but so does an invalid
    // index, so callers must check the index first.
    for (const Item* item = ItemOf(index); item && item->parent; item = item->parent)
        path.push_back(item->row);
    std::reverse(path.begin(), path.end());
    return path;
}

QModelIndex ExpressionModel::IndexOf(const NodePath& path) const
{
    // Starts at the root, so an empty path gives the root's index, the reverse of PathOf.
    QModelIndex at = index(0, 0);
    for (int row : path)
        at = index(row, 0, at);
    return at;
}

void ExpressionModel::SetThumbnailSize(QSize size)
{
    // Pictures made for another size are dropped; setting the same size again keeps them.
    if (size != m_thumbnailSize)
        ClearThumbnails();
    m_thumbnailSize = size;
    // With an empty size there is no placeholder either, and rows without a picture get no
    // decoration.
    if (size.isEmpty()) {
        m_placeholder = QPixmap();
    } else {
        m_placeholder = QPixmap(size);
        m_placeholder.fill(Qt::transparent);
    }
}

void ExpressionModel::SetThumbnails(const std::vector<Raster>& pictures)
{
    // Pictures are matched to rows by position only, so a list of another length cannot belong to
    // this tree and is ignored. The caller must give them in pre-order and for the present
    // expression.
    if (!m_root || pictures.size() != static_cast<std::size_t>(m_count))
        return;
    std::vector<Item*> arrived;
    std::size_t i = 0;
    ForEachItem(*m_root, [&](Item& item) {
        // Advances for each item, also for those that keep the thumbnail they have; otherwise the
        // following rows would get their neighbour's picture.
        const Raster& picture = pictures[i++];
        if (!item.thumbnail.isNull())
            return;
        item.thumbnail = QPixmap::fromImage(RasterToImage(picture));
        --m_missingThumbnails;
        arrived.push_back(&item);
    });
    AnnounceThumbnails(arrived);
}

void ExpressionModel::ClearThumbnails()
{
    if (!m_root)
        return;
    // The items are collected first and announced together, so views see the final state and get
    // few notices.
    std::vector<Item*> gone;
    ForEachItem(*m_root, [&](Item& item) {
        if (!item.thumbnail.isNull()) {
            DropThumbnail(item);
            gone.push_back(&item);
        }
    });
    AnnounceThumbnails(gone);
}

// --- edits ------------------------------------------------------------------------------------

bool ExpressionModel::Refuse(const QString& reason)
{
    // The result is always false, so that an edit can report the refusal and return in one
    // expression.
    emit dropRefused(tr("Not accepted") + QStringLiteral("\n\n") + reason);
    return false;
}

bool ExpressionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!ItemOf(index) || role != Qt::EditRole)
        return false;
    const QString label = value.toString();
    // An unchanged label is no edit: no undo step, no new calculation.
    if (label == data(index, Qt::EditRole).toString())
        return true;
    LabelReading reading;
    // Reading is limited to the first kMaxLabelLength characters, but a refusal hands back the
    // label as typed, so that the user can correct it.
    if (!ReadNodeLabel(label.left(kMaxLabelLength).toStdString(), reading)) {
        emit editRefused(index, label, Sentence(reading.error));
        return false;
    }
    // A number typed with more decimals than a file keeps is taken as the file will keep it, so
    // that saving and opening again draws the same picture.
    for (double& number : reading.param)
        number = StoredNumber(number);
    // The items are not changed here. The document's signals, sent during this call, bring the
    // rows up to date.
    const Document::EditOutcome outcome =
        m_document.EditLabel(PathOf(index), reading.kind, reading.param, reading.named);
    if (outcome.Refused()) {
        emit editRefused(index, label, outcome.reason);
        return false;
    }
    // Also true when the document found nothing to change, since the input was accepted.
    return true;
}

bool ExpressionModel::InsertAbove(const QModelIndex& index)
{
    if (!ItemOf(index))
        return false;
    const Document::EditOutcome outcome = m_document.InsertAbove(PathOf(index));
    // An edit that changes nothing returns false without a message; only a refusal sends one.
    return outcome.Refused() ? Refuse(outcome.reason) : outcome.Changed();
}

bool ExpressionModel::DeleteNode(const QModelIndex& index)
{
    if (!ItemOf(index))
        return false;
    const Document::EditOutcome outcome = m_document.DeleteNode(PathOf(index));
    return outcome.Refused() ? Refuse(outcome.reason) : outcome.Changed();
}

bool ExpressionModel::HoldsBranch(const QMimeData* data)
{
    return data && (data->hasFormat(kBranchMimeType) || data->hasText());
}

bool ExpressionModel::IsOwnBranch(const QMimeData* data) const
{
    NodePath path;
    return data && data->hasFormat(kSourceMimeType) && FromDocument(data->data(kSourceMimeType), m_document, path);
}

std::unique_ptr<EditNode> ExpressionModel::BranchOf(const QMimeData* data, QString& refusal) const
{
    // Set in advance as the reason for each null return below; only the size limit replaces it.
    refusal = tr("The clipboard holds no expression.");
    if (!data)
        return nullptr;
    // A branch of a document comes with every bit of its numbers and keeps them; plain text
    // (from a text editor, say) is taken as a file would hold it.
    const bool exact = data->hasFormat(kBranchMimeType);
    QByteArray text;
    if (exact) {
        text = data->data(kBranchMimeType);
    } else {
        // Any text of more characters than a file holds bytes is too long.
        const QString plain = data->text();
        if (plain.size() <= static_cast<qsizetype>(kMaxExpressionFileBytes))
            text = plain.trimmed().toUtf8();
        else
            text.resize(static_cast<qsizetype>(kMaxExpressionFileBytes) + 1);
    }
    // A branch as text is held to the limits of a ".tesu" file.
    if (text.size() > static_cast<qsizetype>(kMaxExpressionFileBytes)) {
        refusal = tr("Error loading TESU function\n\n%1.").arg(QString::fromStdString(TooLargeText()));
        return nullptr;
    }
    if (text.isEmpty())
        return nullptr;
    // Read without touching the program's picture: a name in the text is recorded, not loaded.
    RecordingPictureLink picture;
    Expression branch({nullptr, &picture, nullptr, nullptr});
    TextArchiveReader reader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), std::string{});
    if (!branch.Read(reader, branch.ResetPool()))
        return nullptr;
    // The result is a tree of its own, so it outlives the local expression and picture link.
    std::unique_ptr<EditNode> tree = ToEditTree(branch.GetRoot());
    if (tree && !exact)
        RoundToStoredNumbers(*tree);
    return tree;
}

bool ExpressionModel::PasteBranch(const QModelIndex& index, const QMimeData* data)
{
    if (!ItemOf(index))
        return false;
    QString refusal;
    std::unique_ptr<EditNode> branch = BranchOf(data, refusal);
    if (!branch) {
        // Paste reports through the same signal as a drop, so both reach the user the same way.
        emit dropRefused(refusal);
        return false;
    }
    const Document::EditOutcome outcome = m_document.PutBranch(PathOf(index), std::move(branch), tr("Paste"));
    return outcome.Refused() ? Refuse(outcome.reason) : outcome.Changed();
}

Qt::DropActions ExpressionModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ExpressionModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList ExpressionModel::mimeTypes() const
{
    // The source tag is not listed, because it only says where a branch came from and cannot
    // supply one.
    return {kBranchMimeType, QStringLiteral("text/plain")};
}

QMimeData* ExpressionModel::mimeData(const QModelIndexList& indexes) const
{
    // Exactly one branch can be dragged at a time; any other selection gives no data and so no
    // drag.
    if (indexes.size() != 1 || !ItemOf(indexes.front()))
        return nullptr;
    const ExprNode* node = Node(indexes.front());
    if (!node)
        return nullptr;
    QMimeData* data = BranchData(node);
    // Added only for drags. Data made by BranchData alone carries no tag and is taken as a branch
    // from elsewhere.
    data->setData(kSourceMimeType, SourceTag(m_document, PathOf(indexes.front())));
    return data;
}

QMimeData* ExpressionModel::BranchData(const ExprNode* node)
{
    auto* data = new QMimeData;
    // Two forms of the same branch: exact numbers for this program, and the rounded text of a file
    // for other programs. BranchOf prefers the exact one.
    data->setData(kBranchMimeType, QByteArray::fromStdString(BranchText(node, true)));
    data->setText(QString::fromStdString(BranchText(node, false)));
    return data;
}

bool ExpressionModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const
{
    // A row of 0 or more means a drop between rows and picks the item now at that row; -1 means a
    // drop onto `parent` itself. A drop below the last argument finds no item and is not accepted.
    const QModelIndex target = row >= 0 ? index(row, 0, parent) : parent;
    return ItemOf(target) && (action == Qt::MoveAction || action == Qt::CopyAction) && HoldsBranch(data);
}

bool ExpressionModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QModelIndex target = row >= 0 ? index(row, 0, parent) : parent;
    const NodePath to = PathOf(target);
    NodePath from;
    const bool ours = data->hasFormat(kSourceMimeType) && FromDocument(data->data(kSourceMimeType), m_document, from);
    Document::EditOutcome outcome;
    // Only a move within the same document goes this way, so that removal and arrival are one undo
    // step. A move from another document is treated as a copy below.
    if (ours && action == Qt::MoveAction) {
        outcome = m_document.MoveBranch(from, to);
        if (outcome.Refused()) {
            emit dropRefused(outcome.reason);
            return false;
        }
        return outcome.Changed();
    }
    QString refusal;
    std::unique_ptr<EditNode> branch = BranchOf(data, refusal);
    if (!branch) {
        emit dropRefused(refusal);
        return false;
    }
    // The dropped branch replaces the target and its arguments in one step. With a copy within the
    // document, the source stays where it is.
    outcome = m_document.PutBranch(to, std::move(branch), tr("Copy branch"));
    return outcome.Refused() ? Refuse(outcome.reason) : outcome.Changed();
}
