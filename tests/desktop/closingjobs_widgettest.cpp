// Closing document windows while their picture and thumbnails are being calculated: the
// windows go at once, their jobs are let go and end on their own, and the program goes on
// calculating in the windows that stay.
#include "calcwatcher.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QCoreApplication>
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

// The jobs that were let go by their views and still run: the application owns them until
// their workers end.
qsizetype JobsLetGo()
{
    return QCoreApplication::instance()->findChildren<CalcWatcher*>(Qt::FindDirectChildrenOnly).size();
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
        MainWindow& main = desktop->Window();
        QVERIFY(main.CloseDocument(*desktop->ActiveDocument(), false));
        for (const char* name : {"a.tesu", "b.tesu", "c.tesu"})
            QVERIFY(main.OpenDocumentFile(desktop->WriteFile(QString::fromLatin1(name), LongChain())));
        const std::vector<Document*> documents = main.Documents();
        QCOMPARE(documents.size(), std::size_t(3));
        std::vector<QPointer<PictureView>> pictures;
        std::vector<QPointer<ExpressionTreeView>> trees;
        for (Document* doc : documents) {
            DocumentWindow* window = main.WindowOf(*doc);
            QVERIFY(window->GetPictureView()->IsCalculating());
            pictures.emplace_back(window->GetPictureView());
            trees.emplace_back(window->TreeView());
        }

        if (how == QLatin1String("end")) {
            desktop.reset();
            return;   // every worker has ended: a job's watcher waits for it as it goes
        }
        if (how == QLatin1String("generate"))
            QVERIFY(documents[0]->GenerateRandom());
        if (how == QLatin1String("progress"))
            QVERIFY(WaitUntil([&] { return pictures[0]->ProgressColumns() > 0; }));
        if (how == QLatin1String("all")) {
            main.CloseAll();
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
        // The jobs of the closed windows were let go; each ends on its own and goes.
        QVERIFY(WaitUntil([&] { return JobsLetGo() == 0; }, 60000));
        if (left == 1) {
            // The window that stays was not stopped: it still calculates or has its picture.
            // It is closed rather than waited for.
            QVERIFY(!pictures[2].isNull());
            QVERIFY(pictures[2]->IsCalculating() || pictures[2]->PictureReady());
            QVERIFY(pictures[2]->FailureText().isEmpty());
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
        MainWindow& main = desktop.Window();
        Document* stays = desktop.ActiveDocument();
        for (int k = 0; k < 4; ++k) {
            Document* doc = main.NewDocument();
            QVERIFY(doc->GenerateRandom());
            QVERIFY(stays->GenerateRandom());
            QVERIFY(main.CloseDocument(*doc, false));
        }
        QVERIFY(desktop.WaitForViews());
        const PictureView* view = main.WindowOf(*stays)->GetPictureView();
        const QString difference =
            CompareRasters(view->DisplayRaster(), RenderReference(stays->Tree().GetRoot(), 96, 64, true));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY(WaitUntil([&] { return JobsLetGo() == 0; }));
    }
};

QTEST_MAIN(ClosingJobsTest)
#include "closingjobs_widgettest.moc"
