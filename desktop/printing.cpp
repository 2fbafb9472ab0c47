// Printing of a document window's active pane.
#include "printing.h"

#include "calcprogressdialog.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "pictureview.h"
#include "printlayout.h"
#include "raster.h"
#include "rasterimage.h"
#include "treepicture.h"

#include <QFontMetrics>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The title's font: 12 points at the device's resolution.
QFont TitleFont(const QPaintDevice& device)
{
    QFont font;
    // 12 points are 12/72 of an inch, hence a sixth of the dots per inch: 100 pixels at 600 dpi.
    // The lower bound of 1 is there because Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, device.logicalDpiY() / 6));
    return font;
}

bool PrintTree(DocumentWindow& window, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // Only the size of the printable rectangle is used, since the painter's origin already lies at
    // its top left corner.
    const QRect area(0, 0, page.width(), page.height());
    const TreePrinter printout(*window.TreeView());
    const int pages = printout.PagesAcross() * printout.PagesDown();
    // Pages count from 1, and a new one is begun only between two pages: 2 across and 3 down make
    // 6 pages with 5 breaks, and no blank sheet at the end.
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            printer.newPage();
        printout.PrintPage(painter, area, p);
    }
    return true;
}

} // namespace

int Printing::TitleBand(const QPaintDevice& device)
{
    // One and a half line heights in whole pixels: a height of 101 gives 151.
    return QFontMetrics(TitleFont(device)).height() * 3 / 2;
}

Printing::Printing() = default;
Printing::~Printing() = default;

QPrinter& Printing::Printer()
{
    // Made on first use and then kept, so that printing, preview and page setup share one printer
    // and its settings.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void Printing::DrawPicturePage(QPainter& painter, const PrintLayout& layout, const Raster& picture,
                               const QString& title)
{
    painter.save();
    painter.setFont(TitleFont(*painter.device()));
    painter.drawText(layout.title, Qt::AlignCenter | Qt::TextSingleLine, title);
    // Enlarged, each picture pixel stays a sharp square.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The image is stretched to fill the layout's rectangle; when that is empty, the page carries
    // only the title.
    if (!layout.picture.isEmpty())
        painter.drawImage(layout.picture, RasterToImage(picture));
    painter.restore();
}

bool Printing::PrintWindow(AppContext& app, DocumentWindow& window, QPrinter& printer, bool tree, QWidget* parent)
{
    if (tree)
        return PrintTree(window, printer);
    const Document& document = window.GetDocument();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    const PrintLayout layout = LayOutPrintedPicture(window.GetPictureView()->PictureSize(), area, TitleBand(printer));
    if (layout.calculated.isEmpty())
        return false;
    CalcProgressDialog::Job job;
    job.name = document.Title();
    job.width = layout.calculated.width();
    job.height = layout.calculated.height();
    job.antialias = document.Antialias();
    CalcProgressDialog progress(app, document, job, parent);
    // The calculation runs to its end before the painter begins on the printer, so cancelling it
    // starts no print job.
    progress.exec();
    if (progress.GetEnding() != CalcProgressDialog::Ending::Calculated)
        return false;
    const Raster picture = progress.TakePicture();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    DrawPicturePage(painter, layout, picture, document.Title());
    return true;
}

void Printing::Print(AppContext& app, DocumentWindow& window, QWidget* parent)
{
    // The focus is read before the dialog opens, because the dialog takes it away from the tree.
    const bool tree = window.TreeView()->hasFocus();
    QPrintDialog dialog(&Printer(), parent);
    if (dialog.exec() == QDialog::Accepted)
        PrintWindow(app, window, Printer(), tree, parent);
}

void Printing::Preview(AppContext& app, DocumentWindow& window, QWidget* parent)
{
    const bool tree = window.TreeView()->hasFocus();
    QPrintPreviewDialog preview(&Printer(), parent);
    // The preview is modal: the window stays open while it shows.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&app, &window, tree, &preview](QPrinter* printer) {
                         // The preview can ask for its pages more than once, for example after a
                         // change of page format, and each request lays out and calculates the
                         // picture again.
                         PrintWindow(app, window, *printer, tree, &preview);
                     });
    preview.exec();
}

void Printing::PageSetup(QWidget* parent)
{
    // The dialog changes the shared printer directly, so its choices hold for later prints and
    // previews from this object.
    QPageSetupDialog dialog(&Printer(), parent);
    dialog.exec();
}
