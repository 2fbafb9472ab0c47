// The recent-file list: what adds to it, its order and length, its menu items, and the
// "Recent File List" section that carries it to the next start.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "mainwindow.h"
#include "settingsstore.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

namespace {

const QByteArray kDefaultText = "rgb[X[],Y[],BW[-1.000000]]";

// The recent files the File menu shows, as the paths they stand for, in order. Each item
// reads "&<number> <path>" with every "&" of the path doubled.
QStringList MenuFiles(MainWindow& window)
{
    QStringList files;
    int expected = 1;
    for (QAction* action : window.MenuOf(QStringLiteral("&File"))->actions()) {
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

QAction* MenuItemFor(MainWindow& window, int number)
{
    for (QAction* action : window.MenuOf(QStringLiteral("&File"))->actions())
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

bool PlaceholderShown(MainWindow& window)
{
    for (QAction* action : window.MenuOf(QStringLiteral("&File"))->actions())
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
        QVERIFY(PlaceholderShown(desktop.Window()));
        QVERIFY(MenuFiles(desktop.Window()).isEmpty());
        desktop.Window().Trigger(command::kCloseAll);
        QVERIFY(PlaceholderShown(desktop.Window()));
    }

    // Opening and saving put a file at the top; a file already listed moves there; nine
    // files at most. Both menu bars show the list, and the next start has it.
    void openingAndSavingAddToTheList()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QStringList expected;   // most recent first
        for (int k = 1; k <= 10; ++k) {
            const QString path = desktop.WriteFile(QStringLiteral("f%1.tesu").arg(k), kDefaultText);
            QVERIFY(window.OpenDocumentFile(path));
            expected.prepend(path);
        }
        expected.removeLast();
        QCOMPARE(window.RecentFiles().Files(), expected);
        QCOMPARE(MenuFiles(window), expected);
        QVERIFY(!PlaceholderShown(window));

        // Save As of a new document.
        window.Trigger(command::kNew);
        const QString saved = desktop.Path(QStringLiteral("saved & sound.tesu"));
        desktop.ui.fileAnswers.push_back(saved);
        window.Trigger(command::kSaveAs);
        expected.prepend(saved);
        expected.removeLast();
        QCOMPARE(MenuFiles(window), expected);

        // Saving a listed file moves it to the top, without a second entry.
        const QString f5 = desktop.Path(QStringLiteral("f5.tesu"));
        Document* doc = window.OpenDocumentFile(f5);
        QVERIFY(doc);
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*doc));
        window.Trigger(command::kGenerateRandom);
        window.Trigger(command::kSave);
        QVERIFY(!doc->IsModified());
        expected.removeAll(f5);
        expected.prepend(f5);
        QCOMPARE(MenuFiles(window), expected);

        // The menu without documents shows the same list.
        window.Trigger(command::kCloseAll);
        QVERIFY(!window.ShowsDocumentMenus());
        QCOMPARE(MenuFiles(window), expected);

        desktop.Restart();
        QCOMPARE(StoredFiles(desktop.Store()), expected);
        QCOMPARE(desktop.Window().RecentFiles().Files(), expected);
        QCOMPARE(MenuFiles(desktop.Window()), expected);
    }

    void choosingAnItemOpensItsFile()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString a = desktop.WriteFile(QStringLiteral("a.tesu"), kDefaultText);
        const QString b = desktop.WriteFile(QStringLiteral("b.tesu"), kDefaultText);
        QVERIFY(window.OpenDocumentFile(a));
        QVERIFY(window.OpenDocumentFile(b));
        window.Trigger(command::kCloseAll);
        QCOMPARE(MenuFiles(window), (QStringList{b, a}));

        MenuItemFor(window, 2)->trigger();
        QCOMPARE(window.Documents().size(), std::size_t(1));
        QCOMPARE(window.Documents().front()->FilePath(), a);
        QCOMPARE(MenuFiles(window), (QStringList{a, b}));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // A listed file that is gone: its message, and it leaves the list, now and at the next start.
    void aMissingFileLeavesTheList()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString a = desktop.WriteFile(QStringLiteral("a.tesu"), kDefaultText);
        const QString b = desktop.WriteFile(QStringLiteral("b.tesu"), kDefaultText);
        const QString c = desktop.WriteFile(QStringLiteral("c.tesu"), kDefaultText);
        for (const QString& path : {a, b, c})
            QVERIFY(window.OpenDocumentFile(path));
        window.Trigger(command::kCloseAll);
        QVERIFY(QFile::remove(b));

        MenuItemFor(window, 2)->trigger();
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.contains(b));
        QVERIFY(window.Documents().empty());
        QCOMPARE(window.RecentFiles().Files(), (QStringList{c, a}));
        QCOMPARE(MenuFiles(window), (QStringList{c, a}));

        desktop.Restart();
        QCOMPARE(StoredFiles(desktop.Store()), (QStringList{c, a}));
        QCOMPARE(MenuFiles(desktop.Window()), (QStringList{c, a}));
    }

    // The Open and Save As commands ask for ".tesu" files, and what they name joins the list.
    void openAndSaveAsCommands()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString title = window.ActiveDocument()->Title();
        const QString saved = desktop.Path(QStringLiteral("saved.tesu"));
        desktop.ui.fileAnswers.push_back(saved);
        window.Trigger(command::kSaveAs);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        QCOMPARE(desktop.ui.fileQuestions.back().proposed, title);
        QCOMPARE(desktop.ui.fileQuestions.back().filters.value(0), QStringLiteral("Tesu Files (*.tesu)"));
        QCOMPARE(window.ActiveDocument()->FilePath(), saved);
        QCOMPARE(window.ActiveDocument()->Title(), QStringLiteral("saved.tesu"));

        const QString other = desktop.WriteFile(QStringLiteral("other.tesu"), kDefaultText);
        desktop.ui.fileAnswers.push_back(other);
        window.Trigger(command::kOpen);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(2));
        QCOMPARE(desktop.ui.fileQuestions.back().filters.value(0), QStringLiteral("Tesu Files (*.tesu)"));
        QCOMPARE(window.ActiveDocument()->FilePath(), other);
        QCOMPARE(MenuFiles(window), (QStringList{other, saved}));

        // A cancelled dialog opens nothing.
        window.Trigger(command::kOpen);
        QCOMPARE(window.Documents().size(), std::size_t(2));
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // A file that failed to open is not added.
    void failedOpenDoesNotAdd()
    {
        Desktop desktop;
        const QString bad = desktop.WriteFile(QStringLiteral("bad.tesu"), "rgb[");
        QVERIFY(!desktop.Window().OpenDocumentFile(bad));
        QVERIFY(desktop.Window().RecentFiles().Files().isEmpty());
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
        QCOMPARE(MenuFiles(desktop.Window()), (QStringList{"/one.tesu", "/two.tesu", "/three.tesu"}));
    }
};

QTEST_MAIN(RecentFilesTest)
#include "recentfiles_widgettest.moc"
