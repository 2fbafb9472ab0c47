// The tree view: rows from the expression model, thumbnails from one background pass, the label
// editor, drag and drop, the clipboard and menus.
#include "expressiontreeview.h"

#include "appcontext.h"
#include "calcwatcher.h"
#include "commands.h"
#include "document.h"
#include "expressionmodel.h"
#include "inputpicture.h"
#include "treepicture.h"
#include "uiservices.h"
#include "viewsettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

const QColor kUnfocusedBackground(0xCF, 0xCF, 0xCF);
const QColor kFocusedBackground(0xFF, 0xFF, 0xFF);

// The label editor keeps what the user types: a view hands an open editor the row's data again
// whenever the row changes (its thumbnail arriving, say), which would throw the typing away.
class LabelDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor->property(kFilled).toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        editor->setProperty(kFilled, true);
    }

private:
    static constexpr const char* kFilled = "tesuLabelFilled";
};

} // namespace

ExpressionTreeView::ExpressionTreeView(AppContext& app, Document& document, QWidget* parent)
    : QTreeView(parent), m_app(app), m_document(document)
{
    setObjectName(QStringLiteral("expressionTree"));
    m_model = new ExpressionModel(document, this);
    setModel(m_model);
    setItemDelegate(new LabelDelegate(this));
    header()->hide();
    // The column is as wide as its rows, measured when what it shows changes size (rows come or
    // go, open or close, a label changes), once per turn of the event loop. Qt's own resizing
    // to contents measured every row again on every change of any row, thumbnails included: a
    // tree of thousands of rows froze the window while its thumbnails arrived.
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    // Deep rows of large trees are measured too; a few thousand rows are measured quickly.
    header()->setResizeContentsPrecision(10000);
    m_measure = new QTimer(this);
    m_measure->setSingleShot(true);
    m_measure->setInterval(0);
    connect(m_measure, &QTimer::timeout, this, [this] { resizeColumnToContents(0); });
    setRootIsDecorated(true);
    // Every row is one line beside a thumbnail or its placeholder of the same size: the view
    // measures one row instead of every row of a tree of many thousands.
    setUniformRowHeights(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A drop puts the branch onto the node under it; the tree scrolls and opens branches while
    // a drag rests near its edge or over a closed branch.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(true);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setAutoScroll(true);
    setAutoExpandDelay(500);
    setWhatsThis(tr(
        "The expression of the picture, one item per function, each with a small picture of its own branch.\n\n"
        "Drag an item onto another item to put its branch in that item's place (onto an item of the same "
        "function: to move it among the arguments). Hold Shift while you drop to put a copy there instead "
        "and keep the branch where it is. Drop it onto an item in the tree of another picture's window to "
        "put a copy of the branch there: that picture changes and can undo it, this one stays as it is.\n\n"
        "F2 or a click on the selected item edits its label; a double click opens its branch as a new picture. "
        "Copy and Paste take branches as text, to and from other pictures and other programs."));
    SetBackground(kUnfocusedBackground);

    m_treeMenu = new QMenu(this);
    QAction* asNew = AddCommand(m_treeMenu, command::kAsNewPicture, &ExpressionTreeView::AsNewPicture);
    m_treeMenu->setDefaultAction(asNew);
    asNew->setStatusTip(tr("Open this branch as a picture of its own; drag it onto an item of another picture's "
                           "tree to copy it there"));
    asNew->setWhatsThis(tr("Opens this branch as a picture of its own in a new window; so does a double click on the "
                           "item. To cross two pictures, drag an item of one picture's tree onto an item of the "
                           "other's: a copy of the branch takes that item's place there."));
    m_treeMenu->addSeparator();
    QAction* insert = AddCommand(m_treeMenu, command::kInsertNode, &ExpressionTreeView::InsertNode);
    insert->setWhatsThis(tr("Inserts an \"id\" node above this one and opens its label, to be renamed into the "
                            "function you want."));
    QAction* edit = AddCommand(m_treeMenu, command::kEditNode, &ExpressionTreeView::EditNode);
    edit->setStatusTip(tr("Edit the label of this node; drag a node onto another to move its branch there, with "
                          "Shift to copy it"));
    edit->setWhatsThis(tr("Edits the label of this node: a function name (sin, plus, ...) or a constant such as "
                          "BW(0.500). To move a branch, drag it onto another item; hold Shift while you drop to "
                          "copy it instead."));
    AddCommand(m_treeMenu, command::kDeleteNode, &ExpressionTreeView::DeleteNode);
    m_treeMenu->addSeparator();
    AddCommand(m_treeMenu, command::kCut, &ExpressionTreeView::Cut);
    AddCommand(m_treeMenu, command::kCopy, &ExpressionTreeView::Copy);
    AddCommand(m_treeMenu, command::kPaste, &ExpressionTreeView::Paste);
    m_treeMenu->addSeparator();
    AddCommand(m_treeMenu, command::kExpandFully, &ExpressionTreeView::ExpandFully);
    AddCommand(m_treeMenu, command::kCollapseFully, &ExpressionTreeView::CollapseFully);
    m_treeMenu->addSeparator();
    const auto addSettings = [this](QMenu* menu, const char* name) {
        QAction* settings = menu->addAction(tr("&Settings..."));
        settings->setObjectName(QString::fromLatin1(name));
        settings->setStatusTip(CommandPrompt(command::kTreeSettings));
        connect(settings, &QAction::triggered, this, &ExpressionTreeView::settingsRequested);
    };
    addSettings(m_treeMenu, "treeMenuSettings");

    m_emptyAreaMenu = new QMenu(this);
    AddCommand(m_emptyAreaMenu, command::kCopy, &ExpressionTreeView::Copy);
    addSettings(m_emptyAreaMenu, "emptyAreaMenuSettings");

    // After every change the tree shows the new expression, opened as the settings say, with
    // the edited node selected; the thumbnails the change took are calculated anew.
    connect(&document, &Document::aboutToChange, this, &ExpressionTreeView::StopThumbnails);
    // A change that does not come from the open editor (Undo, Generate Random, a drop from
    // another window) closes it: its text was typed over the former expression.
    connect(&document, &Document::aboutToChange, this, [this] {
        if (!m_committing)
            DiscardEditing();
    });
    connect(m_model, &ExpressionModel::expressionShown, this, &ExpressionTreeView::FollowExpression);
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, changed, this, &ExpressionTreeView::MeasureColumnLater);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ExpressionTreeView::MeasureColumnLater);
    // A changed label widens the column when it needs more room; it never narrows it, which
    // only a measure of every row could (rows going or closing measure them all).
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    WidenColumnFor(first, last);
            });
    connect(this, &QTreeView::expanded, this, &ExpressionTreeView::MeasureColumnLater);
    connect(this, &QTreeView::collapsed, this, &ExpressionTreeView::MeasureColumnLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (!m_app.Settings().ExpandTree)
            return;
        for (int row = first; row <= last; ++row)
            expandRecursively(m_model->index(row, 0, parent));
    });
    connect(&document, &Document::inputPictureChanged, this, &ExpressionTreeView::RedoThumbnails);
    connect(&document, &Document::pictureSizeChanged, this, &ExpressionTreeView::RedoThumbnails);
    // A refused edit is told once the editor has closed, and the editor opens again on the
    // text; never inside the editor's own end. A command that ends the edit tells it at once.
    connect(m_model, &ExpressionModel::editRefused, this,
            [this](const QModelIndex& index, const QString& text, const QString& reason) {
                if (m_finishing) {
                    m_finishRefusal = Refusal{QPersistentModelIndex(index), text, reason};
                    return;
                }
                QMetaObject::invokeMethod(
                    this, [this, at = QPersistentModelIndex(index), text, reason] { ShowRefusal(at, text, reason); },
                    Qt::QueuedConnection);
            });
    connect(m_model, &ExpressionModel::dropRefused, this, [this](const QString& message) {
        m_app.Ui().Message(this, tr("Tesu"), message, UiServices::Icon::Warning);
    }, Qt::QueuedConnection);

    SetThumbnailSize(app.Settings().ThumbSize);
    FollowExpression();
}

ExpressionTreeView::~ExpressionTreeView()
{
    DiscardEditing();
    StopThumbnails();
}

void ExpressionTreeView::commitData(QWidget* editor)
{
    m_committing = true;
    QTreeView::commitData(editor);
    m_committing = false;
}

bool ExpressionTreeView::FinishEditing()
{
    QLineEdit* editor = LabelEditor();
    if (!editor)
        return true;
    // As Return would: the text goes to the model, which takes it or refuses it.
    m_finishing = true;
    m_finishRefusal.reset();
    commitData(editor);
    m_finishing = false;
    if (m_finishRefusal) {
        // Told as after Return: the editor closes (a message box taking its focus would make
        // it hand the text over again), the reason is shown, and the text opens again for
        // correction. The command that asked waits for it.
        const Refusal refusal = *m_finishRefusal;
        m_finishRefusal.reset();
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        ShowRefusal(refusal.index, refusal.text, refusal.reason);
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void ExpressionTreeView::DiscardEditing()
{
    // Closed without its text being taken: the editor would otherwise hand it over when it
    // loses the focus on its way out.
    if (QLineEdit* editor = LabelEditor())
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

QAction* ExpressionTreeView::AddCommand(QMenu* menu, const char* name, void (ExpressionTreeView::*handler)())
{
    QAction* action = MakeCommandAction(name, menu);
    action->setShortcutVisibleInContextMenu(true);
    // The shortcuts are the window's; inside the menu they only show.
    action->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void ExpressionTreeView::SetBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
}

void ExpressionTreeView::focusInEvent(QFocusEvent* event)
{
    SetBackground(kFocusedBackground);
    QTreeView::focusInEvent(event);
}

void ExpressionTreeView::focusOutEvent(QFocusEvent* event)
{
    SetBackground(kUnfocusedBackground);
    QTreeView::focusOutEvent(event);
}

void ExpressionTreeView::SetThumbnailSize(int size)
{
    if (size > 0) {
        m_thumbnailSize = size;
        setIndentation(size);
    }
    const QSize shown = m_thumbnailSize > 0 ? QSize(m_thumbnailSize, m_thumbnailSize) : QSize();
    setIconSize(shown);
    MeasureColumnLater();
    RedoThumbnails();
}

void ExpressionTreeView::MeasureColumnLater()
{
    m_measure->start();
}

void ExpressionTreeView::WidenColumnFor(const QModelIndex& first, const QModelIndex& last)
{
    if (m_measure->isActive())
        return;   // every row is measured anyway
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int width = header()->sectionSize(0);
    for (int row = first.row(); row <= last.row(); ++row) {
        const QModelIndex index = first.siblingAtRow(row);
        if (!visualRect(index).isValid())
            continue;   // under a closed branch
        int depth = rootIsDecorated() ? 1 : 0;
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            ++depth;
        width = std::max(width, depth * indentation() + itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    if (width > header()->sectionSize(0))
        header()->resizeSection(0, width);
}

int ExpressionTreeView::ColumnWidth()
{
    if (m_measure->isActive()) {
        m_measure->stop();
        resizeColumnToContents(0);
    }
    return header()->sectionSize(0);
}

void ExpressionTreeView::Refresh(int thumbnailSize)
{
    SetThumbnailSize(thumbnailSize);
    if (m_app.Settings().ExpandTree) {
        expandAll();
        return;
    }
    // Down to the root item, which becomes the current one if the current one is hidden now.
    collapseAll();
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.parent().isValid())
        setCurrentIndex(m_model->index(0, 0));
    scrollToTop();
}

void ExpressionTreeView::FollowExpression()
{
    // A whole new expression opens as the settings say; after an edit what was open stays
    // open, and new rows open as they come.
    if (m_app.Settings().ExpandTree && !m_document.ChangedBranch())
        expandAll();
    const QModelIndex focus = m_document.Focus() ? m_model->IndexOf(*m_document.Focus()) : QModelIndex();
    if (focus.isValid()) {
        setCurrentIndex(focus);
        scrollTo(focus);
    }
    StartThumbnails();
}

bool ExpressionTreeView::IsCalculating() const
{
    return m_thumbnails && m_thumbnails->IsRunning();
}

void ExpressionTreeView::StopThumbnails()
{
    CalcWatcher::Dispose(m_thumbnails);
}

void ExpressionTreeView::RedoThumbnails()
{
    // Thumbnails of another size or of another input picture are not this tree's: the rows
    // show their labels only until the new ones arrive.
    StopThumbnails();
    m_model->ClearThumbnails();
    StartThumbnails();
}

void ExpressionTreeView::StartThumbnails()
{
    StopThumbnails();
    m_thumbnailsAttached = false;
    const bool off = static_cast<long long>(m_model->NodeCount()) * m_thumbnailSize * m_thumbnailSize >
                     kMaxThumbnailPixels;
    if (off != m_thumbnailsOff) {
        m_thumbnailsOff = off;
        emit thumbnailsOffChanged(off);
    }
    m_model->SetThumbnailSize(m_thumbnailSize > 0 && !off ? QSize(m_thumbnailSize, m_thumbnailSize) : QSize());
    if (m_thumbnailSize <= 0 || off || m_model->NodeCount() == 0)
        return;
    // Every picture is still the tree's own (an edit that changed nothing).
    if (!m_model->LacksThumbnails()) {
        m_thumbnailsAttached = true;
        return;
    }
    const Expression& expression = m_document.Tree();
    CalcWatcher::Request request;
    request.root = expression.GetRoot();
    if (expression.m_usesPicture)
        request.input = m_app.Picture().SharedPicture();
    request.width = request.height = m_thumbnailSize;
    request.thumbnails = true;
    m_thumbnails = new CalcWatcher(request, this);
    if (!m_thumbnails->Started()) {
        StopThumbnails();
        return;
    }
    connect(m_thumbnails, &CalcWatcher::finished, this, &ExpressionTreeView::ApplyThumbnails);
}

void ExpressionTreeView::ApplyThumbnails()
{
    CalcWatcher* watcher = m_thumbnails;
    m_thumbnails = nullptr;
    const std::vector<Raster> images = watcher->TakeThumbnails();
    watcher->deleteLater();
    // Only the rows whose pictures the last changes took convert theirs.
    m_model->SetThumbnails(images);
    m_thumbnailsAttached = true;
    emit thumbnailsAttached();
}

QModelIndex ExpressionTreeView::ContextIndex() const
{
    return currentIndex();
}

QLineEdit* ExpressionTreeView::LabelEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()));
}

void ExpressionTreeView::ShowRefusal(const QModelIndex& index, const QString& text, const QString& reason)
{
    QString message = tr("Not accepted");
    if (!reason.isEmpty())
        message += QStringLiteral("\n\n") + reason;
    const QPersistentModelIndex at(index);
    // A refused text handed over because the user went elsewhere (another window, a new
    // document) is not opened again: the editor would take the focus, and the window the user
    // went to would lose it to this one.
    // The window's focus widget, not hasFocus(): the latter is false too while the program's
    // window is not the active one of the desktop, which is no sign that the user went elsewhere.
    // No focus widget at all (the closed editor took it along) is none either.
    QWidget* focus = window()->focusWidget();
    const bool stayed = !focus || focus == this || isAncestorOf(focus);
    m_app.Ui().Message(nullptr, tr("Tesu"), message, UiServices::Icon::Warning);
    // The editor opens again on the refused text, to be corrected.
    if (!at.isValid() || !stayed)
        return;
    setCurrentIndex(at);
    scrollTo(at);
    edit(at);
    if (QLineEdit* editor = LabelEditor()) {
        editor->setText(text);
        editor->selectAll();
        editor->setFocus(Qt::OtherFocusReason);
    }
}

void ExpressionTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // The mouse's request comes through the viewport (its position is the viewport's), the
    // keyboard's through the view, for the current node.
    QModelIndex index;
    QPoint global = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(viewport()->mapFromGlobal(global));
    } else {
        index = currentIndex();
        if (index.isValid())
            global = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (index.isValid()) {
        setCurrentIndex(index);
        m_treeMenu->popup(global);
    } else {
        m_emptyAreaMenu->popup(global);
    }
}

void ExpressionTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            setCurrentIndex(index);
            AsNewPicture();
            return;
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void ExpressionTreeView::mousePressEvent(QMouseEvent* event)
{
    m_pressPosition = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void ExpressionTreeView::keyPressEvent(QKeyEvent* event)
{
    if (state() != EditingState && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_F2 && currentIndex().isValid()) {
            edit(currentIndex());
            return;
        }
        if (event->key() == Qt::Key_Delete && currentIndex().isValid()) {
            DeleteNode();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void ExpressionTreeView::AsNewPicture()
{
    if (const ExprNode* node = m_model->Node(ContextIndex()))
        emit newPictureFromBranch(node);
}

void ExpressionTreeView::InsertNode()
{
    // The new node is selected and its label opened, to be renamed.
    if (m_model->InsertAbove(ContextIndex()))
        edit(currentIndex());
}

void ExpressionTreeView::EditNode()
{
    const QModelIndex index = ContextIndex();
    if (!index.isValid())
        return;
    scrollTo(index);
    edit(index);
}

void ExpressionTreeView::DeleteNode()
{
    m_model->DeleteNode(ContextIndex());
}

namespace {

void SetExpanded(QTreeView& view, const QModelIndex& index, bool expand)
{
    // Children first when closing, so that the whole branch is closed in one pass.
    const int rows = view.model()->rowCount(index);
    for (int row = 0; row < rows; ++row)
        SetExpanded(view, view.model()->index(row, 0, index), expand);
    view.setExpanded(index, expand);
}

} // namespace

void ExpressionTreeView::ExpandFully()
{
    const QModelIndex index = ContextIndex();
    if (!index.isValid())
        return;
    expandRecursively(index);
    scrollTo(index);
}

void ExpressionTreeView::CollapseFully()
{
    const QModelIndex index = ContextIndex();
    if (index.isValid())
        SetExpanded(*this, index, false);
}

void ExpressionTreeView::Copy()
{
    if (QLineEdit* editor = LabelEditor()) {
        if (editor->hasSelectedText())
            m_app.Ui().SetClipboardText(editor->selectedText());
        return;
    }
    // The branch as text for trees and text editors, the whole tree as a picture for others,
    // unless that picture would be too large.
    QMimeData* data = nullptr;
    if (currentIndex().isValid())
        data = m_model->mimeData({currentIndex()});
    if (!data)
        data = new QMimeData;
    const TreePicture tree(*this);
    if (TreePicture::FitsClipboard(tree.ClipboardSize())) {
        const QImage picture = tree.ClipboardImage();
        if (!picture.isNull())
            data->setImageData(picture);
    } else {
        emit statusMessage(tr("The tree is too large to copy as a picture: only its text was copied."));
    }
    data->removeFormat(ExpressionModel::kSourceMimeType);
    m_app.Ui().SetClipboardData(data);
}

void ExpressionTreeView::Cut()
{
    if (QLineEdit* editor = LabelEditor()) {
        if (editor->hasSelectedText()) {
            m_app.Ui().SetClipboardText(editor->selectedText());
            editor->del();
        }
        return;
    }
    if (!currentIndex().isValid())
        return;
    Copy();
    DeleteNode();
}

bool ExpressionTreeView::CanPaste() const
{
    const QMimeData* data = m_app.Ui().ClipboardData();
    if (IsEditingLabel())
        return data && data->hasText();
    return currentIndex().isValid() && ExpressionModel::HoldsBranch(data);
}

void ExpressionTreeView::Paste()
{
    const QMimeData* data = m_app.Ui().ClipboardData();
    if (QLineEdit* editor = LabelEditor()) {
        if (data && data->hasText())
            editor->insert(data->text());
        return;
    }
    m_model->PasteBranch(currentIndex(), data);
}

// --- dragging ---------------------------------------------------------------------------------

Qt::DropAction ExpressionTreeView::DropActionFor(const QDropEvent* event) const
{
    // Within its own tree a branch moves, or with Shift held is copied; from another window it
    // is always copied. Where it comes from its data tell, as they tell the model.
    const bool copy = !m_model->IsOwnBranch(event->mimeData()) || (event->modifiers() & Qt::ShiftModifier);
    return copy ? Qt::CopyAction : Qt::MoveAction;
}

void ExpressionTreeView::startDrag(Qt::DropActions supportedActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !(m_model->flags(index) & Qt::ItemIsDragEnabled))
        return;
    QMimeData* data = m_model->mimeData({index});
    if (!data)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(index);
    const QPixmap row = viewport()->grab(rect);
    if (!row.isNull()) {
        // Half transparent, so that the drop target shows through.
        QPixmap faint(row.size());
        faint.setDevicePixelRatio(row.devicePixelRatio());
        faint.fill(Qt::transparent);
        QPainter painter(&faint);
        painter.setOpacity(0.6);
        painter.drawPixmap(0, 0, row);
        painter.end();
        drag->setPixmap(faint);
        drag->setHotSpot(m_pressPosition - rect.topLeft());
    }
    // The drop itself changes the expression, moves included: nothing is removed here after.
    drag->exec(supportedActions, Qt::MoveAction);
}

void ExpressionTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    QTreeView::dragMoveEvent(event);
    // Qt's view turns away a branch moved onto its own children without a word; taken here, the
    // drop tells the user why it cannot be.
    if (!event->isAccepted() && indexAt(event->position().toPoint()).isValid() &&
        m_model->IsOwnBranch(event->mimeData()) && DropActionFor(event) == Qt::MoveAction)
        event->accept();
    if (event->isAccepted())
        event->setDropAction(DropActionFor(event));
}

void ExpressionTreeView::dropEvent(QDropEvent* event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    const Qt::DropAction action = DropActionFor(event);
    if (!target.isValid() || !m_model->canDropMimeData(event->mimeData(), action, -1, 0, target)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    setState(NoState);
    viewport()->update();
    const bool elsewhere = !m_model->IsOwnBranch(event->mimeData());
    m_model->dropMimeData(event->mimeData(), action, -1, 0, target);
    // Its window comes to the front, with its Undo at hand.
    if (elsewhere)
        emit droppedFromElsewhere();
}
