// The picture view: the document's picture, calculated in the background and shown centred.
#pragma once

#include "docview.h"
#include "raster.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include <memory>

class AppServices;
struct CalcTask;
class QMenu;
class QPainter;

class CTesuView final : public QAbstractScrollArea, public CDocView {
    Q_OBJECT
public:
    CTesuView(AppServices& app, QWidget* parent = nullptr);
    ~CTesuView() override;

    // Takes the raster size from the settings (or the input picture) and starts the first calculation.
    void OnInitialUpdate();
    void OnUpdate(CDocView* sender, int hint, std::intptr_t param) override;

    // The size of the display raster.
    int RasterWidth() const { return m_nWidth; }
    int RasterHeight() const { return m_nHeight; }
    // The last finished picture (empty before the first one).
    const Raster& DisplayRaster() const { return m_display; }
    // Whether the picture of the current expression is finished.
    bool PictureReady() const;
    // The columns done of the running calculation (0 when none reported yet).
    int ProgressColumns() const { return m_nProgress; }
    // The running calculation, if any.
    bool IsCalculating() const;
    // Why the last picture could not be completely calculated; empty when it could.
    const QString& FailureText() const { return m_strFailure; }

    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor& colour);

    // Where the picture's top-left corner lies in the viewport when it is shown.
    QPoint PictureOrigin() const;

    // The commands of the view.
    void OnEditCopy();
    void OnSaveBitmap();
    // Draws the picture on a printer page: the title at the bottom, the picture scaled by a
    // whole factor and centred. Nothing when the picture is not ready.
    void PrintPage(QPainter& painter, const QRect& page) const;

    QMenu* ContextMenu() const { return m_pContextMenu; }

    // The calculation's message (CalcProgressEvent of the running job): columns done (1 or
    // more) draw the strip, 0 shows the finished picture, -1 (aborted) changes nothing.
    void OnCalcProgress(std::intptr_t progress);
    // Where "Working..." is drawn in the viewport, and the part of it that the progress strip
    // covers for `columns` finished columns (empty for none).
    QRect WorkingTextRect() const;
    QRect ProgressStripRect(int columns) const;

    // Whether the picture of the current expression is there to be copied or saved: waits
    // for a calculation under way, with its progress and Cancel; false (after a message
    // saying why, unless the user cancelled) when there is no finished picture.
    bool WaitForPicture();

signals:
    // A calculation finished (completed or not) and the picture shows it.
    void pictureReady();
    // The running calculation has finished `columns` columns.
    void progressed(int columns);

protected:
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Recalculate();
    void StopCalculation();
    void CreateRaster(int width, int height);
    void UpdateScrollBars();
    void DrawWorking(QPainter& painter) const;

    AppServices& m_app;
    int m_nWidth = 0;
    int m_nHeight = 0;
    Raster m_display;          // the last finished picture
    QImage m_image;            // the same, as the screen draws it
    std::unique_ptr<CalcTask> m_task;
    int m_nProgress = 0;
    QString m_strFailure;
    QColor m_background;
    QMenu* m_pContextMenu = nullptr;
};
