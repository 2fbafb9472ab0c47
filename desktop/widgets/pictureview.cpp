// The picture view: calculation in the background, "Working..." with its strip, the centred
// picture, copy, save and printing.
#include "pictureview.h"

#include "appcontext.h"
#include "calcwatcher.h"
#include "commands.h"
#include "document.h"
#include "imagefile.h"
#include "imageformats.h"
#include "imagetypes.h"
#include "inputpicture.h"
#include "pictureside.h"
#include "rasterimage.h"
#include "settingcolour.h"
#include "settingsstore.h"
#include "uiservices.h"
#include "viewsettings.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTimer>

namespace {

// Calculates the document's picture in the background and paints the stage it has reached: the
// finished picture, an enlarged preview or the "Working..." text. Changes to the document or the
// settled pane lead to Recalculate, which drops the running calculation, plans the passes and
// starts the first; each preview's end starts the next pass, until the exact one sets m_ready.
// m_size is the size set and m_shownSize the one calculated for the screen. They can differ when
// the picture is fitted, so Copy and SaveBitmap take theirs from PictureAtSetSize.
const QColor kWorkingGreen(0, 255, 0);
// How long the pane keeps its size before a fitted picture is calculated at it: a window being
// dragged larger calculates once at its end, not at every step.
constexpr int kPaneSettleMs = 250;

// Shared by all views and read when a calculation is planned, so a change through SetProgressive
// leaves a running one as it is.
bool g_progressive = true;

} // namespace

PictureView::PictureView(AppContext& app, Document& document, QWidget* parent)
    : QAbstractScrollArea(parent), m_app(app), m_document(document)
{
    setObjectName(QStringLiteral("pictureView"));
    m_background = ColourFromSetting(app.Settings().BgColor);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Qt no longer erases the viewport before painting, so each branch of paintEvent has to cover
    // the whole area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setWhatsThis(tr("The picture of the expression. It is calculated in the background; \"Working...\" and a green "
                    "strip show how far the calculation is."));

    m_contextMenu = new QMenu(this);
    auto add = [this](const char* name, auto handler, bool enabled) {
        QAction* action = MakeCommandAction(name, m_contextMenu);
        action->setShortcutVisibleInContextMenu(true);
        action->setEnabled(enabled);
        m_contextMenu->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    add(command::kCopy, &PictureView::Copy, true);
    add(command::kCustomCopy, &PictureView::customCopyRequested, true);
    add(command::kSaveBitmap, &PictureView::SaveBitmap, true);
    add(command::kSaveCustomBitmap, &PictureView::customSaveRequested, true);
    QAction* settingsEntry = m_contextMenu->addAction(tr("&Setting..."));
    settingsEntry->setObjectName(QStringLiteral("pictureMenuSettings"));
    settingsEntry->setStatusTip(CommandPrompt(command::kPictureSettings));
    connect(settingsEntry, &QAction::triggered, this, &PictureView::settingsRequested);

    m_paneSettled = new QTimer(this);
    m_paneSettled->setSingleShot(true);
    m_paneSettled->setInterval(kPaneSettleMs);
    connect(m_paneSettled, &QTimer::timeout, this, &PictureView::FollowPaneSize);

    // Every change of what the picture shows starts a new calculation.
    connect(&document, &Document::expressionChanged, this, &PictureView::Recalculate);
    connect(&document, &Document::inputPictureChanged, this, &PictureView::Recalculate);
    connect(&document, &Document::pictureSizeChanged, this, &PictureView::SetPictureSize);
    connect(&document, &Document::displayChanged, this, &PictureView::SetPictureSize);

    const ViewSettings& settings = app.Settings();
    QSize size(settings.DisplayX, settings.DisplayY);
    const InputPicture& picture = app.Picture();
    // The input picture's size replaces the one from the settings only when the document follows
    // it and there is a raster to measure.
    if (document.FollowsPictureSize() && picture.HasRaster())
        size = QSize(picture.Width(), picture.Height());
    m_size = QSize(LimitPictureSide(size.width()), LimitPictureSide(size.height()));
    m_fit = settings.FitToWindow != 0;
    FollowFitInScrollBars();
    // Comes last: it needs the timer, the size, the fit and the scroll bar policies set above.
    Recalculate();
}

PictureView::~PictureView()
{
    // Ends the calculation while the view's members still exist; as a child object the watcher
    // would otherwise live on into the base class destructor.
    StopCalculation();
}

bool PictureView::IsCalculating() const
{
    return m_watcher && m_watcher->IsRunning();
}

void PictureView::SetPictureSize(QSize size)
{
    m_size = QSize(LimitPictureSide(size.width()), LimitPictureSide(size.height()));
    m_exported = Raster();
    // An unfitted picture now has the wrong size and is released at once. A fitted one takes its
    // size from the pane and is kept, but Recalculate clears m_ready, so it is not painted or
    // copied as current.
    if (!m_fit) {
        m_display = Raster();
        m_image = QImage();
    }
    Recalculate();
}

void PictureView::SetFitToWindow(bool fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    m_exported = Raster();
    // Must come before the comparison: showing or hiding scroll bars can change the viewport, from
    // which WantedShownSize takes a fitted size.
    FollowFitInScrollBars();
    // When the pane happens to have exactly the set size, the picture at hand serves both modes
    // and nothing is calculated.
    if (WantedShownSize() != m_shownSize)
        Recalculate();
}

void PictureView::FollowFitInScrollBars()
{
    // A fitted picture never scrolls; without its scroll bars the pane keeps its size when the
    // picture changes between fitted and not.
    const Qt::ScrollBarPolicy policy = m_fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

QSize PictureView::WantedShownSize() const
{
    if (!m_fit)
        return m_size;
    const QSize pane = viewport()->size();
    // A pane can be 0 pixels wide or high, which is no size for a picture, so each side is kept
    // from 1 to the raster's limit.
    return QSize(std::clamp(pane.width(), 1, Raster::kMaxSide), std::clamp(pane.height(), 1, Raster::kMaxSide));
}

void PictureView::FollowPaneSize()
{
    // Tested again when the timer fires: the pane may be back at the calculated size by then, or
    // the fit switched off.
    if (m_fit && WantedShownSize() != m_shownSize)
        Recalculate();
}

void PictureView::UpdateScrollBars()
{
    const QSize area = viewport()->size();
    // A picture fitted to the pane never scrolls, also while it waits for the pane to settle.
    const QSize picture = m_fit ? QSize() : m_shownSize;
    // A picture 1000 pixels wide in a pane of 600 scrolls from 0 to 400; one that fits gets the
    // range 0.
    horizontalScrollBar()->setRange(0, std::max(0, picture.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, picture.height() - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setPageStep(area.height());
}

void PictureView::StopCalculation()
{
    CalcWatcher::Dispose(m_watcher);
}

void PictureView::Recalculate()
{
    // The calculation starting here takes the pane's present size, so a pending timer has nothing
    // left to do.
    m_paneSettled->stop();
    m_shownSize = WantedShownSize();
    m_exported = Raster();
    UpdateScrollBars();
    StopCalculation();
    // The former m_image may still be there, but paintEvent and WaitForPicture test this flag
    // first, so it no longer counts.
    m_ready = false;
    m_progress = 0;
    m_failure.clear();
    m_preview = QImage();
    // Either way the list has at least one pass and ends with the exact one; StartPass relies on
    // both.
    m_passes = g_progressive ? PicturePasses(m_shownSize, m_document.Antialias())
                             : std::vector<PicturePass>{{m_shownSize, m_document.Antialias(), true}};
    StartPass();
}

void PictureView::SetProgressive(bool progressive)
{
    g_progressive = progressive;
}

// Takes the next pass off the front of m_passes, which must not be empty. When a preview cannot
// start, the method calls itself for the pass after it; this ends at the latest with the exact
// pass, whose failure is recorded instead.
void PictureView::StartPass()
{
    const PicturePass pass = m_passes.front();
    m_passes.erase(m_passes.begin());
    const Expression& expression = m_document.Tree();
    CalcWatcher::Request request;
    request.root = expression.GetRoot();
    // The input picture goes along only when the expression uses it.
    if (expression.m_usesPicture)
        request.input = m_app.Picture().SharedPicture();
    request.width = pass.size.width();
    request.height = pass.size.height();
    request.antialias = pass.antialias;
    request.completedOnly = !pass.exact;
    m_watcher = new CalcWatcher(request, this);
    if (!m_watcher->Started()) {
        if (!pass.exact) {
            // No preview, then: the picture itself.
            StopCalculation();
            StartPass();
            return;
        }
        // Read before StopCalculation disposes of the watcher that holds the text.
        m_failure = m_watcher->FailureText();
        StopCalculation();
        viewport()->update();
        return;
    }
    // Only the exact pass reports progress, because m_progress is measured against m_shownSize. A
    // preview of a picture 1600 pixels wide may have just 100 columns, and its end would look like
    // a sixteenth of the work.
    if (pass.exact) {
        connect(m_watcher, &CalcWatcher::progress, this, [this](int columns) {
            m_progress = columns;
            viewport()->update();
            emit progressed(columns);
        });
        connect(m_watcher, &CalcWatcher::finished, this, &PictureView::TakeFinishedPicture);
    } else {
        connect(m_watcher, &CalcWatcher::finished, this, &PictureView::TakePreview);
    }
    viewport()->update();
}

void PictureView::TakePreview()
{
    CalcWatcher* watcher = m_watcher;
    // Cleared before StartPass, which puts the next pass's watcher here; the local pointer keeps
    // the finished one reachable.
    m_watcher = nullptr;
    const bool completed = watcher->Outcome() == CalcOutcome::Completed;
    if (completed)
        m_preview = RasterToImage(watcher->TakePicture());
    // Not deleted directly, since this runs inside the watcher's own finished signal.
    watcher->deleteLater();
    // A preview that failed is passed over: the picture itself says why.
    StartPass();
    // Announced after StartPass, so a receiver of previewShown finds the view already past this
    // preview.
    if (completed) {
        viewport()->update();
        emit previewShown();
    }
}

void PictureView::TakeFinishedPicture()
{
    CalcWatcher* watcher = m_watcher;
    m_watcher = nullptr;
    // A stopped calculation leaves the picture as it was: a new one is on its way.
    if (watcher->Outcome() != CalcOutcome::Aborted) {
        m_failure = watcher->FailureText();
        // The raster is kept for copying and saving, the image made from it for painting.
        m_display = watcher->TakePicture();
        m_image = RasterToImage(m_display);
        m_preview = QImage();
        // Set after a failure too: what there is of the picture gets painted, while the text in
        // m_failure keeps WaitForPicture from handing it out.
        m_ready = true;
    }
    watcher->deleteLater();
    viewport()->update();
    // After a stopped calculation the flag is still false from Recalculate, and nobody is told
    // that a picture is there.
    if (m_ready)
        emit pictureReady();
}

QPoint PictureView::PictureOrigin() const
{
    const QSize area = viewport()->size();
    // On each axis the picture is either centred or scrolled. In a pane 600 wide, a picture of 200
    // starts at 200; one of 1000, scrolled by 150, starts at -150.
    const int x = std::max(0, (area.width() - m_shownSize.width()) >> 1);
    const int y = std::max(0, (area.height() - m_shownSize.height()) >> 1);
    return QPoint(x - horizontalScrollBar()->value(), y - verticalScrollBar()->value());
}

void PictureView::SetBackgroundColor(const QColor& colour)
{
    if (m_background == colour)
        return;
    m_background = colour;
    viewport()->update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // The order of the cases matters: a finished picture goes before a preview, and a preview
    // before the text.
    if (m_ready && !m_image.isNull() && m_fit && m_image.size() != area.size()) {
        // The pane changed its size and has not settled yet: the former picture stretched
        // over it until the picture of its size is calculated.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, m_image);
    } else if (m_ready && !m_image.isNull()) {
        const QRect picture(PictureOrigin(), m_image.size());
        FillAround(painter, picture);
        painter.drawImage(picture.topLeft(), m_image);
    } else if (!m_preview.isNull()) {
        // A preview, enlarged to the picture's place, until the picture itself is there.
        const QRect picture(PictureOrigin(), m_shownSize);
        FillAround(painter, picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, m_preview);
        // The picture's progress, a thin strip along the preview's foot.
        if (m_progress > 0 && m_shownSize.width() > 0) {
            // The rectangle is as wide as m_shownSize, so 300 finished columns give 300 pixels;
            // the product is formed in 64 bits so that large sides cannot overflow it.
            const int done = static_cast<int>(static_cast<long long>(m_progress) * picture.width() / m_shownSize.width());
            // bottom() is the last row inside the rectangle, so starting two above it with a
            // height of 3 fills exactly the last three rows.
            painter.fillRect(QRect(picture.left(), picture.bottom() - 2, done, 3), kWorkingGreen);
        }
    } else {
        painter.fillRect(area, m_background);
        DrawWorking(painter);
    }
}

void PictureView::FillAround(QPainter& painter, const QRect& picture) const
{
    // The background around the picture only: the picture covers the rest.
    for (const QRect& r : QRegion(viewport()->rect()).subtracted(picture))
        painter.fillRect(r, m_background);
}

QRect PictureView::WorkingTextRect() const
{
    // The text's extent as a single line, moved from the client area's top-left corner to
    // its centre.
    const QRect area = viewport()->rect();
    QRect text(QPoint(0, 0), QFontMetrics(viewport()->font()).size(Qt::TextSingleLine, tr("Working...")));
    // QRect's right() is left + width - 1. With an area 600 wide and a text of 80 this is (599 + 0
    // - 0 - 79) / 2 = 260, and the text covers 260 to 339.
    text.translate((area.right() + text.left() - area.left() - text.right()) >> 1,
                   (area.bottom() + text.top() - area.top() - text.bottom()) >> 1);
    return text;
}

QRect PictureView::ProgressStripRect(int columns) const
{
    // Also keeps the division below from a zero width. With a text 80 pixels wide, 400 columns of
    // 1600 give a strip of 80 * 400 / 1600 = 20 pixels.
    if (columns <= 0 || m_shownSize.width() <= 0)
        return {};
    QRect strip = WorkingTextRect();
    // The finished fraction of the text's width, in unsigned arithmetic.
    strip.setWidth(static_cast<int>(static_cast<unsigned>(columns) * static_cast<unsigned>(strip.width()) /
                                    static_cast<unsigned>(m_shownSize.width())));
    return strip;
}

void PictureView::DrawWorking(QPainter& painter) const
{
    const QRect text = WorkingTextRect();
    const QString working = tr("Working...");
    painter.setPen(kWorkingGreen);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, working);
    const QRect strip = ProgressStripRect(m_progress);
    if (strip.isEmpty())
        return;
    // The strip: green, with the letters it covers in the background colour.
    painter.save();
    // The text is drawn a second time in the same rectangle, so its letters fall exactly on the
    // first ones; the clip limits the new colour to the strip, even in the middle of a letter.
    painter.setClipRect(strip);
    painter.fillRect(strip, kWorkingGreen);
    painter.setPen(m_background);
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, working);
    painter.restore();
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (m_fit)
        m_paneSettled->start();
}

void PictureView::scrollContentsBy(int, int)
{
    // PictureOrigin reads the scroll bars' values, so a repaint is all that scrolling takes.
    viewport()->update();
}

void PictureView::contextMenuEvent(QContextMenuEvent* event)
{
    // Asked for from the keyboard, the menu opens where the mouse is.
    m_contextMenu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : QCursor::pos());
}

void PictureView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void PictureView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Returns true only with a complete picture in m_display. Otherwise the user has either cancelled
// the wait or been shown a message, so callers just stop.
bool PictureView::WaitForPicture()
{
    if (!m_ready && IsCalculating()) {
        // The picture being calculated is the one to copy or save, not the one shown before.
        QProgressDialog progress(tr("Calculating the picture..."), tr("Cancel"), 0, std::max(m_shownSize.width(), 1),
                                 this);
        progress.setWindowTitle(tr("Tesu"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // With these left on, the dialog would close itself when the last column is reported,
        // before pictureReady says that the picture has been taken over.
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        progress.setValue(m_progress);
        connect(this, &PictureView::progressed, &progress, &QProgressDialog::setValue);
        connect(this, &PictureView::pictureReady, &progress, &QProgressDialog::accept);
        // m_ready is tested once more because setValue on a modal dialog can process events: the
        // picture may have arrived before accept was connected, and exec would then wait for a
        // signal already sent. Cancel gives up only the waiting; the calculation goes on.
        if (!m_ready && progress.exec() != QDialog::Accepted)
            return false;
    }
    // A picture whose calculation failed somewhere is not the expression's picture: it is shown,
    // but not copied or saved as if it were.
    if (m_ready && !m_display.IsNull() && m_failure.isEmpty())
        return true;
    QString text = tr("The picture could not be calculated.");
    if (!m_failure.isEmpty())
        text += QStringLiteral("\n\n") + m_failure;
    m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
    return false;
}

// Gives the picture at m_size, or null after a message or Cancel. The result points to m_display
// or m_exported, stays the view's property and is good only until that member is replaced.
const Raster* PictureView::PictureAtSetSize()
{
    if (!WaitForPicture())
        return nullptr;
    if (m_shownSize == m_size)
        return &m_display;
    // Left from an earlier copy or save. Recalculate, SetPictureSize and SetFitToWindow clear it,
    // so one that is still here belongs to the present expression and size.
    if (!m_exported.IsNull())
        return &m_exported;
    // Fitted to the pane, the picture on the screen has another size: the one set is
    // calculated for the purpose, with its progress and Cancel.
    CalcWatcher::Request request;
    const Expression& expression = m_document.Tree();
    request.root = expression.GetRoot();
    if (expression.m_usesPicture)
        request.input = m_app.Picture().SharedPicture();
    request.width = m_size.width();
    request.height = m_size.height();
    request.antialias = m_document.Antialias();
    // A watcher of its own, apart from m_watcher: the picture on the screen and its progress stay
    // untouched, and this one goes when the method returns, after Cancel too.
    CalcWatcher watcher(request);
    if (!watcher.Started()) {
        m_app.Ui().Message(this, tr("Tesu"), watcher.FailureText(), UiServices::Icon::Warning);
        return nullptr;
    }
    QProgressDialog progress(tr("Calculating the picture..."), tr("Cancel"), 0, std::max(m_size.width(), 1), this);
    progress.setWindowTitle(tr("Tesu"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    connect(&watcher, &CalcWatcher::progress, &progress, &QProgressDialog::setValue);
    connect(&watcher, &CalcWatcher::finished, &progress, &QProgressDialog::accept);
    // If the calculation has already ended, no further finished signal would close the dialog, so
    // it is not run at all.
    if (!watcher.HasEnded() && progress.exec() != QDialog::Accepted)
        return nullptr;
    // A stopped or failed result is never kept in m_exported, so a later call calculates again.
    if (watcher.Outcome() != CalcOutcome::Completed) {
        QString text = tr("The picture could not be calculated.");
        if (!watcher.FailureText().isEmpty())
            text += QStringLiteral("\n\n") + watcher.FailureText();
        m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
        return nullptr;
    }
    m_exported = watcher.TakePicture();
    return &m_exported;
}

void PictureView::Copy()
{
    if (const Raster* picture = PictureAtSetSize())
        m_app.Ui().SetClipboardImage(RasterToImage(*picture));
}

void PictureView::SaveBitmap()
{
    // Fetched before the file dialog, so nobody is asked for a name when there is no picture to
    // save.
    const Raster* picture = PictureAtSetSize();
    if (!picture)
        return;
    const QStringList filters = SaveImageTypeFilterEntries();
    SettingsStore& store = m_app.Store();
    // With nothing stored, -1 lets InitialSaveType choose PNG, or the first type when PNG is not
    // offered.
    int selected = InitialSaveType(filters, store.ReadInt("Bitmap", "FilterLoad", -1));
    // The index is 0 even for an empty list, hence the test before it is used.
    const QString extension = selected < filters.size() ? FirstExtension(filters[selected]) : QString();
    const QString proposed = ProposedFileName(extension);
    const QString path = m_app.Ui().SaveFileName(this, tr("Save Bitmap as.."), proposed, filters, selected,
                                                  extension.isEmpty() ? QStringLiteral("png") : extension);
    if (path.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::string reason;
    const int result =
        SaveImageFile(*picture, path.toStdString(), WritableImageFormats(), reason, m_document.PictureText());
    // Restored on success and failure alike, and before the error message, which would otherwise
    // appear under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (result != 0) {
        QString text = QString::fromStdString(SaveImageErrorText(path.toStdString()));
        if (!reason.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(reason);
        m_app.Ui().Message(this, QString::fromLatin1(kSaveImageErrorCaption), text, UiServices::Icon::Error);
        return;
    }
    // Reached only after a successful save: a cancelled or failed one leaves the remembered type
    // as it was.
    store.WriteInt("Bitmap", "FilterLoad", selected);
}

QString PictureView::ProposedFileName(const QString& extension) const
{
    QString name = m_document.Title().left(1023);
    // With the extension "png", a title "Waves.tesu" gives "Waves.png". A dot left at the end goes
    // as well, so "Waves." does not become "Waves..png".
    if (name.endsWith(QLatin1String(".tesu"), Qt::CaseInsensitive))
        name.chop(5);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    // A document with a file proposes its own folder; one without gives the bare name.
    return m_document.FilePath().isEmpty() ? name : QFileInfo(m_document.FilePath()).dir().filePath(name);
}

