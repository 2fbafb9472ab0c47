// The picture view: calculation in the background, "Working..." with its strip, the centred picture,
// copy, save and printing.
#include "tesuview.h"

#include "appservices.h"
#include "calcprogressevent.h"
#include "calctask.h"
#include "commandtable.h"
#include "imagefile.h"
#include "imageformats.h"
#include "inputpicture.h"
#include "jobparking.h"
#include "imagetypes.h"
#include "rasterimage.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "uiservices.h"
#include "updatehint.h"
#include "viewsettings.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollBar>

namespace {

const QColor kWorkingGreen(0, 255, 0);
const QString kWorking = QStringLiteral("Working...");

// A settings colour (red in bits 0-7, green 8-15, blue 16-23) as a QColor.
QColor ColourFromSetting(int value)
{
    // Example: 0xFF8000 gives red 0, green 128 and blue 255, the reverse of the usual RRGGBB
    // reading.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int LimitSide(int side)
{
    // The cast turns a negative side into a huge number, so one comparison catches both ends: 4095
    // stays, 5000 becomes 4096, and so does -1. Zero passes unchanged.
    return static_cast<unsigned>(side) >= 4096u ? 4096 : side;
}

} // namespace

CTesuView::CTesuView(AppServices& app, QWidget* parent) : QAbstractScrollArea(parent), m_app(app)
{
    m_background = ColourFromSetting(app.Settings().BgColor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // With this attribute Qt does not erase the viewport before painting, so paintEvent has to
    // cover every pixel itself; both of its branches do.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    m_pContextMenu = new QMenu(this);
    // Builds one menu entry from the command table. The disabled entries pass an empty handler
    // because the connection needs one. The view is the connection's context, so the connection
    // ends with the view.
    auto add = [this](int id, auto handler, bool enabled) {
        QAction* action = m_pContextMenu->addAction(CommandMenuText(id));
        const QList<QKeySequence> keys = CommandShortcuts(id);
        if (!keys.isEmpty())
            action->setShortcut(keys.first());
        action->setShortcutVisibleInContextMenu(true);
        action->setStatusTip(CommandPrompt(id));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(ID_EDIT_COPY, &CTesuView::OnEditCopy, true);
    add(ID_CUSTOM_COPY, [] {}, false);
    add(ID_SAVE_BITMAP, &CTesuView::OnSaveBitmap, true);
    add(ID_SAVE_CUSTOM_BITMAP, [] {}, false);
    m_pContextMenu->addAction(QStringLiteral("&Setting..."))->setEnabled(false);
}

CTesuView::~CTesuView()
{
    // The job was started with this view as its receiver, so it has to be stopped before the view
    // goes away.
    StopCalculation();
    // No job posts to this view any more; the events still queued for it go with it.
    AcquirePostedCalcEvents();
}

void CTesuView::OnInitialUpdate()
{
    const ViewSettings& settings = m_app.Settings();
    int width = settings.DisplayX;
    int height = settings.DisplayY;
    const InputPicture& picture = m_app.Picture();
    // The input picture's own size replaces the display size only when the setting asks for it and
    // a raster is present. Either way each side is limited to 4096 afterwards.
    if (settings.PictureResolution && picture.HasRaster()) {
        width = picture.Width();
        height = picture.Height();
    }
    CreateRaster(LimitSide(width), LimitSide(height));
    OnUpdate(nullptr, HINT_REFRESH, 0);
}

void CTesuView::OnUpdate(CDocView*, int hint, std::intptr_t param)
{
    switch (hint) {
    case HINT_PICTURE_SIZE:
        StopCalculation();
        // Both sides travel in one parameter, width in the low 16 bits and height in the next 16:
        // 640 x 480 arrives as 480 * 65536 + 640 = 31457920.
        CreateRaster(static_cast<int>(param & 0xFFFF), static_cast<int>((param >> 16) & 0xFFFF));
        Recalculate();
        break;
    case HINT_TREE_REFRESH:
    case HINT_STOP_THUMBNAILS:
        break;
    case HINT_STOP_ALL:
    case HINT_STOP_PICTURE:
        if (m_task && m_task->job.IsRunning())
            StopTask(m_task, m_app.Parking(), false);
        break;
    default:
        // HINT_REFRESH has no case of its own and lands here, as does any hint not listed above,
        // so a new hint restarts the calculation unless it gets a case.
        Recalculate();
        break;
    }
}

// Only records the size and drops the old picture; the memory for the new one is allocated in
// Recalculate, so a caller has to follow up with a recalculation.
void CTesuView::CreateRaster(int width, int height)
{
    m_nWidth = width;
    m_nHeight = height;
    m_display.Release();
    m_image = QImage();
    UpdateScrollBars();
}

void CTesuView::UpdateScrollBars()
{
    const QSize area = viewport()->size();
    // The range is the part that does not fit: a picture 1000 wide in a viewport of 600 scrolls
    // from 0 to 400, and one that fits gets the range 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, m_nWidth - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_nHeight - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

bool CTesuView::PictureReady() const
{
    const CTesuDoc* doc = GetDocument();
    return doc && doc->m_bPictureReady;
}

bool CTesuView::IsCalculating() const
{
    return m_task && m_task->job.IsRunning();
}

void CTesuView::StopCalculation()
{
    StopTask(m_task, m_app.Parking(), true);
}

void CTesuView::Recalculate()
{
    UpdateScrollBars();
    CTesuDoc* doc = GetDocument();
    if (!doc)
        return;
    // From here on paintEvent shows "Working..." although m_image still holds the previous
    // picture.
    doc->m_bPictureReady = 0;
    StopCalculation();
    m_nProgress = 0;
    m_strFailure.clear();

    const CTesuExpression& expression = *doc->m_pExpression;
    std::shared_ptr<const Raster> input;
    // Shared ownership, so the raster stays alive while the task holds it, even if the application
    // drops or replaces its picture. The pointer stays null for an expression that does not use
    // one.
    if (expression.m_bUsesPicture)
        input = m_app.Picture().SharedPicture();
    m_task = MakeTask(expression.GetRoot(), std::move(input));
    // The task draws into its own target, not into m_display, so the worker never writes to the
    // raster that is shown. On failure the reason is kept for WaitForPicture to report.
    if (m_nWidth > 0 && m_nHeight > 0 && !m_task->target.Create(m_nWidth, m_nHeight)) {
        m_strFailure = QStringLiteral("there is not enough memory for a picture of %1 x %2").arg(m_nWidth).arg(m_nHeight);
        m_task.reset();
        viewport()->update();
        return;
    }
    // Set before the start, while no worker is running on the job yet.
    m_task->job.m_bAntialias = doc->m_bAntialias != 0;
    if (!StartTask(*m_task, this))
        m_task.reset();
    viewport()->update();
}

void CTesuView::customEvent(QEvent* event)
{
    AcquirePostedCalcEvents();
    if (event->type() != CalcProgressEvent::kType) {
        QAbstractScrollArea::customEvent(event);
        return;
    }
    const auto* progress = static_cast<CalcProgressEvent*>(event);
    // Messages of a task that has been replaced since are stale.
    if (m_task && progress->Serial() == m_task->serial)
        OnCalcProgress(progress->Progress());
}

// A positive value is progress, measured against the picture's width; 0 means the end; a negative
// value is ignored.
void CTesuView::OnCalcProgress(std::intptr_t progress)
{
    if (progress > 0) {
        m_nProgress = static_cast<int>(progress);
        viewport()->update();
        emit progressed(m_nProgress);
        return;
    }
    if (progress < 0 || !m_task)
        return;
    // The end: the worker has posted its last message and ends now.
    m_task->job.Join();
    m_strFailure = m_task->job.Outcome() == CalcOutcome::Failed
                       ? QString::fromStdString(m_task->job.FailureText())
                       : QString();
    // Swapping hands over the finished raster without copying its pixels; the task is left with
    // the previous one.
    std::swap(m_display, m_task->target);
    m_image = RasterToImage(m_display);
    // Set even when the calculation failed: the picture is then shown, while m_strFailure keeps it
    // from being copied or saved. It also has to precede pictureReady, whose receivers may test
    // it.
    if (CTesuDoc* doc = GetDocument())
        doc->m_bPictureReady = 1;
    viewport()->update();
    emit pictureReady();
}

QPoint CTesuView::PictureOrigin() const
{
    const QSize area = viewport()->size();
    // A picture of 600 in an area of 800 starts at 100. One larger than the area starts at 0, less
    // the scroll position: 1000 in 600, scrolled to 400, starts at -400 and shows its right edge.
    const int x = std::max(0, (area.width() - m_nWidth) >> 1);
    const int y = std::max(0, (area.height() - m_nHeight) >> 1);
    return QPoint(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value());
}

void CTesuView::SetBackgroundColor(const QColor& colour)
{
    if (m_background == colour)
        return;
    m_background = colour;
    // A repaint is enough: the background is used only in painting and is not part of the
    // calculated picture.
    viewport()->update();
}

void CTesuView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    if (PictureReady() && !m_image.isNull()) {
        const QRect picture(PictureOrigin(), m_image.size());
        // The background around the picture only: the picture covers the rest.
        const QRegion around = QRegion(area).subtracted(picture);
        for (const QRect& r : around)
            painter.fillRect(r, m_background);
        painter.drawImage(picture.topLeft(), m_image);
    } else {
        painter.fillRect(area, m_background);
        DrawWorking(painter);
    }
}

QRect CTesuView::WorkingTextRect() const
{
    // The text's extent as a single line, moved from the client area's top-left corner to
    // its centre.
    const QRect area = viewport()->rect();
    QRect text(QPoint(0, 0), QFontMetrics(viewport()->font()).size(Qt::TextSingleLine, kWorking));
    // QRect's right edge is left + width - 1, and the formula allows for it: in an area of 800 a
    // text 80 wide moves by (799 - 79) >> 1 = 360, which leaves 360 on both sides.
    text.translate((area.right() + text.left() - area.left() - text.right()) >> 1,
                   (area.bottom() + text.top() - area.top() - text.bottom()) >> 1);
    return text;
}

QRect CTesuView::ProgressStripRect(int columns) const
{
    // No strip before the first progress message, and no division by a zero width below.
    if (columns <= 0 || m_nWidth <= 0)
        return {};
    QRect strip = WorkingTextRect();
    // The finished fraction of the text's width, in unsigned arithmetic.
    strip.setWidth(static_cast<int>(static_cast<unsigned>(columns) * static_cast<unsigned>(strip.width()) /
                                    static_cast<unsigned>(m_nWidth)));
    return strip;
}

void CTesuView::DrawWorking(QPainter& painter) const
{
    const QRect text = WorkingTextRect();
    painter.setPen(kWorkingGreen);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, kWorking);
    const QRect strip = ProgressStripRect(m_nProgress);
    if (strip.isEmpty())
        return;
    // The strip: green, with the letters it covers in the background colour.
    painter.save();
    // The clip limits the second drawing of the text to the strip, so the letters beyond it stay
    // green; restore() lifts it again.
    painter.setClipRect(strip);
    painter.fillRect(strip, kWorkingGreen);
    painter.setPen(m_background);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, kWorking);
    painter.restore();
}

void CTesuView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

void CTesuView::scrollContentsBy(int, int)
{
    // The distances are not needed: PictureOrigin reads the scroll bars afresh at each painting.
    viewport()->update();
}

void CTesuView::contextMenuEvent(QContextMenuEvent* event)
{
    // Asked for from the keyboard, the menu opens where the mouse is.
    m_pContextMenu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QCursor::pos());
}

void CTesuView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CTesuView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// True only when a complete picture without a failure is there. It may run a nested event loop, so
// the document and the picture can change before it returns.
bool CTesuView::WaitForPicture()
{
    if (!PictureReady() && IsCalculating()) {
        // The picture being calculated is the one to copy or save, not the one shown before.
        QProgressDialog progress(tr("Calculating the picture..."), tr("Cancel"), 0, std::max(m_nWidth, 1), this);
        progress.setWindowTitle(QStringLiteral("Tesu"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // Progress can reach the dialog's maximum before the end message arrives. Without these
        // two settings the dialog would reset and close by itself then, instead of waiting for
        // pictureReady.
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setValue(m_nProgress);
        connect(this, &CTesuView::progressed, &progress, &QProgressDialog::setValue);
        connect(this, &CTesuView::pictureReady, &progress, &QProgressDialog::accept);
        // The calculation may have ended between the check and the connections.
        if (!PictureReady() && progress.exec() != QDialog::Accepted)
            return false;
    }
    // A picture whose calculation failed somewhere is not the expression's picture: it is shown,
    // but not copied or saved as if it were.
    if (PictureReady() && !m_display.IsNull() && m_strFailure.isEmpty())
        return true;
    QString text = tr("The picture could not be calculated.");
    if (!m_strFailure.isEmpty())
        text += QStringLiteral("\n\n") + m_strFailure;
    m_app.Ui().Message(this, QStringLiteral("Tesu"), text, UiServices::Icon::Warning);
    return false;
}

void CTesuView::OnEditCopy()
{
    if (!WaitForPicture())
        return;
    m_app.Ui().SetClipboardImage(RasterToImage(m_display));
}

void CTesuView::OnSaveBitmap()
{
    if (!WaitForPicture())
        return;
    CTesuDoc* doc = GetDocument();
    const QStringList filters = SaveImageTypeFilterEntries();
    SettingsStore& store = m_app.Store();
    int selected = InitialSaveType(filters, store.ReadInt("Bitmap", "FilterLoad", -1));
    // The document's name with the type's extension, in the document's folder when it has one.
    QString name = doc ? doc->Title().left(1023) : QStringLiteral("Tesu");
    // Example: "Wave.tesu" becomes "Wave", and "Wave.png" when the type's first extension is png.
    // A dot left at the end is removed too, so that the name does not get two in a row.
    if (name.endsWith(QLatin1String(".tesu"), Qt::CaseInsensitive))
        name.chop(5);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QString extension = selected < filters.size() ? FirstExtension(filters[selected]) : QString();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    const QString proposed = doc && !doc->PathName().isEmpty()
                                 ? QFileInfo(doc->PathName()).dir().filePath(name)
                                 : name;
    const QString path = m_app.Ui().SaveFileName(this, QStringLiteral("Save Bitmap as.."), proposed, filters,
                                                  selected, extension.isEmpty() ? QStringLiteral("png") : extension);
    if (path.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::string reason;
    const int result = SaveImageFile(m_display, path.toStdString(), WritableImageFormats(), reason);
    // Restored before any message, so the error box does not appear under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (result != 0) {
        QString text = QString::fromStdString(SaveImageErrorText(path.toStdString()));
        if (!reason.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(reason);
        m_app.Ui().Message(this, QString::fromLatin1(kSaveImageErrorCaption), text, UiServices::Icon::Error);
        return;
    }
    // Reached only after a successful save, so a cancelled or failed one leaves the remembered
    // type as it was.
    store.WriteInt("Bitmap", "FilterLoad", selected);
}

void CTesuView::PrintPage(QPainter& painter, const QRect& page) const
{
    if (!PictureReady() || m_image.isNull())
        return;
    const CTesuDoc* doc = GetDocument();
    QFont font = painter.font();
    font.setPixelSize(100);
    painter.save();
    painter.setFont(font);
    const QString title = doc ? doc->Title() : QString();
    // Drawn before the picture, which covers the title where the two overlap.
    painter.drawText(page, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, title);
    painter.restore();
    // Whole-number scaling, so every picture pixel becomes a square of equal size. A page of 2400
    // x 3200 and a picture of 640 x 480 give min(3, 6) = 3, hence 1920 x 1440 placed at 240, 880
    // from the page's corner. A picture larger than the page gives 0, and only the title is
    // printed.
    const int scale = std::min(page.width() / m_nWidth, page.height() / m_nHeight);
    if (scale <= 0)
        return;
    const QRect target(page.left() + ((page.width() - scale * m_nWidth) >> 1),
                       page.top() + ((page.height() - scale * m_nHeight) >> 1), scale * m_nWidth, scale * m_nHeight);
    painter.drawImage(target, m_image);
}
