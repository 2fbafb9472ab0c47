// The expression as an item model: rows from the nodes, edits into undo steps, branches in and out.
#include "expressionmodel.h"

#include "document.h"
#include "labelreader.h"
#include "nodelabel.h"
#include "numbertext.h"
#include "recordingpicture.h"
#include "sentence.h"
#include "textarchive.h"

#include <QCoreApplication>
#include <QFont>
#include <QMimeData>

const QString ExpressionModel::kBranchMimeType = QStringLiteral("application/x-tesu-branch");
const QString ExpressionModel::kSourceMimeType = QStringLiteral("application/x-tesu-branch-source");

namespace {

// A branch as text: exactly, or as a file holds it. A branch never names a picture: "PIC"
// nodes sample whatever picture the program has loaded.
std::string BranchText(const ExprNode* node, bool exact)
{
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
    QByteArray tag = QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                     QByteArray::number(reinterpret_cast<quintptr>(&document));
    for (int index : path)
        tag += ' ' + QByteArray::number(index);
    return tag;
}

bool FromDocument(const QByteArray& tag, const Document& document, NodePath& path)
{
    const QList<QByteArray> parts = tag.split(' ');
    if (parts.size() < 2 || parts[0].toLongLong() != QCoreApplication::applicationPid() ||
        parts[1].toULongLong() != reinterpret_cast<quintptr>(&document))
        return false;
    path.clear();
    for (qsizetype i = 2; i < parts.size(); ++i) {
        bool ok = false;
        path.push_back(parts[i].toInt(&ok));
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

ExpressionModel::ExpressionModel(Document& document, QObject* parent) : QAbstractItemModel(parent), m_document(document)
{
    m_terminalFont.setBold(true);
    connect(&document, &Document::aboutToChange, this, [this] { beginResetModel(); });
    connect(&document, &Document::expressionChanged, this, [this] {
        Rebuild();
        endResetModel();
    });
    Rebuild();
}

void ExpressionModel::Rebuild()
{
    m_nodes.clear();
    m_labels.clear();
    m_thumbnails.clear();
    const ExprNode* root = m_document.Tree().GetRoot();
    if (!root || root->kind < 0)
        return;
    m_nodes.reserve(static_cast<std::size_t>(m_document.Tree().NodesHandedOut()));
    // Pre-order without recursion: each entry is filled when it is taken from the stack.
    struct Pending {
        const ExprNode* node;
        int parent;
        int row;
    };
    std::vector<Pending> stack{{root, -1, 0}};
    while (!stack.empty()) {
        const Pending at = stack.back();
        stack.pop_back();
        const int number = static_cast<int>(m_nodes.size());
        Entry entry;
        entry.node = at.node;
        entry.parent = at.parent;
        entry.row = at.row;
        m_nodes.push_back(entry);
        if (at.parent >= 0) {
            Entry& parent = m_nodes[static_cast<std::size_t>(at.parent)];
            parent.children[at.row] = number;
        }
        const NodeKind kind = at.node->kind;
        const int arity = kind >= 0 && kind < kKindCount ? KindArity[kind] : 0;
        const int count = std::min({arity, at.node->childCount, 3});
        int present = 0;
        while (present < count && at.node->child[present])
            ++present;
        m_nodes.back().childCount = present;
        for (int i = present - 1; i >= 0; --i)
            stack.push_back({at.node->child[i], number, i});
    }
}

int ExpressionModel::Number(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    const auto number = static_cast<qsizetype>(index.internalId());
    return number < static_cast<qsizetype>(m_nodes.size()) ? static_cast<int>(number) : -1;
}

QModelIndex ExpressionModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && !m_nodes.empty() ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const int number = Number(parent);
    if (number < 0)
        return {};
    const Entry& entry = m_nodes[static_cast<std::size_t>(number)];
    if (row >= entry.childCount)
        return {};
    return createIndex(row, 0, quintptr(entry.children[row]));
}

QModelIndex ExpressionModel::parent(const QModelIndex& child) const
{
    const int number = Number(child);
    if (number <= 0)
        return {};
    const int parent = m_nodes[static_cast<std::size_t>(number)].parent;
    return createIndex(m_nodes[static_cast<std::size_t>(parent)].row, 0, quintptr(parent));
}

int ExpressionModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_nodes.empty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    const int number = Number(parent);
    return number < 0 ? 0 : m_nodes[static_cast<std::size_t>(number)].childCount;
}

int ExpressionModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ExpressionModel::data(const QModelIndex& index, int role) const
{
    const int number = Number(index);
    if (number < 0)
        return {};
    const ExprNode& node = *m_nodes[static_cast<std::size_t>(number)].node;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        if (m_labels.size() != m_nodes.size())
            m_labels.assign(m_nodes.size(), QString());
        QString& label = m_labels[static_cast<std::size_t>(number)];
        if (label.isNull())
            label = QString::fromStdString(FormatNodeLabel(node));
        return label;
    }
    case Qt::FontRole:
        if (node.kind >= 0 && IsTerminal(node.kind))
            return m_terminalFont;
        return {};
    case Qt::DecorationRole:
        if (static_cast<std::size_t>(number) < m_thumbnails.size())
            return m_thumbnails[static_cast<std::size_t>(number)];
        if (!m_placeholder.isNull())
            return m_placeholder;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags ExpressionModel::flags(const QModelIndex& index) const
{
    if (Number(index) < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
    // The root stays where it is.
    if (index.parent().isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

const ExprNode* ExpressionModel::Node(const QModelIndex& index) const
{
    const int number = Number(index);
    return number < 0 ? nullptr : m_nodes[static_cast<std::size_t>(number)].node;
}

NodePath ExpressionModel::PathOf(const QModelIndex& index) const
{
    NodePath path;
    for (int number = Number(index); number > 0; number = m_nodes[static_cast<std::size_t>(number)].parent)
        path.insert(path.begin(), m_nodes[static_cast<std::size_t>(number)].row);
    return path;
}

QModelIndex ExpressionModel::IndexOf(const NodePath& path) const
{
    QModelIndex at = index(0, 0);
    for (int row : path)
        at = index(row, 0, at);
    return at;
}

void ExpressionModel::SetThumbnailSize(QSize size)
{
    m_thumbnailSize = size;
    if (size.isEmpty()) {
        m_placeholder = QPixmap();
    } else {
        m_placeholder = QPixmap(size);
        m_placeholder.fill(Qt::transparent);
    }
}

void ExpressionModel::SetThumbnails(std::vector<QPixmap> thumbnails)
{
    // One change for the whole tree: the rows' heights may change with the pictures, and a
    // notice per node would have a view lay out every row again for each of thousands.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
    m_thumbnails = std::move(thumbnails);
    emit layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}

// --- edits ------------------------------------------------------------------------------------

bool ExpressionModel::Commit(const EditNode& tree, const QString& text, const NodePath& before, const NodePath& focus,
                             bool labelEdit, const QModelIndex& index, const QString& label)
{
    std::shared_ptr<Expression> next = m_document.NewExpression();
    std::string error;
    if (!BuildExpression(tree, *next, error)) {
        if (labelEdit)
            emit editRefused(index, label, Sentence(error));
        else
            emit dropRefused(tr("Not accepted") + QStringLiteral("\n\n") + Sentence(error));
        return false;
    }
    m_document.ChangeExpression(std::move(next), text, before, focus);
    return true;
}

bool ExpressionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int number = Number(index);
    if (number < 0 || role != Qt::EditRole)
        return false;
    const QString label = value.toString();
    // An unchanged label is no edit: no undo step, no new calculation.
    if (label == data(index, Qt::EditRole).toString())
        return true;
    LabelReading reading;
    if (!ReadNodeLabel(label.left(kMaxLabelLength).toStdString(), reading)) {
        emit editRefused(index, label, Sentence(reading.error));
        return false;
    }
    // A number typed with more decimals than a file keeps is taken as the file will keep it, so
    // that saving and opening again draws the same picture.
    for (double& value : reading.param)
        value = StoredNumber(value);
    std::unique_ptr<EditNode> tree = ToEditTree(m_document.Tree().GetRoot());
    const NodePath path = PathOf(index);
    if (!tree || !Relabel(*tree, path, reading.kind, reading.param, reading.named))
        return false;
    return Commit(*tree, tr("Edit node"), path, path, true, index, label);
}

bool ExpressionModel::InsertAbove(const QModelIndex& index)
{
    if (Number(index) < 0)
        return false;
    std::unique_ptr<EditNode> tree = ToEditTree(m_document.Tree().GetRoot());
    const NodePath path = PathOf(index);
    if (!tree || !::InsertAbove(*tree, path))
        return false;
    return Commit(*tree, tr("Insert node"), path, path, false);
}

bool ExpressionModel::DeleteNode(const QModelIndex& index)
{
    if (Number(index) < 0)
        return false;
    std::unique_ptr<EditNode> tree = ToEditTree(m_document.Tree().GetRoot());
    const NodePath path = PathOf(index);
    if (!tree || !::DeleteNode(*tree, path))
        return false;
    return Commit(*tree, tr("Delete node"), path, path, false);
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

std::unique_ptr<EditNode> ExpressionModel::BranchOf(const QMimeData* data) const
{
    if (!data)
        return nullptr;
    // A branch of a document comes with every bit of its numbers and keeps them; plain text
    // (from a text editor, say) is taken as a file would hold it.
    const bool exact = data->hasFormat(kBranchMimeType);
    const QByteArray text = exact ? data->data(kBranchMimeType) : data->text().trimmed().toUtf8();
    if (text.isEmpty())
        return nullptr;
    // Read without touching the program's picture: a name in the text is recorded, not loaded.
    RecordingPictureLink picture;
    Expression branch({nullptr, &picture, nullptr, nullptr});
    TextArchiveReader reader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), std::string{});
    if (!branch.Read(reader, branch.ResetPool()))
        return nullptr;
    std::unique_ptr<EditNode> tree = ToEditTree(branch.GetRoot());
    if (tree && !exact)
        RoundToStoredNumbers(*tree);
    return tree;
}

bool ExpressionModel::PasteBranch(const QModelIndex& index, const QMimeData* data)
{
    if (Number(index) < 0)
        return false;
    std::unique_ptr<EditNode> branch = BranchOf(data);
    if (!branch) {
        emit dropRefused(tr("The clipboard holds no expression."));
        return false;
    }
    std::unique_ptr<EditNode> tree = ToEditTree(m_document.Tree().GetRoot());
    const NodePath path = PathOf(index);
    if (!tree || !ReplaceBranch(*tree, path, std::move(branch)))
        return false;
    return Commit(*tree, tr("Paste"), path, path, false);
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
    return {kBranchMimeType, QStringLiteral("text/plain")};
}

QMimeData* ExpressionModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.size() != 1 || Number(indexes.front()) < 0)
        return nullptr;
    const ExprNode* node = Node(indexes.front());
    auto* data = new QMimeData;
    data->setData(kBranchMimeType, QByteArray::fromStdString(BranchText(node, true)));
    data->setText(QString::fromStdString(BranchText(node, false)));
    data->setData(kSourceMimeType, SourceTag(m_document, PathOf(indexes.front())));
    return data;
}

bool ExpressionModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                      const QModelIndex& parent) const
{
    const QModelIndex target = row >= 0 ? index(row, 0, parent) : parent;
    return Number(target) >= 0 && (action == Qt::MoveAction || action == Qt::CopyAction) && HoldsBranch(data);
}

bool ExpressionModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QModelIndex target = row >= 0 ? index(row, 0, parent) : parent;
    const NodePath to = PathOf(target);
    std::unique_ptr<EditNode> tree = ToEditTree(m_document.Tree().GetRoot());
    if (!tree)
        return false;

    NodePath from;
    const bool ours = data->hasFormat(kSourceMimeType) && FromDocument(data->data(kSourceMimeType), m_document, from);
    if (ours && action == Qt::MoveAction) {
        if (from == to)
            return false;
        if (IsInBranch(to, from)) {
            emit dropRefused(tr("An item can't be dropped onto one of its children"));
            return false;
        }
        // Among siblings the branch lands just before the target.
        NodePath focus = to;
        const bool siblings = from.size() == to.size() && std::equal(from.begin(), from.end() - 1, to.begin());
        if (siblings && from.back() < to.back())
            --focus.back();
        if (!siblings && !IsInBranch(from, to)) {
            // Its old place closes up: a target after it among the same arguments moves up.
            const std::size_t level = from.size() - 1;
            if (to.size() > level && std::equal(from.begin(), from.end() - 1, to.begin()) && to[level] > from[level])
                --focus[level];
        }
        if (!MoveBranch(*tree, from, to))
            return false;
        return Commit(*tree, tr("Move branch"), from, focus, false);
    }
    std::unique_ptr<EditNode> branch = BranchOf(data);
    if (!branch || !ReplaceBranch(*tree, to, std::move(branch)))
        return false;
    return Commit(*tree, tr("Copy branch"), to, to, false);
}
