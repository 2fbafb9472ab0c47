// The main window's commands as users meet them: the two menu bars, their enabled states,
// the shortcuts and second accelerators, the toolbar and the status prompts.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "leftview.h"
#include "mainframe.h"
#include "tesudoc.h"
#include "tesuview.h"

#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// A menu as it shows: one entry per visible item, "-" for a separator, a submenu's title
// followed by ">", and an item's text followed by a tab and the shortcut the menu shows.
QStringList Describe(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        // Hidden items are left out because the result is compared with what a user would see; a
        // menu may hold them without changing its description.
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            items << QStringLiteral("-");
        } else if (action->menu()) {
            // Only the title is listed, as in "&Background>". The submenu's items are described by
            // a separate call on that submenu.
            items << action->text() + QLatin1Char('>');
        } else {
            QString text = action->text();
            // An action's shortcut is the first of its list, so a second accelerator does not
            // appear: copying shows as "&Copy" with Ctrl+C although Ctrl+Ins belongs to it too.
            // The portable form keeps the expected texts the same on every platform.
            if (!action->shortcut().isEmpty())
                text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
            items << text;
        }
    }
    return items;
}

QStringList MenuBarTitles(CMainFrame& frame)
{
    // The titles keep their ampersands, so the comparisons also cover the access keys.
    QStringList titles;
    for (const QAction* action : frame.menuBar()->actions())
        titles << action->text();
    return titles;
}

QMenu* SubMenu(const QMenu* menu, const QString& title)
{
    // Looks at the direct entries only and compares the title exactly, ampersand included. Null
    // tells the caller that there is no such submenu.
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// The visible item of `menu` (or of one of its submenus) whose text is `text`.
QAction* FindItem(const QMenu* menu, const QString& text)
{
    // Depth first, in menu order, and the first match wins. An entry with a submenu is only a way
    // down: its own title is never matched, and null comes back when nothing below it fits either.
    // So "By &Name" can be looked up from the View menu although it sits one level deeper.
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = FindItem(action->menu(), text))
                return found;
        } else if (action->isVisible() && action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A picture file that Qt reads.
} // namespace

// The numbers 127 and 129 that run through these tests are the values of MenuResource: 127 while
// no document is open and 129 while there is one. Desktop starts with a document, so tests for the
// smaller menu bar first run ID_CLOSE_ALL. Each test has a Desktop of its own, which lets the rows
// run in any order.
class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void menuBarTitles()
    {
        Desktop desktop([](SettingsStore&) {}, {});
        CMainFrame& frame = desktop.Frame();
        QCOMPARE(frame.MenuResource(), 129);
        // The parentheses around the list are needed: the preprocessor does not treat braces as
        // grouping and would take the commas inside them for separators between macro arguments.
        QCOMPARE(MenuBarTitles(frame), (QStringList{"&File", "&Edit", "&View", "&Settings", "&Window", "&Help"}));
        // Closing the last document has to switch the menu bar at once, and creating one has to
        // switch it back. The test goes both ways so that a bar that changes only once is noticed.
        frame.RunCommand(ID_CLOSE_ALL);
        QCOMPARE(frame.MenuResource(), 127);
        QCOMPARE(MenuBarTitles(frame), (QStringList{"&File", "&View", "&Settings", "&Help"}));
        frame.RunCommand(ID_FILE_NEW);
        QCOMPARE(MenuBarTitles(frame), (QStringList{"&File", "&Edit", "&View", "&Settings", "&Window", "&Help"}));
    }

    void menuItems_data()
    {
        // A row picks the menu bar, a menu by its title and, where the submenu column is not
        // empty, a submenu of it. The items are written in the form Describe returns, with a tab
        // before the shortcut.
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("submenu");
        QTest::addColumn<QStringList>("items");

        // These lists are shared by the rows of both menu bars, so a change to one of the common
        // menus is made in one place and is expected in both.
        const QStringList view = {"&Toolbar", "&Status Bar", "&Welcome Dialog", "-", "Arrange &Icons>", "Lin&e up Icons"};
        const QStringList arrange = {"By &Name", "-", "&Auto Arrange"};
        const QStringList settings = {"&Picture display...", "&Tree display...", "&Function creation..."};
        const QStringList help = {"&Help Topics", "-", "&About Tesu..."};

        // Without a document the File menu has no items for closing, saving or printing one;
        // "P&rint Setup..." remains. The loading item is spelled with a small "picture" here and
        // with a capital one in the document menu, and the comparison tells them apart.
        QTest::newRow("127 File") << false << "&File" << ""
                                  << QStringList{"&New\tCtrl+N", "New &Random\tCtrl+R", "&Open...\tCtrl+O",
                                                 "&Load picture...", "&Unload picture", "&Batch Creation...", "-",
                                                 "P&rint Setup...", "-", "Recent File", "-", "E&xit"};
        QTest::newRow("127 View") << false << "&View" << "" << view;
        QTest::newRow("127 View Arrange") << false << "&View" << "Arrange &Icons" << arrange;
        QTest::newRow("127 Settings") << false << "&Settings" << "" << settings;
        QTest::newRow("127 Help") << false << "&Help" << "" << help;

        QTest::newRow("129 File") << true << "&File" << ""
                                  << QStringList{"&New\tCtrl+N", "New &Random\tCtrl+R", "&Generate Random\tCtrl+G",
                                                 "&Open...\tCtrl+O", "&Close", "Clos&e All", "&Save\tCtrl+S",
                                                 "Save &As...", "Save &Bitmap...", "Save C&ustom Bitmap...",
                                                 "&Load Picture...", "&Unload picture", "&Batch Creation...", "-",
                                                 "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-",
                                                 "Recent File", "-", "E&xit"};
        // Undo, cut, copy and paste each have a second key, listed in shortcuts_data, but only the
        // first one is shown in the menu.
        QTest::newRow("129 Edit") << true << "&Edit" << ""
                                  << QStringList{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
                                                 "&Paste\tCtrl+V", "C&ustom Copy..."};
        QTest::newRow("129 View") << true << "&View" << "" << view;
        QTest::newRow("129 View Arrange") << true << "&View" << "Arrange &Icons" << arrange;
        QTest::newRow("129 Settings") << true << "&Settings" << "" << settings;
        // Only the forward direction has an item. The command for the previous pane is reached by
        // Shift+F6 alone, which is why it turns up in the shortcut tests and not here.
        QTest::newRow("129 Window") << true << "&Window" << ""
                                    << QStringList{"&Cascade", "&Tile", "&Arrange Icons", "&Next Pane\tF6", "S&plit",
                                                   "-", "&Background>"};
        QTest::newRow("129 Window Background") << true << "&Window" << "&Background"
                                               << QStringList{"&Black background", "&Dark gray background",
                                                              "&Gray background (system color)", "&White background"};
        QTest::newRow("129 Help") << true << "&Help" << "" << help;
    }

    void menuItems()
    {
        QFETCH(bool, document);
        QFETCH(QString, menu);
        QFETCH(QString, submenu);
        QFETCH(QStringList, items);
        Desktop desktop;
        if (!document)
            desktop.Frame().RunCommand(ID_CLOSE_ALL);
        // Confirms the state before the menu is looked up, so a bar that failed to switch is
        // reported as such and not as a list of wrong items.
        QCOMPARE(desktop.Frame().MenuResource(), document ? 129 : 127);
        // The menu is fetched after the possible close, because the two bars have different
        // contents under the same titles.
        QMenu* shown = desktop.Frame().MenuOf(menu);
        QVERIFY(shown);
        if (!submenu.isEmpty()) {
            // The submenu replaces the menu as the thing to describe. The null check that follows
            // is needed because Describe uses the pointer without testing it.
            shown = SubMenu(shown, submenu);
            QVERIFY(shown);
        }
        // One comparison covers texts, order, separators, submenu marks and shortcuts, so an item
        // too many fails the row just as a lost one does.
        QCOMPARE(Describe(shown), items);
    }

    // Which items can be chosen: commands nothing handles and commands whose work is not in
    // the program yet are disabled, commands that act on a document need one.
    void enabledStates_data()
    {
        // Items are named by their plain text, without the shortcut that menuItems_data adds,
        // because FindItem compares with the action's text. An item in neither list is not
        // checked, so a new menu item should be entered in one of them.
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");

        // "&Unload picture" counts as disabled because no picture is loaded in a fresh desktop;
        // its other state is covered by unloadPictureOnlyWhileAPictureIsLoaded.
        QTest::newRow("127 File") << false << "&File"
                                  << QStringList{"&New", "New &Random", "&Open...", "&Load picture...",
                                                 "&Batch Creation...", "P&rint Setup...", "E&xit"}
                                  << QStringList{"&Unload picture", "Recent File"};
        // "By &Name" and "&Auto Arrange" belong to the "Arrange &Icons" submenu. They can be
        // listed with the View menu because FindItem descends into submenus.
        QTest::newRow("127 View") << false << "&View"
                                  << QStringList{"&Toolbar", "&Status Bar", "&Welcome Dialog"}
                                  << QStringList{"By &Name", "&Auto Arrange", "Lin&e up Icons"};
        // The empty list has to be written out: the values of a row are assigned to the columns by
        // position, so leaving it out would move the disabled items into the enabled column.
        QTest::newRow("127 Settings") << false << "&Settings" << QStringList{}
                                      << QStringList{"&Picture display...", "&Tree display...",
                                                     "&Function creation..."};
        QTest::newRow("127 Help") << false << "&Help" << QStringList{"&About Tesu..."}
                                  << QStringList{"&Help Topics"};

        QTest::newRow("129 File") << true << "&File"
                                  << QStringList{"&New", "New &Random", "&Generate Random", "&Open...", "&Close",
                                                 "Clos&e All", "&Save", "Save &As...", "Save &Bitmap...",
                                                 "&Load Picture...", "&Batch Creation...", "&Print...",
                                                 "Print Pre&view", "P&rint Setup...", "E&xit"}
                                  << QStringList{"Save C&ustom Bitmap...", "&Unload picture", "Recent File"};
        // An open document is not enough for the other editing commands; copying is the only one
        // of this menu that can be chosen.
        QTest::newRow("129 Edit") << true << "&Edit" << QStringList{"&Copy"}
                                  << QStringList{"&Undo", "Cu&t", "&Paste", "C&ustom Copy..."};
        QTest::newRow("129 View") << true << "&View"
                                  << QStringList{"&Toolbar", "&Status Bar", "&Welcome Dialog"}
                                  << QStringList{"By &Name", "&Auto Arrange", "Lin&e up Icons"};
        QTest::newRow("129 Settings") << true << "&Settings" << QStringList{}
                                      << QStringList{"&Picture display...", "&Tree display...",
                                                     "&Function creation..."};
        // The Window menu exists only in the document menu bar, so there is no matching row for
        // 127.
        QTest::newRow("129 Window") << true << "&Window"
                                    << QStringList{"&Cascade", "&Tile", "&Arrange Icons", "&Next Pane", "S&plit",
                                                   "&Black background", "&Dark gray background",
                                                   "&Gray background (system color)", "&White background"}
                                    << QStringList{};
        QTest::newRow("129 Help") << true << "&Help" << QStringList{"&About Tesu..."}
                                  << QStringList{"&Help Topics"};
    }

    void enabledStates()
    {
        QFETCH(bool, document);
        QFETCH(QString, menu);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        if (!document)
            frame.RunCommand(ID_CLOSE_ALL);
        // Looked up after the documents are closed, so that the menu belongs to the bar now in
        // use.
        QMenu* shown = frame.MenuOf(menu);
        QVERIFY(shown);
        // What a user sees when the menu opens.
        emit shown->aboutToShow();
        for (const QString& text : enabled) {
            QAction* action = FindItem(shown, text);
            // Checking for null first matters, as the next line uses the pointer; a failed
            // QVERIFY2 leaves the test function. The item's text is the message, because the loop
            // would otherwise not tell which entry failed.
            QVERIFY2(action, qPrintable(text));
            QVERIFY2(action->isEnabled(), qPrintable(text + " should be enabled"));
        }
        for (const QString& text : disabled) {
            QAction* action = FindItem(shown, text);
            QVERIFY2(action, qPrintable(text));
            // A disabled item must still be present and visible: FindItem skips hidden ones, so
            // hiding an item instead of disabling it fails at the check before this.
            QVERIFY2(!action->isEnabled(), qPrintable(text + " should be disabled"));
        }
    }

    // Without a document the commands that act on one are off, also where only a shortcut
    // reaches them.
    void documentCommandsNeedADocument_data()
    {
        QTest::addColumn<int>("command");
        // The row is named after the command's menu text, which makes a failure readable without
        // looking up the number. A command added to this list must be enabled in a fresh desktop,
        // since the test checks that state first.
        for (int id : {ID_GENERATE_RANDOM, ID_FILE_CLOSE, ID_CLOSE_ALL, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_SAVE_BITMAP,
                       ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_EDIT_COPY, ID_NEXT_PANE, ID_PREV_PANE,
                       ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_WINDOW_ARRANGE, ID_BG_BLACK, ID_BG_DARKGRAY,
                       ID_BG_SYSTEM, ID_BG_WHITE})
            QTest::newRow(qPrintable(CommandMenuText(id))) << id;
    }

    void documentCommandsNeedADocument()
    {
        QFETCH(int, command);
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        // No menu is opened here, so the states are brought up to date by a direct call, once for
        // each situation.
        frame.UpdateCommands();
        // The check with a document comes first, so a command that is disabled all the time cannot
        // pass as one that merely needs a document.
        QVERIFY(frame.Action(command)->isEnabled());
        frame.RunCommand(ID_CLOSE_ALL);
        frame.UpdateCommands();
        // The action is asked for again by its command number, which works for commands without a
        // menu item as well, such as ID_PREV_PANE.
        QVERIFY(!frame.Action(command)->isEnabled());
    }

    void unloadPictureOnlyWhileAPictureIsLoaded()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        // The same action is watched through the whole test. After each command its state must
        // already be right, without a call to UpdateCommands from here.
        QAction* unload = frame.Action(ID_UNLOAD_PICTURE);
        QVERIFY(!unload->isEnabled());
        // The answer is queued before the command runs, because the file dialog is asked for
        // during RunCommand and takes its reply from this list.
        desktop.ui.fileAnswers.push_back(desktop.WritePicture(QStringLiteral("p.png"), QSize(8, 6), QColor(200, 100, 50)));
        frame.RunCommand(ID_LOAD_PICTURE);
        QVERIFY(unload->isEnabled());
        // Unloading first means that the failing load below starts with no picture, so the item
        // has to stay disabled after it.
        frame.RunCommand(ID_UNLOAD_PICTURE);
        QVERIFY(!unload->isEnabled());
        // A load that fails leaves no picture either.
        desktop.ui.fileAnswers.push_back(desktop.WriteFile(QStringLiteral("bad.png"), "not a picture"));
        frame.RunCommand(ID_LOAD_PICTURE);
        // A failure from the Load picture command is told in a message. The count is checked
        // before front() is used further down, which needs a list that is not empty.
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(!unload->isEnabled());
        QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Load image ")));
    }

    // Every accelerator belongs to exactly one command of the main window; two commands
    // with one key would make Qt refuse the key for both. (The views' context menus show
    // the same keys, but their items only take keys while the menu is open.)
    void shortcuts_data()
    {
        // Key names are written in Qt's portable form, hence "Ctrl+Ins" and "Shift+Del" in rows
        // whose titles spell the keys out.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("command");
        // The conversion to int gives the value the exact type of the column; Qt Test compares the
        // two types when a row is filled.
        QTest::newRow("Ctrl+N") << "Ctrl+N" << int(ID_FILE_NEW);
        QTest::newRow("Ctrl+R") << "Ctrl+R" << int(ID_NEW_RANDOM);
        QTest::newRow("Ctrl+G") << "Ctrl+G" << int(ID_GENERATE_RANDOM);
        QTest::newRow("Ctrl+O") << "Ctrl+O" << int(ID_FILE_OPEN);
        QTest::newRow("Ctrl+S") << "Ctrl+S" << int(ID_FILE_SAVE);
        QTest::newRow("Ctrl+P") << "Ctrl+P" << int(ID_FILE_PRINT);
        QTest::newRow("Ctrl+C") << "Ctrl+C" << int(ID_EDIT_COPY);
        // The second accelerators have rows of their own with the same command as the first, so
        // Ctrl+C and Ctrl+Ins must both lead to ID_EDIT_COPY.
        QTest::newRow("Ctrl+Insert") << "Ctrl+Ins" << int(ID_EDIT_COPY);
        QTest::newRow("Ctrl+X") << "Ctrl+X" << int(ID_EDIT_CUT);
        QTest::newRow("Shift+Delete") << "Shift+Del" << int(ID_EDIT_CUT);
        QTest::newRow("Ctrl+V") << "Ctrl+V" << int(ID_EDIT_PASTE);
        QTest::newRow("Shift+Insert") << "Shift+Ins" << int(ID_EDIT_PASTE);
        QTest::newRow("Ctrl+Z") << "Ctrl+Z" << int(ID_EDIT_UNDO);
        QTest::newRow("Alt+Backspace") << "Alt+Backspace" << int(ID_EDIT_UNDO);
        QTest::newRow("F1") << "F1" << int(ID_HELP);
        QTest::newRow("Shift+F1") << "Shift+F1" << int(ID_CONTEXT_HELP);
        QTest::newRow("F6") << "F6" << int(ID_NEXT_PANE);
        QTest::newRow("Shift+F6") << "Shift+F6" << int(ID_PREV_PANE);
    }

    void shortcuts()
    {
        QFETCH(QString, keys);
        QFETCH(int, command);
        Desktop desktop;
        const QKeySequence sequence(keys, QKeySequence::PortableText);
        // An empty sequence is no key at all, so the row ends here instead of going on to look for
        // its owner.
        QVERIFY(!sequence.isEmpty());
        QList<QAction*> owners;
        // The search goes through all descendants of the frame, which can include actions of the
        // views. Only those also added to the frame itself are counted; this is what keeps context
        // menu items with the same keys out. The whole shortcut list is examined, so second
        // accelerators are found too.
        for (QAction* action : desktop.Frame().findChildren<QAction*>())
            if (action->shortcuts().contains(sequence) && action->associatedObjects().contains(&desktop.Frame()))
                owners << action;
        // None would mean a dead key and two an ambiguous one. The check also guards the front()
        // calls that follow.
        QCOMPARE(owners.size(), 1);
        // Each action carries its command number as its data, which links the key to the command
        // without relying on the text.
        QCOMPARE(owners.front()->data().toInt(), command);
        // With this context the key works wherever the focus is inside the main window, not only
        // while one particular widget has it.
        QCOMPARE(owners.front()->shortcutContext(), Qt::WindowShortcut);
    }

    // The keys work as a user presses them in the main window.
    void keysRunTheirCommands()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        frame.show();
        // Qt delivers window shortcuts only in the active window, so a key press sent before
        // activation would be lost and the test would fail for no good reason.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(frame.Documents().size(), std::size_t(1));

        QTest::keyClick(&frame, Qt::Key_R, Qt::ControlModifier);
        // One document at the start, two after Ctrl+R and three after Ctrl+N: the exact counts
        // show that each key press ran its command once.
        QCOMPARE(frame.Documents().size(), std::size_t(2));
        QVERIFY(frame.Documents().back()->IsModified());   // a random expression
        QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(frame.Documents().size(), std::size_t(3));
        // New documents go to the end of the list, so back() is the one just created. Ctrl+N gives
        // an unmodified document where Ctrl+R gives a modified one, which distinguishes the two
        // commands.
        QVERIFY(!frame.Documents().back()->IsModified());
        QVERIFY(desktop.WaitForViews());

        CTesuDoc* doc = desktop.ActiveDocument();
        QCOMPARE(doc, frame.Documents().back());
        // The document must be unmodified before Ctrl+G is pressed, or the check after it would
        // succeed even if the key did nothing.
        QVERIFY(!doc->IsModified());
        QTest::keyClick(&frame, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(doc->IsModified());
        QVERIFY(desktop.WaitForViews());

        // F6 and Shift+F6 move the focus between the two panes of the document window.
        CChildFrame* child = desktop.ActiveFrame();
        // The starting point is set explicitly so that the direction of F6 is known: from the tree
        // to the picture, and with Shift back again.
        child->TreeView()->setFocus();
        // Focus may change only after further events are handled, so the condition is tried
        // repeatedly for a while instead of being checked once.
        QTRY_VERIFY(child->TreeView()->hasFocus());
        // The key goes to the widget that has the focus, as a real key press would, so a view that
        // swallowed the key would be noticed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY(child->PictureView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(child->TreeView()->hasFocus());

        // Ctrl+Insert copies the picture when the picture has the focus.
        child->PictureView()->setFocus();
        QTRY_VERIFY(child->PictureView()->hasFocus());
        // Starting from an empty image makes sure that the size found below comes from the key
        // press.
        QVERIFY(desktop.ui.clipboardImage.isNull());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ControlModifier);
        // 300 by 300 is the default raster size of new picture views in ViewSettings, so this
        // holds as long as the desktop's store does not set another size.
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(300, 300));
        // Cleared between the two keys, otherwise the image left by Ctrl+Insert would satisfy the
        // check for Ctrl+C.
        desktop.ui.clipboardImage = QImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(300, 300));
    }

    void toolbar()
    {
        Desktop desktop;
        QToolBar* bar = desktop.Frame().ToolBar();
        // The expected buttons from left to right, with 0 standing for a separator. A change to
        // the toolbar has to be repeated here at the same position.
        const int order[] = {ID_FILE_NEW,   ID_NEW_RANDOM, ID_GENERATE_RANDOM, 0, ID_FILE_OPEN, ID_FILE_SAVE_AS,
                             ID_FILE_SAVE,  0,             ID_EDIT_COPY,       ID_EDIT_UNDO, 0, ID_FILE_PRINT, 0,
                             ID_BG_BLACK,   ID_BG_DARKGRAY, ID_BG_SYSTEM,      ID_BG_WHITE,  0, ID_FUNCTION_CREATION,
                             ID_BATCH,      0,             ID_HELP_INDEX,      ID_CONTEXT_HELP};
        const QList<QAction*> actions = bar->actions();
        // The number must agree before the loop starts, because the loop runs over the actions and
        // uses the same index in the array. The conversion is there because QCOMPARE wants both
        // sides to be of one type.
        QCOMPARE(actions.size(), qsizetype(std::size(order)));
        for (int k = 0; k < actions.size(); ++k) {
            const int id = order[k];
            QAction* action = actions[k];
            if (id == 0) {
                // A separator has no text to report, so the message gives its position, counted
                // from zero.
                QVERIFY2(action->isSeparator(), qPrintable(QString::number(k)));
                continue;
            }
            QCOMPARE(action->data().toInt(), id);
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
            // The tooltip is the part of the command's prompt after the line break.
            const QString prompt = QString::fromUtf8(FindCommand(id)->prompt);
            // Everything after the first line break is taken: a prompt whose second line is "New"
            // gives the tooltip "New". A prompt without a break serves as the tooltip as a whole.
            const QString tip = prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1) : prompt;
            // The tooltip is read from the button and not from the action, since the button is
            // what the user points at.
            QWidget* button = bar->widgetForAction(action);
            QVERIFY(button);
            QCOMPARE(button->toolTip(), tip);
        }
    }

    // Prompts and tooltips that users read, as the program's texts give them.
    void prompts_data()
    {
        // The prompt is the text for the status bar. An empty tooltip column does not demand an
        // empty tooltip; it makes the test leave the tooltip out.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("New") << int(ID_FILE_NEW) << "Create a new tesu document with the logo picture" << "New";
        QTest::newRow("New Random") << int(ID_NEW_RANDOM) << "Create new tesu document with random picture"
                                    << "New random picture";
        QTest::newRow("Open") << int(ID_FILE_OPEN) << "Open an existing tesu document" << "Open";
        QTest::newRow("Welcome") << int(ID_WELCOME) << "Shows the welcome dialog" << "Welcome dialog";
        QTest::newRow("Close All") << int(ID_CLOSE_ALL) << "Close all tesu documents" << "Close all";
        QTest::newRow("Load picture") << int(ID_LOAD_PICTURE) << "Load picture for use as function" << "Load picture";
        // One of the rows without a tooltip to compare; its prompt is checked like the others.
        QTest::newRow("Unload picture") << int(ID_UNLOAD_PICTURE) << "Use a black bitmap as picture" << "";
        QTest::newRow("Batch") << int(ID_BATCH) << "Create pictures in a batch job" << "Automated creation";
        QTest::newRow("Black") << int(ID_BG_BLACK) << "Set black background" << "Black";
        QTest::newRow("Dark gray") << int(ID_BG_DARKGRAY) << "Set dark gray background" << "Dark gray";
        QTest::newRow("Gray") << int(ID_BG_SYSTEM) << "Set gray background" << "Gray (system color)";
        QTest::newRow("White") << int(ID_BG_WHITE) << "Set white background" << "White";
        QTest::newRow("Function creation") << int(ID_FUNCTION_CREATION)
                                           << "Set the probabilities for function creation." << "";
        QTest::newRow("Picture display") << int(ID_PICTURE_SETTINGS) << "Set the size of the display bitmap." << "";
        QTest::newRow("Tree display") << int(ID_TREE_SETTINGS) << "Set the size of the thumbnails." << "";
        QTest::newRow("Custom copy") << int(ID_CUSTOM_COPY) << "Copy to clipboard with different resolution"
                                     << "Dialog to copy to clipboard";
        QTest::newRow("Save bitmap") << int(ID_SAVE_BITMAP) << "Save the displayed bitmap." << "Save as bitmap";
        QTest::newRow("Save custom bitmap") << int(ID_SAVE_CUSTOM_BITMAP) << "Save the displayed bitmap in other size."
                                            << "Save as bitmap in other size";
    }

    void prompts()
    {
        QFETCH(int, command);
        QFETCH(QString, prompt);
        QFETCH(QString, tooltip);
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        QAction* action = frame.Action(command);
        QVERIFY(action);
        QCOMPARE(action->statusTip(), prompt);
        // Qt falls back to the action's text where no tooltip was set, so comparing with an empty
        // string would not work for those rows.
        if (!tooltip.isEmpty())
            QCOMPARE(action->toolTip(), tooltip);
        // Pointing at the item in its menu shows the prompt in the status bar.
        QVERIFY(action->showStatusText(frame.menuBar()));
        // The status tip event is sent to the menu bar and travels up to the main window, which
        // shows it in its status bar. This covers the way to the user, where the check of
        // statusTip above covers only the stored text.
        QCOMPARE(frame.statusBar()->currentMessage(), prompt);
    }

    // The second "&Load Picture..." item of the document menu bar is the same command.
    void loadPictureOfTheDocumentMenu()
    {
        Desktop desktop;
        CMainFrame& frame = desktop.Frame();
        // The capital "Picture" selects the item of the document menu bar; the match is exact, so
        // the spelling used in the other bar would not be found here.
        QAction* item = FindItem(frame.MenuOf(QStringLiteral("&File")), QStringLiteral("&Load Picture..."));
        QVERIFY(item);
        // The prompt is the one prompts_data expects for ID_LOAD_PICTURE, although the menu text
        // differs.
        QCOMPARE(item->statusTip(), QStringLiteral("Load picture for use as function"));
        const QString picture = desktop.WritePicture(QStringLiteral("p.png"), QSize(8, 6), QColor(200, 100, 50));
        desktop.ui.fileAnswers.push_back(picture);
        item->trigger();
        // Triggering the item runs the command before trigger() returns. Exactly one file question
        // shows that the item is connected once and did not start the dialog twice.
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        // The pane shows the full path of the file that was chosen, so the load went through to
        // the end.
        QCOMPARE(frame.PicturePaneText(), picture);
    }
};

// Supplies main and a QApplication, which the widgets need before any Desktop is built. The file
// included after it is generated from this source by Qt's moc, so a new slot becomes a test only
// once that has run again.
QTEST_MAIN(MenusTest)
#include "mainmenus_widgettest.moc"
