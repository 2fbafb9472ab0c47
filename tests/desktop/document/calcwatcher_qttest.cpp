// The job bridge: results equal the reference render, the tree is the watcher's own copy, and a
// job given up or destroyed while it runs ends without a word and without harm.
#include "calcwatcher.h"
#include "textarchive.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

std::unique_ptr<Expression> Read(const char* text)
{
    auto expression = std::make_unique<Expression>();
    TextArchiveReader reader(text, "a.tesu");
    if (!expression->Read(reader, expression->ResetPool()))
        return nullptr;
    return expression;
}

Raster Reference(const ExprNode* node, int width, int height, bool antialias)
{
    Raster target(width, height);
    CalcJob job;
    job.m_root = node;
    job.m_target = &target;
    job.m_antialias = antialias;
    job.m_engine = CalcEngine::Reference;
    job.CalcRaster(node);
    return target;
}

bool SameRaster(const Raster& a, const Raster& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

void PreOrder(const ExprNode* node, std::vector<const ExprNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->childCount; ++i)
        PreOrder(node->child[i], out);
}

// A tree slow enough to be caught running at the largest picture size.
const char* const kSlow = "plus[sin[exp[cos[ln[XYM[]]]]],cos[ln[sin[exp[CIR[]]]]]]";

} // namespace

class CalcWatcherTest : public QObject {
    Q_OBJECT
private slots:
    void pictureIsTheReferenceRenderOfItsOwnCopy_data()
    {
        QTest::addColumn<bool>("antialias");
        QTest::newRow("one sample") << false;
        QTest::newRow("four samples") << true;
    }

    void pictureIsTheReferenceRenderOfItsOwnCopy()
    {
        QFETCH(bool, antialias);
        auto expression = Read("rgb[sin[X[]],times[Y[],R[]],SPIRC[0.1,-0.2,0.3]]");
        QVERIFY(expression);
        const Raster expected = Reference(expression->GetRoot(), 123, 77, antialias);
        CalcWatcher watcher({expression->GetRoot(), nullptr, 123, 77, antialias, false, CalcEngine::Fast});
        // The job reads its own copy: the document may change or go at once.
        expression.reset();
        QSignalSpy progress(&watcher, &CalcWatcher::progress);
        QSignalSpy finished(&watcher, &CalcWatcher::finished);
        QVERIFY(watcher.Started());
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QVERIFY(watcher.HasEnded());
        QVERIFY(!watcher.IsRunning());
        QCOMPARE(watcher.Outcome(), CalcOutcome::Completed);
        QVERIFY(watcher.FailureText().isEmpty());
        for (int i = 1; i < progress.count(); ++i)
            QVERIFY(progress[i][0].toInt() >= progress[i - 1][0].toInt());
        QVERIFY(SameRaster(watcher.TakePicture(), expected));
    }

    void thumbnailsOfEveryBranchInPreOrder()
    {
        auto expression = Read("plus[sin[X[]],times[Y[],PHI[]]]");
        QVERIFY(expression);
        CalcWatcher watcher({expression->GetRoot(), nullptr, 16, 12, false, true, CalcEngine::Fast});
        QSignalSpy finished(&watcher, &CalcWatcher::finished);
        QSignalSpy progress(&watcher, &CalcWatcher::progress);
        QVERIFY(finished.wait(20000));
        // Nobody shows the progress of thumbnails: none is queued for the window's thread.
        QCOMPARE(progress.count(), 0);
        const std::vector<Raster> thumbnails = watcher.TakeThumbnails();
        std::vector<const ExprNode*> nodes;
        PreOrder(expression->GetRoot(), nodes);
        QCOMPARE(thumbnails.size(), nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            QVERIFY2(SameRaster(thumbnails[i], Reference(nodes[i], 16, 12, false)), qPrintable(QString::number(i)));
    }

    // Given up while it runs, a job tells nothing more and its watcher goes once the worker
    // has ended; destroyed while it runs, the watcher waits for the worker it owns.
    void aRunningJobGivenUpOrDestroyed_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("given up") << false;
        QTest::newRow("destroyed") << true;
    }

    void aRunningJobGivenUpOrDestroyed()
    {
        QFETCH(bool, destroy);
        auto expression = Read(kSlow);
        QVERIFY(expression);
        auto* watcher = new CalcWatcher({expression->GetRoot(), nullptr, 4096, 4096, true, false, CalcEngine::Fast});
        QVERIFY(watcher->Started());
        QVERIFY(watcher->IsRunning());
        QPointer<CalcWatcher> guard(watcher);
        int told = 0;
        connect(watcher, &CalcWatcher::finished, this, [&] { ++told; });
        connect(watcher, &CalcWatcher::progress, this, [&] { ++told; });
        if (destroy) {
            delete watcher;
            QVERIFY(guard.isNull());
        } else {
            CalcWatcher::Dispose(watcher);
            QVERIFY(watcher == nullptr);
            QCOMPARE(guard->parent(), QCoreApplication::instance());
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
        }
        QTest::qWait(50);
        QCOMPARE(told, 0);
    }

    void aPictureTooLargeForMemoryDoesNotStart()
    {
        auto expression = Read("X[]");
        CalcWatcher watcher({expression->GetRoot(), nullptr, 0, 0, false, false, CalcEngine::Fast});
        QVERIFY(!watcher.Started());
        QVERIFY(!watcher.IsRunning());
        QVERIFY(!watcher.FailureText().isEmpty());
        // Disposing of one that never started is safe too.
        auto* other = new CalcWatcher({expression->GetRoot(), nullptr, 0, 0, false, false, CalcEngine::Fast});
        QPointer<CalcWatcher> guard(other);
        CalcWatcher::Dispose(other);
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_GUILESS_MAIN(CalcWatcherTest)
#include "calcwatcher_qttest.moc"
