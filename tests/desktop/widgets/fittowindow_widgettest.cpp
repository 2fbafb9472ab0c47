// "Fit picture to window": the picture calculated at the size of its pane once the pane's size
// has settled, exactly as the engine renders that size; saving and copying at the size set;
// the choice in the View menu and the picture's menu, remembered for the next start.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "pictureviewtesting.h"
#include "rasterimage.h"
#include "settingsstore.h"
#include "treetesting.h"
#include "viewsettings.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace {

// Waits for the view's finished picture of `size`.
bool WaitForPictureOf(PictureView& view, QSize size)
{
    return WaitUntil([&] {
        return view.PictureReady() && !view.IsCalculating() && view.DisplayRaster().Width() == size.width() &&
               view.DisplayRaster().Height() == size.height();
    });
}

Raster ReferenceOf(Document& document, QSize size)
{
    return RenderReference(document.Tree().GetRoot(), size.width(), size.height(), document.Antialias());
}

PictureView& ViewOf(Desktop& desktop)
{
    return *desktop.ActiveWindow()->GetPictureView();
}

} // namespace

class FitToWindowTest : public QObject {
    Q_OBJECT
private slots:
    void offByDefault()
    {
        Desktop desktop;
        QAction* fit = desktop.Window().Action(command::kFitToWindow);
        QVERIFY(fit && fit->isCheckable());
        QVERIFY(!fit->isChecked());
        QVERIFY(!ViewOf(desktop).FitsToWindow());
        QCOMPARE(ViewOf(desktop).ShownSize(), QSize(300, 300));
    }

    // The picture has the pane's size and is the engine's picture of that size, plain and
    // antialiased.
    void pictureTakesThePanesSize_data()
    {
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<QSize>("pane");
        QTest::newRow("plain, wide") << false << QSize(173, 111);
        QTest::newRow("antialiased, tall") << true << QSize(97, 205);
    }
    void pictureTakesThePanesSize()
    {
        QFETCH(bool, antialias);
        QFETCH(QSize, pane);
        Desktop desktop;
        Document& document = *desktop.ActiveDocument();
        document.SetDisplay(QSize(300, 300), antialias, false);
        PictureView& view = ViewOf(desktop);
        desktop.Window().Trigger(command::kFitToWindow);
        QVERIFY(view.FitsToWindow());
        QVERIFY(GiveViewport(view, pane));
        QVERIFY(WaitForPictureOf(view, pane));
        QVERIFY(view.DisplayRaster() == ReferenceOf(document, pane));
        // It fills the pane: no scrolling, drawn at the pane's corner.
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view.verticalScrollBar()->maximum(), 0);
        QCOMPARE(view.PictureOrigin(), QPoint(0, 0));
        // The size set stays what it was.
        QCOMPARE(view.PictureSize(), QSize(300, 300));
    }

    // While the pane changes its size the picture waits; once it has settled, the picture of
    // the last size comes.
    void recalculatesWhenThePaneHasSettled()
    {
        Desktop desktop;
        PictureView& view = ViewOf(desktop);
        desktop.Window().Trigger(command::kFitToWindow);
        QVERIFY(GiveViewport(view, QSize(120, 90)));
        QVERIFY(WaitForPictureOf(view, QSize(120, 90)));
        for (const QSize step : {QSize(130, 95), QSize(150, 100), QSize(170, 120)}) {
            QVERIFY(GiveViewport(view, step));
            QCOMPARE(view.ShownSize(), QSize(120, 90));
        }
        QVERIFY(WaitForPictureOf(view, QSize(170, 120)));
        QVERIFY(view.DisplayRaster() == ReferenceOf(*desktop.ActiveDocument(), QSize(170, 120)));
    }

    void offAgainShowsTheSizeSet()
    {
        Desktop desktop;
        PictureView& view = ViewOf(desktop);
        desktop.Window().Trigger(command::kFitToWindow);
        QVERIFY(GiveViewport(view, QSize(150, 100)));
        QVERIFY(WaitForPictureOf(view, QSize(150, 100)));
        desktop.Window().Trigger(command::kFitToWindow);
        QVERIFY(!view.FitsToWindow());
        QVERIFY(WaitForPictureOf(view, QSize(300, 300)));
        QCOMPARE(view.horizontalScrollBar()->maximum(), 300 - view.viewport()->width());
        QVERIFY(view.horizontalScrollBar()->maximum() > 0);
    }

    // Saving and copying use the size set, not the pane's.
    void saveAndCopyUseTheSizeSet()
    {
        Desktop desktop;
        Document& document = *desktop.ActiveDocument();
        document.SetDisplay(QSize(64, 48), false, false);
        PictureView& view = ViewOf(desktop);
        desktop.Window().Trigger(command::kFitToWindow);
        QVERIFY(GiveViewport(view, QSize(150, 100)));
        QVERIFY(WaitForPictureOf(view, QSize(150, 100)));
        const QImage expected = RasterToImage(ReferenceOf(document, QSize(64, 48)));

        view.ContextMenu()->findChild<QAction*>(QString::fromLatin1(command::kCopy))->trigger();
        QCOMPARE(desktop.ui.clipboardImage.convertToFormat(QImage::Format_RGB32), expected);

        const QString path = desktop.Path(QStringLiteral("saved.png"));
        desktop.ui.fileAnswers.push_back(path);
        desktop.Window().Trigger(command::kSaveBitmap);
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(QImage(path).convertToFormat(QImage::Format_RGB32), expected);
        // The picture on the screen stays the pane's.
        QCOMPARE(view.ShownSize(), QSize(150, 100));
    }

    // The View menu and the picture's menu hold the same choice; it goes to every open
    // picture, is stored at once and holds at the next start.
    void sharedAndRemembered()
    {
        Desktop desktop;
        Document* first = desktop.ActiveDocument();
        Document* second = desktop.Window().NewDocument();
        QVERIFY(second);
        QAction* fit = desktop.Window().Action(command::kFitToWindow);
        QVERIFY(desktop.Window().MenuOf(QStringLiteral("&View"))->actions().contains(fit));
        PictureView* view = desktop.Window().WindowOf(*first)->GetPictureView();
        QVERIFY(view->ContextMenu()->actions().contains(fit));
        fit->trigger();
        QVERIFY(fit->isChecked());
        for (Document* document : {first, second})
            QVERIFY(desktop.Window().WindowOf(*document)->GetPictureView()->FitsToWindow());
        QCOMPARE(desktop.Store().ReadInt("Display", "FitToWindow", -77), 1);

        desktop.Restart();
        QVERIFY(desktop.Window().Action(command::kFitToWindow)->isChecked());
        QVERIFY(ViewOf(desktop).FitsToWindow());
        desktop.Window().Trigger(command::kFitToWindow);
        QCOMPARE(desktop.Store().ReadInt("Display", "FitToWindow", -77), 0);
    }
};

QTEST_MAIN(FitToWindowTest)
#include "fittowindow_widgettest.moc"
