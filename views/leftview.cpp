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
#include "updatehint.h"
#include "viewsettings.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr int kNodeRole = Qt::UserRole;
constexpr int kIndexRole = Qt::UserRole + 1;

const QColor kUnfocusedBackground(0xCF, 0xCF, 0xCF);
const QColor kFocusedBackground(0xFF, 0xFF, 0xFF);

// Print pages of the tree, in units of the picture the tree is drawn into.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 1400;

void Collect(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& items)
{
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        Collect(item->child(i), items);
}

} // namespace

CLeftView::CLeftView(AppServices& app, QWidget* parent) : QTreeWidget(parent), m_app(app)
{
    m_nThumbWidth = m_nThumbHeight = app.Settings().ThumbSize;
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setUniformRowHeights(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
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
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QAction* asNew = add(m_pTreeMenu, ID_AS_NEW_PICTURE, &CLeftView::OnAsNewPicture, true);
    m_pTreeMenu->setDefaultAction(asNew);
    m_pTreeMenu->addSeparator();
    add(m_pTreeMenu, ID_INSERT_NODE, [] {}, false);
    add(m_pTreeMenu, ID_EDIT_NODE, [] {}, false);
    m_pTreeMenu->addSeparator();
    add(m_pTreeMenu, ID_EXPAND_FULLY, [this] { if (m_hContextItem) ExpandBranch(m_hContextItem, true); }, true);
    add(m_pTreeMenu, ID_COLLAPSE_FULLY, [this] { if (m_hContextItem) ExpandBranch(m_hContextItem, false); }, true);
    m_pTreeMenu->addSeparator();
    m_pTreeMenu->addAction(QStringLiteral("&Settings..."))->setEnabled(false);

    m_pLeftMenu = new QMenu(this);
    add(m_pLeftMenu, ID_EDIT_COPY, [this] { emit copyRequested(); }, true);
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

void CLeftView::PushUndo(std::unique_ptr<CTesuExpression> snapshot)
{
    if (!snapshot)
        return;
    m_undoList.push_front(std::move(snapshot));
    while (m_undoList.size() > static_cast<std::size_t>(kMaxUndo))
        m_undoList.pop_back();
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
    m_hContextItem = nullptr;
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
    int counter = 0;
    QTreeWidgetItem* rootItem = InsertSubtree(root, invisibleRootItem(), counter);
    if (m_app.Settings().ExpandTree)
        ExpandBranch(rootItem, true);
    scrollToItem(rootItem, QAbstractItemView::PositionAtTop);
    if (m_nThumbWidth <= 0)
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
    auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(FormatNodeLabel(*node))));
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
    for (QTreeWidgetItem* item : items) {
        const int index = ItemIndex(item);
        if (index >= 0 && static_cast<std::size_t>(index) < m_thumbIcons.size())
            item->setIcon(0, m_thumbIcons[static_cast<std::size_t>(index)]);
    }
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
        m_hContextItem = item;
        m_pTreeMenu->popup(global);
    } else {
        m_pLeftMenu->popup(global);
    }
}

void CLeftView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (QTreeWidgetItem* item = itemAt(event->position().toPoint())) {
        m_hContextItem = item;
        OnAsNewPicture();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CLeftView::OnAsNewPicture()
{
    emit newPictureFromBranch(ItemNode(m_hContextItem));
}

QImage CLeftView::RenderFullTree()
{
    const QRect extent = GetTreeExtent();
    if (extent.isEmpty())
        return {};
    const int thumb = m_app.Settings().ThumbSize;
    const QSize saved = size();
    const QSize full(extent.width() + 70 + thumb, extent.height() + thumb);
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
