// What the main window tells in its status bar and title: the input picture's name, elided
// only when it does not fit, and the active document's name.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "mainwindow.h"
#include "picturepane.h"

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
        MainWindow& window = desktop.Window();
        window.resize(1100, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PicturePane* pane = window.PicturePaneWidget();
        QVERIFY(window.statusBar()->isAncestorOf(pane));
        QTRY_COMPARE(pane->text(), QStringLiteral("No picture loaded"));

        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = desktop.Path(QStringLiteral("p.png"));
        QVERIFY(image.save(path));
        QVERIFY(pane->fontMetrics().horizontalAdvance(path) < window.width() / 2);
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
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

        window.Trigger(command::kUnloadPicture);
        QTRY_COMPARE(pane->text(), QStringLiteral("No picture loaded"));
        QCOMPARE(pane->toolTip(), QStringLiteral("No picture loaded"));
    }

    // However long the picture's path, the window can still be as narrow as before.
    void longPathDoesNotWidenTheWindow()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int narrowest = window.minimumSizeHint().width();
        const QString path = LongPicturePath(desktop);
        QVERIFY(QFileInfo::exists(path));
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.PicturePaneText(), path);
        QCOMPARE(window.minimumSizeHint().width(), narrowest);
        QTRY_COMPARE(window.width(), 800);
        PicturePane* pane = window.PicturePaneWidget();
        QTRY_VERIFY(pane->text().endsWith(QStringLiteral("sunset.png")));
        QVERIFY(pane->geometry().right() <= window.statusBar()->width());
    }

    // The title names the active document and marks it while modified.
    void title()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        auto shown = [&window] {
            QString title = window.windowTitle();
            return title.replace(QStringLiteral("[*]"), window.isWindowModified() ? QStringLiteral("*") : QString());
        };
        Document* first = window.ActiveDocument();
        QCOMPARE(shown(), first->Title());
        window.Trigger(command::kGenerateRandom);
        QCOMPARE(shown(), first->Title() + QLatin1Char('*'));
        window.Trigger(command::kNew);
        QCOMPARE(shown(), window.ActiveDocument()->Title());
        QVERIFY(window.ActiveDocument() != first);
        window.Trigger(command::kCloseAll);
        QCOMPARE(shown(), QStringLiteral("Tesu"));
    }
};

QTEST_MAIN(StatusBarTest)
#include "statusbar_widgettest.moc"
