// The document window: splitter, column widths, the tree pane's width on resize, background commands.
#include "childframe.h"

#include "appservices.h"
#include "commandtable.h"
#include "leftview.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "viewsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace {

int ScrollBarWidth()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

int CaptionHeight()
{
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

// A colour as the settings keep it: red in bits 0-7, green 8-15, blue 16-23.
int SettingOf(const QColor& colour)
{
    return colour.red() | colour.green() << 8 | colour.blue() << 16;
}

} // namespace

CChildFrame::CChildFrame(AppServices& app, CTesuDoc& doc, QWidget* parent)
    : QMdiSubWindow(parent), m_app(app), m_doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setChildrenCollapsible(true);
    m_pTree = new CLeftView(app, m_wndSplitter);
    m_pPicture = new CTesuView(app, m_wndSplitter);
    doc.AddView(m_pTree);
    doc.AddView(m_pPicture);
    m_wndSplitter->addWidget(m_pTree);
    m_wndSplitter->addWidget(m_pPicture);
    // The columns' own minimum is 0: the panes may be as narrow as the layout rules make
    // them, whatever their widgets would like. Space that no rule gives away goes to the
    // picture pane.
    m_pTree->setMinimumWidth(1);
    m_pPicture->setMinimumWidth(1);
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    setWidget(m_wndSplitter);

    const ViewSettings& settings = app.Settings();
    const int treeWidth = (settings.ThumbSize + 2) * app.Generation().Maxlevel;
    const int pictureWidth = static_cast<int>(std::trunc(settings.DisplayX * 1.1));
    SetColumns(treeWidth, pictureWidth);
    m_bSplitterReady = true;
    resize(InitialSize());
}

CChildFrame::~CChildFrame()
{
    // The views go with the splitter; they must not receive hints after that.
    m_doc.RemoveView(m_pTree);
    m_doc.RemoveView(m_pPicture);
}

QSize CChildFrame::InitialSize() const
{
    const ViewSettings& settings = m_app.Settings();
    const int width = (settings.ThumbSize + 2) * m_app.Generation().Maxlevel +
                      static_cast<int>(std::trunc(settings.DisplayX * 1.1)) + 3 * ScrollBarWidth();
    const int height = static_cast<int>(std::trunc(settings.DisplayY * 1.1)) + 2 * CaptionHeight();
    return QSize(width, height);
}

void CChildFrame::InitialUpdate()
{
    m_pTree->OnInitialUpdate();
    m_pPicture->OnInitialUpdate();
}

QColor CChildFrame::BackgroundOf(int command)
{
    switch (command) {
    case ID_BG_BLACK: return QColor(0, 0, 0);
    case ID_BG_DARKGRAY: return QColor(0x40, 0x40, 0x40);
    case ID_BG_SYSTEM: return QApplication::palette().color(QPalette::Button);
    case ID_BG_LIGHTGRAY: return QColor(0xC0, 0xC0, 0xC0);
    case ID_BG_WHITE: return QColor(0xFF, 0xFF, 0xFF);
    default: return QColor();
    }
}

void CChildFrame::OnBackground(int command)
{
    CTesuView* picture = PictureView();
    const QColor colour = BackgroundOf(command);
    if (!picture || !colour.isValid())
        return;
    m_app.Settings().BgColor = SettingOf(colour);
    picture->SetBackgroundColor(colour);
}

bool CChildFrame::HasBackground(int command) const
{
    const CTesuView* picture = PictureView();
    return picture && picture->BackgroundColor() == BackgroundOf(command);
}

void CChildFrame::SetColumns(int tree, int picture)
{
    m_nColumnWidth[0] = std::max(tree, 0);
    m_nColumnWidth[1] = std::max(picture, 0);
    // The splitter shares its width between the panes by the sizes it is given: the tree pane
    // gets its column's width exactly, the picture pane all the rest.
    const int panes = std::max(0, m_wndSplitter->width() - m_wndSplitter->handleWidth());
    const int treePane = std::min(m_nColumnWidth[0], panes);
    m_wndSplitter->setSizes({treePane, panes - treePane});
}

void CChildFrame::LayOutColumns(int cx, int cy)
{
    if (!m_bSplitterReady || !m_pTree)
        return;
    const QRect extent = m_pTree->GetTreeExtent();
    if (extent.isEmpty())
        return;
    const ViewSettings& settings = m_app.Settings();
    // The width the panes share: the client area without the bar between them.
    cx -= m_wndSplitter->handleWidth();
    int w = extent.width() + 70 + settings.ThumbSize;
    const int h = extent.height() + settings.ThumbSize;
    if (cy < h)
        w += ScrollBarWidth();
    int r = static_cast<int>(std::trunc(settings.DisplayX * 1.1));
    if (cx < r + w)
        w = cx - r;
    if (w < 5) {
        w = 5;
        r = cx - 5;
    }
    SetColumns(w, r);
}

void CChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (isMinimized() || !widget())
        return;
    // The first size is the one the frame was created with, and the columns keep the widths
    // they were created with; only later changes of size fit the tree pane to the tree.
    if (!m_bColumnsPlaced) {
        m_bColumnsPlaced = true;
        SetColumns(m_nColumnWidth[0], m_nColumnWidth[1]);
        return;
    }
    LayOutColumns(widget()->width(), widget()->height());
}

void CChildFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    if (m_bShown)
        return;
    m_bShown = true;
    // The area places a new window when both are shown, which may be after this event. A
    // window wider or higher than the area can land with its top-left corner outside, the
    // tree pane out of sight; once placed, the corner is brought inside.
    QTimer::singleShot(0, this, [this] {
        const QPoint at = pos();
        if (at.x() < 0 || at.y() < 0)
            move(std::max(at.x(), 0), std::max(at.y(), 0));
    });
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (m_bCloseWithoutAsking) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The main window asks about unsaved changes and closes the frame itself, later. The
    // request goes out from this frame's own queue, and one at a time: a frame that is
    // deleted first takes its request with it, and a second close before the first is
    // answered asks nothing more.
    event->ignore();
    if (m_bCloseRequested)
        return;
    m_bCloseRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bCloseRequested = false;
            emit closeRequested(this);
        },
        Qt::QueuedConnection);
}
