// Start-up of the desktop program: the random source, the settings, the command line.
#include "application.h"
#include "catalogue.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "generationstore.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "qtsettingsstore.h"
#include "random15.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <ctime>

namespace {

const QByteArray kDefaultText = "rgb[X[],Y[],BW[-1.000000]]";

// Whether two random sources give the same next values.
bool SameSequence(Random15 a, Random15 b)
{
    for (int k = 0; k < 8; ++k)
        if (a.Next() != b.Next())
            return false;
    return true;
}

} // namespace

class AppStartupTest : public QObject {
    Q_OBJECT
private slots:
    // The one random source of the process starts from the time in seconds, and start-up
    // itself draws nothing from it.
    void randomSourceIsSeededFromTheTime()
    {
        const std::time_t before = std::time(nullptr);
        Desktop desktop;
        const std::time_t after = std::time(nullptr);
        bool found = false;
        for (std::time_t t = before; t <= after && !found; ++t)
            found = SameSequence(desktop.App().Random(), Random15(static_cast<std::uint32_t>(t)));
        QVERIFY(found);
        // Documents draw from the same source.
        Random15 expected = desktop.App().Random();
        desktop.Window().Trigger(command::kNewRandom);
        QVERIFY(!SameSequence(desktop.App().Random(), expected));
    }

    // The main window reads the view settings and runs the generation settings' start-up
    // step on the stored values before any document exists.
    void settingsAreReadBeforeTheFirstDocument()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 120);
            store.WriteInt("Display", "DisplayY", 5000);
            store.WriteInt("Display", "BgColor", 0xFFFFFF);
            store.WriteInt("Tree", "ThumbSize", 16);
            store.WriteInt("Prob", "Maxlevel", 5);
            store.WriteInt("Prob", "BW", 2500);
        });
        GenerationSettings expected;
        InitCatalogueFromStore(expected, &desktop.Store());
        const GenerationSettings& actual = desktop.Window().Generation();
        QCOMPARE(actual.Maxlevel, 5);
        for (int kind = 0; kind < kKindCount; ++kind)
            QCOMPARE(actual.Prob[kind], expected.Prob[kind]);

        DocumentWindow* window = desktop.ActiveWindow();
        QVERIFY(window);
        QCOMPARE(window->GetPictureView()->PictureSize(), QSize(120, 4096));
        QCOMPARE(window->GetPictureView()->BackgroundColor(), QColor(255, 255, 255));
        // The blank input picture has the display size.
        QCOMPARE(desktop.Window().Picture().Width(), 120);
        QCOMPARE(desktop.Window().Picture().Height(), 4096);
        QCOMPARE(desktop.Window().PicturePaneText(), QStringLiteral("No picture loaded"));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("files");      // names in the test's folder
        QTest::addColumn<QStringList>("opened");     // the documents' titles, in order
        QTest::addColumn<int>("messages");

        QTest::newRow("none: a new document") << QStringList{} << QStringList{"new"} << 0;
        QTest::newRow("one file") << QStringList{"a.tesu"} << QStringList{"a.tesu"} << 0;
        QTest::newRow("two files") << QStringList{"a.tesu", "b.tesu"} << QStringList{"a.tesu", "b.tesu"} << 0;
        QTest::newRow("a bad file") << QStringList{"bad.tesu"} << QStringList{} << 1;
        QTest::newRow("a missing file") << QStringList{"missing.tesu"} << QStringList{} << 1;
        QTest::newRow("a good and a bad file") << QStringList{"bad.tesu", "b.tesu"} << QStringList{"b.tesu"} << 1;
    }

    void commandLine()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, opened);
        QFETCH(int, messages);
        // The files go into the folder of a first start; the second start names them.
        Desktop desktop;
        QStringList paths;
        for (const QString& name : files) {
            if (name == QLatin1String("missing.tesu"))
                paths << desktop.Path(name);
            else
                paths << desktop.WriteFile(name, name == QLatin1String("bad.tesu") ? QByteArray("rgb[X[],") : kDefaultText);
        }
        desktop.Restart(paths);
        QStringList titles;
        for (const Document* doc : desktop.Window().Documents())
            titles << (doc->FilePath().isEmpty() ? QStringLiteral("new") : doc->Title());
        QCOMPARE(titles, opened);
        QCOMPARE(int(desktop.ui.messages.size()), messages);
        if (messages)
            QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Error loading TESU function")));
        for (const Document* doc : desktop.Window().Documents())
            QVERIFY(!doc->IsModified());
        // The program runs on after a file it could not open, with the menus that fit.
        QCOMPARE(desktop.Window().ShowsDocumentMenus(), !opened.isEmpty());
        QVERIFY(desktop.WaitForViews());
    }

    // A relative name on the command line is taken from the current folder.
    void commandLineRelativeName()
    {
        Desktop desktop;
        const QString path = desktop.WriteFile(QStringLiteral("rel.tesu"), kDefaultText);
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QFileInfo(path).absolutePath()));
        desktop.Restart({QStringLiteral("rel.tesu")});
        QDir::setCurrent(current);
        QCOMPARE(desktop.Window().Documents().size(), std::size_t(1));
        QCOMPARE(desktop.Window().Documents().front()->FilePath(), QFileInfo(path).absoluteFilePath());
    }
};

QTEST_MAIN(AppStartupTest)
#include "appstartup_widgettest.moc"
