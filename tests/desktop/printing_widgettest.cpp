// Printing the picture: calculated anew for the page at the printer's resolution (at most 4096
// on the long side), square pixels, centred above the title, exactly the expression's picture;
// its progress dialog, and nothing printed when it is aborted.
#include "calcprogressdialog.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "printing.h"
#include "printlayout.h"
#include "rasterimage.h"
#include "treetesting.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

bool SquarePixels(const PrintLayout& layout)
{
    const double across = layout.picture.width() / layout.calculated.width();
    const double down = layout.picture.height() / layout.calculated.height();
    return std::abs(across - down) <= 1e-9 * across;
}

// A PDF printer at a low resolution, so that the page's picture is small.
void MakePdfPrinter(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setResolution(48);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
}

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFitsThePictureAboveTheTitle_data()
    {
        QTest::addColumn<QSize>("shape");
        QTest::addColumn<QRect>("page");
        QTest::addColumn<int>("band");
        QTest::addColumn<QSize>("calculated");
        QTest::addColumn<QRectF>("picture");
        // 300 x 300 on a page 1000 wide: the width decides, 1000 device pixels calculated.
        QTest::newRow("square, portrait page") << QSize(300, 300) << QRect(0, 0, 1000, 1400) << 30 << QSize(1000, 1000)
                                               << QRectF(0, 185, 1000, 1000);
        // A landscape page: the height above the band decides; the page's offset is kept.
        QTest::newRow("wide picture, landscape page") << QSize(400, 200) << QRect(50, 20, 1400, 1000) << 100
                                                      << QSize(1400, 700) << QRectF(50, 120, 1400, 700);
        QTest::newRow("tall picture, height decides") << QSize(100, 300) << QRect(0, 0, 1000, 1000) << 100
                                                      << QSize(300, 900) << QRectF(350, 0, 300, 900);
        // A page at 1200 dots per inch: 9000 device pixels across, calculated at 4096 and
        // enlarged with one scale both ways.
        QTest::newRow("limit on the long side") << QSize(300, 200) << QRect(0, 0, 9000, 12000) << 200
                                                << QSize(4096, 2731) << QRectF();
        QTest::newRow("limit, tall") << QSize(200, 300) << QRect(0, 0, 9000, 12000) << 200 << QSize(2730, 4096)
                                     << QRectF();
    }
    void layoutFitsThePictureAboveTheTitle()
    {
        QFETCH(QSize, shape);
        QFETCH(QRect, page);
        QFETCH(int, band);
        QFETCH(QSize, calculated);
        QFETCH(QRectF, picture);
        const PrintLayout layout = LayOutPrintedPicture(shape, page, band);
        QCOMPARE(layout.calculated, calculated);
        if (!picture.isNull())
            QCOMPARE(layout.picture, picture);
        QVERIFY(SquarePixels(layout));
        // Within the page above the band, and centred across it on a whole pixel.
        const QRectF place(page.left(), page.top(), page.width(), page.height() - band);
        QVERIFY(place.contains(layout.picture));
        QVERIFY(std::abs((layout.picture.left() - place.left()) - (place.right() - layout.picture.right())) < 2.0);
        QCOMPARE(layout.picture.left(), std::floor(layout.picture.left()));
        QCOMPARE(layout.title, QRectF(page.left(), page.bottom() + 1 - band, page.width(), band));
        // The shape kept to within a pixel of the calculated size.
        QVERIFY(std::abs(calculated.width() * double(shape.height()) / shape.width() - calculated.height()) <= 1.0);
    }

    void layoutOfNothingDrawsNothing()
    {
        QVERIFY(LayOutPrintedPicture(QSize(0, 300), QRect(0, 0, 500, 500), 20).calculated.isEmpty());
        QVERIFY(LayOutPrintedPicture(QSize(300, 300), QRect(0, 0, 500, 20), 20).calculated.isEmpty());
    }

    // Unenlarged, every pixel on the page is the reference evaluation's.
    void thePageShowsTheExpressionsPicture()
    {
        Desktop desktop;
        const Document& document = *desktop.ActiveDocument();
        QImage page(700, 900, QImage::Format_RGB32);
        page.fill(Qt::white);
        const PrintLayout layout = LayOutPrintedPicture(QSize(300, 200), page.rect(), Printing::TitleBand(page));
        QCOMPARE(layout.calculated, QSize(700, 466));
        const Raster expected =
            RenderReference(document.Tree().GetRoot(), layout.calculated.width(), layout.calculated.height(), false);
        {
            QPainter painter(&page);
            Printing::DrawPicturePage(painter, layout, expected, document.Title());
        }
        const QRect drawn = layout.picture.toRect();
        QCOMPARE(drawn.size(), layout.calculated);
        QCOMPARE(page.copy(drawn), RasterToImage(expected).convertToFormat(QImage::Format_RGB32));
        // The title is drawn in its band.
        const QImage band = page.copy(layout.title.toRect());
        bool inked = false;
        for (int y = 0; y < band.height() && !inked; ++y)
            for (int x = 0; x < band.width() && !inked; ++x)
                inked = band.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(inked);
    }

    // Print calculates the picture for the page with its progress dialog, then prints it.
    void printCalculatesThePictureForThePage()
    {
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* window = desktop.ActiveWindow();
        QPrinter printer(QPrinter::HighResolution);
        const QString file = desktop.Path(QStringLiteral("printed.pdf"));
        MakePdfPrinter(printer, file);
        QSize calculated;
        bool shown = false;
        QTimer::singleShot(0, &desktop.Window(), [&] {
            if (auto* progress = desktop.Window().findChild<CalcProgressDialog*>()) {
                shown = progress->isVisible();
                calculated = QSize(progress->GetJob().width, progress->GetJob().height);
            }
        });
        QVERIFY(Printing::PrintWindow(desktop.Window(), *window, printer, false, &desktop.Window()));
        QVERIFY(shown);
        const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
        const PrintLayout layout = LayOutPrintedPicture(window->GetPictureView()->PictureSize(),
                                                        QRect(QPoint(0, 0), page.size()), Printing::TitleBand(printer));
        QCOMPARE(calculated, layout.calculated);
        QVERIFY(calculated.width() > 300);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(QFileInfo(file).size() > 0);
    }

    // Aborted, nothing is printed: no file is made.
    void abortedPrintPrintsNothing()
    {
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        QPrinter printer(QPrinter::HighResolution);
        const QString file = desktop.Path(QStringLiteral("aborted.pdf"));
        MakePdfPrinter(printer, file);
        printer.setResolution(1200);
        QTimer::singleShot(0, &desktop.Window(), [&] {
            if (auto* progress = desktop.Window().findChild<CalcProgressDialog*>())
                progress->reject();
        });
        QVERIFY(!Printing::PrintWindow(desktop.Window(), *desktop.ActiveWindow(), printer, false, &desktop.Window()));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(desktop.ui.messages.empty());
    }
};

QTEST_MAIN(PrintingTest)
#include "printing_widgettest.moc"
