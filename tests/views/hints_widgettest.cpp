// The order of hints and jobs: what each view has done when a hint reaches the next one,
// Generate Random, and a fast sequence of Generate Random.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "docview.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "updatehint.h"
#include "viewtesting.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A view that only watches: it records each hint and, through `onHint`, what the other
// views show at the moment the hint reaches it.
class HintSpy final : public CDocView {
public:
    std::vector<int> hints;
    std::function<void(int)> onHint;

    void OnUpdate(CDocView*, int hint, std::intptr_t) override
    {
        hints.push_back(hint);
        if (onHint)
            onHint(hint);
    }
};

// What a spy saw of the document and its two views when a hint reached it.
struct Seen {
    int hint = -1;
    bool treeCalculating = false;
    bool pictureCalculating = false;
    const CTesuExpression* expression = nullptr;
    std::string expressionText;
    const CTesuExpression* undoTop = nullptr;
    QStringList labels;
};

// Settings under which both jobs of a new document run long enough to be caught running:
// the largest picture and thumbnails. Random trees are kept small.
void LongJobs(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 4096);
    store.WriteInt("Display", "DisplayY", 4096);
    store.WriteInt("Display", "AntiAlias", 1);
    store.WriteInt("Tree", "ThumbSize", 64);
    store.WriteInt("Prob", "Maxlevel", 2);
    store.WriteInt("Prob", "Termlevel", 1);
}

// A branch of 2^depth chains of slow functions over both coordinates.
QByteArray SlowBranch(int depth, int k = 0)
{
    if (depth == 0)
        return k % 2 ? "sin[exp[cos[ln[XYM[]]]]]" : "cos[ln[sin[exp[CIR[]]]]]";
    return "plus[" + SlowBranch(depth - 1, 2 * k) + "," + SlowBranch(depth - 1, 2 * k + 1) + "]";
}

// A document of some thousand nodes, most of them slow functions of both coordinates: unlike
// a small random tree, its thumbnails cannot be done before a test looks, even on a loaded
// machine.
class SlowDocument {
public:
    SlowDocument()
    {
        QFile file(Path());
        if (file.open(QIODevice::WriteOnly))
            file.write(SlowBranch(10));
    }
    QString Path() const { return m_dir.filePath("slow.tesu"); }

private:
    QTemporaryDir m_dir;
};

} // namespace

class HintsTest : public QObject {
    Q_OBJECT
private slots:
    void generateRandomStopsTreeThenPictureAndRestartsBoth()
    {
        const SlowDocument slow;
        Desktop desktop(LongJobs, {slow.Path()});
        CChildFrame* frame = desktop.ActiveFrame();
        CTesuDoc& doc = frame->Document();
        CLeftView* tree = frame->TreeView();
        CTesuView* picture = frame->PictureView();
        QVERIFY(tree->IsCalculating());
        QVERIFY(picture->IsCalculating());

        // The spies sit between the tree view and the picture view, and after both.
        HintSpy between, last;
        doc.RemoveView(picture);
        doc.AddView(&between);
        doc.AddView(picture);
        doc.AddView(&last);
        QCOMPARE(doc.FirstView(), static_cast<CDocView*>(tree));

        std::vector<Seen> seenBetween, seenLast;
        auto watch = [&](std::vector<Seen>& seen) {
            return [&, tree, picture](int hint) {
                seen.push_back({hint, tree->IsCalculating(), picture->IsCalculating(), doc.m_pExpression.get(),
                                ExpressionText(*doc.m_pExpression), tree->UndoTop(), LabelsInPreOrder(*tree)});
            };
        };
        between.onHint = watch(seenBetween);
        last.onHint = watch(seenLast);

        const CTesuExpression* old = doc.m_pExpression.get();
        const std::string oldText = ExpressionText(*doc.m_pExpression);
        const QStringList oldLabels = LabelsInPreOrder(*tree);
        const std::size_t undo = tree->UndoCount();
        desktop.Frame().RunCommand(ID_GENERATE_RANDOM);

        QCOMPARE(between.hints, (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        QCOMPARE(last.hints, (std::vector<int>{HINT_STOP_ALL, HINT_REFRESH}));
        // HINT_STOP_ALL: the tree view has stopped, the picture view not yet; after both
        // have stopped, the expression is still the old one.
        QVERIFY(!seenBetween[0].treeCalculating);
        QVERIFY(seenBetween[0].pictureCalculating);
        QVERIFY(!seenLast[0].treeCalculating);
        QVERIFY(!seenLast[0].pictureCalculating);
        QCOMPARE(seenLast[0].expression, old);
        QCOMPARE(seenLast[0].expressionText, oldText);
        QCOMPARE(seenLast[0].labels, oldLabels);
        // HINT_REFRESH: the old expression is on the tree view's undo list, the tree shows
        // the new one and calculates its thumbnails, then the picture view calculates too.
        const CTesuExpression* fresh = doc.m_pExpression.get();
        QVERIFY(fresh != old);
        QCOMPARE(seenBetween[1].expression, fresh);
        QCOMPARE(seenBetween[1].undoTop, old);
        QCOMPARE(tree->UndoCount(), undo + 1);
        QCOMPARE(seenBetween[1].labels, LabelsInPreOrder(*tree));
        QVERIFY(seenBetween[1].treeCalculating);
        QVERIFY(!seenBetween[1].pictureCalculating);
        QVERIFY(seenLast[1].pictureCalculating);
        QCOMPARE(ExpressionText(*const_cast<CTesuExpression*>(tree->UndoTop())), oldText);
        QVERIFY(doc.IsModified());
        QVERIFY(!doc.m_bPictureReady);

        doc.RemoveView(&between);
        doc.RemoveView(&last);
    }

    void stopAllStopsBothJobsWithoutStartingOthers()
    {
        const SlowDocument slow;
        Desktop desktop(LongJobs, {slow.Path()});
        CChildFrame* frame = desktop.ActiveFrame();
        CTesuDoc& doc = frame->Document();
        QVERIFY(frame->TreeView()->IsCalculating());
        QVERIFY(frame->PictureView()->IsCalculating());
        doc.UpdateAllViews(nullptr, HINT_STOP_ALL);
        QVERIFY(!frame->TreeView()->IsCalculating());
        QVERIFY(!frame->PictureView()->IsCalculating());
        // The end messages of the stopped jobs change nothing: no picture, no thumbnails.
        QCoreApplication::processEvents();
        QVERIFY(!frame->PictureView()->IsCalculating());
        QVERIFY(!frame->PictureView()->PictureReady());
        QVERIFY(!frame->TreeView()->IsCalculating());
        QVERIFY(!frame->TreeView()->ThumbnailsAttached());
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
        CChildFrame* frame = desktop.ActiveFrame();
        CTesuDoc& doc = frame->Document();
        constexpr int kGenerations = 12;
        for (int k = 1; k <= kGenerations; ++k) {
            desktop.Frame().RunCommand(ID_GENERATE_RANDOM);
            if (eventsEvery > 0 && k % eventsEvery == 0)
                QCoreApplication::processEvents();
        }
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(frame->TreeView()->UndoCount(), std::size_t(kGenerations));

        const CTesuView* picture = frame->PictureView();
        const Raster expected = RenderReference(doc.m_pExpression->GetRoot(), 160, 120, antialias != 0);
        const QString difference = CompareRasters(picture->DisplayRaster(), expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        const CLeftView* tree = frame->TreeView();
        QCOMPARE(LabelsInPreOrder(*tree).size(), qsizetype(CountNodes(doc.m_pExpression->GetRoot())));
        const QString thumbnails = CompareThumbnails(*tree);
        QVERIFY2(thumbnails.isEmpty(), qPrintable(thumbnails));
    }
};

QTEST_MAIN(HintsTest)
#include "hints_widgettest.moc"
