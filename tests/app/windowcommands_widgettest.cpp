// The Window menu's commands on document windows: Split moves the bar between the panes by
// keyboard, the background commands show which colour the active window has.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "keyboardsplit.h"
#include "leftview.h"
#include "mainframe.h"
#include "tesudoc.h"
#include "tesuview.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QSplitter>
#include <QTest>

namespace {

int TreeWidth(CChildFrame& frame)
{
    return frame.Splitter()->sizes().value(0);
}

struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

Q_DECLARE_METATYPE(QList<Press>)

class WindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QList<Press>>("keys");
        QTest::addColumn<int>("moved");      // the tree pane's change in width
        QTest::addColumn<bool>("running");   // whether the move still runs
        const Press right{Qt::Key_Right, Qt::NoModifier};
        const Press left{Qt::Key_Left, Qt::NoModifier};
        QTest::newRow("right") << QList<Press>{right} << KeyboardSplit::kStep << true;
        QTest::newRow("right twice, left") << QList<Press>{right, right, left} << KeyboardSplit::kStep << true;
        QTest::newRow("ctrl+right") << QList<Press>{{Qt::Key_Right, Qt::ControlModifier}} << 1 << true;
        QTest::newRow("up and down do not move it") << QList<Press>{{Qt::Key_Up, {}}, {Qt::Key_Down, {}}} << 0 << true;
        QTest::newRow("right, enter") << QList<Press>{right, {Qt::Key_Return, {}}} << KeyboardSplit::kStep << false;
        QTest::newRow("right, escape") << QList<Press>{right, {Qt::Key_Escape, {}}} << 0 << false;
        QTest::newRow("right, another key") << QList<Press>{right, {Qt::Key_A, {}}} << KeyboardSplit::kStep << false;
    }

    void split()
    {
        QFETCH(QList<Press>, keys);
        QFETCH(int, moved);
        QFETCH(bool, running);
        Desktop desktop;
        CMainFrame& mainFrame = desktop.Frame();
        mainFrame.show();
        QVERIFY(QTest::qWaitForWindowActive(&mainFrame));
        QVERIFY(desktop.WaitForViews());
        CChildFrame* frame = desktop.ActiveFrame();
        frame->PictureView()->setFocus();
        QTRY_VERIFY(frame->PictureView()->hasFocus());
        const int before = TreeWidth(*frame);
        QVERIFY(before > 2 * KeyboardSplit::kStep);

        QVERIFY(mainFrame.Action(ID_WINDOW_SPLIT)->isEnabled());
        mainFrame.RunCommand(ID_WINDOW_SPLIT);
        QVERIFY(KeyboardSplit::Running(*frame->Splitter()));
        for (const Press& press : keys)
            QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
        QCoreApplication::processEvents();
        QCOMPARE(TreeWidth(*frame) - before, moved);
        QVERIFY(WaitUntil([&] { return (KeyboardSplit::Running(*frame->Splitter()) != nullptr) == running; }));
        // The keys of the move reached nothing else: the document is as it was.
        QVERIFY(!desktop.ActiveDocument()->IsModified());
        QCOMPARE(QApplication::overrideCursor() != nullptr, running);
    }

    // A click ends the move where the bar is, and closing the window during a move is safe.
    void splitEndsWithAClickOrTheWindow()
    {
        Desktop desktop;
        CMainFrame& mainFrame = desktop.Frame();
        CChildFrame* frame = desktop.ActiveFrame();
        const int before = TreeWidth(*frame);
        mainFrame.RunCommand(ID_WINDOW_SPLIT);
        QTest::keyClick(frame->PictureView(), Qt::Key_Left);
        QTest::mouseClick(frame->PictureView()->viewport(), Qt::LeftButton);
        QVERIFY(WaitUntil([&] { return !KeyboardSplit::Running(*frame->Splitter()); }));
        QCOMPARE(TreeWidth(*frame), before - KeyboardSplit::kStep);

        mainFrame.RunCommand(ID_WINDOW_SPLIT);
        mainFrame.RunCommand(ID_CLOSE_ALL);
        QVERIFY(!QApplication::overrideCursor());
        QTest::keyClick(&mainFrame, Qt::Key_Right);
        QVERIFY(mainFrame.Documents().empty());
    }

    // The check mark follows the active window's background.
    void backgroundCheckMarks()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        frame.show();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        CChildFrame* first = desktop.ActiveFrame();
        frame.RunCommand(ID_BG_WHITE);
        frame.RunCommand(ID_FILE_NEW);
        CChildFrame* second = desktop.ActiveFrame();
        QVERIFY(second != first);
        frame.RunCommand(ID_BG_DARKGRAY);
        frame.MdiArea()->setActiveSubWindow(first);
        frame.UpdateCommands();
        QVERIFY(frame.Action(ID_BG_WHITE)->isChecked());
        QVERIFY(!frame.Action(ID_BG_DARKGRAY)->isChecked());
        QVERIFY(!frame.Action(ID_BG_BLACK)->isChecked());
        frame.MdiArea()->setActiveSubWindow(second);
        frame.UpdateCommands();
        QVERIFY(frame.Action(ID_BG_DARKGRAY)->isChecked());
        QVERIFY(!frame.Action(ID_BG_WHITE)->isChecked());
        QCOMPARE(first->PictureView()->BackgroundColor(), QColor(Qt::white));
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "windowcommands_widgettest.moc"
