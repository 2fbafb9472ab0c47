// The main window's commands as users meet them: the two menu bars, their enabled states and
// what changes them, the shortcuts and second accelerators, the toolbar, the status prompts and
// the Window menu's list of documents.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "translationtesting.h"
#include "treetesting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWindow>

namespace {

const QByteArray kDefaultText = "rgb[X[],Y[],BW[-1.000000]]";

// A menu as it shows: one entry per visible item, "-" for a separator, a submenu's title
// followed by ">", and an item's text followed by a tab and the shortcut the menu shows.
QStringList Describe(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            items << QStringLiteral("-");
        } else if (action->menu()) {
            items << action->text() + QLatin1Char('>');
        } else {
            QString text = action->text();
            if (!action->shortcut().isEmpty())
                text += QLatin1Char('\t') + action->shortcut().toString(QKeySequence::PortableText);
            items << text;
        }
    }
    return items;
}

QStringList MenuBarTitles(MainWindow& window)
{
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions())
        titles << action->text();
    return titles;
}

QMenu* SubMenu(const QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// The visible item of `menu` (or of one of its submenus) whose text is `text`.
QAction* FindItem(const QMenu* menu, const QString& text)
{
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

// The Window menu's entries for the open documents, as a user sees them when the menu opens:
// their texts, the checked one marked with "*".
QStringList WindowList(MainWindow& window)
{
    QMenu* menu = window.MenuOf(QStringLiteral("&Window"));
    if (!menu)
        return {QStringLiteral("no Window menu")};
    emit menu->aboutToShow();
    QStringList entries;
    bool afterBackground = false;
    for (const QAction* action : menu->actions()) {
        if (action->menu()) {
            afterBackground = true;
            continue;
        }
        if (!afterBackground || action->isSeparator() || !action->isVisible())
            continue;
        entries << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
    }
    return entries;
}

QAction* WindowListEntry(MainWindow& window, int number)
{
    QMenu* menu = window.MenuOf(QStringLiteral("&Window"));
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (!action->menu() && action->text().startsWith(QStringLiteral("&%1 ").arg(number)))
            return action;
    return nullptr;
}

// Whether a command can be chosen now, as its menu item and its keys show it.
bool Enabled(MainWindow& window, const char* name)
{
    return window.Action(name)->isEnabled();
}

} // namespace

class MenusTest : public QObject {
    Q_OBJECT
private slots:
    void menuBarTitles()
    {
        Desktop desktop([](SettingsStore&) {}, {});
        MainWindow& window = desktop.Window();
        QVERIFY(window.ShowsDocumentMenus());
        QCOMPARE(MenuBarTitles(window), (QStringList{"&File", "&Edit", "&View", "&Settings", "&Window", "&Help"}));
        window.Trigger(command::kCloseAll);
        QVERIFY(!window.ShowsDocumentMenus());
        QCOMPARE(MenuBarTitles(window), (QStringList{"&File", "&View", "&Settings", "&Help"}));
        window.Trigger(command::kNew);
        QCOMPARE(MenuBarTitles(window), (QStringList{"&File", "&Edit", "&View", "&Settings", "&Window", "&Help"}));
    }

    void menuItems_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("submenu");
        QTest::addColumn<QStringList>("items");

        const QStringList view = {"&Toolbar", "&Status Bar", "&Welcome Dialog", "-", "&Fit picture to window", "-",
                                  "Arrange &Icons>", "Lin&e up Icons"};
        const QStringList arrange = {"By &Name", "-", "&Auto Arrange"};
        const QStringList settings = {"&Picture display...", "&Tree display...", "&Function creation..."};
        const QStringList help = {"&Help Topics", "-", "&About Tesu..."};

        QTest::newRow("empty File") << false << "&File" << ""
                                  << QStringList{"&New\tCtrl+N", "New &Random\tCtrl+R", "&Open...\tCtrl+O",
                                                 "&Load picture...", "&Unload picture", "&Batch Creation...", "-",
                                                 "P&rint Setup...", "-", "Recent File", "-", "E&xit"};
        QTest::newRow("empty View") << false << "&View" << "" << view;
        QTest::newRow("empty View Arrange") << false << "&View" << "Arrange &Icons" << arrange;
        QTest::newRow("empty Settings") << false << "&Settings" << "" << settings;
        QTest::newRow("empty Help") << false << "&Help" << "" << help;

        QTest::newRow("document File") << true << "&File" << ""
                                  << QStringList{"&New\tCtrl+N", "New &Random\tCtrl+R", "&Generate Random\tCtrl+G",
                                                 "&Open...\tCtrl+O", "&Close", "Clos&e All", "&Save\tCtrl+S",
                                                 "Save &As...", "Save &Bitmap...", "Save C&ustom Bitmap...",
                                                 "&Load Picture...", "&Unload picture", "&Batch Creation...", "-",
                                                 "&Print...\tCtrl+P", "Print Pre&view", "P&rint Setup...", "-",
                                                 "Recent File", "-", "E&xit"};
        QTest::newRow("document Edit") << true << "&Edit" << ""
                                  << QStringList{"&Undo\tCtrl+Z", "&Redo\tCtrl+Shift+Z", "-", "Cu&t\tCtrl+X",
                                                 "&Copy\tCtrl+C", "&Paste\tCtrl+V", "C&ustom Copy...", "-",
                                                 "&Variations...\tCtrl+E"};
        QTest::newRow("document View") << true << "&View" << "" << view;
        QTest::newRow("document View Arrange") << true << "&View" << "Arrange &Icons" << arrange;
        QTest::newRow("document Settings") << true << "&Settings" << "" << settings;
        QTest::newRow("document Window") << true << "&Window" << ""
                                    << QStringList{"&Cascade", "&Tile", "&Arrange Icons", "&Next Pane\tF6", "S&plit",
                                                   "-", "&Background>", "-", "&1 <document>"};
        QTest::newRow("document Window Background") << true << "&Window" << "&Background"
                                               << QStringList{"&Black background", "&Dark gray background",
                                                              "&Gray background (system color)", "&White background"};
        QTest::newRow("document Help") << true << "&Help" << "" << help;
    }

    void menuItems()
    {
        QFETCH(bool, document);
        QFETCH(QString, menu);
        QFETCH(QString, submenu);
        QFETCH(QStringList, items);
        Desktop desktop;
        if (!document)
            desktop.Window().Trigger(command::kCloseAll);
        QCOMPARE(desktop.Window().ShowsDocumentMenus(), document);
        QMenu* shown = desktop.Window().MenuOf(menu);
        QVERIFY(shown);
        // What a user sees when the menu opens.
        emit shown->aboutToShow();
        if (document)
            items.replaceInStrings(QStringLiteral("<document>"), desktop.ActiveDocument()->Title());
        if (!submenu.isEmpty()) {
            shown = SubMenu(shown, submenu);
            QVERIFY(shown);
        }
        QCOMPARE(Describe(shown), items);
    }

    // Which items can be chosen: commands nothing handles and commands whose work is not in
    // the program yet are disabled, commands that act on a document need one.
    void enabledStates_data()
    {
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("disabled");

        QTest::newRow("empty File") << false << "&File"
                                  << QStringList{"&New", "New &Random", "&Open...", "&Load picture...",
                                                 "&Batch Creation...", "P&rint Setup...", "E&xit"}
                                  << QStringList{"&Unload picture", "Recent File"};
        QTest::newRow("empty View") << false << "&View"
                                  << QStringList{"&Toolbar", "&Status Bar", "&Welcome Dialog", "&Fit picture to window"}
                                  << QStringList{"By &Name", "&Auto Arrange", "Lin&e up Icons"};
        QTest::newRow("empty Settings") << false << "&Settings"
                                      << QStringList{"&Picture display...", "&Tree display...",
                                                     "&Function creation..."}
                                      << QStringList{};
        QTest::newRow("empty Help") << false << "&Help" << QStringList{"&Help Topics", "&About Tesu..."}
                                  << QStringList{};

        QTest::newRow("document File") << true << "&File"
                                  << QStringList{"&New", "New &Random", "&Generate Random", "&Open...", "&Close",
                                                 "Clos&e All", "&Save", "Save &As...", "Save &Bitmap...",
                                                 "Save C&ustom Bitmap...", "&Load Picture...",
                                                 "&Batch Creation...", "&Print...", "Print Pre&view",
                                                 "P&rint Setup...", "E&xit"}
                                  << QStringList{"&Unload picture", "Recent File"};
        QTest::newRow("document Edit") << true << "&Edit" << QStringList{"&Copy", "C&ustom Copy...", "&Variations..."}
                                  << QStringList{"&Undo", "&Redo", "Cu&t", "&Paste"};
        QTest::newRow("document View") << true << "&View"
                                  << QStringList{"&Toolbar", "&Status Bar", "&Welcome Dialog", "&Fit picture to window"}
                                  << QStringList{"By &Name", "&Auto Arrange", "Lin&e up Icons"};
        QTest::newRow("document Settings") << true << "&Settings"
                                      << QStringList{"&Picture display...", "&Tree display...",
                                                     "&Function creation..."}
                                      << QStringList{};
        QTest::newRow("document Window") << true << "&Window"
                                    << QStringList{"&Cascade", "&Tile", "&Arrange Icons", "&Next Pane", "S&plit",
                                                   "&Black background", "&Dark gray background",
                                                   "&Gray background (system color)", "&White background",
                                                   "&1 <document>"}
                                    << QStringList{};
        QTest::newRow("document Help") << true << "&Help" << QStringList{"&Help Topics", "&About Tesu..."}
                                  << QStringList{};
    }

    void enabledStates()
    {
        QFETCH(bool, document);
        QFETCH(QString, menu);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, disabled);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        if (!document)
            window.Trigger(command::kCloseAll);
        if (document)
            enabled.replaceInStrings(QStringLiteral("<document>"), desktop.ActiveDocument()->Title());
        QMenu* shown = window.MenuOf(menu);
        QVERIFY(shown);
        // What a user sees when the menu opens.
        emit shown->aboutToShow();
        for (const QString& text : enabled) {
            QAction* action = FindItem(shown, text);
            QVERIFY2(action, qPrintable(text));
            QVERIFY2(action->isEnabled(), qPrintable(text + " should be enabled"));
        }
        for (const QString& text : disabled) {
            QAction* action = FindItem(shown, text);
            QVERIFY2(action, qPrintable(text));
            QVERIFY2(!action->isEnabled(), qPrintable(text + " should be disabled"));
        }
    }

    // Without a document the commands that act on one are off, also where only a shortcut
    // reaches them.
    void documentCommandsNeedADocument_data()
    {
        QTest::addColumn<QByteArray>("command");
        for (const char* name :
             {command::kGenerateRandom, command::kClose, command::kCloseAll, command::kSave, command::kSaveAs,
              command::kSaveBitmap, command::kPrint, command::kPrintPreview, command::kCopy, command::kNextPane,
              command::kPreviousPane, command::kCascade, command::kTile, command::kArrangeIcons, command::kSplit,
              command::kCustomCopy, command::kSaveCustomBitmap, command::kBlackBackground,
              command::kDarkGrayBackground, command::kGrayBackground, command::kWhiteBackground})
            QTest::newRow(name) << QByteArray(name);
    }

    // The states change as the documents come and go, with nothing run in between.
    void documentCommandsNeedADocument()
    {
        QFETCH(QByteArray, command);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QVERIFY(Enabled(window, command.constData()));
        window.CloseAll();
        QVERIFY(!Enabled(window, command.constData()));
        QVERIFY(window.NewDocument());
        QVERIFY(Enabled(window, command.constData()));
        QVERIFY(window.CloseDocument(*desktop.ActiveDocument(), false));
        QVERIFY(!Enabled(window, command.constData()));
    }

    void unloadPictureOnlyWhileAPictureIsLoaded()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QAction* unload = window.Action(command::kUnloadPicture);
        QVERIFY(!unload->isEnabled());
        desktop.ui.fileAnswers.push_back(desktop.WritePicture(QStringLiteral("p.png"), QSize(8, 6), QColor(200, 100, 50)));
        window.Trigger(command::kLoadPicture);
        QVERIFY(unload->isEnabled());
        window.Trigger(command::kUnloadPicture);
        QVERIFY(!unload->isEnabled());
        // A load that fails leaves no picture either.
        desktop.ui.fileAnswers.push_back(desktop.WriteFile(QStringLiteral("bad.png"), "not a picture"));
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(!unload->isEnabled());
        QVERIFY(desktop.ui.messages.front().text.startsWith(QStringLiteral("Load image ")));
    }

    // Every accelerator belongs to exactly one command of the main window; two commands
    // with one key would make Qt refuse the key for both. (The views' context menus show
    // the same keys, but their items only take keys while the menu is open.)
    void shortcuts_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("Ctrl+N") << "Ctrl+N" << QByteArray(command::kNew);
        QTest::newRow("Ctrl+R") << "Ctrl+R" << QByteArray(command::kNewRandom);
        QTest::newRow("Ctrl+G") << "Ctrl+G" << QByteArray(command::kGenerateRandom);
        QTest::newRow("Ctrl+O") << "Ctrl+O" << QByteArray(command::kOpen);
        QTest::newRow("Ctrl+S") << "Ctrl+S" << QByteArray(command::kSave);
        QTest::newRow("Ctrl+P") << "Ctrl+P" << QByteArray(command::kPrint);
        QTest::newRow("Ctrl+C") << "Ctrl+C" << QByteArray(command::kCopy);
        QTest::newRow("Ctrl+Insert") << "Ctrl+Ins" << QByteArray(command::kCopy);
        QTest::newRow("Ctrl+X") << "Ctrl+X" << QByteArray(command::kCut);
        QTest::newRow("Shift+Delete") << "Shift+Del" << QByteArray(command::kCut);
        QTest::newRow("Ctrl+V") << "Ctrl+V" << QByteArray(command::kPaste);
        QTest::newRow("Shift+Insert") << "Shift+Ins" << QByteArray(command::kPaste);
        QTest::newRow("Ctrl+Z") << "Ctrl+Z" << QByteArray(command::kUndo);
        QTest::newRow("Alt+Backspace") << "Alt+Backspace" << QByteArray(command::kUndo);
        QTest::newRow("Ctrl+Shift+Z") << "Ctrl+Shift+Z" << QByteArray(command::kRedo);
        QTest::newRow("Ctrl+Y") << "Ctrl+Y" << QByteArray(command::kRedo);
        QTest::newRow("F1") << "F1" << QByteArray(command::kHelp);
        QTest::newRow("Shift+F1") << "Shift+F1" << QByteArray(command::kWhatsThis);
        QTest::newRow("F6") << "F6" << QByteArray(command::kNextPane);
        QTest::newRow("Shift+F6") << "Shift+F6" << QByteArray(command::kPreviousPane);
    }

    void shortcuts()
    {
        QFETCH(QString, keys);
        QFETCH(QByteArray, command);
        Desktop desktop;
        const QKeySequence sequence(keys, QKeySequence::PortableText);
        QVERIFY(!sequence.isEmpty());
        QList<QAction*> owners;
        for (QAction* action : desktop.Window().findChildren<QAction*>())
            if (action->shortcuts().contains(sequence) && action->associatedObjects().contains(&desktop.Window()))
                owners << action;
        QCOMPARE(owners.size(), 1);
        QCOMPARE(owners.front()->objectName(), QString::fromLatin1(command));
        QCOMPARE(owners.front()->shortcutContext(), Qt::WindowShortcut);
    }

    // The keys work as a user presses them in the main window.
    void keysRunTheirCommands()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(window.Documents().size(), std::size_t(1));

        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(window.Documents().size(), std::size_t(2));
        QVERIFY(window.Documents().back()->IsModified());   // a random expression
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(window.Documents().size(), std::size_t(3));
        QVERIFY(!window.Documents().back()->IsModified());
        QVERIFY(desktop.WaitForViews());

        Document* doc = desktop.ActiveDocument();
        QCOMPARE(doc, window.Documents().back());
        QVERIFY(!doc->IsModified());
        QTest::keyClick(&window, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(doc->IsModified());
        QVERIFY(desktop.WaitForViews());

        // Ctrl+Z takes the new expression back, Ctrl+Shift+Z brings it again.
        const std::string generated = ExpressionText(doc->Tree());
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!doc->IsModified());
        QVERIFY(ExpressionText(doc->Tree()) != generated);
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(doc->IsModified());
        QCOMPARE(ExpressionText(doc->Tree()), generated);
        QVERIFY(desktop.WaitForViews());

        // F6 and Shift+F6 move the focus between the two panes of the document window.
        DocumentWindow* child = desktop.ActiveWindow();
        child->TreeView()->setFocus();
        QTRY_VERIFY(child->TreeView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QTRY_VERIFY(child->GetPictureView()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
        QTRY_VERIFY(child->TreeView()->hasFocus());

        // Ctrl+Insert copies the picture when the picture has the focus.
        child->GetPictureView()->setFocus();
        QTRY_VERIFY(child->GetPictureView()->hasFocus());
        QVERIFY(desktop.ui.clipboardImage.isNull());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(300, 300));
        desktop.ui.clipboardImage = QImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(desktop.ui.clipboardImage.size(), QSize(300, 300));
    }

    void toolbar()
    {
        Desktop desktop;
        QToolBar* bar = desktop.Window().ToolBar();
        const char* const order[] = {command::kNew,
                                     command::kNewRandom,
                                     command::kGenerateRandom,
                                     command::kVariations,
                                     nullptr,
                                     command::kOpen,
                                     command::kSaveAs,
                                     command::kSave,
                                     nullptr,
                                     command::kCopy,
                                     command::kUndo,
                                     nullptr,
                                     command::kPrint,
                                     nullptr,
                                     command::kBlackBackground,
                                     command::kDarkGrayBackground,
                                     command::kGrayBackground,
                                     command::kWhiteBackground,
                                     nullptr,
                                     command::kFunctionCreation,
                                     command::kBatch,
                                     nullptr,
                                     command::kHelpTopics,
                                     command::kWhatsThis};
        const QList<QAction*> actions = bar->actions();
        QCOMPARE(actions.size(), qsizetype(std::size(order)));
        for (int k = 0; k < actions.size(); ++k) {
            const char* name = order[k];
            QAction* action = actions[k];
            if (!name) {
                QVERIFY2(action->isSeparator(), qPrintable(QString::number(k)));
                continue;
            }
            QCOMPARE(action->objectName(), QString::fromLatin1(name));
            QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
            // The tooltip is the part of the command's prompt after the line break.
            QWidget* button = bar->widgetForAction(action);
            QVERIFY(button);
            QCOMPARE(button->toolTip(), CommandToolTip(name));
        }
    }

    // Prompts and tooltips that users read, as the program's texts give them.
    void prompts_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("New") << QByteArray(command::kNew) << "Create a new tesu document with the logo picture" << "New";
        QTest::newRow("New Random") << QByteArray(command::kNewRandom) << "Create new tesu document with random picture"
                                    << "New random picture";
        QTest::newRow("Open") << QByteArray(command::kOpen) << "Open an existing tesu document" << "Open";
        QTest::newRow("Welcome") << QByteArray(command::kWelcome) << "Shows the welcome dialog" << "Welcome dialog";
        QTest::newRow("Close All") << QByteArray(command::kCloseAll) << "Close all tesu documents" << "Close all";
        QTest::newRow("Load picture") << QByteArray(command::kLoadPicture) << "Load picture for use as function" << "Load picture";
        QTest::newRow("Unload picture") << QByteArray(command::kUnloadPicture) << "Use a black bitmap as picture" << "";
        QTest::newRow("Batch") << QByteArray(command::kBatch) << "Create pictures in a batch job" << "Automated creation";
        QTest::newRow("Black") << QByteArray(command::kBlackBackground) << "Set black background" << "Black";
        QTest::newRow("Dark gray") << QByteArray(command::kDarkGrayBackground) << "Set dark gray background" << "Dark gray";
        QTest::newRow("Gray") << QByteArray(command::kGrayBackground) << "Set gray background" << "Gray (system color)";
        QTest::newRow("White") << QByteArray(command::kWhiteBackground) << "Set white background" << "White";
        QTest::newRow("Function creation") << QByteArray(command::kFunctionCreation)
                                           << "Set the probabilities for function creation." << "";
        QTest::newRow("Picture display") << QByteArray(command::kPictureSettings) << "Set the size of the display bitmap." << "";
        QTest::newRow("Tree display") << QByteArray(command::kTreeSettings) << "Set the size of the thumbnails." << "";
        QTest::newRow("Custom copy") << QByteArray(command::kCustomCopy) << "Copy to clipboard with different resolution"
                                     << "Dialog to copy to clipboard";
        QTest::newRow("Save bitmap") << QByteArray(command::kSaveBitmap) << "Save the displayed bitmap." << "Save as bitmap";
        QTest::newRow("Save custom bitmap") << QByteArray(command::kSaveCustomBitmap) << "Save the displayed bitmap in other size."
                                            << "Save as bitmap in other size";
    }

    void prompts()
    {
        QFETCH(QByteArray, command);
        QFETCH(QString, prompt);
        QFETCH(QString, tooltip);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QAction* action = window.Action(command.constData());
        QVERIFY(action);
        QCOMPARE(action->statusTip(), prompt);
        if (!tooltip.isEmpty())
            QCOMPARE(action->toolTip(), tooltip);
        // Pointing at the item in its menu shows the prompt in the status bar.
        QVERIFY(action->showStatusText(window.menuBar()));
        QCOMPARE(window.statusBar()->currentMessage(), prompt);
    }

    // Undo and Redo follow the active document's history as it changes: an edit enables Undo
    // at once, undoing it disables Undo and enables Redo; nothing runs in between to update
    // them. Each document has its own history, and the commands follow the active window.
    void undoAndRedoFollowTheHistory()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        Document* doc = desktop.ActiveDocument();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        QVERIFY(!Enabled(window, command::kUndo));
        QVERIFY(!Enabled(window, command::kRedo));
        const std::string before = ExpressionText(doc->Tree());

        // The edit as the label editor commits it; no event is handled before the states are read.
        QVERIFY(tree->model()->setData(ItemAt(*tree, QStringLiteral("1")), QStringLiteral("R")));
        const std::string edited = ExpressionText(doc->Tree());
        QCOMPARE(QString::fromStdString(edited), QStringLiteral("rgb[X[],R[],BW[-1.000000]]"));
        QVERIFY(Enabled(window, command::kUndo));
        QVERIFY(!Enabled(window, command::kRedo));
        // The commands name the step they take back or again.
        QCOMPARE(window.Action(command::kUndo)->text(), QStringLiteral("&Undo Edit node"));
        QCOMPARE(window.Action(command::kRedo)->text(), QStringLiteral("&Redo"));

        window.Action(command::kUndo)->trigger();
        QCOMPARE(ExpressionText(doc->Tree()), before);
        QVERIFY(!Enabled(window, command::kUndo));
        QVERIFY(Enabled(window, command::kRedo));
        QCOMPARE(window.Action(command::kRedo)->text(), QStringLiteral("&Redo Edit node"));
        QCOMPARE(window.Action(command::kUndo)->text(), QStringLiteral("&Undo"));

        window.Action(command::kRedo)->trigger();
        QCOMPARE(ExpressionText(doc->Tree()), edited);
        QVERIFY(Enabled(window, command::kUndo));
        QVERIFY(!Enabled(window, command::kRedo));

        Document* other = window.NewDocument();
        QVERIFY(other);
        QCOMPARE(desktop.ActiveDocument(), other);
        QVERIFY(!Enabled(window, command::kUndo));
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*doc));
        QVERIFY(Enabled(window, command::kUndo));
        // Undo acts on the active document only.
        window.Action(command::kUndo)->trigger();
        QCOMPARE(ExpressionText(doc->Tree()), before);
        QVERIFY(Enabled(window, command::kRedo));
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*other));
        QVERIFY(!Enabled(window, command::kRedo));
        // With no document left, neither.
        window.CloseAll();
        QVERIFY(!Enabled(window, command::kUndo));
        QVERIFY(!Enabled(window, command::kRedo));
    }

    // Cut needs a current node in the tree; Paste needs one and a branch on the clipboard.
    // Both follow the current node and the clipboard as they change.
    void cutAndPasteFollowTheTreeAndTheClipboard()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        tree->setCurrentIndex(QModelIndex());
        QVERIFY(!Enabled(window, command::kCut));
        QVERIFY(!Enabled(window, command::kPaste));

        tree->setCurrentIndex(ItemAt(*tree, QStringLiteral("1")));
        QVERIFY(Enabled(window, command::kCut));
        QVERIFY(!Enabled(window, command::kPaste));

        // Another program puts a branch on the clipboard, and the system says so.
        desktop.ui.SetClipboardText(QStringLiteral("neg[X[]]"));
        emit QApplication::clipboard()->dataChanged();
        QVERIFY(Enabled(window, command::kPaste));

        tree->setCurrentIndex(QModelIndex());
        QVERIFY(!Enabled(window, command::kCut));
        QVERIFY(!Enabled(window, command::kPaste));

        tree->setCurrentIndex(ItemAt(*tree, QStringLiteral("0")));
        QVERIFY(Enabled(window, command::kPaste));
        window.Action(command::kPaste)->trigger();
        QCOMPARE(LabelsInPreOrder(*tree).mid(0, 3), (QStringList{"rgb", "neg", "X"}));

        // The clipboard emptied: nothing to paste.
        desktop.ui.SetClipboardText(QString());
        emit QApplication::clipboard()->dataChanged();
        QVERIFY(!Enabled(window, command::kPaste));
        QVERIFY(Enabled(window, command::kCut));
        QVERIFY(desktop.WaitForViews());
    }

    // The Window menu lists the open documents by number and title, the active one checked;
    // choosing one makes its window the active one.
    void windowMenuListsTheDocuments()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        Document* first = desktop.ActiveDocument();
        Document* second = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("a & b.tesu"), kDefaultText));
        QVERIFY(second);
        Document* third = window.NewDocument();
        QVERIFY(third);
        QCOMPARE(WindowList(window),
                 (QStringList{"&1 " + first->Title(), "&2 a && b.tesu", "&3 " + third->Title() + "*"}));

        QAction* entry = WindowListEntry(window, 1);
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(desktop.ActiveDocument(), first);
        QCOMPARE(WindowList(window),
                 (QStringList{"&1 " + first->Title() + "*", "&2 a && b.tesu", "&3 " + third->Title()}));

        window.MdiArea()->setActiveSubWindow(window.WindowOf(*second));
        QCOMPARE(WindowList(window),
                 (QStringList{"&1 " + first->Title(), "&2 a && b.tesu*", "&3 " + third->Title()}));

        // A closed document leaves the list, a saved one shows its new name.
        QVERIFY(window.CloseDocument(*second, false));
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("saved.tesu")));
        QVERIFY(window.SaveDocument(*first, true));
        const QStringList entries = WindowList(window);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.value(0).remove(QLatin1Char('*')), QStringLiteral("&1 saved.tesu"));
        QCOMPARE(entries.value(1).remove(QLatin1Char('*')), "&2 " + third->Title());
        QCOMPARE(entries.filter(QStringLiteral("*")).size(), 1);

        // From the tenth on, the entries have no key of their own.
        for (int k = 0; k < 8; ++k)
            QVERIFY(window.NewDocument());
        QCOMPARE(WindowList(window).value(9), "10 " + desktop.ActiveDocument()->Title() + "*");
    }

    // The main window's title names the active document once, with "*" while it is modified,
    // whether its window is maximised or not; the Window menu's list marks modified documents
    // the same way.
    void titlesMarkModifiedDocuments_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("restored") << false;
        QTest::newRow("maximised") << true;
    }
    void titlesMarkModifiedDocuments()
    {
        QFETCH(bool, maximised);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Document* first = desktop.ActiveDocument();
        Document* second = window.NewDocument();
        QVERIFY(first && second);
        if (maximised)
            window.WindowOf(*second)->showMaximized();
        // What the title bar shows, before the platform adds the program's name.
        const auto shownTitle = [&] { return window.windowHandle()->title(); };
        const auto listed = [&](int number) {
            QAction* entry = WindowListEntry(window, number);
            return entry ? entry->text() : QStringLiteral("no entry %1").arg(number);
        };
        QCOMPARE(shownTitle(), second->Title());
        QCOMPARE(listed(2), "&2 " + second->Title());

        window.Trigger(command::kGenerateRandom);
        QVERIFY(second->IsModified());
        QCOMPARE(shownTitle(), second->Title() + "*");
        QCOMPARE(listed(1), "&1 " + first->Title());
        QCOMPARE(listed(2), "&2 " + second->Title() + "*");

        // Another window made active, and back.
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*first));
        QCOMPARE(shownTitle(), first->Title());
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*second));
        QCOMPARE(shownTitle(), second->Title() + "*");

        // Undone to the saved state, then the window restored or maximised: the mark goes and
        // the name stays single.
        window.Trigger(command::kUndo);
        QVERIFY(!second->IsModified());
        QCOMPARE(shownTitle(), second->Title());
        if (maximised)
            window.WindowOf(*second)->showNormal();
        else
            window.WindowOf(*second)->showMaximized();
        QCOMPARE(shownTitle(), second->Title());
        window.Trigger(command::kGenerateRandom);
        QCOMPARE(shownTitle(), second->Title() + "*");
        QCOMPARE(listed(2), "&2 " + second->Title() + "*");
        QVERIFY(desktop.WaitForViews());
    }

    // The texts users read in the menus, on the toolbar and in the status bar go through the
    // translation, so that the program can be translated: with one installed, each shows it.
    void textsAreTranslatable()
    {
        using namespace translationtesting;
        MarkedTranslation translation;
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QStringList untranslated;
        const auto collectMenuBar = [&] {
            for (const QAction* action : window.menuBar()->actions()) {
                emit action->menu()->aboutToShow();
                CollectUntranslated(*action->menu(), action->menu()->title(), untranslated);
            }
        };
        collectMenuBar();
        for (const QAction* action : window.ToolBar()->actions())
            if (!action->isSeparator() && !IsMarked(action->toolTip()))
                untranslated << QStringLiteral("toolbar: ") + action->toolTip();
        window.CloseAll();
        collectMenuBar();
        for (const QString& pane : {window.MessagePaneText(), window.PicturePaneText()})
            if (!IsMarked(pane))
                untranslated << QStringLiteral("status bar: ") + pane;
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
    }

    // The second "&Load Picture..." item of the document menu bar is the same command.
    void loadPictureOfTheDocumentMenu()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QAction* item = FindItem(window.MenuOf(QStringLiteral("&File")), QStringLiteral("&Load Picture..."));
        QVERIFY(item);
        QCOMPARE(item->statusTip(), QStringLiteral("Load picture for use as function"));
        const QString picture = desktop.WritePicture(QStringLiteral("p.png"), QSize(8, 6), QColor(200, 100, 50));
        desktop.ui.fileAnswers.push_back(picture);
        item->trigger();
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        QCOMPARE(window.PicturePaneText(), picture);
    }
};

QTEST_MAIN(MenusTest)
#include "mainmenus_widgettest.moc"
