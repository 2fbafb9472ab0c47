// The document window: splitter, column widths, the tree pane's width on resize, backgrounds.
#include "documentwindow.h"

#include "appcontext.h"
#include "commands.h"
#include "document.h"
#include "expressiontreeview.h"
#include "pictureview.h"
#include "settingcolour.h"
#include "treepicture.h"
#include "viewsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QPalette>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace {

int ScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int CaptionHeight()
{
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

} // namespace

DocumentWindow::DocumentWindow(AppContext& app, std::unique_ptr<Document> owned, QWidget* parent)
    : QMdiSubWindow(parent), m_app(app), m_document(std::move(owned))
{
    Document& document = *m_document;
    setAttribute(Qt::WA_DeleteOnClose);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(true);
    m_tree = new ExpressionTreeView(app, document, m_splitter);
    m_picture = new PictureView(app, document, m_splitter);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_picture);
    // The columns' own minimum is 0: the panes may be as narrow as the layout rules make them,
    // whatever their widgets would like. Space that no rule gives away goes to the picture.
    m_tree->setMinimumWidth(1);
    m_picture->setMinimumWidth(1);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    setWidget(m_splitter);

    const ViewSettings& settings = app.Settings();
    // Room for one thumbnail-sized indent per level of a random tree, or for every label of a
    // tree that needs more.
    const int treeWidth = std::max((settings.ThumbSize + 2) * app.Generation().Maxlevel, ReadableTreeWidth());
    const int pictureWidth = static_cast<int>(std::trunc(settings.DisplayX * 1.1));
    SetColumns(treeWidth, pictureWidth);
    m_splitterReady = true;
    resize(InitialSize());

    auto title = [this] {
        setWindowTitle(m_document->Title() + QStringLiteral("[*]"));
        setWindowModified(m_document->IsModified());
    };
    title();
    connect(&document, &Document::titleChanged, this, title);
    connect(&document, &Document::modificationChanged, this, title);
    // A drop from another window's tree makes this window the active one, its Undo at hand.
    connect(m_tree, &ExpressionTreeView::droppedFromElsewhere, this, [this] {
        if (QMdiArea* area = mdiArea())
            area->setActiveSubWindow(this);
    });
}

DocumentWindow::~DocumentWindow()
{
    // Qt's subwindow takes the focus away as it goes, and a label editor that loses the focus
    // hands its text over: an edit left open is dropped here, while this window still is one
    // (the commands that close a window end open edits before, asking about them).
    m_tree->DiscardEditing();
    // The views go before the document they show; they let its calculations go. The focus
    // leaves first: the commands follow it, and must not find this window's views half gone.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    delete m_tree;
    m_tree = nullptr;
    delete m_picture;
    m_picture = nullptr;
}

QSize DocumentWindow::InitialSize() const
{
    const ViewSettings& settings = m_app.Settings();
    const int width = (settings.ThumbSize + 2) * m_app.Generation().Maxlevel +
                      static_cast<int>(std::trunc(settings.DisplayX * 1.1)) + 3 * ScrollBarWidth();
    const int height = static_cast<int>(std::trunc(settings.DisplayY * 1.1)) + 2 * CaptionHeight();
    return QSize(width, height);
}

int DocumentWindow::ReadableTreeWidth() const
{
    // Every visible row whole, beside a vertical scroll bar.
    const QRect extent = TreePicture(*m_tree).Extent();
    return extent.isEmpty() ? 0 : extent.width() + 2 * m_tree->frameWidth() + ScrollBarWidth();
}

QSize DocumentWindow::FittingSize() const
{
    // The initial size, wider by what the tree column needs beyond the settings' width.
    const int settingsColumn = (m_app.Settings().ThumbSize + 2) * m_app.Generation().Maxlevel;
    const QSize initial = InitialSize();
    return QSize(initial.width() + std::max(0, ReadableTreeWidth() - settingsColumn), initial.height());
}

QColor DocumentWindow::BackgroundOf(const char* command)
{
    if (std::strcmp(command, command::kBlackBackground) == 0)
        return QColor(0, 0, 0);
    if (std::strcmp(command, command::kDarkGrayBackground) == 0)
        return QColor(0x40, 0x40, 0x40);
    if (std::strcmp(command, command::kGrayBackground) == 0)
        return QApplication::palette().color(QPalette::Button);
    if (std::strcmp(command, command::kLightGrayBackground) == 0)
        return QColor(0xC0, 0xC0, 0xC0);
    if (std::strcmp(command, command::kWhiteBackground) == 0)
        return QColor(0xFF, 0xFF, 0xFF);
    return {};
}

void DocumentWindow::SetBackground(const char* command)
{
    const QColor colour = BackgroundOf(command);
    if (!colour.isValid())
        return;
    m_app.Settings().BgColor = SettingOfColour(colour);
    m_picture->SetBackgroundColor(colour);
}

bool DocumentWindow::HasBackground(const char* command) const
{
    return m_picture->BackgroundColor() == BackgroundOf(command);
}

void DocumentWindow::SetColumns(int tree, int picture)
{
    m_columnWidth[0] = std::max(tree, 0);
    m_columnWidth[1] = std::max(picture, 0);
    // The splitter shares its width between the panes by the sizes it is given: the tree pane
    // gets its column's width exactly, the picture pane all the rest.
    const int panes = std::max(0, m_splitter->width() - m_splitter->handleWidth());
    const int treePane = std::min(m_columnWidth[0], panes);
    m_splitter->setSizes({treePane, panes - treePane});
}

void DocumentWindow::LayOutColumns(int cx, int cy)
{
    if (!m_splitterReady)
        return;
    const QRect extent = TreePicture(*m_tree).Extent();
    if (extent.isEmpty())
        return;
    const ViewSettings& settings = m_app.Settings();
    // The width the panes share: the client area without the bar between them.
    cx -= m_splitter->handleWidth();
    int w = extent.width() + 70 + settings.ThumbSize;
    const int h = extent.height() + settings.ThumbSize;
    if (cy < h)
        w += ScrollBarWidth();
    int r = static_cast<int>(std::trunc(settings.DisplayX * 1.1));
    if (cx < r + w)
        w = cx - r;
    // The picture column gives way before the tree becomes unreadable.
    const int readable = std::min(ReadableTreeWidth(), cx - 5);
    if (w < readable) {
        w = readable;
        r = cx - w;
    }
    if (w < 5) {
        w = 5;
        r = cx - 5;
    }
    SetColumns(w, r);
}

void DocumentWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (isMinimized() || !widget())
        return;
    // The first size is the one the window was created with, and the columns keep the widths
    // they were created with; only later changes of size fit the tree pane to the tree.
    if (!m_columnsPlaced) {
        m_columnsPlaced = true;
        SetColumns(m_columnWidth[0], m_columnWidth[1]);
        return;
    }
    LayOutColumns(widget()->width(), widget()->height());
}

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The area places a new window when both are shown, which may be after this event. A
    // window wider or higher than the area can land with its top-left corner outside, the
    // tree pane out of sight; once placed, the corner is brought inside.
    QTimer::singleShot(0, this, [this] {
        const QPoint at = pos();
        if (at.x() < 0 || at.y() < 0)
            move(std::max(at.x(), 0), std::max(at.y(), 0));
    });
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // A label typed and not yet entered is a change like any other: it is entered first (a
    // refused text stays open for correction and keeps the window), then unsaved changes are
    // offered for saving. (Qt lets no second close in while the question stands.)
    if (!m_tree->FinishEditing() || !m_app.MayClose(*m_document)) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
