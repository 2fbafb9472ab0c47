// The command table and the actions made from it.
#include "commands.h"

#include "icons.h"

#include <QAction>
#include <QCoreApplication>

#include <cstring>

namespace {

// Holds one row of texts and icon names per command and builds actions from it. Each public
// function looks its row up by name through Find, translates the whole text and only then cuts out
// the part it needs at the tab or newline. SetUpCommandAction gathers these parts into an action,
// and MakeCommandAction does the same for a new action after giving it its text. The table is
// constant, so the functions share no changing state; an unknown name yields empty texts and no
// shortcuts.
struct CommandInfo {
    // The key of the row, compared by content and not by address, so a name copied from an
    // action's object name finds its row too.
    const char* name;
    // Label and shortcut are translated as one string. A translation has to keep the tab, or the
    // shortcut would become part of the label and the command would lose its first key.
    const char* text;             // menu text with its mnemonic and, after "\t", its shortcut
    // Translated as one string as well, so a translation has to keep the newline that parts prompt
    // from tooltip. A row without a newline uses the prompt for both.
    const char* prompt;           // status-bar prompt, then after "\n" the tooltip
    const char* icon;             // name of the built-in icon, or null
    const char* themeIcon;        // freedesktop icon name of the same meaning, or null
    // Neither marked for translation nor passed through it, so this key is the same in every
    // language.
    const char* secondShortcut;   // a second accelerator, or null
};

// Menu texts as the menus show them; prompts and tooltips as the status bar and the toolbar show them.
const CommandInfo kCommands[] = {
    {command::kGenerateRandom, QT_TRANSLATE_NOOP("Commands", "&Generate Random\tCtrl+G"), QT_TRANSLATE_NOOP("Commands", "Replace the picture of this document by a new random one\nGenerate random"), "generate-random", nullptr, nullptr},
    {command::kVariations, QT_TRANSLATE_NOOP("Commands", "&Variations...\tCtrl+E"), QT_TRANSLATE_NOOP("Commands", "Show variations of this picture and grow new ones from the one you choose\nVariations"), "variations", nullptr, nullptr},
    {command::kCustomCopy, QT_TRANSLATE_NOOP("Commands", "C&ustom Copy..."), QT_TRANSLATE_NOOP("Commands", "Copy to clipboard with different resolution\nDialog to copy to clipboard"), nullptr, nullptr, nullptr},
    {command::kPictureSettings, QT_TRANSLATE_NOOP("Commands", "&Picture display..."), QT_TRANSLATE_NOOP("Commands", "Set the size of the display bitmap."), nullptr, nullptr, nullptr},
    {command::kBlackBackground, QT_TRANSLATE_NOOP("Commands", "&Black background"), QT_TRANSLATE_NOOP("Commands", "Set black background\nBlack"), "bg-black", nullptr, nullptr},
    {command::kDarkGrayBackground, QT_TRANSLATE_NOOP("Commands", "&Dark gray background"), QT_TRANSLATE_NOOP("Commands", "Set dark gray background\nDark gray"), "bg-dark-gray", nullptr, nullptr},
    {command::kGrayBackground, QT_TRANSLATE_NOOP("Commands", "&Gray background (system color)"), QT_TRANSLATE_NOOP("Commands", "Set gray background\nGray (system color)"), "bg-gray", nullptr, nullptr},
    {command::kLightGrayBackground, QT_TRANSLATE_NOOP("Commands", "Light grey background"), QT_TRANSLATE_NOOP("Commands", "Set light grey background\nLight grey"), nullptr, nullptr, nullptr},
    {command::kWhiteBackground, QT_TRANSLATE_NOOP("Commands", "&White background"), QT_TRANSLATE_NOOP("Commands", "Set white background\nWhite"), "bg-white", nullptr, nullptr},
    {command::kSaveBitmap, QT_TRANSLATE_NOOP("Commands", "Save &Bitmap..."), QT_TRANSLATE_NOOP("Commands", "Save the displayed bitmap.\nSave as bitmap"), nullptr, nullptr, nullptr},
    {command::kFunctionCreation, QT_TRANSLATE_NOOP("Commands", "&Function creation..."), QT_TRANSLATE_NOOP("Commands", "Set the probabilities for function creation.\nFunction creation"), "function-settings", nullptr, nullptr},
    {command::kNewRandom, QT_TRANSLATE_NOOP("Commands", "New &Random\tCtrl+R"), QT_TRANSLATE_NOOP("Commands", "Create new tesu document with random picture\nNew random picture"), "new-random", nullptr, nullptr},
    {command::kBatch, QT_TRANSLATE_NOOP("Commands", "&Batch Creation..."), QT_TRANSLATE_NOOP("Commands", "Create pictures in a batch job\nAutomated creation"), "batch", nullptr, nullptr},
    {command::kInsertNode, QT_TRANSLATE_NOOP("Commands", "&Insert node"), QT_TRANSLATE_NOOP("Commands", "Insert a node above this one\nInsert node"), nullptr, nullptr, nullptr},
    {command::kAsNewPicture, QT_TRANSLATE_NOOP("Commands", "&As new picture"), QT_TRANSLATE_NOOP("Commands", "Open this branch as a picture of its own\nAs new picture"), nullptr, nullptr, nullptr},
    {command::kTreeSettings, QT_TRANSLATE_NOOP("Commands", "&Tree display..."), QT_TRANSLATE_NOOP("Commands", "Set the size of the thumbnails."), nullptr, nullptr, nullptr},
    {command::kExpandFully, QT_TRANSLATE_NOOP("Commands", "&Expand fully"), QT_TRANSLATE_NOOP("Commands", "Expand this branch and every branch below it\nExpand fully"), nullptr, nullptr, nullptr},
    {command::kCollapseFully, QT_TRANSLATE_NOOP("Commands", "&Collapse fully"), QT_TRANSLATE_NOOP("Commands", "Collapse this branch and every branch below it\nCollapse fully"), nullptr, nullptr, nullptr},
    {command::kLoadPicture, QT_TRANSLATE_NOOP("Commands", "&Load picture..."), QT_TRANSLATE_NOOP("Commands", "Load picture for use as function\nLoad picture"), "load-picture", "insert-image", nullptr},
    {command::kSaveCustomBitmap, QT_TRANSLATE_NOOP("Commands", "Save C&ustom Bitmap..."), QT_TRANSLATE_NOOP("Commands", "Save the displayed bitmap in other size.\nSave as bitmap in other size"), nullptr, nullptr, nullptr},
    {command::kWelcome, QT_TRANSLATE_NOOP("Commands", "&Welcome Dialog"), QT_TRANSLATE_NOOP("Commands", "Shows the welcome dialog\nWelcome dialog"), nullptr, nullptr, nullptr},
    {command::kCloseAll, QT_TRANSLATE_NOOP("Commands", "Clos&e All"), QT_TRANSLATE_NOOP("Commands", "Close all tesu documents\nClose all"), nullptr, nullptr, nullptr},
    {command::kUnloadPicture, QT_TRANSLATE_NOOP("Commands", "&Unload picture"), QT_TRANSLATE_NOOP("Commands", "Use a black bitmap as picture\nUnload picture"), nullptr, nullptr, nullptr},
    {command::kEditNode, QT_TRANSLATE_NOOP("Commands", "E&dit node\tF2"), QT_TRANSLATE_NOOP("Commands", "Edit the label of this node\nEdit node"), nullptr, nullptr, nullptr},
    {command::kDeleteNode, QT_TRANSLATE_NOOP("Commands", "De&lete node\tDel"), QT_TRANSLATE_NOOP("Commands", "Remove this node: a function gives way to its first argument, a terminal becomes a constant\nDelete node"), nullptr, nullptr, nullptr},
    {command::kNew, QT_TRANSLATE_NOOP("Commands", "&New\tCtrl+N"), QT_TRANSLATE_NOOP("Commands", "Create a new tesu document with the logo picture\nNew"), "new", "document-new", nullptr},
    {command::kOpen, QT_TRANSLATE_NOOP("Commands", "&Open...\tCtrl+O"), QT_TRANSLATE_NOOP("Commands", "Open an existing tesu document\nOpen"), "open", "document-open", nullptr},
    {command::kClose, QT_TRANSLATE_NOOP("Commands", "&Close"), QT_TRANSLATE_NOOP("Commands", "Close the active document\nClose"), nullptr, nullptr, nullptr},
    {command::kSave, QT_TRANSLATE_NOOP("Commands", "&Save\tCtrl+S"), QT_TRANSLATE_NOOP("Commands", "Save the active document\nSave"), "save", "document-save", nullptr},
    {command::kSaveAs, QT_TRANSLATE_NOOP("Commands", "Save &As..."), QT_TRANSLATE_NOOP("Commands", "Save the active document with a new name\nSave As"), "save-as", "document-save-as", nullptr},
    {command::kPrintSetup, QT_TRANSLATE_NOOP("Commands", "P&rint Setup..."), QT_TRANSLATE_NOOP("Commands", "Change the printer and printing options\nPage Setup"), nullptr, nullptr, nullptr},
    {command::kPrint, QT_TRANSLATE_NOOP("Commands", "&Print...\tCtrl+P"), QT_TRANSLATE_NOOP("Commands", "Print the active document\nPrint"), "print", "document-print", nullptr},
    {command::kPrintPreview, QT_TRANSLATE_NOOP("Commands", "Print Pre&view"), QT_TRANSLATE_NOOP("Commands", "Display full pages\nPrint Preview"), nullptr, nullptr, nullptr},
    {command::kCopy, QT_TRANSLATE_NOOP("Commands", "&Copy\tCtrl+C"), QT_TRANSLATE_NOOP("Commands", "Copy the selection and put it on the Clipboard\nCopy"), "copy", "edit-copy", "Ctrl+Insert"},
    {command::kCut, QT_TRANSLATE_NOOP("Commands", "Cu&t\tCtrl+X"), QT_TRANSLATE_NOOP("Commands", "Cut the selection and put it on the Clipboard\nCut"), nullptr, nullptr, "Shift+Delete"},
    {command::kPaste, QT_TRANSLATE_NOOP("Commands", "&Paste\tCtrl+V"), QT_TRANSLATE_NOOP("Commands", "Insert Clipboard contents\nPaste"), nullptr, nullptr, "Shift+Insert"},
    {command::kUndo, QT_TRANSLATE_NOOP("Commands", "&Undo\tCtrl+Z"), QT_TRANSLATE_NOOP("Commands", "Undo the last action\nUndo"), "undo", "edit-undo", "Alt+Backspace"},
    {command::kRedo, QT_TRANSLATE_NOOP("Commands", "&Redo\tCtrl+Shift+Z"), QT_TRANSLATE_NOOP("Commands", "Redo the action undone last\nRedo"), nullptr, "edit-redo", "Ctrl+Y"},
    {command::kArrangeIcons, QT_TRANSLATE_NOOP("Commands", "&Arrange Icons"), QT_TRANSLATE_NOOP("Commands", "Arrange icons at the bottom of the window\nArrange Icons"), nullptr, nullptr, nullptr},
    {command::kCascade, QT_TRANSLATE_NOOP("Commands", "&Cascade"), QT_TRANSLATE_NOOP("Commands", "Arrange windows so they overlap\nCascade Windows"), nullptr, nullptr, nullptr},
    {command::kTile, QT_TRANSLATE_NOOP("Commands", "&Tile"), QT_TRANSLATE_NOOP("Commands", "Arrange windows as non-overlapping tiles\nTile Windows"), nullptr, nullptr, nullptr},
    {command::kSplit, QT_TRANSLATE_NOOP("Commands", "S&plit"), QT_TRANSLATE_NOOP("Commands", "Split the active window into panes\nSplit"), nullptr, nullptr, nullptr},
    {command::kAbout, QT_TRANSLATE_NOOP("Commands", "&About Tesu..."), QT_TRANSLATE_NOOP("Commands", "Display program information, version number and copyright\nAbout"), nullptr, nullptr, nullptr},
    {command::kExit, QT_TRANSLATE_NOOP("Commands", "E&xit"), QT_TRANSLATE_NOOP("Commands", "Quit the application; prompts to save documents\nExit"), nullptr, nullptr, nullptr},
    {command::kHelpTopics, QT_TRANSLATE_NOOP("Commands", "&Help Topics"), QT_TRANSLATE_NOOP("Commands", "List Help topics\nHelp Topics"), "help", "help-contents", nullptr},
    {command::kWhatsThis, QT_TRANSLATE_NOOP("Commands", "What's &This?\tShift+F1"), QT_TRANSLATE_NOOP("Commands", "Display help for clicked on buttons, menus and windows\nHelp"), "whats-this", "help-whatsthis", nullptr},
    {command::kHelp, QT_TRANSLATE_NOOP("Commands", "&Help\tF1"), QT_TRANSLATE_NOOP("Commands", "Display help for current task or command\nHelp"), nullptr, nullptr, nullptr},
    {command::kNextPane, QT_TRANSLATE_NOOP("Commands", "&Next Pane\tF6"), QT_TRANSLATE_NOOP("Commands", "Switch to the next window pane\nNext Pane"), nullptr, nullptr, nullptr},
    {command::kPreviousPane, QT_TRANSLATE_NOOP("Commands", "Pre&vious Pane\tShift+F6"), QT_TRANSLATE_NOOP("Commands", "Switch back to the previous window pane\nPrevious Pane"), nullptr, nullptr, nullptr},
    {command::kToolbar, QT_TRANSLATE_NOOP("Commands", "&Toolbar"), QT_TRANSLATE_NOOP("Commands", "Show or hide the toolbar\nToggle ToolBar"), nullptr, nullptr, nullptr},
    {command::kStatusBar, QT_TRANSLATE_NOOP("Commands", "&Status Bar"), QT_TRANSLATE_NOOP("Commands", "Show or hide the status bar\nToggle StatusBar"), nullptr, nullptr, nullptr},
    {command::kAutoArrange, QT_TRANSLATE_NOOP("Commands", "&Auto Arrange"), QT_TRANSLATE_NOOP("Commands", "Arrange icons on a grid."), nullptr, nullptr, nullptr},
    {command::kLineUp, QT_TRANSLATE_NOOP("Commands", "Lin&e up Icons"), QT_TRANSLATE_NOOP("Commands", "Arrange icons on a grid."), nullptr, nullptr, nullptr},
    {command::kFitToWindow, QT_TRANSLATE_NOOP("Commands", "&Fit picture to window"), QT_TRANSLATE_NOOP("Commands", "Calculate the pictures at the size of their window panes\nFit picture to window"), nullptr, nullptr, nullptr},
    {command::kArrangeByName, QT_TRANSLATE_NOOP("Commands", "By &Name"), QT_TRANSLATE_NOOP("Commands", "Sort the icons alphabetically."), nullptr, nullptr, nullptr},
};

// Gives the row of the name, or null when the name is null or not in the table. Callers have to
// test the result before reading a field. The scan is linear and stops at the first match, so a
// second row with the same name would never be reached.
const CommandInfo* Find(const char* name)
{
    if (!name)
        return nullptr;
    for (const CommandInfo& c : kCommands)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// The context "Commands" has to match the one in the table's QT_TRANSLATE_NOOP marks, which only
// tag the strings for extraction. Lookup happens here, at each call, and falls back to the English
// source when no translation is found. Text already given to an action doesn't change when a
// translator is installed later.
QString Translated(const char* text)
{
    return QCoreApplication::translate("Commands", text);
}

} // namespace

// Uses the same lookup as the text functions, so a null name is simply false, and upper and lower
// case matter: "fileNew" is known, "filenew" is not.
bool IsCommand(const char* name)
{
    return Find(name) != nullptr;
}

QString CommandMenuText(const char* name)
{
    const CommandInfo* c = Find(name);
    // Section 0 to 0 is all before the first tab: "E&dit node\tF2" gives "E&dit node", while
    // "&Close", with no tab, comes back whole. The mnemonic's ampersand stays in for the menu.
    return c ? Translated(c->text).section(QLatin1Char('\t'), 0, 0) : QString();
}

// An unknown name gives an empty prompt. For the save command, "Save the active document\nSave" is
// cut to "Save the active document".
QString CommandPrompt(const char* name)
{
    const CommandInfo* c = Find(name);
    return c ? Translated(c->prompt).section(QLatin1Char('\n'), 0, 0) : QString();
}

QString CommandToolTip(const char* name)
{
    const CommandInfo* c = Find(name);
    if (!c)
        return {};
    const QString prompt = Translated(c->prompt);
    // The test for a newline is needed because section 1 of a text without one is empty. "Set the
    // size of the thumbnails." is therefore its own tooltip, while "Close all tesu
    // documents\nClose all" gives "Close all".
    return prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1) : prompt;
}

// The order of the list matters: Qt treats the first key as the action's primary shortcut and
// shows that one in menus. Cut gives Ctrl+X, then Shift+Delete; a command with neither key gives
// an empty list.
QList<QKeySequence> CommandShortcuts(const char* name)
{
    QList<QKeySequence> keys;
    const CommandInfo* c = Find(name);
    if (!c)
        return keys;
    // Everything after the tab: "&Redo\tCtrl+Shift+Z" gives "Ctrl+Shift+Z", and "&Cascade" gives
    // an empty string, which must not be added as an empty key sequence.
    const QString shown = Translated(c->text).section(QLatin1Char('\t'), 1);
    // The key is read from the translated text but parsed as PortableText, so a translation has to
    // keep the English key names, such as "Ctrl" and "Del".
    if (!shown.isEmpty())
        keys.append(QKeySequence(shown, QKeySequence::PortableText));
    if (c->secondShortcut)
        keys.append(QKeySequence(QString::fromLatin1(c->secondShortcut), QKeySequence::PortableText));
    return keys;
}

// The new action belongs to `parent`, which deletes it; with a null parent the caller has to. An
// unknown name still gives an action, with an empty text and no shortcuts.
QAction* MakeCommandAction(const char* name, QObject* parent)
{
    // The text is set here because SetUpCommandAction leaves it alone, for actions whose text is
    // managed elsewhere.
    auto* action = new QAction(CommandMenuText(name), parent);
    SetUpCommandAction(*action, name);
    return action;
}

// Can be called again on the same action, for example to take up a new translation: each property
// is replaced, not added to. The text isn't touched, so it would have to be renewed separately.
void SetUpCommandAction(QAction& action, const char* name)
{
    action.setObjectName(QString::fromLatin1(name));
    // An unknown name, or a row without a built-in icon, leaves the icon the action already has.
    if (const CommandInfo* c = Find(name); c && c->icon)
        action.setIcon(TesuIcon(QString::fromLatin1(c->icon), c->themeIcon));
    // Replaces the action's whole list of shortcuts, so keys set on it before are lost, even when
    // the command has none of its own.
    action.setShortcuts(CommandShortcuts(name));
    action.setStatusTip(CommandPrompt(name));
    action.setToolTip(CommandToolTip(name));
    // What's This help shows the same sentence as the status bar; the table has no longer help
    // text.
    action.setWhatsThis(CommandPrompt(name));
}
