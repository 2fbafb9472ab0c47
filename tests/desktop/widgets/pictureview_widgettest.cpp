// The picture view's raster: its size from the settings and the input picture, the changes it
// calculates again on and those it leaves alone, where the picture is drawn, the progress strip,
// and copying and saving the picture.
#include "calcwatcher.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "imagetypes.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "pictureviewtesting.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// qRgb sets the alpha byte as well, so this is 0xFF00FF00. The tests mask both sides with 0xFFFFFF
// before comparing, because only the colour bytes matter.
const QRgb kGreen = qRgb(0, 255, 0);

// Returns a function for Desktop to run on its settings store. It captures by value because it
// runs after this call and its parameters are gone. A pictureResolution other than 0 makes a new
// document take its size from the input picture; with 0 the size comes from width and height.
std::function<void(SettingsStore&)> DisplaySize(int width, int height, int pictureResolution = 0)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", width);
        store.WriteInt("Display", "DisplayY", height);
        store.WriteInt("Display", "PictureResolution", pictureResolution);
    };
}

// Grabs the viewport alone, without frame and scroll bars, so a pixel's position here is a
// viewport coordinate that can be compared with PictureOrigin() or WorkingTextRect(). The grab
// paints at once without running the event loop, so reports a job has queued stay undelivered
// while a test looks at the screen.
QImage ViewportImage(PictureView& view)
{
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Compares the colour bytes only and stops at the first match. An empty image contains no colour.
bool ContainsColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}

} // namespace

// Qt Test runs each slot here as a test, once per row of the slot of the same name ending in
// _data, where there is one. Each run builds its own Desktop, so settings, documents, queued
// answers and recorded questions do not carry over from row to row. Most tests first call
// WaitForViews(), so that the first calculation is over before they start counting signals or
// changing things.
class PictureViewTest : public QObject {
    Q_OBJECT
private slots:
    // A side above 4096 becomes 4096, and 4096 itself is still accepted. A negative side also
    // becomes 4096, not 1, unlike a size announced by the input picture, where 0 becomes 1.
    void rasterSizeComesFromTheSettings_data()
    {
        QTest::addColumn<int>("displayX");
        QTest::addColumn<int>("displayY");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("300 x 200") << 300 << 200 << 300 << 200;
        QTest::newRow("width 5000") << 5000 << 20 << 4096 << 20;
        QTest::newRow("height 5000") << 20 << 5000 << 20 << 4096;
        QTest::newRow("width 4096") << 4096 << 10 << 4096 << 10;
        QTest::newRow("negative width") << -1 << 10 << 4096 << 10;
    }

    void rasterSizeComesFromTheSettings()
    {
        QFETCH(int, displayX);
        QFETCH(int, displayY);
        QFETCH(int, width);
        QFETCH(int, height);
        Desktop desktop(DisplaySize(displayX, displayY));
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        // The size is known as soon as the window exists, before anything is calculated; the
        // raster of that size is checked only after the wait.
        QCOMPARE(view->PictureSize(), QSize(width, height));
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(view->DisplayRaster().Width(), width);
        QCOMPARE(view->DisplayRaster().Height(), height);
        // The comparison returns a description of the difference, and an empty string means the
        // rasters are equal. The last argument of RenderReference here is the antialiasing switch,
        // off for this picture.
        const QString difference = CompareRasters(
            view->DisplayRaster(), RenderReference(desktop.ActiveDocument()->Tree().GetRoot(), width, height, false));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Only the first row departs from the 120 x 90 of the settings: it needs both the setting and
    // a loaded picture. With the setting but no picture loaded, the blank picture has the display
    // size, so the result is the same as not following.
    void rasterSizeFollowsTheInputPicture_data()
    {
        QTest::addColumn<int>("pictureResolution");
        QTest::addColumn<bool>("loadPicture");
        QTest::addColumn<QSize>("size");
        QTest::newRow("follows a loaded picture") << 1 << true << QSize(64, 48);
        QTest::newRow("follows the blank picture") << 1 << false << QSize(120, 90);
        QTest::newRow("does not follow") << 0 << true << QSize(120, 90);
    }

    void rasterSizeFollowsTheInputPicture()
    {
        QFETCH(int, pictureResolution);
        QFETCH(bool, loadPicture);
        QFETCH(QSize, size);
        Desktop desktop(DisplaySize(120, 90, pictureResolution));
        if (loadPicture) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(qRgb(200, 100, 50));
            const QString path = desktop.Path(QStringLiteral("input.png"));
            QVERIFY(picture.save(path));
            desktop.ui.fileAnswers.push_back(path);
            desktop.Window().Trigger(command::kLoadPicture);
            // Makes sure the load has taken effect before the document is created, since the size
            // expected below depends on it.
            QCOMPARE(desktop.Window().Picture().Width(), 64);
        }
        // A new document is used so that it meets the loaded picture when it is created. The
        // document that was there during the load would instead test the reaction to a change.
        Document* doc = desktop.Window().NewDocument();
        QVERIFY(doc);
        QCOMPARE(doc->FollowsPictureSize(), pictureResolution != 0);
        PictureView* view = desktop.Window().WindowOf(*doc)->GetPictureView();
        QCOMPARE(view->PictureSize(), size);
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(QSize(view->DisplayRaster().Width(), view->DisplayRaster().Height()), size);
        QVERIFY(desktop.ui.messages.empty());
    }

    void loadingAPictureRecalculatesItsUsers_data()
    {
        QTest::addColumn<int>("pictureResolution");
        QTest::addColumn<QSize>("size");
        QTest::newRow("following the picture's size") << 1 << QSize(50, 40);
        QTest::newRow("keeping the display size") << 0 << QSize(120, 90);
    }

    // Two documents are open: one whose expression contains PIC and one without it. Loading a
    // picture has to recalculate the first, both its picture and its thumbnails, and leave the
    // second untouched.
    void loadingAPictureRecalculatesItsUsers()
    {
        QFETCH(int, pictureResolution);
        QFETCH(QSize, size);
        Desktop desktop(DisplaySize(120, 90, pictureResolution));
        MainWindow& main = desktop.Window();
        Document* user = main.OpenDocumentFile(desktop.WriteFile(QStringLiteral("user.tesu"), "times[PIC[],X[]]"));
        Document* other = main.OpenDocumentFile(desktop.WriteFile(QStringLiteral("other.tesu"), "sin[Y[]]"));
        QVERIFY(user && other);
        QVERIFY(desktop.WaitForViews());
        // Created after the wait, so the first picture of this document is not counted and the
        // count of 0 below covers the load alone.
        QSignalSpy otherReady(main.WindowOf(*other)->GetPictureView(), &PictureView::pictureReady);

        QImage picture(50, 40, QImage::Format_RGB32);
        // Each pixel gets a colour of its own, so a shifted, mirrored or swapped picture would
        // differ from the reference. The largest values are 49 * 5 = 245 and 39 * 6 = 234, so no
        // channel overflows 255.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x)
                picture.setPixel(x, y, qRgb(x * 5, y * 6, 77));
        QVERIFY(picture.save(desktop.Path(QStringLiteral("input.png"))));
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("input.png")));
        main.Trigger(command::kLoadPicture);
        PictureView* view = main.WindowOf(*user)->GetPictureView();
        QCOMPARE(view->PictureSize(), size);
        QVERIFY(desktop.WaitForViews());
        // The reference renders PIC from the picture the main window holds, not from the QImage
        // above, so both sides read the same input pixels.
        const Raster& input = main.Picture().Picture();
        const QString difference = CompareRasters(
            view->DisplayRaster(), RenderReference(user->Tree().GetRoot(), size.width(), size.height(), false, &input));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QString thumbnails = CompareThumbnails(*main.WindowOf(*user)->TreeView(), &input);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
        // A document that does not use the picture is left alone.
        QCOMPARE(otherReady.count(), 0);
        QVERIFY(desktop.ui.messages.empty());
    }

    // A document that follows the input picture's size takes the new picture's size (each
    // side limited to 1 to 4096) and calculates its picture at it.
    void pictureSizeChangeRecreatesTheRaster_data()
    {
        QTest::addColumn<QSize>("announced");
        QTest::addColumn<QSize>("size");
        QTest::newRow("400 x 200") << QSize(400, 200) << QSize(400, 200);
        QTest::newRow("1 x 1") << QSize(1, 1) << QSize(1, 1);
        QTest::newRow("4096 x 3") << QSize(4096, 3) << QSize(4096, 3);
        // Each side is limited on its own: 5000 comes down to 4096 and 0 goes up to 1.
        QTest::newRow("5000 x 0 is limited") << QSize(5000, 0) << QSize(4096, 1);
    }

    void pictureSizeChangeRecreatesTheRaster()
    {
        QFETCH(QSize, announced);
        QFETCH(QSize, size);
        // The 1 makes the document follow the input picture; the test checks this below, because a
        // document that does not follow would keep its 300 x 200.
        Desktop desktop(DisplaySize(300, 200, 1));
        QVERIFY(desktop.WaitForViews());
        Document* doc = desktop.ActiveDocument();
        QVERIFY(doc->FollowsPictureSize());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        const int thumbnailSize = tree->ThumbnailSize();
        QSignalSpy sizes(doc, &Document::pictureSizeChanged);
        // Announces a size without loading a picture, so the test exercises the change of size
        // alone. The signal, the new PictureSize() and the loss of PictureReady() are checked
        // before any event runs: they must happen within this call, while the raster itself comes
        // later.
        doc->InputPictureChanged(announced);
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(view->PictureSize(), size);
        QVERIFY(!view->PictureReady());
        QVERIFY(desktop.WaitForViews());
        const QString difference = CompareRasters(
            view->DisplayRaster(), RenderReference(doc->Tree().GetRoot(), size.width(), size.height(), false));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The input picture changed: the thumbnails, which may show it, are calculated again at
        // their own size.
        QVERIFY(tree->ThumbnailsAttached());
        QCOMPARE(tree->ThumbnailSize(), thumbnailSize);
        const QString thumbnails = CompareThumbnails(*tree);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
    }

    // What only the tree does leaves the picture alone: no calculation, the same picture.
    void treeChangesLeaveThePictureAlone_data()
    {
        QTest::addColumn<int>("thumbnailSize");   // 0: the current size
        QTest::addColumn<int>("times");
        QTest::newRow("thumbnails calculated again") << 0 << 1;
        // Two calls in a row, with no event between them, start the thumbnails again before the
        // first run can deliver.
        QTest::newRow("thumbnails stopped and started again while they are calculated") << 0 << 2;
        QTest::newRow("thumbnails of a new size") << 32 << 1;
    }

    void treeChangesLeaveThePictureAlone()
    {
        QFETCH(int, thumbnailSize);
        QFETCH(int, times);
        Desktop desktop(DisplaySize(300, 200));
        QVERIFY(desktop.WaitForViews());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        // A copy, not a reference: a reference to the view's raster would compare the raster with
        // itself at the end and could not fail.
        const Raster before = view->DisplayRaster();
        QSignalSpy ready(view, &PictureView::pictureReady);
        QSignalSpy thumbnails(tree, &ExpressionTreeView::thumbnailsAttached);
        for (int k = 0; k < times; ++k)
            tree->SetThumbnailSize(thumbnailSize);
        // Checked before events run, so a calculation wrongly started by the tree would show here,
        // and one started later would show in the count of pictureReady below.
        QVERIFY(!view->IsCalculating());
        QVERIFY(view->PictureReady());
        QVERIFY(desktop.WaitForViews());
        // One delivery even when the size was set twice: the run that was replaced must not attach
        // its thumbnails.
        QCOMPARE(thumbnails.count(), 1);
        QCOMPARE(ready.count(), 0);
        QCOMPARE(view->PictureSize(), QSize(300, 200));
        QVERIFY(view->DisplayRaster() == before);
    }

    // A change lets the view's running job go at once: nothing it still reports reaches the
    // view, "Working..." shows until the picture of the change is there, and that picture is
    // the only one that follows.
    void aChangeLetsTheRunningJobGo_data()
    {
        QTest::addColumn<bool>("expression");
        QTest::newRow("the expression changes") << true;
        QTest::newRow("the picture's size changes") << false;
    }

    void aChangeLetsTheRunningJobGo()
    {
        QFETCH(bool, expression);
        // The 1 is needed for the row that changes the size, since InputPictureChanged() alters
        // the size only of a document that follows the picture.
        Desktop desktop(DisplaySize(120, 90, 1));
        QVERIFY(desktop.WaitForViews());
        Document* doc = desktop.ActiveDocument();
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QVERIFY(GiveViewport(*view, QSize(400, 300)));
        // The argument makes each size differ from the one before: 61 x 51 for the first change
        // and 62 x 52 for the second. With equal sizes the second call would not be a change.
        auto change = [&](int k) {
            if (expression)
                desktop.Window().Trigger(command::kGenerateRandom);
            else
                doc->InputPictureChanged(QSize(60 + k, 50 + k));
        };
        // No event runs between the two changes: the first job cannot have told its end.
        change(1);
        // A QPointer, because the view may delete the job when it lets it go; the pointer then
        // becomes null instead of dangling.
        QPointer<CalcWatcher> first = RunningJob(*view);
        QVERIFY(first);
        QVERIFY(!first->HasEnded());
        QSignalSpy ready(view, &PictureView::pictureReady);
        change(2);
        // Letting go may mean that the job is already deleted or that it lives on outside the view
        // until its work ends. Both are accepted here, and the wait further down requires that it
        // is deleted in the end.
        QVERIFY(first.isNull() || first->parent() != view);
        QVERIFY(RunningJob(*view) && RunningJob(*view) != first);
        QVERIFY(!view->PictureReady());
        const QImage shown = ViewportImage(*view);
        QVERIFY(ContainsColour(shown, kGreen));
        QVERIFY(shown.rect().contains(view->WorkingTextRect()));

        QVERIFY(desktop.WaitForViews());
        QVERIFY(WaitUntil([&] { return first.isNull(); }));
        // The spy was created after the first change, so a picture from the abandoned job would
        // raise this count to 2.
        QCOMPARE(ready.count(), 1);
        // A new expression keeps the display size; the other row ends at the second announced
        // size, 60 + 2 by 50 + 2.
        const QSize size = expression ? QSize(120, 90) : QSize(62, 52);
        QCOMPARE(view->PictureSize(), size);
        const QString difference = CompareRasters(
            view->DisplayRaster(),
            RenderReference(doc->Tree().GetRoot(), size.width(), size.height(), doc->Antialias()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void pictureIsCentredInTheViewport_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QPoint>("origin");
        // The origin is half of the space left over, for each axis on its own and cut to whole
        // pixels. With a 300 x 200 picture, 500 x 400 gives (100, 100) and 301 x 203 gives (0, 1).
        // An axis with too little room starts at 0, never below: 250 x 300 gives (0, 50).
        QTest::newRow("500 x 400") << QSize(500, 400) << QPoint(100, 100);
        QTest::newRow("301 x 203") << QSize(301, 203) << QPoint(0, 1);
        QTest::newRow("200 x 100") << QSize(200, 100) << QPoint(0, 0);
        QTest::newRow("250 x 300") << QSize(250, 300) << QPoint(0, 50);
    }

    void pictureIsCentredInTheViewport()
    {
        QFETCH(QSize, area);
        QFETCH(QPoint, origin);
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 300);
            store.WriteInt("Display", "DisplayY", 200);
            // The setting keeps blue in its third byte, the reverse of QRgb, where the same blue
            // is 0x0000FF.
            store.WriteInt("Display", "BgColor", 0x00FF0000);   // blue
        });
        QVERIFY(desktop.WaitForViews());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QVERIFY(GiveViewport(*view, area));
        QCOMPARE(view->PictureOrigin(), origin);

        // The picture is drawn 1:1 from there, and the background colour fills the rest.
        const QImage shown = ViewportImage(*view);
        const Raster& raster = view->DisplayRaster();
        // The rectangle may reach beyond the viewport, as in the 200 x 100 row. The loops visit
        // only the pixels shown, so the part outside is never compared.
        const QRect picture(origin, QSize(raster.Width(), raster.Height()));
        const QRgb blue = qRgb(0, 0, 255);
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const std::uint32_t expected =
                    picture.contains(x, y) ? raster.Pixel(x - origin.x(), y - origin.y()) : (blue & 0xFFFFFFu);
                if ((shown.pixel(x, y) & 0xFFFFFFu) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shown.pixel(x, y) & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                                         .arg(expected, 6, 16, QLatin1Char('0'))));
            }
    }

    void largerPictureScrolls()
    {
        Desktop desktop(DisplaySize(300, 200));
        QVERIFY(desktop.WaitForViews());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QVERIFY(GiveViewport(*view, QSize(200, 100)));
        // The range is the part that does not fit: 300 - 200 = 100 across and 200 - 100 = 100
        // down. The origin is then the negative of the scroll positions.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 100);
        QCOMPARE(view->verticalScrollBar()->maximum(), 100);
        view->horizontalScrollBar()->setValue(60);
        view->verticalScrollBar()->setValue(100);
        QCOMPARE(view->PictureOrigin(), QPoint(-60, -100));
        const QImage shown = ViewportImage(*view);
        const Raster& raster = view->DisplayRaster();
        // Both corners and a point between them are checked. Viewport pixel (199, 99) shows raster
        // pixel (259, 199), which lies in the last row, as the vertical bar is at its end.
        for (const QPoint p : {QPoint(0, 0), QPoint(199, 99), QPoint(17, 42)})
            QCOMPARE(shown.pixel(p) & 0xFFFFFFu, raster.Pixel(p.x() + 60, p.y() + 100));
    }

    void progressStripGrowsOverTheText_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("151 of 300") << 151;
        QTest::newRow("1 of 300") << 1;
        QTest::newRow("291 of 300") << 291;
    }

    void progressStripGrowsOverTheText()
    {
        QFETCH(int, columns);
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 300);
            store.WriteInt("Display", "DisplayY", 200);
        });
        QVERIFY(desktop.WaitForViews());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QVERIFY(GiveViewport(*view, QSize(400, 300)));
        // A calculation under way shows "Working..."; then its job reports progress. No event
        // runs meanwhile, so the job's own reports wait in the queue.
        desktop.Window().Trigger(command::kGenerateRandom);
        QVERIFY(!view->PictureReady());
        CalcWatcher* watcher = RunningJob(*view);
        QVERIFY(watcher);
        // Sends the signal in the job's place, so the test chooses the number of finished columns
        // instead of depending on how fast the calculation runs. The view must have taken it in by
        // the next line.
        emit watcher->progress(columns);
        QCOMPARE(view->ProgressColumns(), columns);

        const QRect text = view->WorkingTextRect();
        QVERIFY(!text.isEmpty());
        // Centred in the viewport, within a pixel.
        QVERIFY(std::abs((text.left() + text.right()) - 399) <= 1);
        QVERIFY(std::abs((text.top() + text.bottom()) - 299) <= 1);
        const QRect strip = view->ProgressStripRect(columns);
        QCOMPARE(strip.left(), text.left());
        QCOMPARE(strip.top(), text.top());
        QCOMPARE(strip.height(), text.height());
        // Whole-number division, multiplying first. For a text 100 pixels wide, 151 columns give
        // 50 pixels, 291 give 97 and 1 gives 0.
        QCOMPARE(strip.width(), columns * text.width() / 300);
        if (columns == 151) {
            // A little over half the text, cut to whole pixels.
            QVERIFY(strip.width() >= text.width() / 2);
            QVERIFY(strip.width() * 5 < text.width() * 3);
        }

        // On the screen: the text's top row is green exactly under the strip.
        const QImage shown = ViewportImage(*view);
        for (int x = text.left(); x <= text.right(); ++x) {
            // When the strip is empty, as for 1 column under a text narrower than 300 pixels,
            // contains() is false everywhere and no pixel of the row may be green.
            const bool green = (shown.pixel(x, text.top()) & 0xFFFFFFu) == (kGreen & 0xFFFFFFu);
            QVERIFY2(green == strip.contains(x, text.top()), qPrintable(QStringLiteral("column %1").arg(x)));
        }
    }

    void saveBitmapWritesTheShownPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("png") << "picture.png" << true;
        QTest::newRow("bmp") << "picture.bmp" << true;
        QTest::newRow("a type nobody writes") << "picture.xyz" << false;
        QTest::newRow("a folder that does not exist") << "missing/picture.png" << false;
    }

    // Runs one save through the dialog, with the path and the filter answered in advance. A
    // success must write exactly the displayed raster and store the chosen filter. A failure must
    // give one message, leave no file and leave the stored filter unset, which reads as the
    // default -1.
    void saveBitmapWritesTheShownPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        Desktop desktop(DisplaySize(120, 80));
        QVERIFY(desktop.WaitForViews());
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        const QString path = desktop.Path(name);
        desktop.ui.fileAnswers.push_back(path);
        desktop.ui.chosenFilter = 2;
        view->SaveBitmap();
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        QCOMPARE(desktop.ui.fileQuestions[0].caption, QStringLiteral("Save Bitmap as.."));
        QCOMPARE(desktop.ui.fileQuestions[0].proposed, desktop.ActiveDocument()->Title() + QStringLiteral(".png"));
        if (saved) {
            QVERIFY(desktop.ui.messages.empty());
            const QString difference = CompareWithRaster(view->DisplayRaster(), QImage(path));
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
            QCOMPARE(desktop.Store().ReadInt("Bitmap", "FilterLoad", -1), 2);
        } else {
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
            QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("TESU"));
            // Only the first line of the message is compared; whatever follows the line break is
            // left open.
            QCOMPARE(desktop.ui.messages[0].text.section(QLatin1Char('\n'), 0, 0),
                     QStringLiteral("Can not save bitmap \"%1\"").arg(path));
            QVERIFY(!QFileInfo::exists(path));
            QCOMPARE(desktop.Store().ReadInt("Bitmap", "FilterLoad", -1), -1);
        }
    }

    // The dialog lists only the types that can be written, starts on the type chosen last
    // (PNG the first time) and proposes the document's name with that type's extension, in
    // the document's folder.
    void saveBitmapDialogOffersWritableTypes()
    {
        Desktop desktop(DisplaySize(40, 30));
        MainWindow& frame = desktop.Window();
        // The document comes from a file, so the proposed name has a folder and a base name to be
        // built from.
        Document* doc = frame.OpenDocumentFile(desktop.WriteFile(QStringLiteral("a.tesu"), "sin[X[]]"));
        QVERIFY(doc);
        QVERIFY(desktop.WaitForViews());
        PictureView* view = frame.WindowOf(*doc)->GetPictureView();
        view->SaveBitmap();   // cancelled
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        // Copied, because the later saves add further questions to the list while this one is
        // still used.
        const FakeUi::FileQuestion first = desktop.ui.fileQuestions[0];
        const QStringList writable = [] {
            QStringList names;
            for (const QByteArray& format : QImageWriter::supportedImageFormats())
                names.append(QString::fromLatin1(format).toLower());
            return names;
        }();
        for (const QString& entry : first.filters) {
            const QString extension = FirstExtension(entry);
            // Qt may list a format under its long or its short name, so jpg also counts as
            // writable through jpeg, and tif through tiff.
            QVERIFY2(writable.contains(extension) || (extension == QLatin1String("jpg") && writable.contains("jpeg")) ||
                         (extension == QLatin1String("tif") && writable.contains("tiff")),
                     qPrintable(entry));
        }
        for (const char* unwritable : {"*.gif", "*.svg", "*.svgz", "*.mng", "*.tga"})
            QVERIFY2(!first.filters.join(QLatin1Char(' ')).contains(QLatin1String(unwritable)), unwritable);
        QVERIFY(first.selected >= 0 && first.selected < first.filters.size());
        QVERIFY(first.filters[first.selected].startsWith(QLatin1String("PNG")));
        QCOMPARE(first.proposed, desktop.Path(QStringLiteral("a.png")));

        // Saved as JPEG, the next save starts on JPEG with the jpg extension.
        const int jpeg = static_cast<int>(first.filters.indexOf(QRegularExpression(QStringLiteral("^JPEG.*"))));
        QVERIFY(jpeg >= 0);
        desktop.ui.chosenFilter = jpeg;
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("a.jpg")));
        view->SaveBitmap();
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(QFileInfo::exists(desktop.Path(QStringLiteral("a.jpg"))));
        // Withdraws the filter choice, so the selection seen in the third dialog must come from
        // what the previous save remembered.
        desktop.ui.chosenFilter = -1;
        view->SaveBitmap();
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(3));
        QCOMPARE(desktop.ui.fileQuestions[2].selected, jpeg);
        QCOMPARE(desktop.ui.fileQuestions[2].proposed, desktop.Path(QStringLiteral("a.jpg")));
    }

    // Copy and Save Bitmap right after the expression changed take the new picture, once it
    // is calculated, never the one shown before.
    void copyAndSaveWaitForThePictureBeingCalculated_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("copy") << false;
        QTest::newRow("save bitmap") << true;
    }

    void copyAndSaveWaitForThePictureBeingCalculated()
    {
        QFETCH(bool, save);
        Desktop desktop(DisplaySize(160, 120));
        QVERIFY(desktop.WaitForViews());
        MainWindow& frame = desktop.Window();
        Document* doc = desktop.ActiveDocument();
        PictureView* view = frame.WindowOf(*doc)->GetPictureView();
        // A new expression: its picture is being calculated when the command comes.
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(!view->PictureReady());
        const QString path = desktop.Path(QStringLiteral("now.png"));
        if (save) {
            desktop.ui.fileAnswers.push_back(path);
            frame.Trigger(command::kSaveBitmap);
        } else {
            frame.WindowOf(*doc)->GetPictureView()->setFocus();
            view->Copy();
        }
        // No wait stands between the command and this check: the command itself must not return
        // before the new picture is there.
        QVERIFY(view->PictureReady());
        // The saved picture is read back from disk. A missing file or an untouched clipboard gives
        // a null image, which the next line reports before any pixels are compared.
        const QImage result = save ? QImage(path) : desktop.ui.clipboardImage;
        QVERIFY(!result.isNull());
        // The picture of the new expression, rendered independently.
        const Raster expected = RenderReference(doc->Tree().GetRoot(), 160, 120, doc->Antialias());
        const QString difference = CompareWithRaster(expected, result);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(desktop.ui.messages.empty());
    }

    // The Copy command goes through the main window here, and the test never puts the focus into
    // the tree, so the picture is what gets copied.
    void copyPutsThePictureOnTheClipboard()
    {
        Desktop desktop(DisplaySize(90, 70));
        QVERIFY(desktop.WaitForViews());
        desktop.Window().Trigger(command::kCopy);
        const PictureView* view = desktop.ActiveWindow()->GetPictureView();
        const QString difference = CompareWithRaster(view->DisplayRaster(), desktop.ui.clipboardImage);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_MAIN(PictureViewTest)
#include "pictureview_widgettest.moc"
