// The picture view: the document's picture, calculated in the background and shown centred on
// its background colour, with "Working..." and a progress strip meanwhile.
#pragma once

#include "picturepasses.h"
#include "raster.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QPointer>

class AppContext;
class CalcWatcher;
class Document;
class QMenu;
class QPainter;
class QTimer;

class PictureView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Takes its size from the settings (or the input picture, for a document that follows it)
    // and starts the first calculation.
    PictureView(AppContext& app, Document& document, QWidget* parent = nullptr);
    ~PictureView() override;

    Document& GetDocument() const { return m_document; }

    // The size of the picture as set (from the settings, the input picture or the display
    // settings); saving and copying use it.
    QSize PictureSize() const { return m_size; }
    // Makes the picture `size` large (each side 1 to 4096) and calculates it again.
    void SetPictureSize(QSize size);
    // "Fit picture to window": while on, the picture shown is calculated at the size of the
    // view's pane (again once the pane's size has settled) instead of the size set.
    void SetFitToWindow(bool fit);
    bool FitsToWindow() const { return m_fit; }
    // The size the picture on the screen is calculated at: the pane's while fitting, else the
    // size set.
    QSize ShownSize() const { return m_shownSize; }
    // The last finished picture on the screen (empty before the first one).
    const Raster& DisplayRaster() const { return m_display; }
    // Whether the picture of the current expression is finished.
    bool PictureReady() const { return m_ready; }
    // A large picture shows coarser previews of itself while it is calculated: the last one
    // (null when none is shown). Only the picture itself is ever copied, saved or printed.
    const QImage& Preview() const { return m_preview; }
    // Whether large pictures show previews first (on unless switched off, for comparison).
    static void SetProgressive(bool progressive);
    // The columns done of the running calculation (0 when none reported yet).
    int ProgressColumns() const { return m_progress; }
    bool IsCalculating() const;
    // Why the last picture could not be completely calculated; empty when it could.
    const QString& FailureText() const { return m_failure; }

    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor& colour);
    // Where the picture's top-left corner lies in the viewport when it is shown.
    QPoint PictureOrigin() const;

    // Whether the picture of the current expression is there to be copied or saved: waits for
    // a calculation under way, with its progress and Cancel; false (after a message saying
    // why, unless the user cancelled) when there is no whole picture.
    bool WaitForPicture();
    // "&Copy": the picture to the clipboard. "Save &Bitmap...": the picture to an image file.
    // Both at the size set: while the view fits the picture to its pane, that picture is
    // calculated for them first.
    void Copy();
    void SaveBitmap();
    // The name a picture file of this document is offered under: the document's name with
    // `extension` (none when empty), in the document's folder when it has one.
    QString ProposedFileName(const QString& extension) const;

    QMenu* ContextMenu() const { return m_contextMenu; }

    // Where "Working..." is drawn in the viewport, and the part of it that the progress strip
    // covers for `columns` finished columns (empty for none).
    QRect WorkingTextRect() const;
    QRect ProgressStripRect(int columns) const;

signals:
    // A calculation finished (completed or not) and the picture shows it.
    void pictureReady();
    // A preview of the picture being calculated shows.
    void previewShown();
    // The running calculation has finished `columns` columns.
    void progressed(int columns);
    // The context menu's "&Setting...": the picture display settings.
    void settingsRequested();
    // The context menu's "C&ustom Copy..." and "Save C&ustom Bitmap...".
    void customCopyRequested();
    void customSaveRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Recalculate();
    void FollowFitInScrollBars();
    // The size the picture on the screen should have now.
    QSize WantedShownSize() const;
    // While fitting: calculates again when the pane's size has settled at another size.
    void FollowPaneSize();
    // The picture at the size set, for copying and saving: the one shown, or one calculated
    // for the purpose while fitting. Null (after a message saying why, unless the user
    // cancelled) when there is none.
    const Raster* PictureAtSetSize();
    void StopCalculation();
    // Starts the next of the passes planned; the exact one ends in TakeFinishedPicture.
    void StartPass();
    void TakePreview();
    void TakeFinishedPicture();
    void UpdateScrollBars();
    void DrawWorking(QPainter& painter) const;
    void FillAround(QPainter& painter, const QRect& picture) const;

    AppContext& m_app;
    Document& m_document;
    QSize m_size;               // as set
    QSize m_shownSize;          // of the picture calculated for the screen
    bool m_fit = false;
    QTimer* m_paneSettled = nullptr;
    Raster m_exported;         // the picture at the size set, while fitting
    Raster m_display;          // the last finished picture
    QImage m_image;            // the same, as the screen draws it
    CalcWatcher* m_watcher = nullptr;
    std::vector<PicturePass> m_passes;   // those still to come
    QImage m_preview;
    bool m_ready = false;
    int m_progress = 0;
    QString m_failure;
    QColor m_background;
    QMenu* m_contextMenu = nullptr;
};
