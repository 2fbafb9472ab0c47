// The Variations window: its round is the command line's round of the same seed, a click grows
// the next round, Back and Forward walk the path, a locked tile stays, Use is one undo step and
// Open as new picture makes a document of its own.
#include "application.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "expressionmodel.h"
#include "mainwindow.h"
#include "random15.h"
#include "treetesting.h"
#include "variationround.h"
#include "variationswindow.h"
#include "variationtile.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

namespace {

// The ".tesu" text of a tile's tree, as a file holds it.
std::string TileText(const VariationTile* tile)
{
    if (!tile || !tile->Tree())
        return "none";
    Expression built;
    std::string error;
    if (!BuildExpression(*tile->Tree(), built, error))
        return "error: " + error;
    return ExpressionText(built);
}

// The texts of the round's tiles but the parent's, in order.
std::vector<std::string> RoundTexts(const VariationsWindow& window)
{
    std::vector<std::string> texts;
    for (int i = 0; i < static_cast<int>(window.Tiles().size()); ++i)
        if (i != window.ParentIndex())
            texts.push_back(TileText(window.Tiles()[static_cast<std::size_t>(i)]));
    return texts;
}

VariationsWindow* OpenVariations(Desktop& desktop)
{
    desktop.Window().Trigger(command::kVariations);
    auto* window = desktop.Window().findChild<VariationsWindow*>();
    if (window && !WaitUntil([window] { return window->RoundShown(); }))
        return nullptr;
    return window;
}

bool WaitForRound(VariationsWindow& window)
{
    return WaitUntil([&window] { return window.RoundShown(); });
}

} // namespace

class VariationsTest : public QObject {
    Q_OBJECT
private slots:
    // The tiles around the parent are `tesu-cli vary` of the document's file with the window's
    // seed, in the same order, and every tile shows its picture.
    void roundIsTheCommandLinesRound()
    {
        Desktop desktop;
        // The program's first document is open beside the new one: its branches are grafted.
        Document* other = desktop.ActiveDocument();
        QVERIFY(other);
        desktop.App().Random().Seed(77);
        desktop.Window().Trigger(command::kNewRandom);
        Document* document = desktop.ActiveDocument();
        QVERIFY(document && document != other);
        VariationsWindow* window = OpenVariations(desktop);
        QVERIFY(window);
        QCOMPARE(window->Tiles().size(), std::size_t(9));
        QCOMPARE(window->ParentIndex(), 4);
        QCOMPARE(TileText(window->Tiles()[4]), ExpressionText(document->Tree()));
        for (const VariationTile* tile : window->Tiles())
            QVERIFY(tile->HasPicture());

        const QString parent = desktop.WriteFile(QStringLiteral("a.tesu"),
                                                 QByteArray::fromStdString(ExpressionText(document->Tree())));
        const QString graft = desktop.WriteFile(QStringLiteral("b.tesu"),
                                                QByteArray::fromStdString(ExpressionText(other->Tree())));
        QProcess cli;
        cli.start(QStringLiteral(TESU_CLI_PATH),
                  {QStringLiteral("vary"), parent, QStringLiteral("--seed"), QString::number(window->Seed()),
                   QStringLiteral("--count"), QStringLiteral("8"), QStringLiteral("--default-settings"),
                   QStringLiteral("--graft"), graft});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QList<QByteArray> lines = cli.readAllStandardOutput().trimmed().split('\n');
        std::vector<std::string> fromCli;
        for (const QByteArray& line : lines)
            fromCli.push_back(line.toStdString());
        QCOMPARE(RoundTexts(*window), fromCli);

        // A wilder round from the same seed differs.
        window->SetStrength(100);
        QVERIFY(WaitForRound(*window));
        QVERIFY(RoundTexts(*window) != fromCli);
    }

    // Choose, Back and Forward: each round is the same when walked to again; a locked tile stays
    // through the next round.
    void pathAndLocks()
    {
        Desktop desktop;
        desktop.App().Random().Seed(5);
        desktop.Window().Trigger(command::kNewRandom);
        VariationsWindow* window = OpenVariations(desktop);
        QVERIFY(window);
        QVERIFY(!window->CanGoBack());
        const std::uint32_t firstSeed = window->Seed();
        const std::vector<std::string> first = RoundTexts(*window);
        const std::string chosen = TileText(window->Tiles()[0]);
        const std::string locked = TileText(window->Tiles()[8]);

        window->SetLocked(8, true);
        window->Choose(0);
        QVERIFY(WaitForRound(*window));
        QCOMPARE(TileText(window->Tiles()[4]), chosen);
        QVERIFY(window->Tiles()[8]->IsLocked());
        QCOMPARE(TileText(window->Tiles()[8]), locked);
        QVERIFY(window->CanGoBack());
        QVERIFY(!window->CanGoForward());
        const std::vector<std::string> second = RoundTexts(*window);
        QVERIFY(second != first);
        for (const std::string& text : second)
            QVERIFY(text != chosen);

        window->SetLocked(8, false);
        window->Back();
        QVERIFY(WaitForRound(*window));
        QCOMPARE(window->Seed(), firstSeed);
        QCOMPARE(RoundTexts(*window), first);
        QVERIFY(window->CanGoForward());
        // The same lock as before gives the same round again.
        QCOMPARE(TileText(window->Tiles()[8]), locked);
        window->SetLocked(8, true);
        window->Forward();
        QVERIFY(WaitForRound(*window));
        QCOMPARE(TileText(window->Tiles()[4]), chosen);
        QCOMPARE(RoundTexts(*window), second);

        // Back and Forward show each round with the change it was drawn with.
        const std::vector<std::string> mild = RoundTexts(*window);
        window->SetLocked(8, false);
        window->SetStrength(90);
        QVERIFY(WaitForRound(*window));
        const std::vector<std::string> wild = RoundTexts(*window);
        QVERIFY(wild != mild);
        window->Back();
        QVERIFY(WaitForRound(*window));
        QCOMPARE(window->Strength(), 0.5);
        window->Forward();
        QVERIFY(WaitForRound(*window));
        QCOMPARE(window->Strength(), 0.9);
        QCOMPARE(RoundTexts(*window), wild);
        QVERIFY(window->Recipe().startsWith(QStringLiteral("Seed %1, change 0.90").arg(window->Seed())));

        // A grid of another size keeps the parent and draws as many tiles as it holds.
        window->SetGridSide(4);
        QVERIFY(WaitForRound(*window));
        QCOMPARE(window->Tiles().size(), std::size_t(16));
        QCOMPARE(window->ParentIndex(), 0);
        QCOMPARE(TileText(window->Tiles()[0]), chosen);
    }

    // What a user does with the mouse and the keyboard: a click chooses, the buttons walk back
    // and use, arrows move between tiles, L locks, a double click uses the tile clicked.
    void mouseAndKeyboard()
    {
        Desktop desktop;
        desktop.App().Random().Seed(31);
        desktop.Window().Trigger(command::kNewRandom);
        Document* document = desktop.ActiveDocument();
        const std::string start = ExpressionText(document->Tree());
        VariationsWindow* window = OpenVariations(desktop);
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window));

        const std::string corner = TileText(window->Tiles()[2]);
        QTest::mouseClick(window->Tiles()[2], Qt::LeftButton);
        QVERIFY(WaitForRound(*window));
        QCOMPARE(TileText(window->Tiles()[4]), corner);
        QVERIFY(window->Tiles()[4]->hasFocus());

        auto* back = window->findChild<QPushButton*>(QString::fromLatin1(variationcontrol::kBack));
        QVERIFY(back && back->isEnabled());
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(WaitForRound(*window));
        QCOMPARE(TileText(window->Tiles()[4]), start);
        QVERIFY(!back->isEnabled());

        // From the parent, Right and Down reach the lower right tile; L locks it, Return chooses
        // the tile above it.
        window->Tiles()[4]->setFocus();
        QTest::keyClick(window->Tiles()[4], Qt::Key_Right);
        QVERIFY(window->Tiles()[5]->hasFocus());
        QTest::keyClick(window->Tiles()[5], Qt::Key_Down);
        QVERIFY(window->Tiles()[8]->hasFocus());
        const std::string locked = TileText(window->Tiles()[8]);
        QTest::keyClick(window->Tiles()[8], Qt::Key_L);
        QVERIFY(window->Tiles()[8]->IsLocked());
        const std::string above = TileText(window->Tiles()[5]);
        QTest::keyClick(window->Tiles()[8], Qt::Key_Up);
        QTest::keyClick(window->Tiles()[5], Qt::Key_Return);
        QVERIFY(WaitForRound(*window));
        QCOMPARE(TileText(window->Tiles()[4]), above);
        QCOMPARE(TileText(window->Tiles()[8]), locked);

        // A double click uses the tile clicked, as one step.
        const std::string clicked = TileText(window->Tiles()[0]);
        const int steps = document->UndoStack()->count();
        QTest::mouseDClick(window->Tiles()[0], Qt::LeftButton);
        QCOMPARE(ExpressionText(document->Tree()), clicked);
        QCOMPARE(document->UndoStack()->count(), steps + 1);
        QVERIFY(WaitForRound(*window));

        // Use takes the framed tile.
        auto* use = window->findChild<QPushButton*>(QString::fromLatin1(variationcontrol::kUse));
        document->UndoStack()->undo();
        QTest::mouseClick(use, Qt::LeftButton);
        QCOMPARE(ExpressionText(document->Tree()), TileText(window->Tiles()[4]));

        // Closing the document closes its window.
        QPointer<VariationsWindow> watched(window);
        desktop.Window().CloseDocument(*document, false);
        QVERIFY(WaitUntil([&watched] { return watched.isNull() || !watched->isVisible(); }));
    }

    // A tile dropped on the main window becomes a new picture.
    void tileDroppedOnTheMainWindow()
    {
        Desktop desktop;
        desktop.App().Random().Seed(3);
        desktop.Window().Trigger(command::kNewRandom);
        VariationsWindow* window = OpenVariations(desktop);
        QVERIFY(window);
        const std::string tile = TileText(window->Tiles()[1]);
        QMimeData data;
        data.setData(ExpressionModel::kBranchMimeType, QByteArray::fromStdString(tile));
        const std::size_t open = desktop.Window().Documents().size();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&desktop.Window(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&desktop.Window(), &drop);
        QVERIFY(WaitUntil([&] { return desktop.Window().Documents().size() == open + 1; }));
        QCOMPARE(ExpressionText(desktop.ActiveDocument()->Tree()), tile);
        QVERIFY(desktop.WaitForViews());
    }

    // Use puts a tile into the document as one undo step; Open as new picture opens it apart.
    void useAndOpen()
    {
        Desktop desktop;
        desktop.App().Random().Seed(9);
        desktop.Window().Trigger(command::kNewRandom);
        Document* document = desktop.ActiveDocument();
        const std::string before = ExpressionText(document->Tree());
        VariationsWindow* window = OpenVariations(desktop);
        QVERIFY(window);
        const std::string tile = TileText(window->Tiles()[2]);
        const int steps = document->UndoStack()->count();

        // The parent is the document's own expression: using it is no step.
        QVERIFY(document->UndoStack()->isClean() || document->IsModified());
        const bool modified = document->IsModified();
        window->Use(window->ParentIndex());
        QCOMPARE(document->UndoStack()->count(), steps);
        QCOMPARE(document->IsModified(), modified);

        window->Use(2);
        QCOMPARE(ExpressionText(document->Tree()), tile);
        QCOMPARE(document->UndoStack()->count(), steps + 1);
        QVERIFY(document->IsModified());
        document->UndoStack()->undo();
        QCOMPARE(ExpressionText(document->Tree()), before);

        const std::size_t open = desktop.Window().Documents().size();
        window->OpenAsNew(3);
        QCOMPARE(desktop.Window().Documents().size(), open + 1);
        QCOMPARE(ExpressionText(desktop.ActiveDocument()->Tree()), TileText(window->Tiles()[3]));
        QCOMPARE(ExpressionText(document->Tree()), before);

        // The document changed while its window was open: the command again brings the window
        // forward with the document's expression as the next parent.
        desktop.Window().Trigger(command::kVariations);   // for the new document
        Document* opened = desktop.ActiveDocument();
        opened->GenerateRandom();
        desktop.Window().Trigger(command::kVariations);
        VariationsWindow* following = nullptr;
        for (VariationsWindow* candidate : desktop.Window().findChildren<VariationsWindow*>())
            if (candidate->TargetDocument() == opened)
                following = candidate;
        QVERIFY(following);
        QVERIFY(WaitForRound(*following));
        QCOMPARE(TileText(following->Tiles()[4]), ExpressionText(opened->Tree()));
        QVERIFY(following->CanGoBack());

        // One window a document: the command again brings the new document's window forward.
        desktop.Window().Trigger(command::kVariations);
        desktop.Window().Trigger(command::kVariations);
        QCOMPARE(desktop.Window().findChildren<VariationsWindow*>().size(), qsizetype(2));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(VariationsTest)
#include "variations_widgettest.moc"
