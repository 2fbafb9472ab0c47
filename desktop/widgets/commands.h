// Every command of the desktop program in one table, by name: menu text, shortcuts, status-bar
// prompt, tooltip and icon. The names are the object names of the commands' actions.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QObject;

namespace command {
// File
inline constexpr char kNew[] = "fileNew";
inline constexpr char kNewRandom[] = "newRandom";
inline constexpr char kGenerateRandom[] = "generateRandom";
inline constexpr char kVariations[] = "variations";
inline constexpr char kOpen[] = "fileOpen";
inline constexpr char kClose[] = "fileClose";
inline constexpr char kCloseAll[] = "closeAll";
inline constexpr char kSave[] = "fileSave";
inline constexpr char kSaveAs[] = "fileSaveAs";
inline constexpr char kSaveBitmap[] = "saveBitmap";
inline constexpr char kSaveCustomBitmap[] = "saveCustomBitmap";
inline constexpr char kLoadPicture[] = "loadPicture";
inline constexpr char kUnloadPicture[] = "unloadPicture";
inline constexpr char kBatch[] = "batch";
inline constexpr char kPrint[] = "print";
inline constexpr char kPrintPreview[] = "printPreview";
inline constexpr char kPrintSetup[] = "printSetup";
inline constexpr char kExit[] = "exit";
// Edit
inline constexpr char kUndo[] = "undo";
inline constexpr char kRedo[] = "redo";
inline constexpr char kCut[] = "cut";
inline constexpr char kCopy[] = "copy";
inline constexpr char kPaste[] = "paste";
inline constexpr char kCustomCopy[] = "customCopy";
// View
inline constexpr char kToolbar[] = "viewToolbar";
inline constexpr char kStatusBar[] = "viewStatusBar";
inline constexpr char kWelcome[] = "welcome";
inline constexpr char kArrangeByName[] = "arrangeByName";
inline constexpr char kAutoArrange[] = "autoArrange";
inline constexpr char kLineUp[] = "lineUpIcons";
inline constexpr char kFitToWindow[] = "fitToWindow";
// Settings
inline constexpr char kPictureSettings[] = "pictureSettings";
inline constexpr char kTreeSettings[] = "treeSettings";
inline constexpr char kFunctionCreation[] = "functionCreation";
// Window
inline constexpr char kCascade[] = "cascade";
inline constexpr char kTile[] = "tile";
inline constexpr char kArrangeIcons[] = "arrangeIcons";
inline constexpr char kNextPane[] = "nextPane";
inline constexpr char kPreviousPane[] = "previousPane";
inline constexpr char kSplit[] = "split";
inline constexpr char kBlackBackground[] = "blackBackground";
inline constexpr char kDarkGrayBackground[] = "darkGrayBackground";
inline constexpr char kGrayBackground[] = "grayBackground";
// No menu item or button shows it: only a window's SetBackground sets it.
inline constexpr char kLightGrayBackground[] = "lightGrayBackground";
inline constexpr char kWhiteBackground[] = "whiteBackground";
// Help
inline constexpr char kHelpTopics[] = "helpTopics";
inline constexpr char kWhatsThis[] = "whatsThis";
inline constexpr char kHelp[] = "help";
inline constexpr char kAbout[] = "about";
// The tree's menu
inline constexpr char kAsNewPicture[] = "asNewPicture";
inline constexpr char kInsertNode[] = "insertNode";
inline constexpr char kEditNode[] = "editNode";
inline constexpr char kDeleteNode[] = "deleteNode";
inline constexpr char kExpandFully[] = "expandFully";
inline constexpr char kCollapseFully[] = "collapseFully";
} // namespace command

// The menu text without the shortcut part: "&New" for "&New\tCtrl+N"; empty for an unknown name.
QString CommandMenuText(const char* name);
// The status-bar prompt: the part before "\n".
QString CommandPrompt(const char* name);
// The tooltip: the part after "\n", or the prompt when there is none.
QString CommandToolTip(const char* name);
// The command's shortcuts, the one shown in the menu first (Ctrl+C, then Ctrl+Insert).
QList<QKeySequence> CommandShortcuts(const char* name);
// Whether the table knows the name.
bool IsCommand(const char* name);

// An action for the command: its text, shortcuts, icon, prompt, tooltip and What's This text;
// its object name is the command's name.
QAction* MakeCommandAction(const char* name, QObject* parent);
// Gives an action made elsewhere (the undo group's Undo and Redo) the command's object name,
// shortcuts, icon, prompt, tooltip and What's This text; its text stays its own.
void SetUpCommandAction(QAction& action, const char* name);
