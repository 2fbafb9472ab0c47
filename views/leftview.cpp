// The expression tree view: items and labels, thumbnails from one background pass, menus and printing.
#include "leftview.h"

#include "appservices.h"
#include "calcprogressevent.h"
#include "calctask.h"
#include "commandtable.h"
#include "inputpicture.h"
#include "jobparking.h"
#include "nodelabel.h"
#include "rasterimage.h"
#include "tesudoc.h"
#include "uiservices.h"
#include "updatehint.h"
#include "viewsettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimerEvent>

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

const QColor kUnfocusedBackground(0xCF, 0xCF, 0xCF);
const QColor kFocusedBackground(0xFF, 0xFF, 0xFF);

// Print pages of the tree, in units of the picture the tree is drawn into.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 1400;

// What a branch dragged from a tree carries; only trees of this program take it.
const QString kBranchMimeType = QStringLiteral("application/x-tesu-branch");

// The tree whose branch is being dragged (one drag at a time in a program).
QPointer<CLeftView> g_pDragSource;

const QString kTreeHelp = QStringLiteral(
    "The expression of the picture, one item per function, each with a small picture of its own branch.\n\n"
    "Drag an item onto another item to put its branch in that item's place (onto an item of the same "
    "function: to move it among the arguments). Hold Shift while you drop to put a copy there instead "
    "and keep the branch where it is. Drop it onto an item in the tree of another picture's window to "
    "put a copy of the branch there: that picture changes and can undo it, this one stays as it is.\n\n"
    "F2 or a click on the selected item edits its label; a double click opens its branch as a new picture.");

void Collect(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& items)
{
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        Collect(item->child(i), items);
}

// Whether `item` lies in the branch of `branch` (the branch's own item included).
bool IsInBranch(const QTreeWidgetItem* item, const QTreeWidgetItem* branch)
{
    for (; item; item = item->parent())
        if (item == branch)
            return true;
    return false;
}

// A detached copy of an item and its branch: labels, thumbnails and image indices, no nodes.
QTreeWidgetItem* CloneBranch(const QTreeWidgetItem* source)
{
    auto* copy = new QTreeWidgetItem(QStringList(source->text(0)));
    copy->setFlags(source->flags() | Qt::ItemIsEditable);
    copy->setData(0, kIndexRole, source->data(0, kIndexRole));
    copy->setIcon(0, source->icon(0));
    if (source->childCount() == 0) {
        QFont bold = copy->font(0);
        bold.setBold(true);
        copy->setFont(0, bold);
    }
    for (int i = 0; i < source->childCount(); ++i)
        copy->addChild(CloneBranch(source->child(i)));
    return copy;
}

} // namespace

// The label editor of the tree: it tells the view when editing starts, and hands the new
// text to the view instead of writing it into the item.
class CLabelDelegate final : public QStyledItemDelegate {
public:
    explicit CLabelDelegate(CLeftView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (QTreeWidgetItem* item = m_view.itemFromIndex(index))
            m_view.OnBeginLabelEdit(item);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor takes the label once: a thumbnail that arrives meanwhile changes the
        // item, and must not put the old label back over what is being typed.
        if (editor->property("tesuLabelSet").toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty("tesuLabelSet", true);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line)
            return;
        // Handled once the editor has closed: a rejected text opens it again, and the message
        // box must not find an editor that closes under it.
        const QPersistentModelIndex at(index);
        const QString text = line->text();
        const int edit = m_view.m_nLabelEdit;
        CLeftView* view = &m_view;
        QMetaObject::invokeMethod(
            view,
            [view, at, text, edit] {
                if (edit != view->m_nLabelEdit || view->m_nLabelEditEnded == edit)
                    return;
                view->m_nLabelEditEnded = edit;
                if (QTreeWidgetItem* item = view->ItemOf(at))
                    view->OnEndLabelEdit(item, text);
            },
            Qt::QueuedConnection);
    }

private:
    CLeftView& m_view;
};

CLeftView::CLeftView(AppServices& app, QWidget* parent) : QTreeWidget(parent), m_app(app)
{
    m_nThumbWidth = m_nThumbHeight = app.Settings().ThumbSize;
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The column is measured once a tree is shown and once its thumbnails are attached, not
    // at every change of an item: a tree of thousands of nodes would freeze the window.
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setResizeContentsPrecision(-1);
    header()->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new CLabelDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Drags are the view's own: it scrolls and expands while a drag rests, and a drop
    // changes the items rather than the model's rows.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setAutoScroll(false);
    setAutoExpandDelay(-1);
    setWhatsThis(kTreeHelp);
    SetBackground(kUnfocusedBackground);
    if (m_nThumbWidth > 0)
        setIconSize(QSize(m_nThumbWidth, m_nThumbHeight));

    m_pTreeMenu = new QMenu(this);
    auto add = [this](QMenu* menu, int id, auto handler, bool enabled) {
        QAction* action = menu->addAction(CommandMenuText(id));
        const QList<QKeySequence> keys = CommandShortcuts(id);
        if (!keys.isEmpty()) {
            action->setShortcut(keys.first());
            action->setShortcutVisibleInContextMenu(true);
        }
        action->setStatusTip(CommandPrompt(id));
        action->setWhatsThis(CommandPrompt(id));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QAction* asNew = add(m_pTreeMenu, ID_AS_NEW_PICTURE, &CLeftView::OnAsNewPicture, true);
    m_pTreeMenu->setDefaultAction(asNew);
    m_pTreeMenu->addSeparator();
    asNew->setStatusTip(QStringLiteral(
        "Open this branch as a picture of its own; drag it onto an item of another picture's tree to copy it there"));
    asNew->setWhatsThis(QStringLiteral(
        "Opens this branch as a picture of its own in a new window; so does a double click on the item. "
        "To cross two pictures, drag an item of one picture's tree onto an item of the other's: "
        "a copy of the branch takes that item's place there."));
    m_pTreeMenu->addSeparator();
    QAction* insert = add(m_pTreeMenu, ID_INSERT_NODE, &CLeftView::OnInsertNode, true);
    insert->setWhatsThis(QStringLiteral(
        "Inserts an \"id\" node above this one; edit its label into the function you want. "
        "The picture changes with the next edit."));
    QAction* edit = add(m_pTreeMenu, ID_EDIT_NODE, &CLeftView::OnEditNode, true);
    edit->setStatusTip(QStringLiteral(
        "Edit the label of this node; drag a node onto another to move its branch there, with Shift to copy it"));
    edit->setWhatsThis(QStringLiteral(
        "Edits the label of this node: a function name (sin, plus, ...) or a constant such as BW(0.500). "
        "To move a branch, drag it onto another item; hold Shift while you drop to copy it instead."));
    m_pTreeMenu->addSeparator();
    add(m_pTreeMenu, ID_EXPAND_FULLY, &CLeftView::OnExpandFully, true);
    add(m_pTreeMenu, ID_COLLAPSE_FULLY, &CLeftView::OnCollapseFully, true);
    m_pTreeMenu->addSeparator();
    m_pTreeMenu->addAction(QStringLiteral("&Settings..."))->setEnabled(false);

    m_pLeftMenu = new QMenu(this);
    add(m_pLeftMenu, ID_EDIT_COPY, &CLeftView::OnEditCopy, true);
    m_pLeftMenu->addAction(QStringLiteral("&Settings..."))->setEnabled(false);
}

CLeftView::~CLeftView()
{
    StopThumbnails(true);
    // No job posts to this view any more; the events still queued for it go with it.
    AcquirePostedCalcEvents();
}

void CLeftView::SetBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void CLeftView::focusInEvent(QFocusEvent* event)
{
    SetBackground(kFocusedBackground);
    QTreeWidget::focusInEvent(event);
}

void CLeftView::focusOutEvent(QFocusEvent* event)
{
    SetBackground(kUnfocusedBackground);
    QTreeWidget::focusOutEvent(event);
}

void CLeftView::OnInitialUpdate()
{
    m_bInitialised = true;
    OnUpdate(nullptr, HINT_REFRESH, 0);
}

void CLeftView::OnUpdate(CDocView*, int hint, std::intptr_t param)
{
    switch (hint) {
    case HINT_PICTURE_SIZE:
    case HINT_STOP_PICTURE:
        break;
    case HINT_STOP_ALL:
    case HINT_STOP_THUMBNAILS:
        StopThumbnails(false);
        break;
    case HINT_TREE_REFRESH:
        if (param != 0) {
            m_nThumbWidth = m_nThumbHeight = static_cast<int>(param);
            setIndentation(static_cast<int>(param));
        }
        Rebuild();
        break;
    default:
        Rebuild();
        break;
    }
}

const QTreeWidgetItem* CLeftView::RootItem() const
{
    return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr;
}

void CLeftView::PushUndo(std::unique_ptr<CTesuExpression> snapshot, std::uint64_t revision)
{
    if (!snapshot)
        return;
    m_undoNodes += snapshot->NodesHandedOut();
    m_undoList.push_front({std::move(snapshot), revision});
    while (m_undoList.size() > static_cast<std::size_t>(kMaxUndo) ||
           (m_undoList.size() > 1 && m_undoNodes > kMaxUndoNodes)) {
        m_undoNodes -= m_undoList.back().expression->NodesHandedOut();
        m_undoList.pop_back();
    }
}

bool CLeftView::IsCalculating() const
{
    return m_pThumbJob && m_pThumbJob->job.IsRunning();
}

void CLeftView::StopThumbnails(bool release)
{
    if (m_pThumbJob && (release || m_pThumbJob->job.IsRunning()))
        StopTask(m_pThumbJob, m_app.Parking(), release);
}

const ExprNode* CLeftView::ItemNode(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<const ExprNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

int CLeftView::ItemIndex(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kIndexRole).toInt() : -1;
}

void CLeftView::Rebuild()
{
    StopThumbnails(true);
    // An open label editor goes with its item, its text unapplied.
    if (QLineEdit* editor = LabelEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    m_hContextItem = QPersistentModelIndex();
    SetDropTarget(nullptr);
    clear();
    if (!m_bInitialised)
        return;
    m_thumbIcons.clear();
    m_bThumbsAttached = false;
    setIconSize(m_nThumbWidth > 0 ? QSize(m_nThumbWidth, m_nThumbHeight) : QSize(0, 0));

    CTesuDoc* doc = GetDocument();
    const ExprNode* root = doc ? doc->m_pExpression->GetRoot() : nullptr;
    if (!root)
        return;
    // The items are made as one detached branch and added in one step.
    int counter = 0;
    QTreeWidgetItem* rootItem = InsertSubtree(root, nullptr, counter);
    addTopLevelItem(rootItem);
    if (m_app.Settings().ExpandTree)
        expandAll();
    resizeColumnToContents(0);
    scrollToItem(rootItem, QAbstractItemView::PositionAtTop);
    m_bThumbsOff = static_cast<long long>(counter + 1) * m_nThumbWidth * m_nThumbHeight > kMaxThumbnailPixels;
    emit thumbnailsOffChanged(m_bThumbsOff);
    if (m_nThumbWidth <= 0 || m_bThumbsOff)
        return;

    const CTesuExpression& expression = *doc->m_pExpression;
    std::shared_ptr<const Raster> input;
    if (expression.m_bUsesPicture)
        input = m_app.Picture().SharedPicture();
    m_pThumbJob = MakeTask(root, std::move(input));
    if (!m_pThumbJob->target.Create(m_nThumbWidth, m_nThumbHeight)) {
        m_pThumbJob.reset();
        return;
    }
    m_pThumbJob->job.m_pImageList = &m_pThumbJob->images;
    if (!StartTask(*m_pThumbJob, this))
        m_pThumbJob.reset();
}

QTreeWidgetItem* CLeftView::InsertSubtree(const ExprNode* node, QTreeWidgetItem* parent, int& counter)
{
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(FormatNodeLabel(*node))));
    if (parent)
        parent->addChild(item);
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    item->setData(0, kIndexRole, counter);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    if (node->kind >= 0 && node->kind < kFirstFunction) {
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
    }
    if (node->kind >= 0 && node->kind < kKindCount)
        for (int i = 0; i < KindArity[node->kind] && i < 3; ++i)
            if (node->child[i]) {
                ++counter;
                InsertSubtree(node->child[i], item, counter);
            }
    return item;
}

void CLeftView::ExpandBranch(QTreeWidgetItem* item, bool expand)
{
    if (!item)
        return;
    item->setExpanded(expand);
    for (int i = 0; i < item->childCount(); ++i)
        ExpandBranch(item->child(i), expand);
}

void CLeftView::customEvent(QEvent* event)
{
    AcquirePostedCalcEvents();
    if (event->type() != CalcProgressEvent::kType) {
        QTreeWidget::customEvent(event);
        return;
    }
    const auto* progress = static_cast<CalcProgressEvent*>(event);
    if (m_pThumbJob && progress->Serial() == m_pThumbJob->serial && progress->Progress() == 0) {
        m_pThumbJob->job.Join();
        AttachThumbnails();
    }
}

void CLeftView::AttachThumbnails()
{
    const std::vector<Raster>& images = m_pThumbJob->images;
    m_thumbIcons.clear();
    m_thumbIcons.reserve(images.size());
    for (const Raster& image : images)
        m_thumbIcons.push_back(QIcon(QPixmap::fromImage(RasterToImage(image))));
    std::vector<QTreeWidgetItem*> items;
    if (QTreeWidgetItem* root = topLevelItemCount() > 0 ? topLevelItem(0) : nullptr)
        Collect(root, items);
    // One change for the whole tree: the model's notice of each item would have the view
    // lay out its rows again for every one of thousands.
    {
        const QSignalBlocker quiet(model());
        for (QTreeWidgetItem* item : items) {
            const int index = ItemIndex(item);
            if (index >= 0 && static_cast<std::size_t>(index) < m_thumbIcons.size())
                item->setIcon(0, m_thumbIcons[static_cast<std::size_t>(index)]);
        }
    }
    scheduleDelayedItemsLayout();
    resizeColumnToContents(0);
    m_bThumbsAttached = true;
    emit thumbnailsAttached();
}

QRect CLeftView::GetTreeExtent() const
{
    QRect extent;
    std::vector<const QTreeWidgetItem*> pending;
    if (topLevelItemCount() == 0)
        return extent;
    pending.push_back(topLevelItem(0));
    while (!pending.empty()) {
        const QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        extent = extent.united(visualItemRect(item));
        if (item->isExpanded())
            for (int i = item->childCount() - 1; i >= 0; --i)
                pending.push_back(item->child(i));
    }
    return extent;
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's request comes through the viewport (its position is the viewport's), the
    // keyboard's through the view; both are taken at the mouse's place on the screen.
    const QPoint global = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QCursor::pos();
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(global));
    if (item) {
        SetContextItem(item);
        m_pTreeMenu->popup(global);
    } else {
        m_pLeftMenu->popup(global);
    }
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
            SetContextItem(item);
            OnAsNewPicture();
        }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CLeftView::OnAsNewPicture()
{
    if (QTreeWidgetItem* item = ContextItem())
        emit newPictureFromBranch(ItemNode(item));
}

QImage CLeftView::RenderFullTree(bool forClipboard)
{
    const QRect extent = GetTreeExtent();
    if (extent.isEmpty())
        return {};
    const int thumb = m_app.Settings().ThumbSize;
    const QSize saved = size();
    const QSize full(extent.width() + 70 + thumb, extent.height() + (forClipboard ? thumb / 2 : thumb));
    resize(full + QSize(frameWidth() * 2, frameWidth() * 2));
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    QImage image(full, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPalette savedPalette = palette();
    SetBackground(Qt::white);
    viewport()->render(&image);
    setPalette(savedPalette);
    resize(saved);
    return image;
}

void CLeftView::PreparePrinting()
{
    m_printImage = RenderFullTree();
    m_nPagesAcross = m_printImage.isNull() ? 0 : m_printImage.width() / kPageWidth + 1;
    m_nPagesDown = m_printImage.isNull() ? 0 : m_printImage.height() / kPageHeight + 1;
}

void CLeftView::PrintPage(QPainter& painter, const QRect& page, int pageNumber)
{
    if (m_printImage.isNull() || m_nPagesAcross <= 0 || pageNumber < 1)
        return;
    const int column = (pageNumber - 1) % m_nPagesAcross;
    const int row = (pageNumber - 1) / m_nPagesAcross;
    // A page shows 1000 x 1400 units of the tree, scaled to the page's height, with a margin
    // of (100, 200) units.
    const double scale = static_cast<double>(page.height()) / kPageHeight;
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    painter.translate(100, 200);
    const QRect source(column * kPageWidth, row * kPageHeight, kPageWidth, kPageHeight);
    painter.drawImage(QPoint(0, 0), m_printImage, source);
    painter.restore();
}

// --- editing ------------------------------------------------------------------------------------

QTreeWidgetItem* CLeftView::ItemOf(const QPersistentModelIndex& index) const
{
    return index.isValid() ? itemFromIndex(index) : nullptr;
}

QTreeWidgetItem* CLeftView::ContextItem() const
{
    return ItemOf(m_hContextItem);
}

void CLeftView::SetContextItem(QTreeWidgetItem* item)
{
    m_hContextItem = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
}

QTreeWidgetItem* CLeftView::ParentOf(QTreeWidgetItem* item)
{
    return item->parent() ? item->parent() : invisibleRootItem();
}

QLineEdit* CLeftView::LabelEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
}

bool CLeftView::TakeSnapshot(bool push)
{
    m_pPendingSnapshot.reset();
    CTesuDoc* doc = GetDocument();
    if (!doc)
        return false;
    auto snapshot = std::make_unique<CTesuExpression>(doc->m_pExpression->Context());
    snapshot->ResetPool();
    m_pPendingSnapshot = std::move(snapshot);
    m_pendingRevision = doc->Revision();
    if (!doc->RebuildExpression(m_pPendingSnapshot.get()))
        return false;   // stays pending until the next label edit begins
    if (push)
        PushUndo(std::move(m_pPendingSnapshot), m_pendingRevision);
    return true;
}

bool CLeftView::CommitTree(std::unique_ptr<CTesuExpression> snapshot, std::uint64_t revision)
{
    CTesuDoc* doc = GetDocument();
    if (!doc)
        return false;
    doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
    if (!doc->RebuildExpression(nullptr))
        return false;
    PushUndo(std::move(snapshot), revision);
    doc->UpdateAllViews(nullptr, HINT_REFRESH);
    return true;
}

void CLeftView::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    ++m_nLabelEdit;
    m_strOldLabel = item->text(0);
    TakeSnapshot(false);
}

void CLeftView::OnEndLabelEdit(QTreeWidgetItem* item, const QString& text)
{
    CTesuDoc* doc = GetDocument();
    // An unchanged label is no edit: no undo step, no new calculation.
    if (!item || !doc || text == m_strOldLabel)
        return;
    item->setText(0, text);
    // The labels are checked before the calculations stop: a rejected text leaves the
    // picture and the thumbnails as they are, finished or still being calculated.
    CTesuExpression candidate(doc->m_pExpression->Context());
    candidate.ResetPool();
    if (!doc->RebuildExpression(&candidate, false)) {
        // The tree shows the label in effect while the message says why the text was refused.
        m_pPendingSnapshot.reset();
        item->setText(0, m_strOldLabel);
        doc->ShowNotAccepted();
        ReopenLabelEditor(item, text);
        return;
    }
    CommitTree(std::move(m_pPendingSnapshot), m_pendingRevision);
}

void CLeftView::ReopenLabelEditor(QTreeWidgetItem* item, const QString& rejected)
{
    setCurrentItem(item);
    scrollToItem(item);
    editItem(item);
    if (QLineEdit* editor = LabelEditor()) {
        editor->setText(rejected);
        editor->selectAll();
        editor->setFocus(Qt::OtherFocusReason);
    }
}

void CLeftView::OnEditNode()
{
    if (QTreeWidgetItem* item = ContextItem()) {
        setCurrentItem(item);
        scrollToItem(item);
        editItem(item);
    }
}

void CLeftView::keyPressEvent(QKeyEvent* event)
{
    // F2 edits the selected item's label; the control's own handling follows.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        const QList<QTreeWidgetItem*> selected = selectedItems();
        if (QTreeWidgetItem* item = selected.isEmpty() ? currentItem() : selected.first()) {
            setCurrentItem(item);
            editItem(item);
        }
    }
    QTreeWidget::keyPressEvent(event);
}

QTreeWidgetItem* CLeftView::CopyBranch(QTreeWidgetItem* parent, const QTreeWidgetItem* source, QTreeWidgetItem* before)
{
    // The copy is made whole before it is inserted: the source may lie below the place.
    QTreeWidgetItem* copy = CloneBranch(source);
    const int at = before ? parent->indexOfChild(before) : -1;
    parent->insertChild(at >= 0 ? at : parent->childCount(), copy);
    ExpandBranch(copy, false);
    setCurrentItem(copy);
    return copy;
}

void CLeftView::OnInsertNode()
{
    QTreeWidgetItem* context = ContextItem();
    if (!context || !TakeSnapshot(false))
        return;
    // Where the new node will stand: in the context item's place.
    std::vector<int> place;
    for (QTreeWidgetItem* at = context; at; at = at->parent())
        place.insert(place.begin(), (at->parent() ? at->parent() : invisibleRootItem())->indexOfChild(at));
    QTreeWidgetItem* parent = ParentOf(context);
    auto* node = new QTreeWidgetItem(QStringList(QStringLiteral("id")));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    node->setData(0, kIndexRole, context->data(0, kIndexRole));
    node->setIcon(0, context->icon(0));
    parent->insertChild(parent->indexOfChild(context), node);
    CopyBranch(node, context, nullptr);
    delete context;
    // The new node is part of the expression at once, so that saving keeps it and the
    // document is marked modified. A tree that an "id" makes too deep is refused, and the
    // tree shows the expression as it was.
    if (!CommitTree(std::move(m_pPendingSnapshot), m_pendingRevision)) {
        if (CTesuDoc* doc = GetDocument())
            doc->UpdateAllViews(nullptr, HINT_REFRESH);
        return;
    }
    QTreeWidgetItem* inserted = invisibleRootItem();
    for (int index : place)
        inserted = inserted ? inserted->child(index) : nullptr;
    if (inserted) {
        setCurrentItem(inserted);
        scrollToItem(inserted);
    }
}

bool CLeftView::DropBranch(QTreeWidgetItem* dragged, QTreeWidgetItem* target, bool copy)
{
    if (!dragged || !target || dragged == target || target->treeWidget() != this)
        return false;
    // A branch of another document's tree is always copied.
    const bool foreign = dragged->treeWidget() != this;
    if (foreign)
        copy = true;
    if (!copy && IsInBranch(target, dragged)) {
        m_app.Ui().Message(this, QStringLiteral("Tesu"), QStringLiteral("An item can't be dropped onto one of its children"),
                           UiServices::Icon::Warning);
        return false;
    }
    if (!TakeSnapshot(true))
        return false;

    QTreeWidgetItem* targetParent = ParentOf(target);
    if (copy) {
        CopyBranch(targetParent, dragged, target);
        delete target;
    } else if (ParentOf(dragged) == targetParent) {
        // Among siblings: the branch moves to the target's place.
        CopyBranch(targetParent, dragged, target);
        delete dragged;
    } else {
        // The branch takes the target's place; when the target is one of its ancestors it
        // goes with the target.
        const bool draggedGoesWithTarget = IsInBranch(dragged, target);
        CopyBranch(targetParent, dragged, target);
        delete target;
        if (!draggedGoesWithTarget)
            delete dragged;
    }
    m_hDragItem = QPersistentModelIndex();
    if (!CommitTree(nullptr, 0)) {
        // Not an expression (a copy made the tree too deep): the step is taken back, and the
        // tree shows the unchanged expression again.
        m_undoNodes -= m_undoList.front().expression->NodesHandedOut();
        m_undoList.pop_front();
        if (CTesuDoc* doc = GetDocument())
            doc->UpdateAllViews(nullptr, HINT_REFRESH);
        return false;
    }
    return true;
}

void CLeftView::OnUndo()
{
    CTesuDoc* doc = GetDocument();
    if (!doc || m_undoList.empty())
        return;
    doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
    UndoStep step = std::move(m_undoList.front());
    m_undoList.pop_front();
    m_undoNodes -= step.expression->NodesHandedOut();
    doc->m_pExpression = std::move(step.expression);
    doc->RestoreRevision(step.revision);
    doc->UpdateAllViews(nullptr, HINT_REFRESH);
}

void CLeftView::OnEditCopy()
{
    if (QLineEdit* editor = LabelEditor()) {
        if (editor->hasSelectedText())
            m_app.Ui().SetClipboardText(editor->selectedText());
        return;
    }
    const QImage picture = RenderFullTree(true);
    if (!picture.isNull())
        m_app.Ui().SetClipboardImage(picture);
}

bool CLeftView::CanPaste() const
{
    return IsEditingLabel() && !m_app.Ui().ClipboardText().isEmpty();
}

void CLeftView::OnEditPaste()
{
    QLineEdit* editor = LabelEditor();
    if (!editor)
        return;
    const QString text = m_app.Ui().ClipboardText();
    if (!text.isEmpty())
        editor->insert(text);
}

void CLeftView::OnExpandFully()
{
    if (QTreeWidgetItem* item = ContextItem()) {
        ExpandBranch(item, true);
        setCurrentItem(item);
        scrollToItem(item);
    }
}

void CLeftView::OnCollapseFully()
{
    if (QTreeWidgetItem* item = ContextItem())
        ExpandBranch(item, false);
}

// --- dragging -----------------------------------------------------------------------------------

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    m_pressPos = event->position().toPoint();
    QTreeWidget::mousePressEvent(event);
}

void CLeftView::startDrag(Qt::DropActions)
{
    QTreeWidgetItem* item = itemAt(m_pressPos);
    // The root stays where it is.
    if (!item || !item->parent() || m_bDragging)
        return;
    const QRect rect = visualItemRect(item);
    if (rect.isEmpty())
        return;
    const QPixmap row = viewport()->grab(rect);
    if (row.isNull())
        return;
    // Half transparent, so that the drop target shows through.
    m_pDragImage = std::make_unique<QPixmap>(row.size());
    m_pDragImage->setDevicePixelRatio(row.devicePixelRatio());
    m_pDragImage->fill(Qt::transparent);
    {
        QPainter painter(m_pDragImage.get());
        painter.setOpacity(0.6);
        painter.drawPixmap(0, 0, row);
    }
    m_hDragItem = QPersistentModelIndex(indexFromItem(item));
    m_bDragging = true;
    g_pDragSource = this;
    auto* data = new QMimeData;
    data->setData(kBranchMimeType, item->text(0).toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(*m_pDragImage);
    drag->setHotSpot(m_pressPos - rect.topLeft());
    if (m_dragRunner)
        m_dragRunner(*drag);
    else
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    drag->deleteLater();
    EndDrag();
}

void CLeftView::EndDrag()
{
    if (g_pDragSource == this)
        g_pDragSource = nullptr;
    m_dragTimer.stop();
    SetDropTarget(nullptr);
    m_bDragging = false;
    m_hDragItem = QPersistentModelIndex();
    m_pDragImage.reset();
}

// The tree a drag comes from, when it is a branch of one of this program's trees.
static CLeftView* DragSource(const QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(kBranchMimeType))
        return nullptr;
    CLeftView* source = g_pDragSource.data();
    return source && source->IsDragging() ? source : nullptr;
}

void CLeftView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DragSource(event)) {
        event->ignore();
        return;
    }
    event->accept();
    dragMoveEvent(event);
}

void CLeftView::dragMoveEvent(QDragMoveEvent* event)
{
    CLeftView* source = DragSource(event);
    if (!source) {
        event->ignore();
        return;
    }
    m_dragTimer.stop();
    m_dragPos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(m_dragPos);
    SetDropTarget(item);
    if (item) {
        const bool copy = source != this || (event->modifiers() & Qt::ShiftModifier);
        event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    const int height = viewport()->height();
    const bool nearEdge = (m_dragPos.y() >= 0 && m_dragPos.y() <= kScrollMargin) ||
                          (m_dragPos.y() >= height - kScrollMargin && m_dragPos.y() <= height);
    if (nearEdge || (item && item->childCount() > 0 && !item->isExpanded()))
        m_dragTimer.start(kHoverDelay, this);
}

void CLeftView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dragTimer.stop();
    SetDropTarget(nullptr);
}

void CLeftView::dropEvent(QDropEvent* event)
{
    m_dragTimer.stop();
    SetDropTarget(nullptr);
    CLeftView* source = DragSource(event);
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!source || !target) {
        event->ignore();
        return;
    }
    const bool copy = source != this || (event->modifiers() & Qt::ShiftModifier);
    event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
    // The drop is carried out once the drag has ended: the source's drag loop must not find
    // its items gone, and a message must not open inside it.
    const QPersistentModelIndex dragged = source->m_hDragItem;
    const QPersistentModelIndex at(indexFromItem(target));
    QPointer<CLeftView> from(source);
    QMetaObject::invokeMethod(
        this,
        [this, from, dragged, at, copy] {
            if (!from)
                return;
            QTreeWidgetItem* draggedItem = from->ItemOf(dragged);
            QTreeWidgetItem* targetItem = ItemOf(at);
            if (draggedItem && targetItem)
                DropBranch(draggedItem, targetItem, copy);
        },
        Qt::QueuedConnection);
}

void CLeftView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_dragTimer.timerId()) {
        QTreeWidget::timerEvent(event);
        return;
    }
    m_dragTimer.start(kScrollInterval, this);
    const int height = viewport()->height();
    const bool top = m_dragPos.y() >= 0 && m_dragPos.y() <= kScrollMargin;
    const bool bottom = m_dragPos.y() >= height - kScrollMargin && m_dragPos.y() <= height;
    if (top || bottom) {
        QScrollBar* bar = verticalScrollBar();
        const int before = bar->value();
        bar->triggerAction(top ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        if (bar->value() != before) {
            SetDropTarget(itemAt(m_dragPos));
            return;
        }
        m_dragTimer.stop();
    }
    QTreeWidgetItem* item = itemAt(m_dragPos);
    if (item && item->childCount() > 0 && !item->isExpanded()) {
        item->setExpanded(true);
        m_dragTimer.stop();
    }
}

QTreeWidgetItem* CLeftView::DropTarget() const
{
    return ItemOf(m_hDropTarget);
}

void CLeftView::SetDropTarget(QTreeWidgetItem* item)
{
    const QPersistentModelIndex index = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (index == m_hDropTarget)
        return;
    m_hDropTarget = index;
    viewport()->update();
}

void CLeftView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_hDropTarget.isValid()) {
        QTreeWidget::drawRow(painter, option, index);
        return;
    }
    // While a drag is over the tree only the drop target is shown highlighted: a selected
    // item elsewhere is drawn in the colours of the others.
    QStyleOptionViewItem row(option);
    const bool target = index == QModelIndex(m_hDropTarget);
    if (target) {
        row.state |= QStyle::State_Selected;
    } else {
        row.state &= ~QStyle::State_Selected;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            row.palette.setColor(group, QPalette::Highlight, row.palette.color(group, QPalette::Base));
            row.palette.setColor(group, QPalette::HighlightedText, row.palette.color(group, QPalette::Text));
        }
    }
    QTreeWidget::drawRow(painter, row, index);
    if (target) {
        const QRect rect = visualRect(index).adjusted(0, 0, -1, -1);
        painter->save();
        painter->setPen(palette().color(QPalette::Highlight));
        painter->drawRect(rect);
        painter->restore();
    }
}
