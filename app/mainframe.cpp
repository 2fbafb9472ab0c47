// The main window: commands, menus, toolbar, status bar, documents, drops and the input picture.
#include "mainframe.h"

#include "batchdlg.h"
#include "childframe.h"
#include "commandtable.h"
#include "generationstore.h"
#include "imageformats.h"
#include "imagetypes.h"
#include "keyboardsplit.h"
#include "leftview.h"
#include "messageboxsink.h"
#include "picturepane.h"
#include "qtpicturedecoder.h"
#include "settingsstore.h"
#include "tesuapp.h"
#include "tesudoc.h"
#include "icons.h"
#include "tesuview.h"
#include "uiservices.h"
#include "updatehint.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPageSetupDialog>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <iterator>

namespace {

const QString kTesuFilter = QStringLiteral("Tesu Files (*.tesu)");

// Where the main window's place and its bars are kept.
const std::string kMisc = "Misc";
const std::string kWindowGeometry = "WindowGeometry";
const std::string kWindowState = "WindowState";

// The commands that need an open document.
const int kDocumentCommands[] = {
    ID_GENERATE_RANDOM, ID_FILE_CLOSE,   ID_CLOSE_ALL,    ID_FILE_SAVE,    ID_FILE_SAVE_AS,      ID_SAVE_BITMAP,
    ID_FILE_PRINT,      ID_FILE_PRINT_PREVIEW, ID_EDIT_COPY, ID_NEXT_PANE, ID_PREV_PANE,         ID_WINDOW_CASCADE,
    ID_WINDOW_TILE,     ID_WINDOW_ARRANGE, ID_WINDOW_SPLIT,
};

// Commands whose work comes with later parts of the program, and those that nothing
// handles: shown, but disabled.
const int kDisabledCommands[] = {
    ID_CUSTOM_COPY,  ID_SAVE_CUSTOM_BITMAP, ID_PICTURE_SETTINGS, ID_TREE_SETTINGS, ID_FUNCTION_CREATION,
    ID_HELP_INDEX,   ID_CONTEXT_HELP,       ID_HELP,
    ID_EDIT_CUT,     ID_VIEW_BYNAME,        ID_VIEW_AUTOARRANGE, ID_VIEW_LINEUP,
};

// This list drives the creation of the actions, the Background submenu and the enabling and
// ticking in UpdateCommands. The toolbar names the same ids in its own table, so a new background
// has to be added there as well.
const int kBackgroundCommands[] = {ID_BG_BLACK, ID_BG_DARKGRAY, ID_BG_SYSTEM, ID_BG_WHITE};

} // namespace

// The order of the steps matters. The actions must exist before the menus, the toolbar and the
// recent list fetch them by id, and the status bar's panes must exist before the input picture
// gets this window as its user, since PictureStatusChanged writes to the picture pane.
CMainFrame::CMainFrame(CTesuApp& app, SettingsStore& store, UiServices& ui)
    : m_app(app), m_store(store), m_ui(ui), m_pMessages(std::make_unique<MessageBoxSink>(ui, this)),
      m_pDecoder(std::make_unique<QtPictureDecoder>())
{
    setWindowTitle(QStringLiteral("Tesu"));
    setWindowIcon(TesuIcon(QStringLiteral("tesu"), "io.github.tesu.Tesu"));
    setAcceptDrops(true);

    // The catalogue's start-up step loads the generation settings.
    InitCatalogueFromStore(m_generationSettings, &m_store);

    // The area is made before CreateActions because the Tile command is connected straight to it.
    m_pMdi = new QMdiArea(this);
    m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_pMdi);
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    // Loaded before the input picture is set up, which takes its file filter and display size from
    // these settings. The destructor copies the filter back, so the last choice is there at the
    // next start.
    m_viewSettings.Load(m_store);
    m_recentFiles.Load(m_store);
    RebuildRecentMenus();

    // The sink and the decoder stay owned by this window through unique pointers; the input
    // picture is handed plain pointers to them.
    m_inputPicture.SetMessageSink(m_pMessages.get());
    m_inputPicture.SetDecoder(m_pDecoder.get());
    m_inputPicture.SetPictureUsers(this);
    m_inputPicture.SetFilterLoad(m_viewSettings.FilterLoad);
    m_inputPicture.SetDisplaySize(m_viewSettings.DisplayX, m_viewSettings.DisplayY);
    m_inputPicture.MakeBlankPicture();

    ShowMenuBar(127);
    UpdateCommands();

    // The enabled states follow the program's state as menus do at idle time.
    auto* idle = new QTimer(this);
    // Undo, paste and background states are asked for rather than announced by signals, so a poll
    // four times a second picks up their changes. Focus changes, opening menus and commands that
    // alter the state also refresh at once.
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommands);
    idle->start();
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommands);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_wasShown = true;
}

// Returns whether the geometry was restored; the bars' state is applied on its own and does not
// affect the result. A key that was never written reads as an empty string, decodes to an empty
// array and is skipped.
bool CMainFrame::RestoreWindowLayout()
{
    const QByteArray geometry = QByteArray::fromBase64(
        QByteArray::fromStdString(m_store.ReadString(kMisc, kWindowGeometry, std::string())));
    const QByteArray state =
        QByteArray::fromBase64(QByteArray::fromStdString(m_store.ReadString(kMisc, kWindowState, std::string())));
    // A value that is not a layout (edited, from another version) leaves the defaults.
    const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
    if (!state.isEmpty())
        restoreState(state);
    // The restored state may have hidden the toolbar, so the menu tick is brought in line with it.
    // Changing the tick fires toggled, which only sets the visibility the toolbar already has.
    Action(ID_VIEW_TOOLBAR)->setChecked(!ToolBarHidden());
    return restored;
}

bool CMainFrame::ToolBarHidden() const
{
    // Before the window first shows, every child counts as hidden; only one hidden on purpose
    // (by the command or a restored layout) is.
    return m_pToolBar->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_pToolBar->isHidden();
}

void CMainFrame::SaveWindowLayout()
{
    // Qt returns both layouts as raw bytes, while the store keeps strings, hence the base64 text.
    // RestoreWindowLayout must undo exactly this encoding.
    m_store.WriteString(kMisc, kWindowGeometry, saveGeometry().toBase64().toStdString());
    m_store.WriteString(kMisc, kWindowState, saveState().toBase64().toStdString());
}

CMainFrame::~CMainFrame()
{
    // Where the window was and what it showed, for the next start: only a window that was
    // shown has a place worth keeping.
    if (m_wasShown)
        SaveWindowLayout();
    // The document windows go first: their views stop their jobs into the parking, and
    // they take leave of their documents.
    for (QMdiSubWindow* window : m_pMdi->subWindowList())
        delete window;
    // Destroys the documents, which the vector owns. It can only come after the loop above,
    // because each document window keeps a reference to its document.
    m_documents.clear();
    m_viewSettings.FilterLoad = m_inputPicture.FilterLoad();
    m_viewSettings.SaveOnExit(m_store);
    m_recentFiles.Save(m_store);
    m_inputPicture.SetPictureUsers(nullptr);
}

// The generator belongs to the application, so documents that draw through this window share one
// sequence.
Random15& CMainFrame::Random()
{
    return m_app.Random();
}

// Reading the request also clears it, so one request serves one new document: a second call
// returns false until the flag is set again.
bool CMainFrame::TakeNewRandom()
{
    const bool requested = m_app.m_bNewRandom != 0;
    m_app.m_bNewRandom = 0;
    return requested;
}

// Works like TakeNewRandom: the pointer is handed over once and then forgotten here. CreateFrame's
// branch handler sets it immediately before calling OnFileNew. The node is borrowed, not owned.
const ExprNode* CMainFrame::TakeNewFromBranch()
{
    const ExprNode* branch = m_app.m_pNewFromBranch;
    m_app.m_pNewFromBranch = nullptr;
    return branch;
}

// --- commands, menus, toolbar, status bar --------------------------------------------------

QAction* CMainFrame::AddCommand(int id, void (CMainFrame::*handler)())
{
    // Builds an action from the command table and files it in m_actions under its id. An id
    // without a table entry, or an entry without an icon, simply gets no icon. With a null handler
    // the caller connects the action itself, or leaves it without any work to do.
    auto* action = new QAction(CommandMenuText(id), this);
    const CommandInfo* info = FindCommand(id);
    if (info && info->icon)
        action->setIcon(TesuIcon(QString::fromLatin1(info->icon), info->themeIcon));
    action->setShortcuts(CommandShortcuts(id));
    action->setStatusTip(CommandPrompt(id));
    action->setToolTip(CommandToolTip(id));
    action->setData(id);
    addAction(action);   // shortcuts work whichever menu bar shows
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    m_actions[id] = action;
    return action;
}

QAction* CMainFrame::Action(int id) const
{
    // Gives null for an id that was never added. The menu and toolbar code uses the result without
    // a test, so each id it names must be registered in CreateActions first.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::RunCommand(int id)
{
    // Refreshed first because the timer may be up to 250 ms behind, and a stale state could run or
    // refuse the command wrongly. An unknown or disabled command does nothing. The second refresh
    // shows what the command changed.
    UpdateCommands();
    if (QAction* action = Action(id); action && action->isEnabled())
        action->trigger();
    UpdateCommands();
}

void CMainFrame::CreateActions()
{
    AddCommand(ID_FILE_NEW, nullptr);
    // OnFileNew returns the new document, so it does not fit the void handler type that AddCommand
    // takes; the lambda drops the result.
    connect(Action(ID_FILE_NEW), &QAction::triggered, this, [this] { OnFileNew(); });
    AddCommand(ID_NEW_RANDOM, nullptr);
    connect(Action(ID_NEW_RANDOM), &QAction::triggered, this, [this] { m_app.OnNewRandom(); });
    AddCommand(ID_GENERATE_RANDOM, &CMainFrame::OnGenerateRandom);
    AddCommand(ID_FILE_OPEN, &CMainFrame::OnFileOpen);
    AddCommand(ID_FILE_CLOSE, &CMainFrame::OnFileClose);
    AddCommand(ID_CLOSE_ALL, &CMainFrame::OnCloseAll);
    AddCommand(ID_FILE_SAVE, &CMainFrame::OnFileSave);
    AddCommand(ID_FILE_SAVE_AS, &CMainFrame::OnFileSaveAs);
    AddCommand(ID_SAVE_BITMAP, nullptr);
    // The active window is looked up when the command fires, not when it is connected, so one
    // action serves whichever document is in front. With no document nothing happens.
    connect(Action(ID_SAVE_BITMAP), &QAction::triggered, this, [this] {
        if (CChildFrame* frame = ActiveFrame())
            frame->PictureView()->OnSaveBitmap();
    });
    AddCommand(ID_SAVE_CUSTOM_BITMAP, nullptr);
    AddCommand(ID_LOAD_PICTURE, &CMainFrame::OnLoadPicture);
    // The File menu of open documents writes the same command "&Load Picture...".
    auto* loadPicture129 = new QAction(QStringLiteral("&Load Picture..."), this);
    loadPicture129->setIcon(Action(ID_LOAD_PICTURE)->icon());
    loadPicture129->setStatusTip(CommandPrompt(ID_LOAD_PICTURE));
    connect(loadPicture129, &QAction::triggered, this, &CMainFrame::OnLoadPicture);
    // Filed under the negated id, so both load actions can be found in the one map. UpdateCommands
    // passes over negative ids, so this action keeps its enabled state. It is given no shortcut,
    // because two actions with the same keys in one window would make the shortcut ambiguous.
    m_actions[-ID_LOAD_PICTURE] = loadPicture129;
    AddCommand(ID_UNLOAD_PICTURE, &CMainFrame::OnUnloadPicture);
    AddCommand(ID_BATCH, &CMainFrame::OnBatch);
    AddCommand(ID_FILE_PRINT, &CMainFrame::OnFilePrint);
    AddCommand(ID_FILE_PRINT_PREVIEW, &CMainFrame::OnFilePrintPreview);
    AddCommand(ID_FILE_PRINT_SETUP, &CMainFrame::OnFilePrintSetup);
    AddCommand(ID_APP_EXIT, nullptr);
    // Leaves through close(), so closeEvent runs and modified documents are offered for saving,
    // just as with the window's own close button.
    connect(Action(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);

    AddCommand(ID_EDIT_UNDO, nullptr);
    connect(Action(ID_EDIT_UNDO), &QAction::triggered, this, [this] {
        if (CChildFrame* frame = ActiveFrame())
            frame->TreeView()->OnUndo();
    });
    AddCommand(ID_EDIT_CUT, nullptr);
    AddCommand(ID_EDIT_COPY, &CMainFrame::OnEditCopy);
    AddCommand(ID_EDIT_PASTE, nullptr);
    connect(Action(ID_EDIT_PASTE), &QAction::triggered, this, [this] {
        if (CChildFrame* frame = ActiveFrame())
            frame->TreeView()->OnEditPaste();
    });
    AddCommand(ID_CUSTOM_COPY, nullptr);

    QAction* toolbar = AddCommand(ID_VIEW_TOOLBAR, nullptr);
    toolbar->setCheckable(true);
    // Ticked before the connection below is made. The toolbar is not created until CreateToolBar,
    // so a toggled signal at this point would reach a pointer that is not set yet.
    toolbar->setChecked(true);
    connect(toolbar, &QAction::toggled, this, [this](bool on) { m_pToolBar->setVisible(on); });
    QAction* status = AddCommand(ID_VIEW_STATUS_BAR, nullptr);
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    AddCommand(ID_WELCOME, nullptr);
    connect(Action(ID_WELCOME), &QAction::triggered, this, [this] { m_app.ShowWelcome(); });
    AddCommand(ID_VIEW_BYNAME, nullptr);
    AddCommand(ID_VIEW_AUTOARRANGE, nullptr);
    AddCommand(ID_VIEW_LINEUP, nullptr);

    AddCommand(ID_PICTURE_SETTINGS, nullptr);
    AddCommand(ID_TREE_SETTINGS, nullptr);
    AddCommand(ID_FUNCTION_CREATION, nullptr);

    AddCommand(ID_WINDOW_CASCADE, &CMainFrame::OnCascade);
    AddCommand(ID_WINDOW_TILE, nullptr);
    connect(Action(ID_WINDOW_TILE), &QAction::triggered, m_pMdi, &QMdiArea::tileSubWindows);
    AddCommand(ID_WINDOW_ARRANGE, &CMainFrame::OnArrangeIcons);
    AddCommand(ID_NEXT_PANE, nullptr);
    connect(Action(ID_NEXT_PANE), &QAction::triggered, this, [this] { OnNextPane(true); });
    AddCommand(ID_PREV_PANE, nullptr);
    connect(Action(ID_PREV_PANE), &QAction::triggered, this, [this] { OnNextPane(false); });
    AddCommand(ID_WINDOW_SPLIT, &CMainFrame::OnWindowSplit);

    m_pBackgrounds = new QActionGroup(this);
    // The group does not enforce a single tick. Which backgrounds are ticked is decided by the
    // active window through HasBackground, and it may be none when no document is open.
    m_pBackgrounds->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (int id : kBackgroundCommands) {
        QAction* action = AddCommand(id, nullptr);
        action->setCheckable(true);
        m_pBackgrounds->addAction(action);
        // Clicking a checkable action flips its tick by itself, whatever the window then makes of
        // the command. The UpdateCommands call at the end puts the ticks back to what the window
        // really shows.
        connect(action, &QAction::triggered, this, [this, id] {
            if (CChildFrame* frame = ActiveFrame())
                frame->OnBackground(id);
            UpdateCommands();
        });
    }

    AddCommand(ID_HELP_INDEX, nullptr);
    AddCommand(ID_CONTEXT_HELP, nullptr);
    AddCommand(ID_HELP, nullptr);
    AddCommand(ID_APP_ABOUT, nullptr);
    connect(Action(ID_APP_ABOUT), &QAction::triggered, this, [this] { m_app.OnAppAbout(); });

    // The slots are made once and stay in the menus; RebuildRecentMenus only changes their text
    // and visibility. Each remembers its position, not a path, and looks the path up when clicked.
    for (int k = 0; k < RecentFileList::kSize; ++k) {
        auto* action = new QAction(this);
        action->setStatusTip(QStringLiteral("Open this document"));
        connect(action, &QAction::triggered, this, [this, k] {
            if (k < m_recentFiles.Files().size()) {
                // A copy, not a reference: opening or removing the file changes the list that the
                // string comes from. A file that cannot be opened is dropped from the list.
                const QString path = m_recentFiles.Files()[k];
                if (!OpenDocumentFile(path)) {
                    m_recentFiles.Remove(path);
                    RebuildRecentMenus();
                }
            }
        });
        m_recentActions.push_back(action);
    }
    // Stands in the recent section while the list is empty. Its negative key keeps UpdateCommands
    // from enabling it.
    auto* placeholder = new QAction(QStringLiteral("Recent File"), this);
    placeholder->setEnabled(false);
    m_actions[-ID_FILE_MRU_FIRST] = placeholder;
}

void CMainFrame::CreateMenus()
{
    // Both File menus receive the same action objects, so a single rebuild of the recent list
    // updates both.
    auto addRecent = [this](QMenu* menu) {
        menu->addAction(Action(-ID_FILE_MRU_FIRST));
        for (QAction* action : m_recentActions)
            menu->addAction(action);
    };
    // There are two File menus: this one is shown while no document is open, the next one while at
    // least one is. ShowMenuBar picks between them by the numbers 127 and 129.
    m_pFileMenu127 = new QMenu(QStringLiteral("&File"), this);
    for (int id : {ID_FILE_NEW, ID_NEW_RANDOM, ID_FILE_OPEN, ID_LOAD_PICTURE, ID_UNLOAD_PICTURE, ID_BATCH})
        m_pFileMenu127->addAction(Action(id));
    m_pFileMenu127->addSeparator();
    m_pFileMenu127->addAction(Action(ID_FILE_PRINT_SETUP));
    m_pFileMenu127->addSeparator();
    addRecent(m_pFileMenu127);
    m_pFileMenu127->addSeparator();
    m_pFileMenu127->addAction(Action(ID_APP_EXIT));

    m_pFileMenu129 = new QMenu(QStringLiteral("&File"), this);
    // The casts give the braced list one element type, which the loop needs. The negated entry
    // selects the second load action, the one filed under the negative id.
    for (int id : {int(ID_FILE_NEW), int(ID_NEW_RANDOM), int(ID_GENERATE_RANDOM), int(ID_FILE_OPEN),
                   int(ID_FILE_CLOSE), int(ID_CLOSE_ALL), int(ID_FILE_SAVE), int(ID_FILE_SAVE_AS),
                   int(ID_SAVE_BITMAP), int(ID_SAVE_CUSTOM_BITMAP), -int(ID_LOAD_PICTURE), int(ID_UNLOAD_PICTURE),
                   int(ID_BATCH)})
        m_pFileMenu129->addAction(Action(id));
    m_pFileMenu129->addSeparator();
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP})
        m_pFileMenu129->addAction(Action(id));
    m_pFileMenu129->addSeparator();
    addRecent(m_pFileMenu129);
    m_pFileMenu129->addSeparator();
    m_pFileMenu129->addAction(Action(ID_APP_EXIT));

    m_pEditMenu = new QMenu(QStringLiteral("&Edit"), this);
    m_pEditMenu->addAction(Action(ID_EDIT_UNDO));
    m_pEditMenu->addSeparator();
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_CUSTOM_COPY})
        m_pEditMenu->addAction(Action(id));

    m_pViewMenu = new QMenu(QStringLiteral("&View"), this);
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_WELCOME})
        m_pViewMenu->addAction(Action(id));
    m_pViewMenu->addSeparator();
    QMenu* arrange = m_pViewMenu->addMenu(QStringLiteral("Arrange &Icons"));
    arrange->addAction(Action(ID_VIEW_BYNAME));
    arrange->addSeparator();
    arrange->addAction(Action(ID_VIEW_AUTOARRANGE));
    m_pViewMenu->addAction(Action(ID_VIEW_LINEUP));

    m_pSettingsMenu = new QMenu(QStringLiteral("&Settings"), this);
    for (int id : {ID_PICTURE_SETTINGS, ID_TREE_SETTINGS, ID_FUNCTION_CREATION})
        m_pSettingsMenu->addAction(Action(id));

    m_pWindowMenu = new QMenu(QStringLiteral("&Window"), this);
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_WINDOW_ARRANGE, ID_NEXT_PANE, ID_WINDOW_SPLIT})
        m_pWindowMenu->addAction(Action(id));
    m_pWindowMenu->addSeparator();
    QMenu* background = m_pWindowMenu->addMenu(QStringLiteral("&Background"));
    for (int id : kBackgroundCommands)
        background->addAction(Action(id));

    m_pHelpMenu = new QMenu(QStringLiteral("&Help"), this);
    m_pHelpMenu->addAction(Action(ID_HELP_INDEX));
    m_pHelpMenu->addSeparator();
    m_pHelpMenu->addAction(Action(ID_APP_ABOUT));

    // A menu may open between two ticks of the timer, so the states are brought up to date just
    // before it appears.
    for (QMenu* menu : {m_pFileMenu127, m_pFileMenu129, m_pEditMenu, m_pViewMenu, m_pSettingsMenu, m_pWindowMenu,
                        m_pHelpMenu})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
}

// UpdateCommands calls this several times a second, so an unchanged number returns at once;
// otherwise the bar would be emptied and refilled each time, even under an open menu. Clearing the
// bar only detaches the menus: this window is their parent, and they are added again at the next
// switch.
void CMainFrame::ShowMenuBar(int resource)
{
    if (m_nMenuResource == resource)
        return;
    m_nMenuResource = resource;
    QMenuBar* bar = menuBar();
    bar->clear();
    if (resource == 129) {
        for (QMenu* menu : {m_pFileMenu129, m_pEditMenu, m_pViewMenu, m_pSettingsMenu, m_pWindowMenu, m_pHelpMenu})
            bar->addMenu(menu);
    } else {
        for (QMenu* menu : {m_pFileMenu127, m_pViewMenu, m_pSettingsMenu, m_pHelpMenu})
            bar->addMenu(menu);
    }
}

// The title is compared as written, with its ampersand, so "&File" matches and "File" does not.
// The search covers the menus now in the bar: "&Edit" gives null while no document is open.
QMenu* CMainFrame::MenuOf(const QString& title) const
{
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = addToolBar(QStringLiteral("Toolbar"));
    // saveState and restoreState recognise a toolbar by its object name. With another name, a
    // layout stored earlier would no longer apply to it.
    m_pToolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_pToolBar->setIconSize(QSize(24, 24));
    // Zero marks a separator. The other entries are looked up with Action and must have been added
    // by CreateActions.
    const int buttons[] = {ID_FILE_NEW, ID_NEW_RANDOM, ID_GENERATE_RANDOM, 0, ID_FILE_OPEN, ID_FILE_SAVE_AS,
                           ID_FILE_SAVE, 0, ID_EDIT_COPY, ID_EDIT_UNDO, 0, ID_FILE_PRINT, 0, ID_BG_BLACK,
                           ID_BG_DARKGRAY, ID_BG_SYSTEM, ID_BG_WHITE, 0, ID_FUNCTION_CREATION, ID_BATCH, 0,
                           ID_HELP_INDEX, ID_CONTEXT_HELP};
    for (int id : buttons) {
        if (id == 0)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(Action(id));
    }
}

void CMainFrame::CreateStatusBar()
{
    m_pMessagePane = new QLabel(QStringLiteral("Ready"), this);
    // The picture's name sits at the right end, as wide as it needs up to what the prompts
    // leave, elided in the middle beyond that.
    m_pPicturePane = new PicturePane(QString::fromLatin1(InputPicture::kNoPictureText), this);
    // The stretch of 1 gives the message the room that the permanent picture pane leaves free.
    statusBar()->addWidget(m_pMessagePane, 1);
    statusBar()->addPermanentWidget(m_pPicturePane);
}

void CMainFrame::RebuildRecentMenus()
{
    // Call this after each change to the recent list; the actions do not follow it by themselves.
    // Slots past the end of the list are hidden, and the placeholder shows only when there are no
    // files.
    const QStringList& files = m_recentFiles.Files();
    Action(-ID_FILE_MRU_FIRST)->setVisible(files.isEmpty());
    for (int k = 0; k < RecentFileList::kSize; ++k) {
        QAction* action = m_recentActions[static_cast<std::size_t>(k)];
        if (k < files.size()) {
            QString shown = files[k];
            // A single ampersand would be taken as a shortcut mark, so it is doubled. The third
            // file, /a/R&D.tesu, becomes "&3 /a/R&&D.tesu", with 3 as its key. The number is
            // filled in before the path, so a "%1" inside a path is left as it is.
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            action->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(shown));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

// The one place that derives the states of the commands and the choice of menu bar from the
// program's state. It is called from many places and by the timer, so it has to stay cheap and
// free of side effects when nothing has changed.
void CMainFrame::UpdateCommands()
{
    CChildFrame* frame = ActiveFrame();
    const bool document = frame != nullptr;
    const auto listed = [](const auto& ids, int id) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); };
    // Each state is set once: setting an action on and off again would repaint its menu
    // item and toolbar button at every update.
    const auto enabled = [&](int id) {
        // The order of the tests counts: a command on the disabled list stays off even with a
        // document open. Further down, the document test stands before each use of the frame,
        // which is null without one.
        if (listed(kDisabledCommands, id))
            return false;
        if (listed(kDocumentCommands, id))
            return document;
        if (listed(kBackgroundCommands, id))
            return document && frame->PictureView() != nullptr;
        if (id == ID_UNLOAD_PICTURE)
            return !m_inputPicture.FileName().empty();
        // The tree view keeps each document's undo steps and edits the labels.
        if (id == ID_EDIT_UNDO)
            return document && frame->TreeView()->CanUndo();
        if (id == ID_EDIT_PASTE)
            return document && frame->TreeView()->CanPaste();
        return true;
    };
    for (const auto& [id, action] : m_actions)
        if (id > 0)
            action->setEnabled(enabled(id));
    // setChecked emits toggled but not triggered, and the background handlers listen to triggered,
    // so updating the ticks does not run the commands.
    for (int id : kBackgroundCommands)
        Action(id)->setChecked(document && frame->HasBackground(id));
    Action(ID_VIEW_TOOLBAR)->setChecked(!ToolBarHidden());
    ShowMenuBar(document ? 129 : 127);
}

// A second request brings the open dialog to the front instead of making another. The visibility
// test matters because a dialog that deletes itself on closing can remain a child for a moment
// after it has closed; such a one is passed over.
void CMainFrame::OnBatch()
{
    // Modal over the main window without a nested loop here; it deletes itself when it closes.
    if (auto* open = findChild<CBatchDlg*>(); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new CBatchDlg(*this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

// --- documents ----------------------------------------------------------------------------------

std::vector<CTesuDoc*> CMainFrame::Documents() const
{
    // A copy of plain pointers, so callers can close documents while walking through it even
    // though m_documents shrinks. The pointers do not own anything.
    std::vector<CTesuDoc*> documents;
    for (const auto& doc : m_documents)
        documents.push_back(doc.get());
    return documents;
}

// Null when the document has no window, for instance between its creation and CreateFrame.
CChildFrame* CMainFrame::FrameOf(const CTesuDoc& doc) const
{
    for (QMdiSubWindow* window : m_pMdi->subWindowList())
        if (auto* frame = qobject_cast<CChildFrame*>(window); frame && &frame->Document() == &doc)
            return frame;
    return nullptr;
}

CChildFrame* CMainFrame::ActiveFrame() const
{
    QMdiSubWindow* window = m_pMdi->activeSubWindow();
    if (!window) {
        // Without focus in the area (tests, a dialog in front) the topmost window counts.
        const QList<QMdiSubWindow*> windows = m_pMdi->subWindowList(QMdiArea::StackingOrder);
        // Stacking order runs from the bottom window to the top one, so the last entry is the
        // topmost.
        window = windows.isEmpty() ? nullptr : windows.last();
    }
    return qobject_cast<CChildFrame*>(window);
}

CTesuDoc* CMainFrame::ActiveDocument() const
{
    CChildFrame* frame = ActiveFrame();
    return frame ? &frame->Document() : nullptr;
}

// The frame and the lambdas below refer to the document directly, so it must outlive the frame.
// The callers store the document first, and CloseDocument deletes the frame before the document.
CChildFrame* CMainFrame::CreateFrame(CTesuDoc& doc)
{
    auto* frame = new CChildFrame(*this, doc);
    frame->setWindowIcon(windowIcon());
    m_pMdi->addSubWindow(frame);
    PlaceNewWindow(*frame);
    auto title = [frame, &doc] {
        // Qt replaces "[*]" with its modified mark, or with nothing, according to
        // setWindowModified.
        frame->setWindowTitle(doc.Title() + QStringLiteral("[*]"));
        frame->setWindowModified(doc.IsModified());
    };
    title();
    // The frame is the context object, so the connection ends with the frame. The lambda therefore
    // does not run with a deleted frame if the document still sends signals afterwards.
    connect(&doc, &CTesuDoc::titleChanged, frame, [this, title] { title(); UpdateTitle(); });
    connect(&doc, &CTesuDoc::modifiedChanged, frame, [this, title] { title(); UpdateTitle(); });
    // The request is handled later; the frame may have been closed otherwise meanwhile (Close
    // All, quitting), and then the request goes with it.
    connect(
        frame, &CChildFrame::closeRequested, this,
        [this, guard = QPointer<CChildFrame>(frame)] {
            // CloseDocument deletes the very frame that sent the request. The queued connection
            // lets the frame finish its own event handling before that happens.
            if (guard)
                CloseDocument(guard->Document(), true);
        },
        Qt::QueuedConnection);
    connect(frame->TreeView(), &CLeftView::thumbnailsOffChanged, this, &CMainFrame::UpdateMessagePane);
    connect(frame->TreeView(), &CLeftView::newPictureFromBranch, this, [this](const ExprNode* node) {
        // The branch is left with the application and OnFileNew runs in the same call, so
        // TakeNewFromBranch can fetch it while the new document is being set up.
        m_app.m_pNewFromBranch = node;
        OnFileNew();
    });
    frame->show();
    frame->InitialUpdate();
    UpdateCommands();
    UpdateTitle();
    // Sent last, when the window is placed, shown and titled and the commands are up to date.
    emit frameCreated(frame);
    return frame;
}

// The document joins m_documents only after it has been set up. On failure the unique pointer
// destroys it and null is returned, without a window ever appearing.
CTesuDoc* CMainFrame::OnFileNew()
{
    auto doc = std::make_unique<CTesuDoc>(*this);
    if (!doc->OnNewDocument())
        return nullptr;
    CTesuDoc* created = doc.get();
    m_documents.push_back(std::move(doc));
    CreateFrame(*created);
    return created;
}

// A file that is already open is not loaded twice: its window is activated and the existing
// document returned. The comparison goes through QFileInfo, so different spellings of a path to
// one file count as the same. Null means the file could not be opened, which the recent list uses
// to drop the entry.
CTesuDoc* CMainFrame::OpenDocumentFile(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    for (const auto& doc : m_documents)
        if (!doc->PathName().isEmpty() && QFileInfo(doc->PathName()) == QFileInfo(full)) {
            if (CChildFrame* frame = FrameOf(*doc))
                m_pMdi->setActiveSubWindow(frame);
            return doc.get();
        }
    auto doc = std::make_unique<CTesuDoc>(*this);
    if (!doc->OnOpenDocument(full))
        return nullptr;
    CTesuDoc* opened = doc.get();
    m_documents.push_back(std::move(doc));
    m_recentFiles.Add(opened->PathName());
    RebuildRecentMenus();
    CreateFrame(*opened);
    return opened;
}

void CMainFrame::OnFileOpen()
{
    int selected = 0;
    const QString path = m_ui.OpenFileName(this, QStringLiteral("Open"), {kTesuFilter, QStringLiteral("All Files (*)")},
                                           selected);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// Asks for a name when told to, or when the document has no path yet; the dialog then proposes the
// title. False covers both a cancelled dialog and a failed save, and the callers that are about to
// close must take it as "do not close".
bool CMainFrame::SaveDocument(CTesuDoc& doc, bool askName)
{
    QString path = doc.PathName();
    if (askName || path.isEmpty()) {
        int selected = 0;
        QString proposed = path.isEmpty() ? doc.Title() : path;
        path = m_ui.SaveFileName(this, QStringLiteral("Save As"), proposed, {kTesuFilter}, selected,
                                 QStringLiteral("tesu"));
        if (path.isEmpty())
            return false;
    }
    if (!doc.OnSaveDocument(path))
        return false;
    // The path is read back from the document after saving. Only a successful save reaches the
    // recent list.
    m_recentFiles.Add(doc.PathName());
    RebuildRecentMenus();
    return true;
}

void CMainFrame::OnFileSave()
{
    if (CTesuDoc* doc = ActiveDocument())
        SaveDocument(*doc, false);
}

void CMainFrame::OnFileSaveAs()
{
    if (CTesuDoc* doc = ActiveDocument())
        SaveDocument(*doc, true);
}

void CMainFrame::OnFileClose()
{
    if (CTesuDoc* doc = ActiveDocument())
        CloseDocument(*doc, true);
}

// False means the document is still open, after a Cancel or a save that did not happen. After true
// the reference is dead and must not be used again. Pass ask as false only when the question has
// already been put, as OnCloseAll and closeEvent do through SaveModifiedDocuments.
bool CMainFrame::CloseDocument(CTesuDoc& doc, bool ask)
{
    if (ask && doc.IsModified()) {
        switch (m_ui.AskSaveChanges(this, doc.Title())) {
        case UiServices::SaveChoice::Save:
            if (!SaveDocument(doc, false))
                return false;
            break;
        case UiServices::SaveChoice::Discard:
            break;
        case UiServices::SaveChoice::Cancel:
            return false;
        }
    }
    // The window and its views go first (they stop their jobs), then the document.
    if (CChildFrame* frame = FrameOf(doc))
        delete frame;
    ForgetDocument(&doc);
    UpdateCommands();
    UpdateTitle();
    return true;
}

void CMainFrame::ForgetDocument(CTesuDoc* doc)
{
    // Erasing the entry destroys the document, since the vector holds its only owning pointer.
    std::erase_if(m_documents, [doc](const std::unique_ptr<CTesuDoc>& d) { return d.get() == doc; });
}

// Asks about each modified document in turn but closes none. With three of them answered Save,
// Discard and Cancel, the first is written, all three stay open and the result is false. Discard
// leaves the document marked as modified, so the callers then close without asking again.
bool CMainFrame::SaveModifiedDocuments()
{
    for (CTesuDoc* doc : Documents()) {
        if (!doc->IsModified())
            continue;
        // Brings the document's window forward, so the user sees what the question is about.
        if (CChildFrame* frame = FrameOf(*doc))
            m_pMdi->setActiveSubWindow(frame);
        switch (m_ui.AskSaveChanges(this, doc->Title())) {
        case UiServices::SaveChoice::Save:
            if (!SaveDocument(*doc, false))
                return false;
            break;
        case UiServices::SaveChoice::Discard:
            break;
        case UiServices::SaveChoice::Cancel:
            return false;
        }
    }
    return true;
}

void CMainFrame::OnCloseAll()
{
    // Every modified document is offered for saving first; a Cancel (or a save that did not
    // happen) keeps every document open.
    if (!SaveModifiedDocuments())
        return;
    for (CTesuDoc* doc : Documents())
        CloseDocument(*doc, false);
}

void CMainFrame::OnGenerateRandom()
{
    if (CTesuDoc* doc = ActiveDocument())
        doc->OnGenerateRandom();
}

void CMainFrame::OnEditCopy()
{
    CChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    // The tree copies its picture, or the selected text while one of its labels is edited.
    if (frame->TreeView()->hasFocus() || frame->TreeView()->IsEditingLabel())
        frame->TreeView()->OnEditCopy();
    else
        frame->PictureView()->OnEditCopy();
}

void CMainFrame::OnNextPane(bool)
{
    CChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    // Two panes: the next and the previous are the same, the other one.
    if (frame->TreeView()->hasFocus())
        frame->PictureView()->setFocus(Qt::TabFocusReason);
    else
        frame->TreeView()->setFocus(Qt::TabFocusReason);
}

void CMainFrame::OnWindowSplit()
{
    if (CChildFrame* frame = ActiveFrame())
        KeyboardSplit::Start(*frame->Splitter());
}

namespace {

// How far each window of a cascade lies from the one before: its title bar's height, so that
// every title stays in sight.
int CascadeStep(const QWidget& window)
{
    // The extra 4 pixels leave a small gap: a title bar 24 pixels high gives a step of 28.
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 4;
}

} // namespace

// The frame must already be in the area, as its viewport and window list are used here.
// CreateFrame calls this before show(), so the window appears in its final place.
void CMainFrame::PlaceNewWindow(CChildFrame& frame)
{
    // Below and right of the newest open window by one title bar's height, back at the top
    // left when that would leave too little of the new window in the area; sized to show its
    // picture, within the area.
    const QSize area = m_pMdi->viewport()->size();
    const int step = CascadeStep(frame);
    QPoint at(0, 0);
    const QList<QMdiSubWindow*> windows = m_pMdi->subWindowList(QMdiArea::CreationOrder);
    // Walks from the newest window back. The new frame is itself in the list and is skipped;
    // minimized and maximized windows are too, because their positions say nothing about the
    // cascade.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != &frame && !(*it)->isMinimized() && !(*it)->isMaximized()) {
            at = (*it)->pos() + QPoint(step, step);
            break;
        }
    QSize size = frame.InitialSize();
    // A hidden area has no size of its own yet.
    if (m_pMdi->isVisible() && area.width() > 0 && area.height() > 0) {
        // At least half of the window, in each direction, must fit. In an area 800 wide, with a
        // window 400 wide and a step of 28, a neighbour at x = 588 gives 616; 616 + 200 = 816
        // exceeds 800, so the window goes to the top left.
        if (at.x() + std::min(size.width(), area.width()) / 2 > area.width() ||
            at.y() + std::min(size.height(), area.height()) / 2 > area.height())
            at = QPoint(0, 0);
        size = size.boundedTo(area);
    }
    frame.resize(size);
    frame.move(at);
}

// The windows are taken from the bottom of the stack to the top, so the front window ends up
// furthest along the diagonal.
void CMainFrame::OnCascade()
{
    // Each window one title bar lower and further right than the one behind it, keeping its
    // own size as far as the area allows, so that no picture is cut to make room.
    const QSize area = m_pMdi->viewport()->size();
    int k = 0;
    for (QMdiSubWindow* window : m_pMdi->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        const int step = CascadeStep(*window);
        QPoint at(k * step, k * step);
        // At least four steps must remain right of and below the corner. With a step of 28 in an
        // 800 x 600 area, k = 17 still fits (476 + 112 = 588), while k = 18 does not (504 + 112 =
        // 616), so the nineteenth window starts again at the top left.
        if (at.x() + step * 4 > area.width() || at.y() + step * 4 > area.height()) {
            k = 0;
            at = QPoint(0, 0);
        }
        // Limits the size to what is left from the corner to the area's far edges. A window can
        // shrink here but not grow.
        window->resize(window->size().boundedTo(area - QSize(at.x(), at.y())));
        window->move(at);
        ++k;
    }
}

void CMainFrame::OnArrangeIcons()
{
    // Minimized document windows in a row along the bottom of the area.
    int x = 0;
    // Each window is moved right by the widths of those before it. The row does not wrap.
    for (QMdiSubWindow* window : m_pMdi->subWindowList())
        if (window->isMinimized()) {
            const QSize size = window->size();
            window->move(x, m_pMdi->viewport()->height() - size.height());
            x += size.width();
        }
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow*)
{
    UpdateCommands();
    UpdateTitle();
    UpdateMessagePane();
}

// Called when another window becomes active and when the active tree's thumbnails are switched on
// or off, since the notice depends on both.
void CMainFrame::UpdateMessagePane()
{
    CChildFrame* frame = ActiveFrame();
    if (frame && frame->TreeView()->ThumbnailsOff())
        m_pMessagePane->setText(tr("Ready. This tree has too many nodes for thumbnails: they are off."));
    else
        m_pMessagePane->setText(tr("Ready"));
}

QString CMainFrame::MessagePaneText() const
{
    return m_pMessagePane->text();
}

void CMainFrame::UpdateTitle()
{
    // The title names the active document and marks it when modified; the platform adds
    // the program's name after it, so the title does not repeat it.
    CTesuDoc* doc = ActiveDocument();
    setWindowTitle(doc ? doc->Title() + QStringLiteral("[*]") : QStringLiteral("Tesu"));
    // Works together with the "[*]" in the title above; with no document the mark is cleared.
    setWindowModified(doc && doc->IsModified());
}

// --- printing -----------------------------------------------------------------------------------

namespace {

// Prints the active pane of a document window: the picture, or the tree over its pages.
void PrintFrame(CChildFrame& frame, QPrinter& printer, bool tree)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    // The printable area in device pixels at the printer's resolution. Only its size is passed on,
    // with the origin at 0, 0, because a painter on a QPrinter starts at the corner of the
    // printable area unless full-page mode is set.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    if (!tree) {
        frame.PictureView()->PrintPage(painter, area);
        return;
    }
    CLeftView* view = frame.TreeView();
    // Comes before the page counts are asked for. The pages are numbered from 1, and newPage is
    // called between pages, not before the first: 2 across and 3 down make 6 pages and 5 calls.
    view->PreparePrinting();
    const int pages = view->PrintPagesAcross() * view->PrintPagesDown();
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            printer.newPage();
        view->PrintPage(painter, area, p);
    }
}

} // namespace

void CMainFrame::OnFilePrint()
{
    CChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    // Created on first use and then kept, so printing, preview and page setup share one printer
    // and its settings for as long as the window lives.
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Read before the dialog opens, because the dialog takes the focus away from the tree.
    const bool tree = frame->TreeView()->hasFocus();
    QPrintDialog dialog(m_pPrinter.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        PrintFrame(*frame, *m_pPrinter, tree);
}

void CMainFrame::OnFilePrintPreview()
{
    CChildFrame* frame = ActiveFrame();
    if (!frame)
        return;
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const bool tree = frame->TreeView()->hasFocus();
    QPrintPreviewDialog preview(m_pPrinter.get(), this);
    // The preview may ask for painting more than once, for example after a change of page layout.
    // The pane chosen before it opened is captured, so each pass prints the same thing.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [frame, tree](QPrinter* printer) { PrintFrame(*frame, *printer, tree); });
    preview.exec();
}

void CMainFrame::OnFilePrintSetup()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPageSetupDialog dialog(m_pPrinter.get(), this);
    dialog.exec();
}

// --- the input picture ------------------------------------------------------------------------

void CMainFrame::StopPictureUsers()
{
    // Documents whose expression does not use the picture keep working undisturbed. The load
    // commands ask for this stop before the picture is replaced, so no view computes from it
    // during the change.
    for (CTesuDoc* doc : Documents())
        if (doc->m_pExpression->m_bUsesPicture)
            doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
}

void CMainFrame::NotifyPictureUsers(int width, int height)
{
    for (CTesuDoc* doc : Documents()) {
        if (!doc->m_pExpression->m_bUsesPicture)
            continue;
        // A document that takes its resolution from the picture is told the new size and then has
        // its tree refreshed; the others keep their size and only need a plain refresh.
        if (doc->m_bUsePictureResolution) {
            doc->UpdateAllViews(nullptr, HINT_PICTURE_SIZE, PictureSizeParam(width, height));
            doc->UpdateAllViews(nullptr, HINT_TREE_REFRESH, 0);
        } else {
            doc->UpdateAllViews(nullptr, HINT_REFRESH);
        }
    }
}

void CMainFrame::PictureStatusChanged(const std::string& text)
{
    m_pPicturePane->SetFullText(QString::fromStdString(text));
    // The Unload command depends on the picture's file name, which may have changed along with the
    // text.
    UpdateCommands();
}

QString CMainFrame::PicturePaneText() const
{
    return m_pPicturePane->FullText();
}

void CMainFrame::OnLoadPicture()
{
    const QStringList filters = LoadImageTypeFilterEntries();
    if (filters.isEmpty()) {
        m_ui.Message(this, QStringLiteral("Tesu"), QStringLiteral("No picture types can be read."),
                     UiServices::Icon::Error);
        return;
    }
    int selected = m_inputPicture.FilterLoad();
    const QString path = m_ui.OpenFileName(this, QStringLiteral("Load picture"), filters, selected);
    if (path.isEmpty())
        return;
    // The dialog may report a negative index; it is stored as 0, the first filter. The choice is
    // kept even if the load below fails.
    m_inputPicture.SetFilterLoad(std::max(selected, 0));
    m_inputPicture.StopPictureUsers();
    m_inputPicture.LoadPicture(QFileInfo(path).absoluteFilePath().toStdString(), 1);
    // Sent whatever the outcome of the load, because the users were stopped before it and have to
    // be set going again.
    m_inputPicture.NotifyPictureUsers();
}

void CMainFrame::OnUnloadPicture()
{
    m_inputPicture.UnloadPicture();
}

// --- drops and closing ---------------------------------------------------------------------

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts anything that carries URLs; whether they name local files is checked at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    // Opening may show message boxes: not inside the drop.
    QTimer::singleShot(0, this, [this, files] { OnDropFiles(files); });
}

// Takes two routes. A single "photo.png" is loaded as the input picture, and so is a single
// "a.TESU", since the case must match. A single "a.tesu", or several files of any name, are opened
// as documents.
void CMainFrame::OnDropFiles(const QStringList& files)
{
    // One file whose name does not end in ".tesu" (compared as written) is a picture.
    if (files.size() == 1 && !files.first().endsWith(QLatin1String(".tesu"), Qt::CaseSensitive)) {
        m_inputPicture.StopPictureUsers();
        m_inputPicture.LoadPicture(QFileInfo(files.first()).absoluteFilePath().toStdString(), 0);
        m_inputPicture.NotifyPictureUsers();
        return;
    }
    // Several files: the pictures they name are recorded while they open, and the last one
    // named is loaded once at the end. When it fails, the picture loaded before stays, under
    // its own name.
    const std::string loadedBefore = m_inputPicture.FileName();
    // Setting 1 starts the recording. A value above 1 after the loop is taken to mean that at
    // least one document named a picture; if it is still 1, no load is made.
    m_inputPicture.SetDeferredLoads(1);
    m_inputPicture.SetQuietLoadErrors(false);
    for (const QString& file : files)
        OpenDocumentFile(file);
    m_inputPicture.SetQuietLoadErrors(false);
    if (m_inputPicture.DeferredLoads() > 1) {
        // The recording ends before the load, so that this one is carried out and not put off as
        // well.
        m_inputPicture.SetDeferredLoads(0);
        m_inputPicture.StopPictureUsers();
        // FileName() holds the last picture recorded by now, and a result other than 0 counts as a
        // failure.
        if (m_inputPicture.LoadPicture(m_inputPicture.FileName(), 1) != 0)
            m_inputPicture.SetFileName(loadedBefore);
        m_inputPicture.NotifyPictureUsers();
    }
    // Also ends the recording when no document named a picture and the block above was skipped.
    m_inputPicture.SetDeferredLoads(0);
}

// The questions all come before the first document is closed, so a Cancel leaves the window and
// its documents as they were. Once they are answered, the documents close without being asked
// about a second time.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!SaveModifiedDocuments()) {
        event->ignore();
        return;
    }
    for (CTesuDoc* doc : Documents())
        CloseDocument(*doc, false);
    event->accept();
}
