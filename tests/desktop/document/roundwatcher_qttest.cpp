// Rounds drawn on a worker: each variation arrives as soon as it is drawn, in order and equal to
// the round drawn in one call; a round let go never holds up the window, and its watcher goes
// by itself once its worker has ended.
#include "expression.h"
#include "random15.h"
#include "roundwatcher.h"
#include "storedform.h"
#include "textarchive.h"
#include "unusualtrees.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

std::unique_ptr<EditNode> Parse(const std::string& text)
{
    Expression expression;
    TextArchiveReader reader(text, std::string());
    if (!expression.Read(reader, expression.ResetPool()))
        return nullptr;
    return ToEditTree(expression.GetRoot());
}

std::unique_ptr<EditNode> RandomTree(std::uint32_t seed)
{
    static const GenerationSettings settings;
    Random15 random(seed);
    Expression expression({nullptr, nullptr, &settings, &random});
    expression.ResetPool();
    expression.Generate();
    std::string text, error;
    SettleToStoredForm(expression, std::string(), text, error);
    return ToEditTree(expression.GetRoot());
}

} // namespace

class RoundWatcherTest : public QObject {
    Q_OBJECT
private slots:
    void variationsArriveOneByOneAsTheRoundInOneCall()
    {
        std::unique_ptr<EditNode> parent = RandomTree(17);
        const GenerationSettings settings;
        RoundRequest direct;
        direct.parent = parent.get();
        direct.settings = &settings;
        direct.seed = 99;
        direct.count = 8;
        const std::vector<Variation> expected = MakeRound(direct);

        RoundWatcher::Request request;
        request.parent = parent->Clone();
        request.seed = 99;
        request.count = 8;
        RoundWatcher watcher(std::move(request));
        std::vector<int> order;
        std::vector<std::shared_ptr<EditNode>> trees;
        connect(&watcher, &RoundWatcher::variationMade, this, [&](int index, std::shared_ptr<EditNode> tree) {
            order.push_back(index);
            trees.push_back(std::move(tree));
        });
        QSignalSpy finished(&watcher, &RoundWatcher::finished);
        QVERIFY(finished.wait(30000));
        QCOMPARE(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        for (std::size_t k = 0; k < expected.size(); ++k) {
            QVERIFY(trees[k] && expected[k].tree);
            QVERIFY(SameBranch(*trees[k], *expected[k].tree));
        }
    }

    // A round of a tree of a quarter of a million nodes takes seconds; letting it go takes none.
    void disposingNeverWaitsForTheWorker()
    {
        std::unique_ptr<EditNode> parent = Parse(unusualtrees::BalancedArithmetic(17));
        QVERIFY(parent);
        QVERIFY(BranchSize(*parent) > 200000);
        RoundWatcher::Request request;
        request.parent = std::move(parent);
        request.seed = 1;
        request.count = 8;
        auto* watcher = new RoundWatcher(std::move(request));
        QPointer<RoundWatcher> watched(watcher);
        QSignalSpy made(watcher, &RoundWatcher::variationMade);
        RoundWatcher::Dispose(watcher);
        QVERIFY(!watcher);
        // Not waited for: its worker, at its first draws, still runs.
        QVERIFY(!watched.isNull());
        QCOMPARE(watched->parent(), static_cast<QObject*>(QCoreApplication::instance()));
        // It tells nothing more, and goes once its worker has stopped, within one draw.
        const qsizetype before = made.count();
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 60000);
        QCOMPARE(made.count(), before);
    }
};

QTEST_MAIN(RoundWatcherTest)
#include "roundwatcher_qttest.moc"
