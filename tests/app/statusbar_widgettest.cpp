// What the main window tells in its status bar and title: the input picture's name, elided
// only when it does not fit, and the active document's name.
#include "commandtable.h"
#include "desktopfixture.h"
#include "mainframe.h"
#include "picturepane.h"
#include "tesudoc.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStatusBar>
#include <QTest>

namespace {

// A picture in folders with long names: its path is far wider than any screen.
QString LongPicturePath(Desktop& desktop)
{
    QString folder = desktop.Path(QStringLiteral("pictures"));
    for (int k = 0; k < 8; ++k)
        folder += QStringLiteral("/folder-%1-with-a-name-long-enough-to-fill-a-good-part-of-a-line").arg(k);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/sunset.png");
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(path);
    return path;
}

} // namespace

class StatusBarTest : public QObject {
    Q_OBJECT
private slots:
    // With room the pane shows the whole path; narrower, it keeps the path's start and the
    // file's name and elides between them; its tooltip always has the whole path.
    void picturePane()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        frame.resize(1100, 700);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        PicturePane* pane = frame.PicturePaneWidget();
        QVERIFY(frame.statusBar()->isAncestorOf(pane));
        QTRY_COMPARE(pane->text(), QStringLiteral("No picture loaded"));

        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = desktop.Path(QStringLiteral("p.png"));
        QVERIFY(image.save(path));
        QVERIFY(pane->fontMetrics().horizontalAdvance(path) < frame.width() / 2);
        desktop.ui.fileAnswers.push_back(path);
        frame.RunCommand(ID_LOAD_PICTURE);
        QCOMPARE(pane->FullText(), path);
        QCOMPARE(pane->toolTip(), path);
        // The status bar has room for the whole path.
        QTRY_COMPARE(pane->text(), path);

        pane->resize(pane->fontMetrics().horizontalAdvance(path) / 2, pane->height());
        const QString shown = pane->text();
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(shown.startsWith(path.left(4)));
        QVERIFY(shown.endsWith(QStringLiteral("p.png")));
        QVERIFY(pane->fontMetrics().horizontalAdvance(shown) <= pane->contentsRect().width());

        frame.RunCommand(ID_UNLOAD_PICTURE);
        QTRY_COMPARE(pane->text(), QStringLiteral("No picture loaded"));
        QCOMPARE(pane->toolTip(), QStringLiteral("No picture loaded"));
    }

    // However long the picture's path, the window can still be as narrow as before.
    void longPathDoesNotWidenTheWindow()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        frame.resize(800, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const int narrowest = frame.minimumSizeHint().width();
        const QString path = LongPicturePath(desktop);
        QVERIFY(QFileInfo::exists(path));
        desktop.ui.fileAnswers.push_back(path);
        frame.RunCommand(ID_LOAD_PICTURE);
        QCOMPARE(frame.PicturePaneText(), path);
        QCOMPARE(frame.minimumSizeHint().width(), narrowest);
        QTRY_COMPARE(frame.width(), 800);
        PicturePane* pane = frame.PicturePaneWidget();
        QTRY_VERIFY(pane->text().endsWith(QStringLiteral("sunset.png")));
        QVERIFY(pane->geometry().right() <= frame.statusBar()->width());
    }

    // The title names the active document and marks it while modified.
    void title()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        auto shown = [&frame] {
            QString title = frame.windowTitle();
            return title.replace(QStringLiteral("[*]"), frame.isWindowModified() ? QStringLiteral("*") : QString());
        };
        CTesuDoc* first = frame.ActiveDocument();
        QCOMPARE(shown(), first->Title());
        frame.RunCommand(ID_GENERATE_RANDOM);
        QCOMPARE(shown(), first->Title() + QLatin1Char('*'));
        frame.RunCommand(ID_FILE_NEW);
        QCOMPARE(shown(), frame.ActiveDocument()->Title());
        QVERIFY(frame.ActiveDocument() != first);
        frame.RunCommand(ID_CLOSE_ALL);
        QCOMPARE(shown(), QStringLiteral("Tesu"));
    }
};

QTEST_MAIN(StatusBarTest)
#include "statusbar_widgettest.moc"
