// The preview of "Random Functions": a tree grown from the values as they are typed, drawn
// exactly as the engine draws it, the same tree for the same values until another is asked
// for, and the program's own random sequence left where it was.
#include "randomfunctionstesting.h"

#include "document.h"
#include "inputpicture.h"
#include "random15.h"
#include "treetesting.h"

#include <algorithm>
#include <climits>
#include <functional>

using namespace randomfunctionstesting;

namespace {

constexpr std::uint32_t kSeed = 20240517;

// Waits until the preview shows the tree of the values as they stand.
bool WaitForPreview(RandomFunctionsDialog& dialog)
{
    return WaitUntil([&] { return !dialog.PreviewPending(); });
}

// Types `text` into a field as a user does, replacing what it held.
void Type(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

std::string PreviewText(RandomFunctionsDialog& dialog)
{
    return dialog.PreviewTree() ? ExactText(dialog.PreviewTree()->GetRoot()) : std::string();
}

// The depths of the shallowest and the deepest leaf of a tree (the root at depth 0).
void LeafDepths(const ExprNode* node, int depth, int& shallowest, int& deepest)
{
    if (node->childCount == 0) {
        shallowest = std::min(shallowest, depth);
        deepest = std::max(deepest, depth);
    }
    for (int i = 0; i < node->childCount; ++i)
        LeafDepths(node->child[i], depth + 1, shallowest, deepest);
}

} // namespace

// Something done in the dialog while its preview runs.
using Action = std::function<void(DialogRig&)>;
Q_DECLARE_METATYPE(Action)

class RandomFunctionsPreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Whatever the preview draws, the next New Random gives the tree it gives without it.
    void programSequenceUntouched_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("opened") << Action([](DialogRig&) {});
        QTest::newRow("another tree") << Action([](DialogRig& rig) {
            rig.Click(randomcontrol::kAnotherTree);
            WaitForPreview(*rig.dialog);
            rig.Click(randomcontrol::kAnotherTree);
        });
        QTest::newRow("values typed") << Action([](DialogRig& rig) {
            Type(rig.Field(randomcontrol::kMaxLevel), QStringLiteral("4"));
            WaitForPreview(*rig.dialog);
            Type(rig.Weight(K_X), QStringLiteral("9000"));
        });
        QTest::newRow("Black and White, Default") << Action([](DialogRig& rig) {
            rig.Click(randomcontrol::kBlackAndWhite);
            WaitForPreview(*rig.dialog);
            rig.Click(randomcontrol::kDefault);
        });
    }

    void programSequenceUntouched()
    {
        QFETCH(Action, action);
        DialogRig rig;
        MainWindow& window = rig.desktop.Window();
        window.Random().Seed(kSeed);
        window.Trigger(command::kNewRandom);
        const std::string without = ExactText(rig.desktop.ActiveDocument()->Tree().GetRoot());

        window.Random().Seed(kSeed);
        rig.Open();
        QVERIFY(WaitForPreview(*rig.dialog));
        action(rig);
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(rig.dialog->PreviewTree());
        rig.Click(randomcontrol::kCancel);
        window.Trigger(command::kNewRandom);
        QCOMPARE(ExactText(rig.desktop.ActiveDocument()->Tree().GetRoot()), without);
    }

    // The picture is the engine's exact render of the tree it shows.
    void pictureIsTheTreesRender_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("defaults") << Action([](DialogRig&) {});
        QTest::newRow("black and white") << Action([](DialogRig& rig) { rig.Click(randomcontrol::kBlackAndWhite); });
        QTest::newRow("one level") << Action([](DialogRig& rig) { Type(rig.Field(randomcontrol::kMaxLevel), QStringLiteral("1")); });
        QTest::newRow("four levels, no early end") << Action([](DialogRig& rig) {
            Type(rig.Field(randomcontrol::kMaxLevel), QStringLiteral("4"));
            Type(rig.Field(randomcontrol::kTermProb), QStringLiteral("0"));
        });
        QTest::newRow("another tree") << Action([](DialogRig& rig) { rig.Click(randomcontrol::kAnotherTree); });
    }

    void pictureIsTheTreesRender()
    {
        QFETCH(Action, action);
        DialogRig rig;
        rig.Open();
        QVERIFY(WaitForPreview(*rig.dialog));
        action(rig);
        QVERIFY(WaitForPreview(*rig.dialog));
        const Expression* tree = rig.dialog->PreviewTree();
        QVERIFY(tree);
        const QImage& image = rig.dialog->PreviewImage();
        QVERIFY(!image.isNull());
        QCOMPARE(image.deviceIndependentSize().toSize(), QSize(96, 96));
        const Raster* input = tree->m_usesPicture ? rig.desktop.Window().Picture().SharedPicture().get() : nullptr;
        QCOMPARE(CompareWithRaster(RenderReference(tree->GetRoot(), image.width(), image.height(), false, input), image),
                 QString());
    }

    // The tree follows the levels as they are typed, before any Apply: with no early end every
    // branch reaches the maximum level, where the terminals stand.
    void treeFollowsTypedLevels_data()
    {
        QTest::addColumn<QString>("maxLevel");
        QTest::addColumn<QString>("termProb");
        QTest::addColumn<int>("depth");
        QTest::newRow("one level") << "1" << "0.2" << 0;
        QTest::newRow("two levels") << "2" << "0" << 1;
        QTest::newRow("five levels") << "5" << "0" << 4;
    }

    void treeFollowsTypedLevels()
    {
        QFETCH(QString, maxLevel);
        QFETCH(QString, termProb);
        QFETCH(int, depth);
        DialogRig rig;
        rig.Open();
        QVERIFY(WaitForPreview(*rig.dialog));
        Type(rig.Field(randomcontrol::kMaxLevel), maxLevel);
        Type(rig.Field(randomcontrol::kTermProb), termProb);
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(rig.dialog->PreviewTree());
        int shallowest = INT_MAX, deepest = 0;
        LeafDepths(rig.dialog->PreviewTree()->GetRoot(), 0, shallowest, deepest);
        QCOMPARE(deepest, depth);
        QCOMPARE(shallowest, depth);
        QCOMPARE(rig.MessageTexts(), QStringList());
    }

    // The same values grow the same tree; Another tree grows a new one.
    void sameValuesSameTree()
    {
        DialogRig rig;
        rig.Open();
        QVERIFY(WaitForPreview(*rig.dialog));
        const std::string first = PreviewText(*rig.dialog);
        QVERIFY(!first.empty());
        Type(rig.Field(randomcontrol::kMaxLevel), QStringLiteral("3"));
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(PreviewText(*rig.dialog) != first);
        Type(rig.Field(randomcontrol::kMaxLevel), QStringLiteral("9"));
        QVERIFY(WaitForPreview(*rig.dialog));
        QCOMPARE(PreviewText(*rig.dialog), first);

        rig.Click(randomcontrol::kAnotherTree);
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(PreviewText(*rig.dialog) != first);
    }

    // A group without any weight grows no tree, and says so without a message box.
    void noTreeWithoutWeights()
    {
        DialogRig rig;
        rig.Open();
        QVERIFY(WaitForPreview(*rig.dialog));
        SetWeights(rig, QStringLiteral("X=1"));
        Type(rig.Weight(K_X), QStringLiteral("10000"));
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(!rig.dialog->PreviewTree());
        QVERIFY(rig.dialog->PreviewImage().isNull());
        QCOMPARE(rig.MessageTexts(), QStringList());
        Type(rig.Weight(K_SIN), QStringLiteral("1"));
        QVERIFY(WaitForPreview(*rig.dialog));
        QVERIFY(rig.dialog->PreviewTree());
    }
};

QTEST_MAIN(RandomFunctionsPreviewTest)
#include "randomfunctionspreview_widgettest.moc"
