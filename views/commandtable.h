// Every command of the desktop program in one table: number, menu text, shortcuts, prompt and icon.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

enum CommandId : int {
    ID_GENERATE_RANDOM = 32771,
    ID_CUSTOM_COPY = 32772,
    ID_PICTURE_SETTINGS = 32773,
    ID_BG_BLACK = 32774,
    ID_BG_DARKGRAY = 32775,
    ID_BG_SYSTEM = 32776,
    ID_BG_LIGHTGRAY = 32777,
    ID_BG_WHITE = 32778,
    ID_SAVE_BITMAP = 32779,
    ID_FUNCTION_CREATION = 32780,
    ID_NEW_RANDOM = 32781,
    ID_BATCH = 32782,
    ID_INSERT_NODE = 32783,
    ID_AS_NEW_PICTURE = 32784,
    ID_TREE_SETTINGS = 32785,
    ID_EXPAND_FULLY = 32786,
    ID_COLLAPSE_FULLY = 32787,
    ID_LOAD_PICTURE = 32788,
    ID_SAVE_CUSTOM_BITMAP = 32804,
    ID_WELCOME = 32805,
    ID_CLOSE_ALL = 32814,
    ID_UNLOAD_PICTURE = 32819,
    ID_EDIT_NODE = 32820,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FIRST = 57616,   // the nine recent files: 57616 to 57624
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE = 57651,
    ID_WINDOW_SPLIT = 57653,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_AUTOARRANGE = 59397,
    ID_VIEW_LINEUP = 59412,
    ID_VIEW_BYNAME = 59413,
};

struct CommandInfo {
    int id;
    const char* text;          // menu text with its mnemonic and, after "\t", its shortcut
    const char* prompt;        // status-bar prompt, then after "\n" the tooltip
    const char* icon;          // name of the built-in icon, or null
    const char* themeIcon;     // freedesktop icon name of the same meaning, or null
};

// The entry of a command; null for a number that is not in the table.
const CommandInfo* FindCommand(int id);

// The menu text without the shortcut part: "&New" for "&New\tCtrl+N".
QString CommandMenuText(int id);
// The status-bar prompt: the part before "\n".
QString CommandPrompt(int id);
// The tooltip: the part after "\n", or the prompt when there is none.
QString CommandToolTip(int id);
// The command's shortcuts, the one shown in the menu first (Ctrl+C, then Ctrl+Insert).
QList<QKeySequence> CommandShortcuts(int id);
