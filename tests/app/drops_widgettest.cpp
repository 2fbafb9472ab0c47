// Files dropped on the main window: documents, pictures, and the one deferred picture load.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "inputpicture.h"
#include "mainframe.h"
#include "tesudoc.h"
#include "updatehint.h"

#include <QAction>
#include <QImage>
#include <QTest>

namespace {

// What a document that uses the picture receives for one load. The order counts, since the tests
// compare whole lists: calculation is stopped before the refresh is announced.
const std::vector<int> kStopAndRefresh = {HINT_STOP_ALL, HINT_REFRESH};

// The files of the three-file drop: a.tesu and c.tesu name pictures, b.tesu does not.
struct DropFiles {
    // Full paths, filled in by the constructor; the tests compare them with what the frame reports
    // as loaded or opened.
    QString p1, p2, a, b, c;
    explicit DropFiles(Desktop& desktop)
    {
        // The two pictures differ in size, 10 by 8 and 12 by 9, so a test can tell from the
        // dimensions alone which one was loaded.
        p1 = desktop.WritePicture(QStringLiteral("p1.png"), QSize(10, 8), Qt::red);
        p2 = desktop.WritePicture(QStringLiteral("p2.png"), QSize(12, 9), Qt::green);
        // The doubled backslash is C++ escaping: the file holds PIC[\p1.png]. The tests expect
        // that name to lead to the picture written above in the desktop's folder.
        a = desktop.WriteFile(QStringLiteral("a.tesu"), "rgb[PIC[\\p1.png],X[],Y[]]");
        b = desktop.WriteFile(QStringLiteral("b.tesu"), "rgb[X[],Y[],BW[-1.000000]]");
        c = desktop.WriteFile(QStringLiteral("c.tesu"), "rgb[X[],PIC[\\p2.png],Y[]]");
    }
    QString Named(const QString& letter) const
    {
        // Any letter other than "a" and "b" selects c.tesu, so a new file needs its own case here.
        return letter == QLatin1String("a") ? a : letter == QLatin1String("b") ? b : c;
    }
};

CTesuDoc* DocumentTitled(CMainFrame& frame, const QString& title)
{
    // The first match wins and null means that no document has the title. The tests pass bare file
    // names such as "a.tesu", not paths.
    for (CTesuDoc* doc : frame.Documents())
        if (doc->Title() == title)
            return doc;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a partner ending in "_data" runs once
// for each row that partner adds. Every test builds its own Desktop, so documents, the loaded
// picture and recorded questions do not carry over from one row to the next.
class DropsTest : public QObject {
    Q_OBJECT
private slots:
    // Several ".tesu" files: every one opens, and only then is the picture named by the
    // last of them that names one loaded, once; only documents that use it are told.
    void severalFilesLoadOnePictureAfterOpening_data()
    {
        // The column names and types must agree with the QFETCH lines of the test, which look the
        // values up by name.
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("picture");   // "p1" or "p2"
        QTest::addColumn<QSize>("size");
        QTest::newRow("a b c") << QStringList{"a", "b", "c"} << "p2" << QSize(12, 9);
        QTest::newRow("c b a") << QStringList{"c", "b", "a"} << "p1" << QSize(10, 8);
        // Here the last file names no picture, so the choice falls back to c.tesu before it and p2
        // is expected. The other two rows end with a file that names one.
        QTest::newRow("a c b") << QStringList{"a", "c", "b"} << "p2" << QSize(12, 9);
    }

    void severalFilesLoadOnePictureAfterOpening()
    {
        QFETCH(QStringList, order);
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        Desktop desktop;
        const DropFiles files(desktop);
        CMainFrame& frame = desktop.Frame();
        // A document open before the drop that uses the picture is told too.
        CTesuDoc* earlier = frame.OpenDocumentFile(desktop.WriteFile(QStringLiteral("e.tesu"), "rgb[PIC[],X[],Y[]]"));
        QVERIFY(earlier);
        // An empty PIC[] uses the picture without naming a file, so opening e.tesu loads nothing
        // and the drop starts without a picture.
        QVERIFY(frame.Picture().FileName().empty());
        // The front document is the one the desktop starts with. It does not use the picture and
        // serves as the counterexample below.
        CTesuDoc* unrelated = frame.Documents().front();
        // The log is made after e.tesu is open and before the drop, so the lists below hold what
        // the drop causes.
        HintLog log(frame);

        QStringList dropped;
        for (const QString& letter : order)
            dropped << files.Named(letter);
        frame.OnDropFiles(dropped);

        // The starting document, e.tesu and the three dropped files make five.
        QCOMPARE(frame.Documents().size(), std::size_t(5));
        const QString expected = picture == QLatin1String("p1") ? files.p1 : files.p2;
        QCOMPARE(QString::fromStdString(frame.Picture().FileName()), expected);
        QCOMPARE(QSize(frame.Picture().Width(), frame.Picture().Height()), size);
        QCOMPARE(frame.PicturePaneText(), expected);
        QVERIFY(desktop.ui.messages.empty());
        QVERIFY(desktop.ui.questions.empty());

        // The lists are compared whole, so a second load would show up as a repeated pair of
        // hints. In every row a.tesu and c.tesu get the same hints, whichever of them named the
        // picture that was loaded.
        QCOMPARE(log.Hints(DocumentTitled(frame, QStringLiteral("a.tesu"))), kStopAndRefresh);
        QCOMPARE(log.Hints(DocumentTitled(frame, QStringLiteral("c.tesu"))), kStopAndRefresh);
        QCOMPARE(log.Hints(earlier), kStopAndRefresh);
        QVERIFY(log.Hints(DocumentTitled(frame, QStringLiteral("b.tesu"))).empty());
        QVERIFY(log.Hints(unrelated).empty());
        // No load may still be held back when the drop returns; the count has to be back at zero.
        QCOMPARE(frame.Picture().DeferredLoads(), 0);
        QVERIFY(desktop.WaitForViews());
    }

    // Documents that follow the picture's size get the new size, then a tree refresh.
    void severalFilesResizeDocumentsThatFollowThePicture()
    {
        // The value goes into the store through the desktop's setup function because it governs
        // new documents, so it has to be there before the dropped files open.
        Desktop desktop([](SettingsStore& store) { store.WriteInt("Display", "PictureResolution", 1); });
        const DropFiles files(desktop);
        CMainFrame& frame = desktop.Frame();
        HintLog log(frame);
        frame.OnDropFiles({files.a, files.b});
        // The size travels in one number, width in the low 16 bits and height above them. The
        // shift binds tighter than the bitwise or, so p1 with 10 by 8 gives 8 * 65536 + 10 =
        // 524298. The new size must arrive after the stop and before the refresh.
        const std::vector<HintLog::Hint> expected = {
            {HINT_STOP_ALL, 0}, {HINT_PICTURE_SIZE, 10 | 8 << 16}, {HINT_TREE_REFRESH, 0}};
        QCOMPARE(log.HintsWithParameters(DocumentTitled(frame, QStringLiteral("a.tesu"))), expected);
        // The setting covers b.tesu as well, but it does not use the picture and therefore gets no
        // hint, not even the size.
        QVERIFY(log.Hints(DocumentTitled(frame, QStringLiteral("b.tesu"))).empty());
        QVERIFY(desktop.WaitForViews());
    }

    void oneTesuFileOpensIt_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("picture");
        // An empty picture column means that none may be loaded. The test looks only at whether
        // the column is empty and otherwise expects p1, so a row with another picture needs a
        // change there too.
        QTest::newRow("without a picture") << "b" << "";
        QTest::newRow("naming a picture") << "a" << "p1";
    }

    void oneTesuFileOpensIt()
    {
        QFETCH(QString, letter);
        QFETCH(QString, picture);
        Desktop desktop;
        const DropFiles files(desktop);
        CMainFrame& frame = desktop.Frame();
        frame.OnDropFiles({files.Named(letter)});
        // The dropped file is added to the starting document and does not replace it; it also
        // becomes the active one.
        QCOMPARE(frame.Documents().size(), std::size_t(2));
        QCOMPARE(frame.ActiveDocument()->PathName(), files.Named(letter));
        QCOMPARE(QString::fromStdString(frame.Picture().FileName()), picture.isEmpty() ? QString() : files.p1);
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
        // The same capital ending appears with an expression and with a real image, which shows
        // that the name decides how a file is treated and the content only decides whether the
        // load succeeds.
        QTest::newRow("picture named P.TESU") << "P.TESU" << true;
        QTest::newRow("picture named p.png") << "p.png" << true;
        // The name lacks the dot, so it does not end in ".tesu" although it consists of those
        // letters.
        QTest::newRow("picture named tesu") << "tesu" << true;
    }

    void oneOtherFileIsAPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPicture);
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        // One document that uses the picture and one that does not, to see who is told about the
        // load.
        CTesuDoc* user = frame.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        CTesuDoc* other = frame.Documents().front();
        QString path;
        if (isPicture) {
            QImage image(7, 5, QImage::Format_RGB32);
            image.fill(Qt::blue);
            path = desktop.Path(name);
            // The format is given explicitly because Qt would otherwise derive it from the file
            // name, and "P.TESU" or "tesu" does not tell it one.
            QVERIFY(image.save(path, "PNG"));
        } else {
            path = desktop.WriteFile(name, "rgb[X[],Y[],BW[-1.000000]]");
        }
        HintLog log(frame);
        frame.OnDropFiles({path});

        QCOMPARE(frame.Documents().size(), std::size_t(2));   // no document opened
        // The same hints are expected in both kinds of row: a document that uses the picture is
        // told even when the load fails.
        QCOMPARE(log.Hints(user), kStopAndRefresh);
        QVERIFY(log.Hints(other).empty());
        QVERIFY(desktop.ui.messages.empty());
        if (isPicture) {
            QVERIFY(desktop.ui.questions.empty());
            QCOMPARE(QString::fromStdString(frame.Picture().FileName()), path);
            QCOMPARE(frame.Picture().Width(), 7);
            QCOMPARE(frame.PicturePaneText(), path);
        } else {
            // A picture that cannot be loaded: the one question of such loads.
            QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
            // The text is compared character by character, so the string here and the program's
            // must be changed together.
            QCOMPARE(desktop.ui.questions.front(),
                     QStringLiteral("Load image %1 failed.\nReport further lod image errors?").arg(path));
            QVERIFY(frame.Picture().FileName().empty());
            QCOMPARE(frame.PicturePaneText(), QStringLiteral("No picture loaded"));
        }
        QVERIFY(desktop.WaitForViews());
    }

    // A dropped picture that fails leaves the loaded one as it was.
    void failedPictureKeepsTheLoadedOne()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        const QString good = desktop.WritePicture(QStringLiteral("good.png"), QSize(20, 10), Qt::white);
        frame.OnDropFiles({good});
        // The first drop has to succeed, otherwise the comparisons after the failure would prove
        // nothing about keeping the picture.
        QCOMPARE(frame.Picture().Width(), 20);
        QVERIFY(frame.Action(ID_UNLOAD_PICTURE)->isEnabled());

        const QString bad = desktop.WriteFile(QStringLiteral("bad.png"), "no picture here");
        frame.OnDropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.empty());
        QCOMPARE(QString::fromStdString(frame.Picture().FileName()), good);
        QCOMPARE(frame.Picture().Width(), 20);
        QCOMPARE(frame.Picture().Height(), 10);
        QCOMPARE(frame.PicturePaneText(), good);
        QVERIFY(frame.Action(ID_UNLOAD_PICTURE)->isEnabled());
    }

    // "No" to the question silences further failures of dropped pictures; a drop of several
    // files speaks again, and its picture's failure is always told.
    void quietFailures()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        const QString bad = desktop.WriteFile(QStringLiteral("bad.png"), "no picture here");
        // Answers are queued before the drop, since the question is asked while OnDropFiles runs.
        desktop.ui.yesNoAnswers.push_back(false);
        frame.OnDropFiles({bad});
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
        frame.OnDropFiles({bad});
        // The count is still one: the second failure passed without a question.
        QCOMPARE(desktop.ui.questions.size(), std::size_t(1));

        const QString named = desktop.WriteFile(QStringLiteral("m.tesu"), "rgb[PIC[\\missing.png],X[],Y[]]");
        const QString plain = desktop.WriteFile(QStringLiteral("n.tesu"), "rgb[X[],Y[],BW[-1.000000]]");
        frame.OnDropFiles({named, plain});
        QCOMPARE(frame.Documents().size(), std::size_t(3));
        // The failure of a picture named by a document is told as a message and not as a question,
        // so the earlier "No" does not suppress it. Both documents open all the same, which makes
        // three with the starting one.
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages.front().text,
                 QStringLiteral("Load image %1 failed.\n").arg(desktop.Path(QStringLiteral("missing.png"))));
        // The name of the picture that failed is not taken as the loaded one's.
        QVERIFY(frame.Picture().FileName().empty());
        QCOMPARE(frame.PicturePaneText(), QStringLiteral("No picture loaded"));

        frame.OnDropFiles({bad});
        // The same file that was silent before the drop of two files asks again after it, which
        // shows that the drop lifted the silence.
        QCOMPARE(desktop.ui.questions.size(), std::size_t(2));
    }

    // A dropped file that cannot be opened tells why once; the others open.
    void aBadFileAmongSeveral()
    {
        Desktop desktop;
        const DropFiles files(desktop);
        // The expression breaks off after the comma, so reading it fails.
        const QString bad = desktop.WriteFile(QStringLiteral("bad.tesu"), "rgb[X[],");
        // The broken file stands in the middle, so the test also shows that the files after it are
        // still opened.
        desktop.Frame().OnDropFiles({files.b, bad, files.c});
        QCOMPARE(desktop.Frame().Documents().size(), std::size_t(3));
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Error loading TESU function")));
        // The deferred load still takes place after a failed file, with the picture that c.tesu
        // names.
        QCOMPARE(QString::fromStdString(desktop.Frame().Picture().FileName()), files.p2);
        QVERIFY(desktop.WaitForViews());
    }
};

// Supplies main, with a QApplication for the widgets. The include after it brings in the
// meta-object code that a Q_OBJECT class defined in a source file needs.
QTEST_MAIN(DropsTest)
#include "drops_widgettest.moc"
