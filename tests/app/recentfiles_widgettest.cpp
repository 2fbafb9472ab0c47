// The recent-file list: what adds to it, its order and length, its menu items, and the
// "Recent File List" section that carries it to the next start.
#include "commandtable.h"
#include "childframe.h"
#include "desktopfixture.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

namespace {

const QByteArray kDefaultText = "rgb[X[],Y[],BW[-1.000000]]";

// The recent files the File menu shows, as the paths they stand for, in order. Each item
// reads "&<number> <path>" with every "&" of the path doubled.
QStringList MenuFiles(CMainFrame& frame)
{
    QStringList files;
    int expected = 1;
    for (QAction* action : frame.MenuOf(QStringLiteral("&File"))->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QString prefix = QStringLiteral("&%1 ").arg(expected);
        if (!action->text().startsWith(prefix))
            continue;
        files << action->text().mid(prefix.size()).replace(QLatin1String("&&"), QLatin1String("&"));
        ++expected;
    }
    return files;
}

QAction* MenuItemFor(CMainFrame& frame, int number)
{
    for (QAction* action : frame.MenuOf(QStringLiteral("&File"))->actions())
        if (action->isVisible() && action->text().startsWith(QStringLiteral("&%1 ").arg(number)))
            return action;
    return nullptr;
}

QStringList StoredFiles(SettingsStore& store)
{
    QStringList files;
    for (int k = 1; k <= 9; ++k) {
        const std::string file = store.ReadString("Recent File List", "File" + std::to_string(k), "");
        if (!file.empty())
            files << QString::fromStdString(file);
    }
    return files;
}

bool PlaceholderShown(CMainFrame& frame)
{
    for (QAction* action : frame.MenuOf(QStringLiteral("&File"))->actions())
        if (action->isVisible() && action->text() == QLatin1String("Recent File"))
            return !action->isEnabled();
    return false;
}

} // namespace

class RecentFilesTest : public QObject {
    Q_OBJECT
private slots:
    void emptyListShowsThePlaceholder()
    {
        Desktop desktop;
        QVERIFY(PlaceholderShown(desktop.Frame()));
        QVERIFY(MenuFiles(desktop.Frame()).isEmpty());
        desktop.Frame().RunCommand(ID_CLOSE_ALL);
        QVERIFY(PlaceholderShown(desktop.Frame()));
    }

    // Opening and saving put a file at the top; a file already listed moves there; nine
    // files at most. Both menu bars show the list, and the next start has it.
    void openingAndSavingAddToTheList()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        QStringList expected;   // most recent first
        for (int k = 1; k <= 10; ++k) {
            const QString path = desktop.WriteFile(QStringLiteral("f%1.tesu").arg(k), kDefaultText);
            QVERIFY(frame.OpenDocumentFile(path));
            expected.prepend(path);
        }
        expected.removeLast();
        QCOMPARE(frame.RecentFiles().Files(), expected);
        QCOMPARE(MenuFiles(frame), expected);
        QVERIFY(!PlaceholderShown(frame));

        // Save As of a new document.
        frame.RunCommand(ID_FILE_NEW);
        const QString saved = desktop.Path(QStringLiteral("saved & sound.tesu"));
        desktop.ui.fileAnswers.push_back(saved);
        frame.RunCommand(ID_FILE_SAVE_AS);
        expected.prepend(saved);
        expected.removeLast();
        QCOMPARE(MenuFiles(frame), expected);

        // Saving a listed file moves it to the top, without a second entry.
        const QString f5 = desktop.Path(QStringLiteral("f5.tesu"));
        CTesuDoc* doc = frame.OpenDocumentFile(f5);
        QVERIFY(doc);
        frame.MdiArea()->setActiveSubWindow(frame.FrameOf(*doc));
        frame.RunCommand(ID_GENERATE_RANDOM);
        frame.RunCommand(ID_FILE_SAVE);
        QVERIFY(!doc->IsModified());
        expected.removeAll(f5);
        expected.prepend(f5);
        QCOMPARE(MenuFiles(frame), expected);

        // The menu without documents shows the same list.
        frame.RunCommand(ID_CLOSE_ALL);
        QCOMPARE(frame.MenuResource(), 127);
        QCOMPARE(MenuFiles(frame), expected);

        desktop.Restart();
        QCOMPARE(StoredFiles(desktop.Store()), expected);
        QCOMPARE(desktop.Frame().RecentFiles().Files(), expected);
        QCOMPARE(MenuFiles(desktop.Frame()), expected);
    }

    void choosingAnItemOpensItsFile()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        const QString a = desktop.WriteFile(QStringLiteral("a.tesu"), kDefaultText);
        const QString b = desktop.WriteFile(QStringLiteral("b.tesu"), kDefaultText);
        QVERIFY(frame.OpenDocumentFile(a));
        QVERIFY(frame.OpenDocumentFile(b));
        frame.RunCommand(ID_CLOSE_ALL);
        QCOMPARE(MenuFiles(frame), (QStringList{b, a}));

        MenuItemFor(frame, 2)->trigger();
        QCOMPARE(frame.Documents().size(), std::size_t(1));
        QCOMPARE(frame.Documents().front()->PathName(), a);
        QCOMPARE(MenuFiles(frame), (QStringList{a, b}));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // A listed file that is gone: its message, and it leaves the list, now and at the next start.
    void aMissingFileLeavesTheList()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        const QString a = desktop.WriteFile(QStringLiteral("a.tesu"), kDefaultText);
        const QString b = desktop.WriteFile(QStringLiteral("b.tesu"), kDefaultText);
        const QString c = desktop.WriteFile(QStringLiteral("c.tesu"), kDefaultText);
        for (const QString& path : {a, b, c})
            QVERIFY(frame.OpenDocumentFile(path));
        frame.RunCommand(ID_CLOSE_ALL);
        QVERIFY(QFile::remove(b));

        MenuItemFor(frame, 2)->trigger();
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.contains(b));
        QVERIFY(frame.Documents().empty());
        QCOMPARE(frame.RecentFiles().Files(), (QStringList{c, a}));
        QCOMPARE(MenuFiles(frame), (QStringList{c, a}));

        desktop.Restart();
        QCOMPARE(StoredFiles(desktop.Store()), (QStringList{c, a}));
        QCOMPARE(MenuFiles(desktop.Frame()), (QStringList{c, a}));
    }

    // The Open and Save As commands ask for ".tesu" files, and what they name joins the list.
    void openAndSaveAsCommands()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        const QString title = frame.ActiveDocument()->Title();
        const QString saved = desktop.Path(QStringLiteral("saved.tesu"));
        desktop.ui.fileAnswers.push_back(saved);
        frame.RunCommand(ID_FILE_SAVE_AS);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        QCOMPARE(desktop.ui.fileQuestions.back().proposed, title);
        QCOMPARE(desktop.ui.fileQuestions.back().filters.value(0), QStringLiteral("Tesu Files (*.tesu)"));
        QCOMPARE(frame.ActiveDocument()->PathName(), saved);
        QCOMPARE(frame.ActiveDocument()->Title(), QStringLiteral("saved.tesu"));

        const QString other = desktop.WriteFile(QStringLiteral("other.tesu"), kDefaultText);
        desktop.ui.fileAnswers.push_back(other);
        frame.RunCommand(ID_FILE_OPEN);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(2));
        QCOMPARE(desktop.ui.fileQuestions.back().filters.value(0), QStringLiteral("Tesu Files (*.tesu)"));
        QCOMPARE(frame.ActiveDocument()->PathName(), other);
        QCOMPARE(MenuFiles(frame), (QStringList{other, saved}));

        // A cancelled dialog opens nothing.
        frame.RunCommand(ID_FILE_OPEN);
        QCOMPARE(frame.Documents().size(), std::size_t(2));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // A file that failed to open is not added.
    void failedOpenDoesNotAdd()
    {
        Desktop desktop;
        const QString bad = desktop.WriteFile(QStringLiteral("bad.tesu"), "rgb[");
        QVERIFY(!desktop.Frame().OpenDocumentFile(bad));
        QVERIFY(desktop.Frame().RecentFiles().Files().isEmpty());
    }

    // What the store holds is read at start as it is, duplicates and gaps aside.
    void listReadAtStart()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteString("Recent File List", "File1", "/one.tesu");
            store.WriteString("Recent File List", "File2", "/two.tesu");
            store.WriteString("Recent File List", "File3", "/one.tesu");
            store.WriteString("Recent File List", "File4", "/three.tesu");
        });
        QCOMPARE(MenuFiles(desktop.Frame()), (QStringList{"/one.tesu", "/two.tesu", "/three.tesu"}));
    }
};

QTEST_MAIN(RecentFilesTest)
#include "recentfiles_widgettest.moc"
