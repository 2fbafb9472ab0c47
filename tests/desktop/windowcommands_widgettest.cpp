// The Window menu's commands on document windows: Split moves the bar between the panes by
// keyboard, the background commands show which colour the active window has; the menu itself.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "keyboardsplit.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treepicture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QToolBar>

namespace {

// Width in pixels of the splitter's first pane, which the tests take as the tree pane. value(0)
// gives 0 for an empty list of sizes, where an index would read out of range.
int TreeWidth(DocumentWindow& window)
{
    return window.Splitter()->sizes().value(0);
}

// One key press with the modifiers held down. An empty brace in a row, as in {Qt::Key_Up, {}},
// means no modifier.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

} // namespace

// The data table stores its columns through Qt's meta-type system, so the list type is declared to
// it. The macro specialises a template of the global namespace and therefore stands after the
// unnamed namespace has closed.
Q_DECLARE_METATYPE(QList<Press>)

class WindowCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this slot by its name and runs split() once for each row. The column names and
    // types here have to agree with the QFETCH lines there, or the fetch fails at run time.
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
        // With Control held the bar goes by a single pixel instead of kStep.
        QTest::newRow("ctrl+right") << QList<Press>{{Qt::Key_Right, Qt::ControlModifier}} << 1 << true;
        QTest::newRow("up and down do not move it") << QList<Press>{{Qt::Key_Up, {}}, {Qt::Key_Down, {}}} << 0 << true;
        QTest::newRow("right, enter") << QList<Press>{right, {Qt::Key_Return, {}}} << KeyboardSplit::kStep << false;
        // Escape takes the step back, so the width is the one from before the move. Return, in the
        // row above, ends the move too but keeps the step.
        QTest::newRow("right, escape") << QList<Press>{right, {Qt::Key_Escape, {}}} << 0 << false;
        // A letter ends the move as Return does, with the bar left one step to the right. The
        // check for an unmodified document in split() then shows that the letter did not edit the
        // tree.
        QTest::newRow("right, another key") << QList<Press>{right, {Qt::Key_A, {}}} << KeyboardSplit::kStep << false;
    }

    void split()
    {
        QFETCH(QList<Press>, keys);
        QFETCH(int, moved);
        QFETCH(bool, running);
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        mainWindow.show();
        // Keyboard focus exists only in an active window, so activation comes before setFocus();
        // without it the presses below would have no focus widget to go to.
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* window = desktop.ActiveWindow();
        window->GetPictureView()->setFocus();
        QTRY_VERIFY(window->GetPictureView()->hasFocus());
        const int before = TreeWidth(*window);
        // The expected widths hold only if the bar can travel freely, so the pane must start out
        // wider than two steps.
        QVERIFY(before > 2 * KeyboardSplit::kStep);

        QVERIFY(mainWindow.Action(command::kSplit)->isEnabled());
        mainWindow.Trigger(command::kSplit);
        QVERIFY(KeyboardSplit::Running(*window->Splitter()));
        // The focus widget is looked up again for each press, because starting or ending a move
        // may change who has the focus.
        for (const Press& press : keys)
            QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
        // Layout work that was posted by the presses runs here, before the width is read.
        QCoreApplication::processEvents();
        // The difference is signed: a bar moved right gives a positive number, one moved left a
        // negative one.
        QCOMPARE(TreeWidth(*window) - before, moved);
        // Running() gives a pointer, null when no move is under way. The wait allows for a move
        // that goes away a little after its last key; where the move should go on, the condition
        // is met at the first look.
        QVERIFY(WaitUntil([&] { return (KeyboardSplit::Running(*window->Splitter()) != nullptr) == running; }));
        // The keys of the move reached nothing else: the document is as it was.
        QVERIFY(!desktop.ActiveDocument()->IsModified());
        // The override cursor belongs to the whole application, so it has to be there during the
        // move and gone after it.
        QCOMPARE(QApplication::overrideCursor() != nullptr, running);
    }

    // A click ends the move where the bar is, and closing the window during a move is safe.
    void splitEndsWithAClickOrTheWindow()
    {
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        DocumentWindow* window = desktop.ActiveWindow();
        const int before = TreeWidth(*window);
        mainWindow.Trigger(command::kSplit);
        // The key is sent straight to the picture view and not to the focus widget, since this
        // test does not wait for an active window.
        QTest::keyClick(window->GetPictureView(), Qt::Key_Left);
        // A scroll area gets its mouse events through its viewport, so the click is aimed there
        // and not at the view itself.
        QTest::mouseClick(window->GetPictureView()->viewport(), Qt::LeftButton);
        QVERIFY(WaitUntil([&] { return !KeyboardSplit::Running(*window->Splitter()); }));
        QCOMPARE(TreeWidth(*window), before - KeyboardSplit::kStep);

        mainWindow.Trigger(command::kSplit);
        // The second move is still running when its window closes. The pointer to the window is
        // not used from here on, because closing may delete it.
        mainWindow.Trigger(command::kCloseAll);
        QVERIFY(!QApplication::overrideCursor());
        // A key after the closing must find nothing left of the move that would still reach for
        // the closed window's splitter.
        QTest::keyClick(&mainWindow, Qt::Key_Right);
        QVERIFY(mainWindow.Documents().empty());
    }

    // The check mark follows the active window's background.
    void backgroundCheckMarks()
    {
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        DocumentWindow* first = desktop.ActiveWindow();
        // The background commands act on the active window, so the order matters: white goes to
        // the first window, then New makes another one active, and dark gray goes to that one.
        mainWindow.Trigger(command::kWhiteBackground);
        mainWindow.Trigger(command::kNew);
        DocumentWindow* second = desktop.ActiveWindow();
        QVERIFY(second != first);
        mainWindow.Trigger(command::kDarkGrayBackground);
        // The marks follow the active window as it changes, without a command run meanwhile.
        mainWindow.MdiArea()->setActiveSubWindow(first);
        QVERIFY(mainWindow.Action(command::kWhiteBackground)->isChecked());
        QVERIFY(!mainWindow.Action(command::kDarkGrayBackground)->isChecked());
        // Black was chosen for neither window, so its mark has to stay off; this catches a mark
        // that is set but not cleared.
        QVERIFY(!mainWindow.Action(command::kBlackBackground)->isChecked());
        mainWindow.MdiArea()->setActiveSubWindow(second);
        QVERIFY(mainWindow.Action(command::kDarkGrayBackground)->isChecked());
        QVERIFY(!mainWindow.Action(command::kWhiteBackground)->isChecked());
        // The first window's own colour is still white, although the second was given dark gray in
        // the meantime.
        QCOMPARE(first->GetPictureView()->BackgroundColor(), QColor(Qt::white));
    }

    // The Window menu, opened again and again, makes no new menus: its Background submenu is
    // the same one each time, with the background commands.
    void windowMenuKeepsOneBackgroundSubmenu()
    {
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        QMenu* menu = mainWindow.MenuOf(QStringLiteral("&Window"));
        QVERIFY(menu);
        // The number of menus after the first opening, not before it, as that opening may still
        // create some. The five later ones must add none.
        qsizetype menus = 0;
        for (int k = 0; k < 6; ++k) {
            // popup() returns at once, where exec() would wait inside the menu until it is closed.
            menu->popup(mainWindow.mapToGlobal(QPoint(20, 20)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            menu->hide();
            QCoreApplication::processEvents();
            if (k == 0)
                menus = mainWindow.findChildren<QMenu*>().size();
        }
        QCOMPARE(mainWindow.findChildren<QMenu*>().size(), menus);
        QList<QMenu*> submenus;
        for (QAction* action : menu->actions())
            if (action->menu())
                submenus << action->menu();
        QCOMPARE(submenus.size(), 1);
        QCOMPARE(submenus[0]->title(), QStringLiteral("&Background"));
        // The comparison is of pointers and of order: the submenu must hold the main window's own
        // actions, so that the check marks tested above are the ones it shows.
        QCOMPARE(submenus[0]->actions(),
                 (QList<QAction*>{mainWindow.Action(command::kBlackBackground), mainWindow.Action(command::kDarkGrayBackground),
                                  mainWindow.Action(command::kGrayBackground), mainWindow.Action(command::kWhiteBackground)}));
    }

    // New windows each open a title bar lower and further right than the newest one before,
    // so that every title stays in sight, at the size that shows their picture.
    void newWindowsLeaveEveryTitleInSight()
    {
        // Small display values leave room for several staggered windows, as each one has to lie
        // whole within the area.
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 160);
            store.WriteInt("Display", "DisplayY", 120);
        });
        MainWindow& mainWindow = desktop.Window();
        mainWindow.resize(1100, 760);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        for (int k = 0; k < 3; ++k)
            mainWindow.Trigger(command::kNewRandom);
        // Creation order puts each window right after the one opened before it; stacking order
        // would depend on which window was last active. The three new windows and the one already
        // open make four.
        const QList<QMdiSubWindow*> windows = mainWindow.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(windows.size(), 4);
        const int title = mainWindow.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[1]);
        // The loop starts at 1 because each window is compared with its predecessor; window 0
        // serves only as the starting point.
        for (int i = 1; i < windows.size(); ++i) {
            const QPoint step = windows[i]->pos() - windows[i - 1]->pos();
            // With a title bar of 24 pixels, a step of (30, 24) passes, while (30, 20) fails
            // because it would cover part of the title behind.
            QVERIFY2(step.y() >= title && step.x() > 0, qPrintable(QStringLiteral("window %1 moved by %2, %3")
                                                                       .arg(i).arg(step.x()).arg(step.y())));
            QCOMPARE(windows[i]->size(), qobject_cast<DocumentWindow*>(windows[i])->FittingSize());
            // A subwindow's geometry is in the coordinates of the area's viewport, so both
            // rectangles can be compared directly.
            QVERIFY(mainWindow.MdiArea()->viewport()->rect().contains(windows[i]->geometry()));
        }
    }

    // Tile keeps every tree's labels whole, however narrow the windows become; Cascade then
    // gives each window back the size that shows its tree and its whole picture, inside the
    // area.
    void tileAndCascadeKeepTreesReadable()
    {
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        mainWindow.resize(1100, 760);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        const QByteArray text = "plus[sin[cos[X[]]],times[Y[],BW[-0.250000]]]";
        for (int k = 0; k < 5; ++k)
            QVERIFY(mainWindow.OpenDocumentFile(desktop.WriteFile(QStringLiteral("tree%1.tesu").arg(k), text)));
        QVERIFY(desktop.WaitForViews());
        // Compares each tree pane with the width its labels need and returns one line for each
        // window that falls short; an empty text means that all of them are readable. A pane
        // exactly as wide as its labels passes.
        const auto readable = [&](const QString& when) {
            QStringList faults;
            for (QMdiSubWindow* sub : mainWindow.MdiArea()->subWindowList()) {
                auto* window = qobject_cast<DocumentWindow*>(sub);
                const int labels = TreePicture(*window->TreeView()).Extent().width();
                if (TreeWidth(*window) < labels)
                    faults << QStringLiteral("%1: %2 tree pane %3 for labels %4")
                                  .arg(when, window->GetDocument().Title()).arg(TreeWidth(*window)).arg(labels);
            }
            return faults.join(QLatin1Char('\n'));
        };

        mainWindow.Trigger(command::kTile);
        QCoreApplication::processEvents();
        QVERIFY2(readable(QStringLiteral("tiled")).isEmpty(), qPrintable(readable(QStringLiteral("tiled"))));

        mainWindow.Trigger(command::kCascade);
        QCoreApplication::processEvents();
        QVERIFY2(readable(QStringLiteral("cascaded")).isEmpty(), qPrintable(readable(QStringLiteral("cascaded"))));
        const QRect area = mainWindow.MdiArea()->viewport()->rect();
        for (QMdiSubWindow* sub : mainWindow.MdiArea()->subWindowList()) {
            auto* window = qobject_cast<DocumentWindow*>(sub);
            const PictureView* picture = window->GetPictureView();
            // The viewport must hold the picture in both directions, so that no part of it has to
            // be scrolled to.
            QVERIFY2(picture->viewport()->width() >= picture->PictureSize().width() &&
                         picture->viewport()->height() >= picture->PictureSize().height(),
                     qPrintable(window->windowTitle()));
            QVERIFY(area.contains(window->geometry()));
        }
    }

    // New windows open wholly inside the area, however many there are.
    void newWindowsStayInsideTheArea()
    {
        Desktop desktop;
        MainWindow& mainWindow = desktop.Window();
        mainWindow.resize(900, 700);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        // Twelve title bar steps of, say, 24 pixels add up to 288, which together with a window's
        // own height can reach past the bottom, so the placement cannot simply go on downwards.
        for (int k = 0; k < 12; ++k)
            mainWindow.Trigger(command::kNewRandom);
        const QRect area = mainWindow.MdiArea()->viewport()->rect();
        for (QMdiSubWindow* window : mainWindow.MdiArea()->subWindowList())
            QVERIFY2(area.contains(window->geometry()),
                     qPrintable(QStringLiteral("%1 at %2, %3").arg(window->windowTitle()).arg(window->x()).arg(window->y())));
        QVERIFY(desktop.WaitForViews());
    }

    // Cascade puts each window a title bar below the one behind it and keeps its size.
    void cascadeKeepsTheWindowsSizes()
    {
        Desktop desktop([](SettingsStore& store) {
            store.WriteInt("Display", "DisplayX", 160);
            store.WriteInt("Display", "DisplayY", 120);
        });
        MainWindow& mainWindow = desktop.Window();
        mainWindow.resize(1100, 760);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        mainWindow.Trigger(command::kNew);
        mainWindow.Trigger(command::kNew);
        // Stacking order runs from the rearmost window to the front one, so windows[0] is the one
        // that Cascade must put at the top left corner. The list is taken once and keeps its order
        // for the checks after the command.
        const QList<QMdiSubWindow*> windows = mainWindow.MdiArea()->subWindowList(QMdiArea::StackingOrder);
        // Two windows are first moved out of line, so that the positions checked below can only
        // come from the command.
        windows[0]->move(300, 200);
        windows[1]->move(10, 300);
        // Runs parallel to windows: sizes[i] is the size of windows[i] before the cascade.
        std::vector<QSize> sizes;
        for (QMdiSubWindow* window : windows)
            sizes.push_back(window->size());
        mainWindow.Trigger(command::kCascade);
        const int title = mainWindow.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows[0]);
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
        // A pointer and not a reference, because Restart() replaces the main window and it has to
        // be fetched again afterwards.
        MainWindow* mainWindow = &desktop.Window();
        mainWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
        // This size differs from the default of 1100 by 760, so the check after the restart cannot
        // pass by falling back to it.
        mainWindow->resize(812, 577);
        mainWindow->Trigger(command::kToolbar);   // the toolbar hidden
        QVERIFY(mainWindow->ToolBar()->isHidden());
        desktop.Restart();
        mainWindow = &desktop.Window();
        QCOMPARE(mainWindow->size(), QSize(812, 577));
        QVERIFY(mainWindow->ToolBar()->isHidden());
        // The action's check mark has to agree with the hidden toolbar after the restart as well.
        QVERIFY(!mainWindow->Action(command::kToolbar)->isChecked());

        desktop.Store().WriteString("Misc", "WindowGeometry", "not a layout");
        desktop.Store().WriteString("Misc", "WindowState", "@@@");
        desktop.Restart();
        // The default size is cut to nine tenths of the screen's free space, separately in width
        // and height. With 1024 by 768 free, that gives 922 by 691.
        QCOMPARE(desktop.Window().size(), QSize(1100, 760).boundedTo(desktop.Window().screen()->availableSize() * 0.9));
    }
};

// Creates the QApplication that widgets need and runs the test slots. The class with Q_OBJECT is
// defined in a source file, so its moc output is included right after this line.
QTEST_MAIN(WindowCommandsTest)
#include "windowcommands_widgettest.moc"
