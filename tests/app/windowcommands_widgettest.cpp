// The Window menu's commands on document windows: Split moves the bar between the panes by
// keyboard, the background commands show which colour the active window has.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "keyboardsplit.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QSplitter>
#include <QTest>

namespace {

// Reads the width of the splitter's first pane. value(0) gives 0 instead of an out-of-range access
// when the splitter has no panes.
int TreeWidth(CChildFrame& frame)
{
    return frame.Splitter()->sizes().value(0);
}

// One key press of a table row. The modifiers are kept with the key because Ctrl changes how far
// an arrow moves the bar.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

// Lets a test table hold a list of presses as a column. The macro specialises a global Qt
// template, so it has to stand outside the unnamed namespace and before the first use of the type
// in addColumn.
Q_DECLARE_METATYPE(QList<Press>)

class WindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Each row starts a fresh move and gives the net change once all its keys are in, so steps to
    // the left cancel steps to the right.
    void split_data()
    {
        QTest::addColumn<QList<Press>>("keys");
        QTest::addColumn<int>("moved");      // the tree pane's change in width
        QTest::addColumn<bool>("running");   // whether the move still runs
        const Press right{Qt::Key_Right, Qt::NoModifier};
        const Press left{Qt::Key_Left, Qt::NoModifier};
        QTest::newRow("right") << QList<Press>{right} << KeyboardSplit::kStep << true;
        // Two steps right and one left leave one step: kStep + kStep - kStep.
        QTest::newRow("right twice, left") << QList<Press>{right, right, left} << KeyboardSplit::kStep << true;
        // With Ctrl held the bar moves by a single pixel instead of kStep, for fine placing.
        QTest::newRow("ctrl+right") << QList<Press>{{Qt::Key_Right, Qt::ControlModifier}} << 1 << true;
        QTest::newRow("up and down do not move it") << QList<Press>{{Qt::Key_Up, {}}, {Qt::Key_Down, {}}} << 0 << true;
        QTest::newRow("right, enter") << QList<Press>{right, {Qt::Key_Return, {}}} << KeyboardSplit::kStep << false;
        // Escape takes back the step already made, so the net change is 0, whereas Enter in the
        // row above keeps it. Both end the move.
        QTest::newRow("right, escape") << QList<Press>{right, {Qt::Key_Escape, {}}} << 0 << false;
        // A key that means nothing to the move ends it like Enter: the bar stays one step to the
        // right.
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
        // Keyboard focus is only given inside an active window, so the hasFocus check further down
        // depends on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&mainFrame));
        QVERIFY(desktop.WaitForViews());
        CChildFrame* frame = desktop.ActiveFrame();
        frame->PictureView()->setFocus();
        QTRY_VERIFY(frame->PictureView()->hasFocus());
        const int before = TreeWidth(*frame);
        // Leaves the tree pane more than two steps of width, so that the small moves in the table
        // start from a pane with room to spare.
        QVERIFY(before > 2 * KeyboardSplit::kStep);

        QVERIFY(mainFrame.Action(ID_WINDOW_SPLIT)->isEnabled());
        mainFrame.RunCommand(ID_WINDOW_SPLIT);
        QVERIFY(KeyboardSplit::Running(*frame->Splitter()));
        // The focus widget is asked for again before each press, because an earlier key may have
        // ended the move or shifted the focus.
        for (const Press& press : keys)
            QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
        // Lets pending layout work finish, so that the width read next is the one after the last
        // key.
        QCoreApplication::processEvents();
        QCOMPARE(TreeWidth(*frame) - before, moved);
        // Running gives a pointer that is null when no move is on, hence the comparison before it
        // is matched with the flag. It is polled so that an end arriving through the event loop
        // still counts.
        QVERIFY(WaitUntil([&] { return (KeyboardSplit::Running(*frame->Splitter()) != nullptr) == running; }));
        // The keys of the move reached nothing else: the document is as it was.
        QVERIFY(!desktop.ActiveDocument()->IsModified());
        // The override cursor belongs to the whole application. It must be there exactly as long
        // as the move runs, or every window would keep the wrong cursor.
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
        // A scroll area gets its mouse events on the viewport, so the click goes there and not to
        // the view itself.
        QTest::mouseClick(frame->PictureView()->viewport(), Qt::LeftButton);
        QVERIFY(WaitUntil([&] { return !KeyboardSplit::Running(*frame->Splitter()); }));
        // The one step to the left made before the click is kept; a click does not undo as Escape
        // does.
        QCOMPARE(TreeWidth(*frame), before - KeyboardSplit::kStep);

        // The second move is left running on purpose, so that closing the documents destroys the
        // window while its splitter is still being moved.
        mainFrame.RunCommand(ID_WINDOW_SPLIT);
        mainFrame.RunCommand(ID_CLOSE_ALL);
        QVERIFY(!QApplication::overrideCursor());
        // With the window gone, a further arrow key must find nothing of the old move that still
        // reacts to it.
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
        // The new document's window becomes the active one, so the dark grey chosen next applies
        // to it and leaves the first window white.
        frame.RunCommand(ID_FILE_NEW);
        CChildFrame* second = desktop.ActiveFrame();
        QVERIFY(second != first);
        frame.RunCommand(ID_BG_DARKGRAY);
        frame.MdiArea()->setActiveSubWindow(first);
        // Brings the check marks up to date at once, so the checks below do not depend on when the
        // application would do so by itself.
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

    // New windows each open a title bar lower and further right than the newest one before,
    // so that every title stays in sight, at the size that shows their picture.
    void newWindowsLeaveEveryTitleInSight()
    {
        // A small picture size, stored before the start, keeps the windows small enough for four
        // of them, each shifted, to fit inside the area.
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 160);
            store.WriteInt("Display", "DisplayY", 120);
        });
        CMainFrame& frame = desktop.Frame();
        frame.resize(1100, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        for (int k = 0; k < 3; ++k)
            frame.RunCommand(ID_NEW_RANDOM);
        // Creation order makes windows[i - 1] the one opened just before windows[i]. The document
        // open at the start is the first, which makes four with the three new ones.
        const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 4);
        const int title = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[1]);
        for (int i = 1; i < windows.size(); ++i) {
            const QPoint step = windows[i]->pos() - windows[i - 1]->pos();
            // A step down of at least a title bar's height leaves the title of the window behind
            // uncovered.
            QVERIFY2(step.y() >= title && step.x() > 0, qPrintable(QStringLiteral("window %1 moved by %2, %3")
                                                                       .arg(i).arg(step.x()).arg(step.y())));
            QCOMPARE(windows[i]->size(), qobject_cast<CChildFrame*>(windows[i])->InitialSize());
            QVERIFY(frame.MdiArea()->viewport()->rect().contains(windows[i]->geometry()));
        }
    }

    // Cascade puts each window a title bar below the one behind it and keeps its size.
    void cascadeKeepsTheWindowsSizes()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 160);
            store.WriteInt("Display", "DisplayY", 120);
        });
        CMainFrame& frame = desktop.Frame();
        frame.resize(1100, 760);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.RunCommand(ID_FILE_NEW);
        frame.RunCommand(ID_FILE_NEW);
        // Stacking order lists the rearmost window first, so index 0 is the one that cascading
        // puts at the corner.
        const QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::StackingOrder);
        // Scatters two windows, so that the positions checked later can only come from the cascade
        // command.
        windows[0]->move(300, 200);
        windows[1]->move(10, 300);
        std::vector<QSize> sizes;
        for (QMdiSubWindow* window : windows)
            sizes.push_back(window->size());
        frame.RunCommand(ID_WINDOW_CASCADE);
        const int title = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
        for (int i = 0; i < windows.size(); ++i) {
            QCOMPARE(windows[i]->size(), sizes[std::size_t(i)]);
            if (i > 0)
                QVERIFY(windows[i]->y() - windows[i - 1]->y() >= title);
        }
        QCOMPARE(windows[0]->pos(), QPoint(0, 0));
    }

    // The main window's place, size and bars are kept from one run to the next; a stored
    // value that is no layout leaves the defaults.
    void mainWindowGeometryIsRemembered()
    {
        Desktop desktop;
        CMainFrame* frame = &desktop.Frame();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // A size unlike the default of 1100 by 760, so that finding it after the restart proves it
        // was stored.
        frame->resize(812, 577);
        frame->RunCommand(ID_VIEW_TOOLBAR);   // the toolbar hidden
        QVERIFY(frame->ToolBar()->isHidden());
        desktop.Restart();
        // The restart brings up another main window, so the pointer has to be taken again.
        frame = &desktop.Frame();
        QCOMPARE(frame->size(), QSize(812, 577));
        QVERIFY(frame->ToolBar()->isHidden());
        QVERIFY(!frame->Action(ID_VIEW_TOOLBAR)->isChecked());

        desktop.Store().WriteString("Misc", "WindowGeometry", "not a layout");
        desktop.Store().WriteString("Misc", "WindowState", "@@@");
        desktop.Restart();
        // The default is capped in each direction at nine tenths of the available screen. On 1920
        // by 1080 the caps are 1728 and 972 and 1100 by 760 stands; on 1000 by 800 it becomes 900
        // by 720.
        QCOMPARE(desktop.Frame().size(), QSize(1100, 760).boundedTo(desktop.Frame().screen()->availableSize() * 0.9));
    }
};

QTEST_MAIN(WindowCommandsTest)
#include "windowcommands_widgettest.moc"
