// Documents: the one-shot requests of New and New Random, opening files the reader rejects,
// saving and reopening, and saves that fail.
#include "application.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "generationstore.h"
#include "mainwindow.h"
#include "random15.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTest>
#include <QUndoStack>

#include <algorithm>

namespace {

// An absent or unreadable file gives the same empty array as an empty file, so a caller that
// compares two results must first know that one of them has bytes.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of the default expression, made the way every builder makes it.
std::string DefaultExpressionText()
{
    // Built without any context, since the default tree needs no settings and no random source.
    // The pool is reset before nodes are put in it, as in the random case below.
    Expression expression;
    expression.ResetPool();
    expression.SetDefaultExpression();
    return ExpressionText(expression);
}

// The text of the tree that the generator grows from `seed` with the given settings.
std::string RandomExpressionText(const GenerationSettings& settings, std::uint32_t seed)
{
    // A fresh generator at the seed makes the text depend on the settings and the seed alone. It
    // equals the application's tree only if the application's own generator stands at the same
    // seed when generation starts.
    Random15 random(seed);
    Expression expression(ExprContext{nullptr, nullptr, &settings, &random});
    expression.ResetPool();
    expression.Generate();
    return ExpressionText(expression);
}

} // namespace

// Each test, and each row of a table, builds its own Desktop, so documents, files and messages do
// not carry over. desktop.ui stands in for the user: a path pushed to fileAnswers before a save is
// the name the save then asks for, and messages collects what would have been shown, so an empty
// list means that nothing was reported.
class DocumentsTest : public QObject {
    Q_OBJECT
private slots:
    void newRandomIsOneShot()
    {
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        // A new desktop already has one active document, which holds the default expression.
        Document* first = desktop.ActiveDocument();
        QVERIFY(first);
        QCOMPARE(ExpressionText(first->Tree()), DefaultExpressionText());
        QVERIFY(!first->IsModified());

        constexpr std::uint32_t kSeed = 4242;
        // Seeded right before the command: a draw taken in between would shift the sequence, and
        // the tree would no longer match the one grown separately from kSeed.
        desktop.App().Random().Seed(kSeed);
        frame.Trigger(command::kNewRandom);
        Document* random = desktop.ActiveDocument();
        QVERIFY(random && random != first);
        QCOMPARE(ExpressionText(random->Tree()), RandomExpressionText(frame.Generation(), kSeed));
        QVERIFY(ExpressionText(random->Tree()) != DefaultExpressionText());
        // A random document is unsaved work from the start, while a default one counts as
        // unmodified.
        QVERIFY(random->IsModified());

        // New Random was a request for one document: the next New is the default again.
        Document* after = frame.NewDocument();
        QVERIFY(after && after != random);
        QCOMPARE(ExpressionText(after->Tree()), DefaultExpressionText());
        QVERIFY(!after->IsModified());
        // The first document, the random one and the one after it: neither request replaced an
        // open document.
        QCOMPARE(frame.Documents().size(), std::size_t(3));
        QVERIFY(desktop.WaitForViews());
        QVERIFY(desktop.ui.messages.empty());
    }

    void openingARejectedFileShowsOneMessageAndNoDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("not an expression") << QByteArray("hello world\n") << true;
        QTest::newRow("unknown node") << QByteArray("rgb[X[],Y[],FOO[]]") << true;
        // The last bracket closes plus, so sin is still open when the text ends.
        QTest::newRow("ends inside the tree") << QByteArray("sin[plus[X[],Y[]]") << true;
        // The picture is absent as well, and comes before the unknown node. The test still expects
        // a single message for the whole file.
        QTest::newRow("unknown node after a picture") << QByteArray("if[PIC[\\absent.png],X[],FOO[]]") << true;
        QTest::newRow("function without all its arguments") << QByteArray("plus[X[]]") << true;
        // The length is given because the bytes contain zeros: without it the array would end at
        // the first zero, after 8 of the 16 bytes.
        QTest::newRow("picture opened as an expression") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true;
        // The bytes of this row are not used; the path is never written.
        QTest::newRow("missing file") << QByteArray() << false;
    }

    void openingARejectedFileShowsOneMessageAndNoDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        MainWindow& frame = desktop.Window();
        // Counted before the attempt, so the document and window that the desktop starts with are
        // part of both sides of the comparison.
        const std::size_t documents = frame.Documents().size();
        const qsizetype windows = frame.MdiArea()->subWindowList().size();
        const QString path = exists ? desktop.WriteFile(QStringLiteral("bad.tesu"), bytes)
                                    : desktop.Path(QStringLiteral("absent.tesu"));

        QCOMPARE(frame.OpenDocumentFile(path), nullptr);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        // Only the first line is compared; what follows it may differ with the reason.
        QCOMPARE(desktop.ui.messages[0].text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Error loading TESU function"));
        QCOMPARE(frame.Documents().size(), documents);
        QCOMPARE(frame.MdiArea()->subWindowList().size(), windows);
        QVERIFY(!frame.RecentFiles().Files().contains(QFileInfo(path).absoluteFilePath()));
    }

    void savedDocumentReopensWithTheSameExpression_data()
    {
        QTest::addColumn<bool>("random");
        QTest::newRow("default expression") << false;
        QTest::newRow("random expression") << true;
    }

    void savedDocumentReopensWithTheSameExpression()
    {
        QFETCH(bool, random);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        if (random)
            frame.Trigger(command::kNewRandom);
        // Fetched after the command, because New Random makes another document the active one.
        Document* doc = desktop.ActiveDocument();
        QVERIFY(desktop.WaitForViews());
        // Text and labels are copied before the document is closed, so the later comparisons need
        // neither the old document nor its window.
        const std::string text = ExpressionText(doc->Tree());
        const QStringList labels = LabelsInPreOrder(*frame.WindowOf(*doc)->TreeView());

        const QString path = desktop.Path(QStringLiteral("saved.tesu"));
        desktop.ui.fileAnswers.push_back(path);
        QVERIFY(frame.SaveDocument(*doc, true));
        QVERIFY(!doc->IsModified());
        QCOMPARE(doc->FilePath(), QFileInfo(path).absoluteFilePath());
        QCOMPARE(doc->Title(), QStringLiteral("saved.tesu"));
        // The file holds the expression's text byte for byte, with nothing added before or after
        // it.
        QCOMPARE(FileBytes(path).toStdString(), text);

        // Closed first, so that opening the path has to read the file instead of finding a
        // document that is still open.
        QVERIFY(frame.CloseDocument(*doc, true));
        Document* reopened = frame.OpenDocumentFile(path);
        QVERIFY(reopened);
        QVERIFY(!reopened->IsModified());
        QCOMPARE(ExpressionText(reopened->Tree()), text);
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(LabelsInPreOrder(*frame.WindowOf(*reopened)->TreeView()), labels);
        QVERIFY(desktop.ui.messages.empty());
    }

    void failedSaveKeepsTheFormerFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("targetIsFolder");
        QTest::newRow("folder that does not exist") << QStringLiteral("missing/new.tesu") << false;
        // Works because the test saves former.tesu first: a path that goes through a regular file
        // cannot be created.
        QTest::newRow("folder that is a file") << QStringLiteral("former.tesu/new.tesu") << false;
        QTest::newRow("name of a folder") << QStringLiteral("folder.tesu") << true;
    }

    void failedSaveKeepsTheFormerFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, targetIsFolder);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        Document* doc = desktop.ActiveDocument();
        QVERIFY(desktop.WaitForViews());
        const QString former = desktop.Path(QStringLiteral("former.tesu"));
        desktop.ui.fileAnswers.push_back(former);
        QVERIFY(frame.SaveDocument(*doc, true));
        const QByteArray formerBytes = FileBytes(former);
        // Without this check two failed reads, both empty, would pass as an unchanged file further
        // down.
        QVERIFY(!formerBytes.isEmpty());
        if (targetIsFolder)
            QVERIFY(QDir(desktop.Path(QString())).mkdir(target));

        // Gives the document a new tree and a modified mark, so a failed save that touched the old
        // file or cleared the mark would show.
        frame.Trigger(command::kGenerateRandom);
        QVERIFY(doc->IsModified());
        const QString path = desktop.Path(target);
        desktop.ui.fileAnswers.push_back(path);
        // The document already has a path, yet passing true makes the save ask again and take the
        // queued answer.
        QVERIFY(!frame.SaveDocument(*doc, true));

        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        QVERIFY2(desktop.ui.messages[0].text.contains(path), qPrintable(desktop.ui.messages[0].text));
        QCOMPARE(FileBytes(former), formerBytes);
        // Holds for a path that was never created and for one that is still a folder.
        QCOMPARE(QFileInfo(path).isFile(), false);
        // The document stays tied to its last good save: path, title and modified mark are as they
        // were before the attempt.
        QCOMPARE(doc->FilePath(), QFileInfo(former).absoluteFilePath());
        QCOMPARE(doc->Title(), QStringLiteral("former.tesu"));
        QVERIFY(doc->IsModified());
        QVERIFY(!frame.RecentFiles().Files().contains(QFileInfo(path).absoluteFilePath()));
        // No file is left beside the one that was asked for.
        QStringList entries =
            QDir(desktop.Path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        // Settings files share the folder and are left out by prefix. Hidden files are listed too,
        // so a leftover temporary file with a leading dot would be found.
        entries.removeIf([](const QString& name) { return name.startsWith(QLatin1String("Tesu.ini")); });
        QCOMPARE(entries, QStringList{QStringLiteral("former.tesu")});
        QVERIFY(desktop.WaitForViews());
    }

    // A random tree with "PIC" while no picture is loaded is told of once per document: a
    // document's later generations say nothing more, a new document tells again.
    void pictureWithoutAPictureIsToldOncePerDocument()
    {
        Desktop desktop([](SettingsStore& store) {
            GenerationSettings settings;
            settings.UseRandConst = 0;
            settings.NumConsts = 1;
            settings.Prob[K_PIC] = 0.5;
            settings.Maxlevel = 2;
            settings.Termlevel = 0;
            SaveGenerationSettings(store, settings);
            store.WriteInt("Display", "DisplayX", 24);
            store.WriteInt("Display", "DisplayY", 16);
        });
        MainWindow& main = desktop.Window();
        const QString warning = QStringLiteral("Warning: Picture in expression but no picture loaded (yet)");
        // Counts over the whole message list at each call, so the expected numbers are running
        // totals: 1, still 1, then 2.
        const auto warnings = [&] {
            return std::count_if(desktop.ui.messages.begin(), desktop.ui.messages.end(),
                                 [&](const auto& shown) { return shown.text == warning; });
        };
        main.Trigger(command::kNewRandom);
        Document* first = main.ActiveDocument();
        // The warning count means something only if the tree really contains a picture node.
        QVERIFY(first->Tree().m_usesPicture);
        QCOMPARE(warnings(), 1);
        main.Trigger(command::kGenerateRandom);
        main.Trigger(command::kGenerateRandom);
        // Checked again, since silence would prove nothing if the latest tree had no picture node.
        QVERIFY(first->Tree().m_usesPicture);
        // One step for each Generate Random; creating the document left none.
        QCOMPARE(first->UndoStack()->count(), 2);
        QCOMPARE(warnings(), 1);
        main.Trigger(command::kNewRandom);
        QVERIFY(main.ActiveDocument() != first);
        QCOMPARE(warnings(), 2);
        QVERIFY(desktop.WaitForViews());
    }
};

// Supplies main() with an application object. The class is declared in this source file, so its
// generated moc code has to be included below.
QTEST_MAIN(DocumentsTest)
#include "documents_widgettest.moc"
