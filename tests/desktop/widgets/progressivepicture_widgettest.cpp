// Large pictures show coarse previews first and end in exactly the picture a plain render gives;
// a save asked for during the previews waits for that picture and saves it.
#include "application.h"
#include "calcjob.h"
#include "random15.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "mainwindow.h"
#include "picturepasses.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

// Large enough for previews: more than a million samples.
constexpr int kWidth = 1100;
constexpr int kHeight = 1000;

// The returned callable keeps its own copy of the flag, so it stays valid after this function
// returns. At 1100 x 1000 the picture takes 1,100,000 samples, or 4,400,000 at four a pixel with
// antialiasing.
std::function<void(SettingsStore&)> LargePicture(bool antialias)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", kWidth);
        store.WriteInt("Display", "DisplayY", kHeight);
        store.WriteInt("Display", "AntiAlias", antialias ? 1 : 0);
    };
}

// Calls CalcRaster directly, bypassing the view and its passes, which gives the tests a picture to
// compare with. The job only points at `target` and at the expression's nodes, so both must live
// until CalcRaster returns.
Raster PlainRender(const Expression& expression, QSize size, bool antialias, CalcEngine engine)
{
    Raster target(size.width(), size.height());
    CalcJob job;
    job.m_root = expression.GetRoot();
    job.m_target = &target;
    job.m_antialias = antialias;
    job.m_engine = engine;
    job.CalcRaster(expression.GetRoot());
    return target;
}

} // namespace

// passes() checks the planning alone, without a window. The other two tests run a whole desktop
// and compare what the view shows or saves with PlainRender.
class ProgressivePictureTest : public QObject {
    Q_OBJECT
private slots:
    // Every preview is a small share of the work; small pictures take one pass.
    void passes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<int>("passes");
        QTest::newRow("the default 300 x 300") << QSize(300, 300) << false << 1;
        QTest::newRow("300 x 300 antialiased") << QSize(300, 300) << true << 1;
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << false << 3;
        QTest::newRow("1920 x 1080 antialiased") << QSize(1920, 1080) << true << 3;
        // A long side alone brings no previews: this is 4096 pixels, 16,384 samples.
        QTest::newRow("4096 x 1 antialiased") << QSize(4096, 1) << true << 1;
        QTest::newRow("4096 x 4096") << QSize(4096, 4096) << false << 3;
        // Just over a million samples: 4095 * 257 = 1,052,415.
        QTest::newRow("4095 x 257") << QSize(4095, 257) << false << 3;
    }

    void passes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, antialias);
        QFETCH(int, passes);
        const std::vector<PicturePass> planned = PicturePasses(size, antialias);
        // Comes before the calls of back(): a failed QCOMPARE leaves the test, so an empty plan
        // never reaches them.
        QCOMPARE(static_cast<int>(planned.size()), passes);
        QCOMPARE(planned.back().size, size);
        QCOMPARE(planned.back().antialias, antialias);
        QVERIFY(planned.back().exact);
        // Antialiasing counts as four samples a pixel, so 1920 x 1080 makes 8,294,400 instead of
        // 2,073,600.
        const double whole = double(size.width()) * size.height() * (antialias ? 4 : 1);
        double previews = 0;
        // Written as i + 1 < size() to leave out the final pass without subtracting from an
        // unsigned size. With a single pass the loop does not run and `previews` stays 0.
        for (std::size_t i = 0; i + 1 < planned.size(); ++i) {
            const PicturePass& pass = planned[i];
            QVERIFY(!pass.exact);
            QVERIFY(!pass.antialias);
            // Must hold before the shape check, which divides by the height and by the shorter
            // side. With a shorter side of 100, the ratio may be off by a hundredth of the
            // picture's.
            QVERIFY(!pass.size.isEmpty());
            // The preview has the picture's shape, to a pixel.
            QVERIFY(std::abs(double(pass.size.width()) / pass.size.height() - double(size.width()) / size.height()) <
                    double(size.width()) / size.height() / std::min(pass.size.width(), pass.size.height()) + 1e-9);
            previews += double(pass.size.width()) * pass.size.height();
        }
        // All previews together may take 2.1 % of the samples: for 1920 x 1080 without
        // antialiasing, at most 43,545.
        QVERIFY2(previews <= whole * 0.021, qPrintable(QString::number(previews / whole)));
    }

    // The previews come first, the picture last, and it is exactly the plain render's.
    void endsInThePlainPicture_data()
    {
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<std::uint32_t>("seed");
        // The seeds need their u suffix: QTest requires the streamed type to match the column's.
        QTest::newRow("one sample a pixel") << false << 11u;
        QTest::newRow("another tree") << false << 12u;
        QTest::newRow("antialiased") << true << 11u;
    }

    void endsInThePlainPicture()
    {
        QFETCH(bool, antialias);
        QFETCH(std::uint32_t, seed);
        Desktop desktop(LargePicture(antialias));
        // The first picture has to be finished before the spies are attached, or its signals would
        // be counted with those of the new tree.
        QVERIFY(desktop.WaitForViews(60000));
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QSignalSpy previews(view, &PictureView::previewShown);
        QSignalSpy ready(view, &PictureView::pictureReady);
        desktop.App().Random().Seed(seed);
        desktop.ActiveDocument()->GenerateRandom();
        // wait() notices only signals that arrive while it runs; PictureReady() covers a picture
        // that was finished before.
        QVERIFY(ready.wait(60000) || view->PictureReady());
        QVERIFY(previews.count() >= 1);
        QVERIFY(view->Preview().isNull());
        const Expression& tree = desktop.ActiveDocument()->Tree();
        const Raster plain = PlainRender(tree, QSize(kWidth, kHeight), antialias, CalcEngine::Fast);
        QVERIFY(view->DisplayRaster() == plain);
        if (!antialias) {
            // And the reference evaluation's, pixel for pixel.
            const Raster reference = PlainRender(tree, QSize(kWidth, kHeight), false, CalcEngine::Reference);
            QVERIFY(view->DisplayRaster() == reference);
        }
        QVERIFY(desktop.WaitForViews(60000));
    }

    // Save Bitmap while a preview shows: it waits for the picture and saves that, never the
    // preview.
    void saveDuringPreviewsSavesThePicture()
    {
        Desktop desktop(LargePicture(true));
        QVERIFY(desktop.WaitForViews(60000));
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        QSignalSpy previews(view, &PictureView::previewShown);
        desktop.App().Random().Seed(23);
        desktop.ActiveDocument()->GenerateRandom();
        // The count is looked at first because wait() would miss a preview already shown.
        QVERIFY(previews.count() >= 1 || previews.wait(60000));
        // These two checks make sure the save really starts during the previews; with the picture
        // finished, the test would prove nothing about waiting.
        QVERIFY(!view->PictureReady());
        QVERIFY(!view->Preview().isNull());
        const QString path = desktop.Path(QStringLiteral("large.png"));
        // Queued before SaveBitmap(), which has no later chance to get its file name.
        desktop.ui.fileAnswers.push_back(path);
        view->SaveBitmap();
        // No event loop runs in between, so the picture must have been finished inside
        // SaveBitmap().
        QVERIFY(view->PictureReady());
        QVERIFY(desktop.ui.messages.empty());
        const Raster plain =
            PlainRender(desktop.ActiveDocument()->Tree(), QSize(kWidth, kHeight), true, CalcEngine::Fast);
        // Reads the file back, so the comparison covers what was written and not just what the
        // view holds.
        const QString difference = CompareWithRaster(plain, QImage(path));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(ProgressivePictureTest)
#include "progressivepicture_widgettest.moc"
