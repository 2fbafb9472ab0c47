// Files dropped on the main window: documents, pictures, and the one deferred picture load.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "inputpicture.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "treetesting.h"

#include <QAction>
#include <QImage>
#include <QTest>

namespace {

// What a document whose expression uses the input picture hears when the picture changes.
const QStringList kPictureChanged = {QStringLiteral("inputPictureChanged")};

// The files of the three-file drop: a.tesu and c.tesu name pictures, b.tesu does not.
struct DropFiles {
    QString p1, p2, a, b, c;
    explicit DropFiles(Desktop& desktop)
    {
        p1 = desktop.WritePicture(QStringLiteral("p1.png"), QSize(10, 8), Qt::red);
        p2 = desktop.WritePicture(QStringLiteral("p2.png"), QSize(12, 9), Qt::green);
        a = desktop.WriteFile(QStringLiteral("a.tesu"), "rgb[PIC[\\p1.png],X[],Y[]]");
        b = desktop.WriteFile(QStringLiteral("b.tesu"), "rgb[X[],Y[],BW[-1.000000]]");
        c = desktop.WriteFile(QStringLiteral("c.tesu"), "rgb[X[],PIC[\\p2.png],Y[]]");
    }
    QString Named(const QString& letter) const
    {
        return letter == QLatin1String("a") ? a : letter == QLatin1String("b") ? b : c;
    }
};

Document* DocumentTitled(MainWindow& window, const QString& title)
{
    for (Document* doc : window.Documents())
        if (doc->Title() == title)
            return doc;
    return nullptr;
}

} // namespace

class DropsTest : public QObject {
    Q_OBJECT
private slots:
    // Several ".tesu" files: every one opens, and only then is the picture named by the
    // last of them that names one loaded, once; only documents that use it are told.
    void severalFilesLoadOnePictureAfterOpening_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("picture");   // "p1" or "p2"
        QTest::addColumn<QSize>("size");
        QTest::newRow("a b c") << QStringList{"a", "b", "c"} << "p2" << QSize(12, 9);
        QTest::newRow("c b a") << QStringList{"c", "b", "a"} << "p1" << QSize(10, 8);
        QTest::newRow("a c b") << QStringList{"a", "c", "b"} << "p2" << QSize(12, 9);
    }

    void severalFilesLoadOnePictureAfterOpening()
    {
        QFETCH(QStringList, order);
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        Desktop desktop;
        const DropFiles files(desktop);
        MainWindow& window = desktop.Window();
        // A document open before the drop that uses the picture is told too.
        Document* earlier = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("e.tesu"), "rgb[PIC[],X[],Y[]]"));
        QVERIFY(earlier);
        QVERIFY(window.Picture().FileName().empty());
        Document* unrelated = window.Documents().front();
        SignalLog log(window);

        QStringList dropped;
        for (const QString& letter : order)
            dropped << files.Named(letter);
        window.DropFiles(dropped);

        QCOMPARE(window.Documents().size(), std::size_t(5));
        const QString expected = picture == QLatin1String("p1") ? files.p1 : files.p2;
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), expected);
        QCOMPARE(QSize(window.Picture().Width(), window.Picture().Height()), size);
        QCOMPARE(window.PicturePaneText(), expected);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.ui.questions.empty());

        QCOMPARE(log.Signals(DocumentTitled(window, QStringLiteral("a.tesu"))), kPictureChanged);
        QCOMPARE(log.Signals(DocumentTitled(window, QStringLiteral("c.tesu"))), kPictureChanged);
        QCOMPARE(log.Signals(earlier), kPictureChanged);
        QVERIFY(log.Signals(DocumentTitled(window, QStringLiteral("b.tesu"))).isEmpty());
        QVERIFY(log.Signals(unrelated).isEmpty());
        QCOMPARE(window.Picture().DeferredLoads(), 0);
        QVERIFY(desktop.WaitForViews());
    }

    // Documents that follow the picture's size get the new size, and their thumbnails are
    // made again from the new picture.
    void severalFilesResizeDocumentsThatFollowThePicture()
    {
        Desktop desktop([](SettingsStore& store) { store.WriteInt("Display", "PictureResolution", 1); });
        const DropFiles files(desktop);
        MainWindow& window = desktop.Window();
        SignalLog log(window);
        window.DropFiles({files.a, files.b});
        Document* a = DocumentTitled(window, QStringLiteral("a.tesu"));
        QCOMPARE(log.Signals(a), QStringList{QStringLiteral("pictureSizeChanged 10x8")});
        QVERIFY(log.Signals(DocumentTitled(window, QStringLiteral("b.tesu"))).isEmpty());
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* shown = window.WindowOf(*a);
        QCOMPARE(shown->GetPictureView()->PictureSize(), QSize(10, 8));
        QCOMPARE(CompareThumbnails(*shown->TreeView(), &window.Picture().Picture()), QString());
    }

    void oneTesuFileOpensIt_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("picture");
        QTest::newRow("without a picture") << "b" << "";
        QTest::newRow("naming a picture") << "a" << "p1";
    }

    void oneTesuFileOpensIt()
    {
        QFETCH(QString, letter);
        QFETCH(QString, picture);
        Desktop desktop;
        const DropFiles files(desktop);
        MainWindow& window = desktop.Window();
        window.DropFiles({files.Named(letter)});
        QCOMPARE(window.Documents().size(), std::size_t(2));
        QCOMPARE(window.ActiveDocument()->FilePath(), files.Named(letter));
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), picture.isEmpty() ? QString() : files.p1);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.ui.questions.empty());
        QVERIFY(desktop.WaitForViews());
    }

    // One file whose name does not end in ".tesu" exactly (capital letters count) is a
    // picture, whatever it holds.
    void oneOtherFileIsAPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPicture");
        QTest::newRow("expression named A.TESU") << "A.TESU" << false;
        QTest::newRow("expression named a.Tesu") << "a.Tesu" << false;
        QTest::newRow("picture named P.TESU") << "P.TESU" << true;
        QTest::newRow("picture named p.png") << "p.png" << true;
        QTest::newRow("picture named tesu") << "tesu" << true;
    }

    void oneOtherFileIsAPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPicture);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        Document* user = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        Document* other = window.Documents().front();
        QString path;
        if (isPicture) {
            QImage image(7, 5, QImage::Format_RGB32);
            image.fill(Qt::blue);
            path = desktop.Path(name);
            QVERIFY(image.save(path, "PNG"));
        } else {
            path = desktop.WriteFile(name, "rgb[X[],Y[],BW[-1.000000]]");
        }
        SignalLog log(window);
        window.DropFiles({path});

        QCOMPARE(window.Documents().size(), std::size_t(2));   // no document opened
        QCOMPARE(log.Signals(user), kPictureChanged);
        QVERIFY(log.Signals(other).isEmpty());
        QVERIFY(desktop.ui.messages.empty());
        if (isPicture) {
            QVERIFY(desktop.ui.questions.empty());
            QCOMPARE(QString::fromStdString(window.Picture().FileName()), path);
            QCOMPARE(window.Picture().Width(), 7);
            QCOMPARE(window.PicturePaneText(), path);
        } else {
            // A picture that cannot be loaded: the one question of such loads.
            QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
            QCOMPARE(desktop.ui.questions.front(),
                     QStringLiteral("Load image %1 failed.\nReport further lod image errors?").arg(path));
            QVERIFY(window.Picture().FileName().empty());
            QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));
        }
        QVERIFY(desktop.WaitForViews());
    }

    // A dropped picture that fails leaves the loaded one as it was.
    void failedPictureKeepsTheLoadedOne()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString good = desktop.WritePicture(QStringLiteral("good.png"), QSize(20, 10), Qt::white);
        window.DropFiles({good});
        QCOMPARE(window.Picture().Width(), 20);
        QVERIFY(window.Action(command::kUnloadPicture)->isEnabled());

        const QString bad = desktop.WriteFile(QStringLiteral("bad.png"), "no picture here");
        window.DropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), good);
        QCOMPARE(window.Picture().Width(), 20);
        QCOMPARE(window.Picture().Height(), 10);
        QCOMPARE(window.PicturePaneText(), good);
        QVERIFY(window.Action(command::kUnloadPicture)->isEnabled());
    }

    // "No" to the question silences further failures of dropped pictures; a drop of several
    // files speaks again, and its picture's failure is always told.
    void quietFailures()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString bad = desktop.WriteFile(QStringLiteral("bad.png"), "no picture here");
        desktop.ui.yesNoAnswers.push_back(false);
        window.DropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
        window.DropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));

        const QString named = desktop.WriteFile(QStringLiteral("m.tesu"), "rgb[PIC[\\missing.png],X[],Y[]]");
        const QString plain = desktop.WriteFile(QStringLiteral("n.tesu"), "rgb[X[],Y[],BW[-1.000000]]");
        window.DropFiles({named, plain});
        QCOMPARE(window.Documents().size(), std::size_t(3));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages.front().text,
                 QStringLiteral("Load image %1 failed.\n").arg(desktop.Path(QStringLiteral("missing.png"))));
        // The name of the picture that failed is not taken as the loaded one's.
        QVERIFY(window.Picture().FileName().empty());
        QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));

        window.DropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(2));
    }

    // A dropped file that cannot be opened tells why once; the others open.
    void aBadFileAmongSeveral()
    {
        Desktop desktop;
        const DropFiles files(desktop);
        const QString bad = desktop.WriteFile(QStringLiteral("bad.tesu"), "rgb[X[],");
        desktop.Window().DropFiles({files.b, bad, files.c});
        QCOMPARE(desktop.Window().Documents().size(), std::size_t(3));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Error loading TESU function")));
        QCOMPARE(QString::fromStdString(desktop.Window().Picture().FileName()), files.p2);
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(DropsTest)
#include "drops_widgettest.moc"
