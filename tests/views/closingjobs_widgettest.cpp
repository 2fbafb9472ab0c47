// Closing document windows while their picture and thumbnails are being calculated: the
// windows go at once, their jobs are stopped or parked until their workers end, and the
// program goes on calculating in the windows that stay.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "jobparking.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "viewtesting.h"

#include <QMdiArea>
#include <QPointer>
#include <QTest>

namespace {

// The largest picture with four samples per pixel.
void LargePictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 4096);
    store.WriteInt("Display", "DisplayY", 4096);
    store.WriteInt("Display", "AntiAlias", 1);
}

// A tree whose every level depends on both coordinates: its picture at the largest size
// takes many seconds.
QByteArray LongChain()
{
    QByteArray text = "X[]";
    for (int k = 0; k < 20; ++k)
        text = "sin[plus[" + text + ",times[X[],Y[]]]]";
    return text;
}

} // namespace

class ClosingJobsTest : public QObject {
    Q_OBJECT
private slots:
    void closingWindowsWhileTheyCalculate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close at once") << "close";
        QTest::newRow("close right after Generate Random") << "generate";
        QTest::newRow("close after some progress") << "progress";
        QTest::newRow("close all") << "all";
        QTest::newRow("end the program") << "end";
    }

    void closingWindowsWhileTheyCalculate()
    {
        QFETCH(QString, how);
        auto desktop = std::make_unique<Desktop>(LargePictures);
        CMainFrame& main = desktop->Frame();
        QVERIFY(main.CloseDocument(*desktop->ActiveDocument(), false));
        for (const char* name : {"a.tesu", "b.tesu", "c.tesu"})
            QVERIFY(main.OpenDocumentFile(desktop->WriteFile(QString::fromLatin1(name), LongChain())));
        const std::vector<CTesuDoc*> documents = main.Documents();
        QCOMPARE(documents.size(), std::size_t(3));
        std::vector<QPointer<CTesuView>> pictures;
        std::vector<QPointer<CLeftView>> trees;
        for (CTesuDoc* doc : documents) {
            CChildFrame* frame = main.FrameOf(*doc);
            QVERIFY(frame->PictureView()->IsCalculating());
            pictures.emplace_back(frame->PictureView());
            trees.emplace_back(frame->TreeView());
        }

        if (how == QLatin1String("end")) {
            desktop.reset();
            return;   // every worker has ended: the parking waits for them as it goes
        }
        if (how == QLatin1String("generate"))
            documents[0]->OnGenerateRandom();
        if (how == QLatin1String("progress"))
            QVERIFY(WaitUntil([&] { return pictures[0]->ProgressColumns() > 0; }));
        if (how == QLatin1String("all")) {
            main.OnCloseAll();
        } else {
            QVERIFY(main.CloseDocument(*documents[0], false));
            QVERIFY(main.CloseDocument(*documents[1], false));
        }

        for (std::size_t k = 0; k < 2; ++k) {
            QVERIFY(pictures[k].isNull());
            QVERIFY(trees[k].isNull());
        }
        const std::size_t left = how == QLatin1String("all") ? 0 : 1;
        QCOMPARE(main.Documents().size(), left);
        QCOMPARE(std::size_t(main.MdiArea()->subWindowList().size()), left);
        // A job that did not stop within the wait is parked until its worker ends.
        QVERIFY(WaitUntil([&] { return main.Parking().Count() == 0; }, 60000));
        if (left == 1) {
            // The window that stays still calculates; stop it rather than wait for it.
            QVERIFY(!pictures[2].isNull());
            QVERIFY(pictures[2]->IsCalculating());
            QVERIFY(main.CloseDocument(*documents[2], false));
        }
        QVERIFY(desktop->ui.messages.empty());
    }

    void windowThatStaysFinishesItsPicture()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 96);
            store.WriteInt("Display", "DisplayY", 64);
            store.WriteInt("Display", "AntiAlias", 1);
        });
        CMainFrame& main = desktop.Frame();
        CTesuDoc* stays = desktop.ActiveDocument();
        for (int k = 0; k < 4; ++k) {
            CTesuDoc* doc = main.OnFileNew();
            doc->OnGenerateRandom();
            stays->OnGenerateRandom();
            QVERIFY(main.CloseDocument(*doc, false));
        }
        QVERIFY(desktop.WaitForViews());
        const CTesuView* view = main.FrameOf(*stays)->PictureView();
        const QString difference =
            CompareRasters(view->DisplayRaster(), RenderReference(stays->m_pExpression->GetRoot(), 96, 64, true));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(WaitUntil([&] { return main.Parking().Count() == 0; }));
    }
};

QTEST_MAIN(ClosingJobsTest)
#include "closingjobs_widgettest.moc"
