// The command table and the texts taken from it.
#include "commandtable.h"

#include <QStringList>

#include <map>

namespace {

// Menu texts as the menus show them; prompts and tooltips as the status bar and the toolbar show them.
const CommandInfo kCommands[] = {
    {ID_GENERATE_RANDOM, "&Generate Random\tCtrl+G", "Replace the picture of this document by a new random one\nGenerate random", "generate-random", nullptr},
    {ID_CUSTOM_COPY, "C&ustom Copy...", "Copy to clipboard with different resolution\nDialog to copy to clipboard", nullptr, nullptr},
    {ID_PICTURE_SETTINGS, "&Picture display...", "Set the size of the display bitmap.", nullptr, nullptr},
    {ID_BG_BLACK, "&Black background", "Set black background\nBlack", "bg-black", nullptr},
    {ID_BG_DARKGRAY, "&Dark gray background", "Set dark gray background\nDark gray", "bg-dark-gray", nullptr},
    {ID_BG_SYSTEM, "&Gray background (system color)", "Set gray background\nGray (system color)", "bg-gray", nullptr},
    {ID_BG_LIGHTGRAY, "Light grey background", "Set light grey background\nLight grey", nullptr, nullptr},
    {ID_BG_WHITE, "&White background", "Set white background\nWhite", "bg-white", nullptr},
    {ID_SAVE_BITMAP, "Save &Bitmap...", "Save the displayed bitmap.\nSave as bitmap", nullptr, nullptr},
    {ID_FUNCTION_CREATION, "&Function creation...", "Set the probabilities for function creation.\nFunction creation", "function-settings", nullptr},
    {ID_NEW_RANDOM, "New &Random\tCtrl+R", "Create new tesu document with random picture\nNew random picture", "new-random", nullptr},
    {ID_BATCH, "&Batch Creation...", "Create pictures in a batch job\nAutomated creation", "batch", nullptr},
    {ID_INSERT_NODE, "&Insert node", "Insert a node above this one\nInsert node", nullptr, nullptr},
    {ID_AS_NEW_PICTURE, "&As new picture", "Open this branch as a picture of its own\nAs new picture", nullptr, nullptr},
    {ID_TREE_SETTINGS, "&Tree display...", "Set the size of the thumbnails.", nullptr, nullptr},
    {ID_EXPAND_FULLY, "&Expand fully", "Expand this branch and every branch below it\nExpand fully", nullptr, nullptr},
    {ID_COLLAPSE_FULLY, "&Collapse fully", "Collapse this branch and every branch below it\nCollapse fully", nullptr, nullptr},
    {ID_LOAD_PICTURE, "&Load picture...", "Load picture for use as function\nLoad picture", "load-picture", "insert-image"},
    {ID_SAVE_CUSTOM_BITMAP, "Save C&ustom Bitmap...", "Save the displayed bitmap in other size.\nSave as bitmap in other size", nullptr, nullptr},
    {ID_WELCOME, "&Welcome Dialog", "Shows the welcome dialog\nWelcome dialog", nullptr, nullptr},
    {ID_CLOSE_ALL, "Clos&e All", "Close all tesu documents\nClose all", nullptr, nullptr},
    {ID_UNLOAD_PICTURE, "&Unload picture", "Use a black bitmap as picture\nUnload picture", nullptr, nullptr},
    {ID_EDIT_NODE, "E&dit node\tF2", "Edit the label of this node\nEdit node", nullptr, nullptr},
    {ID_FILE_NEW, "&New\tCtrl+N", "Create a new tesu document with the logo picture\nNew", "new", "document-new"},
    {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing tesu document\nOpen", "open", "document-open"},
    {ID_FILE_CLOSE, "&Close", "Close the active document\nClose", nullptr, nullptr},
    {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document\nSave", "save", "document-save"},
    {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name\nSave As", "save-as", "document-save-as"},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options\nPage Setup", nullptr, nullptr},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document\nPrint", "print", "document-print"},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages\nPrint Preview", nullptr, nullptr},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy", "copy", "edit-copy"},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut", nullptr, nullptr},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste", nullptr, nullptr},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action\nUndo", "undo", "edit-undo"},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons", nullptr, nullptr},
    {ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap\nCascade Windows", nullptr, nullptr},
    {ID_WINDOW_TILE, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows", nullptr, nullptr},
    {ID_WINDOW_SPLIT, "S&plit", "Split the active window into panes\nSplit", nullptr, nullptr},
    {ID_APP_ABOUT, "&About Tesu...", "Display program information, version number and copyright\nAbout", nullptr, nullptr},
    {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents\nExit", nullptr, nullptr},
    {ID_HELP_INDEX, "&Help Topics", "List Help topics\nHelp Topics", "help", "help-contents"},
    {ID_CONTEXT_HELP, "What's &This?\tShift+F1", "Display help for clicked on buttons, menus and windows\nHelp", "whats-this", "help-whatsthis"},
    {ID_HELP, "&Help\tF1", "Display help for current task or command\nHelp", nullptr, nullptr},
    {ID_NEXT_PANE, "&Next Pane\tF6", "Switch to the next window pane\nNext Pane", nullptr, nullptr},
    {ID_PREV_PANE, "Pre&vious Pane\tShift+F6", "Switch back to the previous window pane\nPrevious Pane", nullptr, nullptr},
    {ID_VIEW_TOOLBAR, "&Toolbar", "Show or hide the toolbar\nToggle ToolBar", nullptr, nullptr},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the status bar\nToggle StatusBar", nullptr, nullptr},
    {ID_VIEW_AUTOARRANGE, "&Auto Arrange", "Arrange icons on a grid.", nullptr, nullptr},
    {ID_VIEW_LINEUP, "Lin&e up Icons", "Arrange icons on a grid.", nullptr, nullptr},
    {ID_VIEW_BYNAME, "By &Name", "Sort the icons alphabetically.", nullptr, nullptr},
};

// The second accelerators of the commands that have two.
const std::multimap<int, const char*> kSecondShortcuts = {
    {ID_EDIT_COPY, "Ctrl+Insert"},
    {ID_EDIT_CUT, "Shift+Delete"},
    {ID_EDIT_PASTE, "Shift+Insert"},
    {ID_EDIT_UNDO, "Alt+Backspace"},
};

} // namespace

// Walks the table from the top and compares numbers, so if a number were entered twice the first
// row would win. The pointer leads into the constant table itself: it stays valid as long as the
// program runs, and the caller must not free it. The four text functions below get their row here,
// and each tests it for null before reading a field.
const CommandInfo* FindCommand(int id)
{
    for (const CommandInfo& c : kCommands)
        if (c.id == id)
            return &c;
    // Not every CommandId has a row: ID_FILE_MRU_FIRST (57616), for one, ends here, so null is an
    // ordinary result and not a sign of a damaged table.
    return nullptr;
}

// The ampersand that marks the mnemonic stays in the result, since Qt menus read it themselves.
// CLeftView sets the shortcut on the action separately, which is why the key text is cut off here.
// An unknown number gives an empty text.
QString CommandMenuText(int id)
{
    const CommandInfo* c = FindCommand(id);
    // Field 0 is all that precedes the first tab; a text without a tab is a single field and comes
    // back whole, as "&Close" does.
    return c ? QString::fromUtf8(c->text).section(QLatin1Char('\t'), 0, 0) : QString();
}

// CLeftView uses this text both as the status tip and as the first What's This text of its menu
// actions. An unknown number gives an empty text.
QString CommandPrompt(int id)
{
    const CommandInfo* c = FindCommand(id);
    // A prompt without a line break, such as that of ID_TREE_SETTINGS, is returned whole.
    return c ? QString::fromUtf8(c->prompt).section(QLatin1Char('\n'), 0, 0) : QString();
}

QString CommandToolTip(int id)
{
    const CommandInfo* c = FindCommand(id);
    if (!c)
        return {};
    const QString prompt = QString::fromUtf8(c->prompt);
    // The test for a line break is needed because section() from field 1 is empty when there is no
    // separator: ID_PICTURE_SETTINGS would then have no tooltip instead of its prompt. With no end
    // field given, the section runs to the end of the text.
    return prompt.contains(QLatin1Char('\n')) ? prompt.section(QLatin1Char('\n'), 1) : prompt;
}

// The order of the list matters: CLeftView gives its menu actions only the first key, so the one
// shown in the menu has to lead. A command without keys gives an empty list, so test for that
// before calling first().
QList<QKeySequence> CommandShortcuts(int id)
{
    QList<QKeySequence> keys;
    const CommandInfo* c = FindCommand(id);
    // Leaves before the second table is looked at, so an entry in kSecondShortcuts has an effect
    // only if its command also has a row in kCommands.
    if (!c)
        return keys;
    // Takes what follows the tab: "E&dit node\tF2" gives "F2", and a text without a tab gives an
    // empty string.
    const QString shown = QString::fromUtf8(c->text).section(QLatin1Char('\t'), 1);
    // Without this test a command with no key would get an empty key sequence, and the list would
    // no longer be empty for callers that check it. PortableText reads the table's English key
    // names the same way whatever the user's language.
    if (!shown.isEmpty())
        keys.append(QKeySequence(shown, QKeySequence::PortableText));
    // For a command with no second key both ends of the range are equal and the loop adds nothing.
    // For ID_EDIT_UNDO it adds Alt+Backspace after Ctrl+Z. As the table is a multimap, a command
    // may have several entries, which come in the order they are listed.
    const auto [first, last] = kSecondShortcuts.equal_range(id);
    for (auto it = first; it != last; ++it)
        keys.append(QKeySequence(QString::fromLatin1(it->second), QKeySequence::PortableText));
    return keys;
}
