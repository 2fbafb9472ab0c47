// The order of a change: what a document announces, what each view has done when each
// announcement reaches the next listener, the jobs of the former expression let go at once,
// and a fast sequence of Generate Random.
#include "calcwatcher.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressionstep.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// What a listener connected after both views saw of the document and the views.
struct Seen {
    QString what;
    const Expression* expression = nullptr;
    std::string expressionText;
    QStringList labels;
    bool treeCalculating = false;
    bool pictureCalculating = false;
    CalcWatcher* treeJob = nullptr;
    CalcWatcher* pictureJob = nullptr;
    int undoSteps = 0;
};

void SmallPictures(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 96);
    store.WriteInt("Display", "DisplayY", 72);
    store.WriteInt("Tree", "ThumbSize", 16);
}

// The jobs that views have let go and that still run: the application owns them until their
// workers end.
qsizetype JobsLetGo()
{
    return QCoreApplication::instance()->findChildren<CalcWatcher*>(Qt::FindDirectChildrenOnly).size();
}

bool NoThumbnails(const ExpressionTreeView& tree)
{
    for (const QModelIndex& index : ItemsInPreOrder(tree))
        if (!IconImage(index).isNull())
            return false;
    return true;
}

} // namespace

class DocumentSignalsTest : public QObject {
    Q_OBJECT
private slots:
    // Jobs let go end on their own, and a test that counts them must not see those of the one
    // before it.
    void cleanup() { QVERIFY2(WaitUntil([] { return JobsLetGo() == 0; }, 60000), "jobs let go did not end"); }

    // Generate Random while both views calculate: aboutToChange, then expressionChanged. When
    // the document is about to change, the tree has let its thumbnails go and still shows the
    // former expression; when it has changed, the former expression is the undo step's, the
    // tree shows the new one, and both views calculate it with new jobs, the former ones let go.
    void generateRandomLetsBothJobsGoAndStartsNewOnes()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* window = desktop.ActiveWindow();
        Document& doc = window->GetDocument();
        ExpressionTreeView* tree = window->TreeView();
        PictureView* picture = window->GetPictureView();
        MainWindow& main = desktop.Window();

        // Both views start jobs; no event runs until the next change, so none can end before it.
        main.Trigger(command::kGenerateRandom);
        QPointer<CalcWatcher> oldTreeJob = RunningJob(*tree);
        QPointer<CalcWatcher> oldPictureJob = RunningJob(*picture);
        QVERIFY(oldTreeJob && oldPictureJob);
        QVERIFY(tree->IsCalculating());
        QVERIFY(picture->IsCalculating());

        SignalLog log(main);
        std::vector<Seen> seen;
        auto look = [&](const QString& what) {
            seen.push_back({what, doc.State().get(), ExpressionText(doc.Tree()), LabelsInPreOrder(*tree),
                            tree->IsCalculating(), picture->IsCalculating(), RunningJob(*tree),
                            RunningJob(*picture), doc.UndoStack()->count()});
        };
        connect(&doc, &Document::aboutToChange, this, [&] { look(QStringLiteral("aboutToChange")); });
        connect(&doc, &Document::expressionChanged, this, [&] { look(QStringLiteral("expressionChanged")); });
        QSignalSpy pictures(picture, &PictureView::pictureReady);
        QSignalSpy thumbnails(tree, &ExpressionTreeView::thumbnailsAttached);

        const Expression* old = doc.State().get();
        const std::string oldText = ExpressionText(doc.Tree());
        const QStringList oldLabels = LabelsInPreOrder(*tree);
        const int steps = doc.UndoStack()->count();
        main.Trigger(command::kGenerateRandom);
        disconnect(&doc, nullptr, this, nullptr);

        QCOMPARE(log.Signals(&doc), (QStringList{"aboutToChange", "expressionChanged"}));
        QCOMPARE(seen.size(), std::size_t(2));
        // About to change: the expression, the tree's rows and the history are the former
        // ones; the tree's job is let go.
        QCOMPARE(seen[0].expression, old);
        QCOMPARE(seen[0].expressionText, oldText);
        QCOMPARE(seen[0].labels, oldLabels);
        QCOMPARE(seen[0].undoSteps, steps);
        QVERIFY(!seen[0].treeCalculating);
        QVERIFY(seen[0].treeJob == nullptr);
        // Changed: a new expression, the former one behind the newest undo step (the stack takes
        // the step once it has run), the tree's rows are the new expression's, and each view
        // calculates it with a new job.
        const Expression* fresh = doc.State().get();
        QVERIFY(fresh != old);
        QCOMPARE(seen[1].expression, fresh);
        QCOMPARE(doc.UndoStack()->count(), steps + 1);
        const auto* step = static_cast<const ExpressionStep*>(doc.UndoStack()->command(steps));
        QCOMPARE(step->Before().get(), old);
        QCOMPARE(step->After().get(), fresh);
        QCOMPARE(ExpressionText(*step->Before()), oldText);
        QCOMPARE(seen[1].labels, LabelsInPreOrder(*tree));
        QCOMPARE(seen[1].labels.size(), qsizetype(CountNodes(fresh->GetRoot())));
        QVERIFY(seen[1].treeCalculating);
        QVERIFY(seen[1].pictureCalculating);
        QVERIFY(seen[1].treeJob && seen[1].treeJob != oldTreeJob);
        QVERIFY(seen[1].pictureJob && seen[1].pictureJob != oldPictureJob);
        // The former jobs are no longer the views'.
        QVERIFY(oldTreeJob.isNull() || oldTreeJob->parent() != tree);
        QVERIFY(oldPictureJob.isNull() || oldPictureJob->parent() != picture);
        QVERIFY(doc.IsModified());
        QVERIFY(!picture->PictureReady());
        QVERIFY(!tree->ThumbnailsAttached());

        // What the views show in the end is the new expression, and nothing else came before it.
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(pictures.count(), 1);
        QCOMPARE(thumbnails.count(), 1);
        const QString difference = CompareRasters(
            picture->DisplayRaster(), RenderReference(fresh->GetRoot(), 96, 72, doc.Antialias()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        const QString icons = CompareThumbnails(*tree);
        QVERIFY2(icons.isEmpty(), qPrintable(icons));
    }

    // The jobs let go at a change end on their own; what they still report reaches no view:
    // until the new jobs end the views show no picture and no thumbnails, and then only those
    // of the new expression.
    void jobsLetGoChangeNothingWhenTheyEnd()
    {
        Desktop desktop(SmallPictures);
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* window = desktop.ActiveWindow();
        Document& doc = window->GetDocument();
        ExpressionTreeView* tree = window->TreeView();
        PictureView* picture = window->GetPictureView();
        desktop.Window().Trigger(command::kGenerateRandom);
        QPointer<CalcWatcher> oldTreeJob = RunningJob(*tree);
        QPointer<CalcWatcher> oldPictureJob = RunningJob(*picture);
        QVERIFY(oldTreeJob && oldPictureJob);
        QSignalSpy pictures(picture, &PictureView::pictureReady);
        QSignalSpy thumbnails(tree, &ExpressionTreeView::thumbnailsAttached);
        QSignalSpy progress(picture, &PictureView::progressed);
        QVERIFY(doc.GenerateRandom());
        // Neither former job can have ended: its end is a queued call and no event has run.
        QVERIFY(oldTreeJob && oldPictureJob);
        QCOMPARE(oldTreeJob->parent(), QCoreApplication::instance());
        QCOMPARE(oldPictureJob->parent(), QCoreApplication::instance());

        // The new jobs are given up as well (their window closes later): only the former
        // ones can report from here on.
        CalcWatcher* newTreeJob = RunningJob(*tree);
        CalcWatcher* newPictureJob = RunningJob(*picture);
        QVERIFY(newTreeJob && newPictureJob);
        newTreeJob->blockSignals(true);
        newPictureJob->blockSignals(true);
        QVERIFY(WaitUntil([&] { return oldTreeJob.isNull() && oldPictureJob.isNull(); }, 60000));
        QCoreApplication::processEvents();
        QCOMPARE(pictures.count(), 0);
        QCOMPARE(thumbnails.count(), 0);
        QCOMPARE(progress.count(), 0);
        QVERIFY(!picture->PictureReady());
        QVERIFY(!tree->ThumbnailsAttached());
        QVERIFY(NoThumbnails(*tree));
        newTreeJob->blockSignals(false);
        newPictureJob->blockSignals(false);
    }

    void fastSequenceOfGenerateRandomEndsWithTheLastTree_data()
    {
        QTest::addColumn<int>("antialias");
        QTest::addColumn<int>("eventsEvery");
        QTest::newRow("one sample, no events between") << 0 << 0;
        QTest::newRow("one sample, events after each") << 0 << 1;
        QTest::newRow("four samples, events after every third") << 1 << 3;
    }

    void fastSequenceOfGenerateRandomEndsWithTheLastTree()
    {
        QFETCH(int, antialias);
        QFETCH(int, eventsEvery);
        Desktop desktop([antialias](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 160);
            store.WriteInt("Display", "DisplayY", 120);
            store.WriteInt("Display", "AntiAlias", antialias);
        });
        DocumentWindow* window = desktop.ActiveWindow();
        Document& doc = window->GetDocument();
        constexpr int kGenerations = 12;
        for (int k = 1; k <= kGenerations; ++k) {
            desktop.Window().Trigger(command::kGenerateRandom);
            if (eventsEvery > 0 && k % eventsEvery == 0)
                QCoreApplication::processEvents();
        }
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(doc.UndoStack()->count(), kGenerations);

        const PictureView* picture = window->GetPictureView();
        const Raster expected = RenderReference(doc.Tree().GetRoot(), 160, 120, antialias != 0);
        const QString difference = CompareRasters(picture->DisplayRaster(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const ExpressionTreeView* tree = window->TreeView();
        QCOMPARE(LabelsInPreOrder(*tree).size(), qsizetype(CountNodes(doc.Tree().GetRoot())));
        const QString thumbnails = CompareThumbnails(*tree);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
        QVERIFY(WaitUntil([] { return JobsLetGo() == 0; }));
    }
};

QTEST_MAIN(DocumentSignalsTest)
#include "documentsignals_widgettest.moc"
