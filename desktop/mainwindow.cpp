// The main window: commands, menus, toolbar, status bar, documents, drops and the input picture.
#include "mainwindow.h"

#include "batchdialog.h"
#include "commands.h"
#include "displaycommands.h"
#include "document.h"
#include "documentwindow.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "generationstore.h"
#include "helpwindow.h"
#include "icons.h"
#include "imagetypes.h"
#include "keyboardsplit.h"
#include "messageboxsink.h"
#include "picturecommands.h"
#include "picturepane.h"
#include "picturepath.h"
#include "pictureview.h"
#include "printing.h"
#include "qtpicturedecoder.h"
#include "randomfunctionsdialog.h"
#include "settingsstore.h"
#include "textarchive.h"
#include "uiservices.h"
#include "variationswindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRandomGenerator>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUndoGroup>
#include <QWhatsThis>

#include <algorithm>

namespace {

// The file dialogs' entry for expression files.
QString TesuFilter()
{
    return QCoreApplication::translate("MainWindow", "Tesu Files (*.tesu)");
}

// The file dialogs' entry for pictures that carry their expression.
QString TesuPictureFilter()
{
    return QCoreApplication::translate("MainWindow", "Tesu pictures (*.png *.jpg *.jpeg *.tif *.tiff)");
}

// Where the main window's place and its bars are kept.
const std::string kMisc = "Misc";
const std::string kWindowGeometry = "WindowGeometry";
const std::string kWindowState = "WindowState";

// The commands that need an open document.
const char* const kDocumentCommands[] = {
    command::kGenerateRandom, command::kClose,     command::kCloseAll,    command::kSave,
    command::kSaveAs,         command::kSaveBitmap, command::kPrint,      command::kPrintPreview,
    command::kCopy,           command::kNextPane,  command::kPreviousPane, command::kCascade,
    command::kTile,           command::kArrangeIcons, command::kSplit,     command::kCustomCopy,
    command::kSaveCustomBitmap, command::kVariations,
};

// Commands whose work comes with later parts of the program: shown, but disabled.
const char* const kLaterCommands[] = {
    command::kArrangeByName, command::kAutoArrange, command::kLineUp,
};

const char* const kBackgroundCommands[] = {command::kBlackBackground, command::kDarkGrayBackground,
                                           command::kGrayBackground, command::kWhiteBackground};

// How far each window of a cascade lies from the one before: its title bar's height, so that
// every title stays in sight.
int CascadeStep(const QWidget& window)
{
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 4;
}

} // namespace

MainWindow::MainWindow(Random15& random, SettingsStore& store, UiServices& ui)
    : m_random(random), m_store(store), m_ui(ui), m_messages(std::make_unique<MessageBoxSink>(ui, this)),
      m_decoder(std::make_unique<QtPictureDecoder>()), m_printing(std::make_unique<Printing>())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(tr("Tesu"));
    setWindowIcon(TesuIcon(QStringLiteral("tesu"), "io.github.tesu.Tesu"));
    setAcceptDrops(true);

    // The catalogue's start-up step loads the generation settings.
    InitCatalogueFromStore(m_generationSettings, &m_store);
    m_viewSettings.Load(m_store);
    m_recentFiles.Load(m_store);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("documentArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdi);
    m_undoGroup = new QUndoGroup(this);

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    RebuildRecentMenus();

    m_inputPicture.SetMessageSink(m_messages.get());
    m_inputPicture.SetDecoder(m_decoder.get());
    m_inputPicture.SetPictureUsers(this);
    m_inputPicture.SetFilterLoad(m_viewSettings.FilterLoad);
    m_inputPicture.SetDisplaySize(m_viewSettings.DisplayX, m_viewSettings.DisplayY);
    m_inputPicture.MakeBlankPicture();

    // Command states follow what they depend on, told by signals: the active window, the
    // undo state, the clipboard, the focus (label editing), the input picture.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainWindow::FollowActiveWindow);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainWindow::UpdateActions);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::UpdateActions);
    ShowDocumentMenus(false);
    UpdateActions();
}

MainWindow::~MainWindow()
{
    // Where the window was and what it showed, for the next start: only a window that was
    // shown has a place worth keeping.
    if (m_wasShown)
        SaveWindowLayout();
    // The windows go first (their views let their calculations go), then the documents.
    disconnect(m_mdi, nullptr, this, nullptr);
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QApplication::clipboard(), nullptr, this, nullptr);
    // Each window takes its document with it.
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        delete window;
    m_viewSettings.FilterLoad = m_inputPicture.FilterLoad();
    m_viewSettings.SaveOnExit(m_store);
    m_recentFiles.Save(m_store);
    m_inputPicture.SetPictureUsers(nullptr);
}

// --- commands, menus, toolbar, status bar ------------------------------------------------------

QAction* MainWindow::AddCommand(const char* name, void (MainWindow::*handler)())
{
    QAction* action = MakeCommandAction(name, this);
    addAction(action);   // shortcuts work whichever menus show
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    m_actions.insert(QString::fromLatin1(name), action);
    return action;
}

void MainWindow::AdoptCommand(const char* name, QAction* action)
{
    SetUpCommandAction(*action, name);
    addAction(action);
    m_actions.insert(QString::fromLatin1(name), action);
}

QAction* MainWindow::Action(const char* name) const
{
    return m_actions.value(QString::fromLatin1(name), nullptr);
}

void MainWindow::Trigger(const char* name)
{
    UpdateActions();
    if (QAction* action = Action(name); action && action->isEnabled())
        action->trigger();
}

void MainWindow::CreateActions()
{
    AddCommand(command::kNew);
    connect(Action(command::kNew), &QAction::triggered, this, [this] { NewDocument(); });
    AddCommand(command::kNewRandom);
    connect(Action(command::kNewRandom), &QAction::triggered, this, [this] { NewRandomDocument(); });
    AddCommand(command::kGenerateRandom, &MainWindow::GenerateRandom);
    AddCommand(command::kVariations, &MainWindow::ShowVariations);
    AddCommand(command::kOpen, &MainWindow::Open);
    AddCommand(command::kClose, &MainWindow::Close);
    AddCommand(command::kCloseAll, &MainWindow::CloseAll);
    AddCommand(command::kSave, &MainWindow::Save);
    AddCommand(command::kSaveAs, &MainWindow::SaveAs);
    AddCommand(command::kSaveBitmap);
    connect(Action(command::kSaveBitmap), &QAction::triggered, this, [this] {
        if (DocumentWindow* window = ActiveWindow(); window && FinishEditing(window->GetDocument()))
            window->GetPictureView()->SaveBitmap();
    });
    AddCommand(command::kSaveCustomBitmap);
    connect(Action(command::kSaveCustomBitmap), &QAction::triggered, this, [this] {
        if (DocumentWindow* window = ActiveWindow(); window && FinishEditing(window->GetDocument()))
            OpenCustomSave(*this);
    });
    AddCommand(command::kLoadPicture, &MainWindow::LoadPicture);
    // The File menu of open documents names the same command "&Load Picture...".
    m_loadPictureInFileMenu = new QAction(tr("&Load Picture..."), this);
    m_loadPictureInFileMenu->setObjectName(QStringLiteral("loadPictureInFileMenu"));
    m_loadPictureInFileMenu->setIcon(Action(command::kLoadPicture)->icon());
    m_loadPictureInFileMenu->setStatusTip(CommandPrompt(command::kLoadPicture));
    connect(m_loadPictureInFileMenu, &QAction::triggered, this, &MainWindow::LoadPicture);
    AddCommand(command::kUnloadPicture, &MainWindow::UnloadPicture);
    AddCommand(command::kBatch, &MainWindow::Batch);
    AddCommand(command::kPrint, &MainWindow::Print);
    AddCommand(command::kPrintPreview, &MainWindow::PrintPreview);
    AddCommand(command::kPrintSetup, &MainWindow::PrintSetup);
    AddCommand(command::kExit);
    connect(Action(command::kExit), &QAction::triggered, this, &QWidget::close);

    // Undo and Redo are the group's own: they follow the active document's stack and name the
    // step they take back or again ("Undo Edit node").
    AdoptCommand(command::kUndo, m_undoGroup->createUndoAction(this, CommandMenuText(command::kUndo)));
    AdoptCommand(command::kRedo, m_undoGroup->createRedoAction(this, CommandMenuText(command::kRedo)));
    AddCommand(command::kCut, &MainWindow::Cut);
    AddCommand(command::kCopy, &MainWindow::Copy);
    AddCommand(command::kPaste, &MainWindow::Paste);
    AddCommand(command::kCustomCopy);
    connect(Action(command::kCustomCopy), &QAction::triggered, this, [this] {
        if (DocumentWindow* window = ActiveWindow(); window && FinishEditing(window->GetDocument()))
            OpenCustomCopy(*this);
    });

    QAction* toolbar = AddCommand(command::kToolbar);
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    connect(toolbar, &QAction::triggered, this, [this](bool on) {
        m_toolBar->setVisible(on);
        UpdateActions();
    });
    QAction* status = AddCommand(command::kStatusBar);
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    AddCommand(command::kWelcome);
    connect(Action(command::kWelcome), &QAction::triggered, this, &MainWindow::welcomeRequested);
    AddCommand(command::kArrangeByName);
    AddCommand(command::kAutoArrange);
    AddCommand(command::kLineUp);

    AddCommand(command::kPictureSettings);
    connect(Action(command::kPictureSettings), &QAction::triggered, this, [this] { OpenDisplaySettings(*this); });
    AddCommand(command::kTreeSettings);
    connect(Action(command::kTreeSettings), &QAction::triggered, this, [this] { OpenTreeSettings(*this); });
    QAction* fit = AddCommand(command::kFitToWindow);
    fit->setCheckable(true);
    fit->setChecked(m_viewSettings.FitToWindow != 0);
    connect(fit, &QAction::triggered, this, [this](bool on) {
        m_viewSettings.FitToWindow = on ? 1 : 0;
        m_viewSettings.SaveFitToWindow(m_store);
        for (QMdiSubWindow* window : m_mdi->subWindowList())
            if (auto* documentWindow = qobject_cast<DocumentWindow*>(window))
                documentWindow->GetPictureView()->SetFitToWindow(on);
    });
    AddCommand(command::kFunctionCreation, &MainWindow::FunctionCreation);

    AddCommand(command::kCascade, &MainWindow::Cascade);
    AddCommand(command::kTile);
    connect(Action(command::kTile), &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);
    AddCommand(command::kArrangeIcons, &MainWindow::ArrangeIcons);
    // Two panes: the next and the previous are the same, the other one.
    AddCommand(command::kNextPane, &MainWindow::NextPane);
    AddCommand(command::kPreviousPane, &MainWindow::NextPane);
    AddCommand(command::kSplit, &MainWindow::Split);

    for (const char* name : kBackgroundCommands) {
        QAction* action = AddCommand(name);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, name] {
            if (DocumentWindow* window = ActiveWindow())
                window->SetBackground(name);
            UpdateActions();
        });
    }

    AddCommand(command::kHelpTopics);
    connect(Action(command::kHelpTopics), &QAction::triggered, this, [] { HelpWindow::ShowPage(); });
    AddCommand(command::kWhatsThis);
    connect(Action(command::kWhatsThis), &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
    AddCommand(command::kHelp);
    connect(Action(command::kHelp), &QAction::triggered, this, [this] { HelpWindow::ShowPage(ContextHelpPage()); });
    AddCommand(command::kAbout);
    connect(Action(command::kAbout), &QAction::triggered, this, &MainWindow::aboutRequested);

    for (int k = 0; k < RecentFileList::kSize; ++k) {
        auto* action = new QAction(this);
        action->setObjectName(QStringLiteral("recentFile%1").arg(k + 1));
        action->setStatusTip(tr("Open this document"));
        connect(action, &QAction::triggered, this, [this, k] {
            if (k < m_recentFiles.Files().size()) {
                const QString path = m_recentFiles.Files()[k];
                if (!OpenDocumentFile(path)) {
                    m_recentFiles.Remove(path);
                    RebuildRecentMenus();
                }
            }
        });
        m_recentActions.push_back(action);
    }
    m_noRecentFile = new QAction(tr("Recent File"), this);
    m_noRecentFile->setEnabled(false);

    m_windowList = new QActionGroup(this);
}

void MainWindow::CreateMenus()
{
    auto addRecent = [this](QMenu* menu) {
        menu->addAction(m_noRecentFile);
        for (QAction* action : m_recentActions)
            menu->addAction(action);
    };
    m_fileMenuEmpty = new QMenu(tr("&File"), this);
    for (const char* name : {command::kNew, command::kNewRandom, command::kOpen, command::kLoadPicture,
                             command::kUnloadPicture, command::kBatch})
        m_fileMenuEmpty->addAction(Action(name));
    m_fileMenuEmpty->addSeparator();
    m_fileMenuEmpty->addAction(Action(command::kPrintSetup));
    m_fileMenuEmpty->addSeparator();
    addRecent(m_fileMenuEmpty);
    m_fileMenuEmpty->addSeparator();
    m_fileMenuEmpty->addAction(Action(command::kExit));

    m_fileMenu = new QMenu(tr("&File"), this);
    for (const char* name : {command::kNew, command::kNewRandom, command::kGenerateRandom, command::kOpen,
                             command::kClose, command::kCloseAll, command::kSave, command::kSaveAs,
                             command::kSaveBitmap, command::kSaveCustomBitmap})
        m_fileMenu->addAction(Action(name));
    m_fileMenu->addAction(m_loadPictureInFileMenu);
    m_fileMenu->addAction(Action(command::kUnloadPicture));
    m_fileMenu->addAction(Action(command::kBatch));
    m_fileMenu->addSeparator();
    for (const char* name : {command::kPrint, command::kPrintPreview, command::kPrintSetup})
        m_fileMenu->addAction(Action(name));
    m_fileMenu->addSeparator();
    addRecent(m_fileMenu);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(Action(command::kExit));

    m_editMenu = new QMenu(tr("&Edit"), this);
    m_editMenu->addAction(Action(command::kUndo));
    m_editMenu->addAction(Action(command::kRedo));
    m_editMenu->addSeparator();
    for (const char* name : {command::kCut, command::kCopy, command::kPaste, command::kCustomCopy})
        m_editMenu->addAction(Action(name));
    m_editMenu->addSeparator();
    m_editMenu->addAction(Action(command::kVariations));

    m_viewMenu = new QMenu(tr("&View"), this);
    for (const char* name : {command::kToolbar, command::kStatusBar, command::kWelcome})
        m_viewMenu->addAction(Action(name));
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(Action(command::kFitToWindow));
    m_viewMenu->addSeparator();
    QMenu* arrange = m_viewMenu->addMenu(tr("Arrange &Icons"));
    arrange->addAction(Action(command::kArrangeByName));
    arrange->addSeparator();
    arrange->addAction(Action(command::kAutoArrange));
    m_viewMenu->addAction(Action(command::kLineUp));

    m_settingsMenu = new QMenu(tr("&Settings"), this);
    for (const char* name : {command::kPictureSettings, command::kTreeSettings, command::kFunctionCreation})
        m_settingsMenu->addAction(Action(name));

    m_windowMenu = new QMenu(tr("&Window"), this);
    m_backgroundMenu = new QMenu(tr("&Background"), this);
    for (const char* name : kBackgroundCommands)
        m_backgroundMenu->addAction(Action(name));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::UpdateWindowMenu);

    // What's This is reached by its toolbar button and Shift+F1, not from this menu.
    m_helpMenu = new QMenu(tr("&Help"), this);
    m_helpMenu->addAction(Action(command::kHelpTopics));
    m_helpMenu->addSeparator();
    m_helpMenu->addAction(Action(command::kAbout));
    UpdateWindowMenu();
}

QString MainWindow::ContextHelpPage() const
{
    if (qobject_cast<VariationsWindow*>(QApplication::activeWindow()))
        return QStringLiteral("variations.html");
    return ActiveWindow() ? QStringLiteral("editing.html") : QString();
}

void MainWindow::UpdateWindowMenu()
{
    // The arrangement commands, the backgrounds, and one entry per open document, the active
    // one checked, as Qt's multiple-document example lists them.
    m_windowMenu->clear();
    for (const char* name : {command::kCascade, command::kTile, command::kArrangeIcons, command::kNextPane,
                             command::kSplit})
        m_windowMenu->addAction(Action(name));
    m_windowMenu->addSeparator();
    // clear() leaves submenus alive: the one submenu is kept and added again.
    m_windowMenu->addMenu(m_backgroundMenu);
    for (QAction* action : m_windowList->actions())
        delete action;
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    for (int i = 0; i < windows.size(); ++i) {
        auto* window = qobject_cast<DocumentWindow*>(windows[i]);
        if (!window)
            continue;
        // The title as the window's own shows it, "*" after a modified document's name.
        QString title = window->GetDocument().Title() + (window->isWindowModified() ? QStringLiteral("*") : QString());
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(title) : QStringLiteral("%1 %2").arg(i + 1).arg(title);
        QAction* action = m_windowMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(window == m_mdi->activeSubWindow());
        m_windowList->addAction(action);
        connect(action, &QAction::triggered, this, [this, guard = QPointer<DocumentWindow>(window)] {
            if (guard)
                m_mdi->setActiveSubWindow(guard);
        });
    }
}

void MainWindow::ShowDocumentMenus(bool show)
{
    if (m_menusBuilt && m_documentMenus == show)
        return;
    m_menusBuilt = true;
    m_documentMenus = show;
    QMenuBar* bar = menuBar();
    bar->clear();
    if (show) {
        for (QMenu* menu : {m_fileMenu, m_editMenu, m_viewMenu, m_settingsMenu, m_windowMenu, m_helpMenu})
            bar->addMenu(menu);
    } else {
        for (QMenu* menu : {m_fileMenuEmpty, m_viewMenu, m_settingsMenu, m_helpMenu})
            bar->addMenu(menu);
    }
}

QMenu* MainWindow::MenuOf(const QString& title) const
{
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

void MainWindow::CreateToolBar()
{
    m_toolBar = addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_toolBar->setIconSize(QSize(24, 24));
    const char* const buttons[] = {command::kNew,    command::kNewRandom, command::kGenerateRandom, command::kVariations, nullptr,
                                   command::kOpen,   command::kSaveAs,    command::kSave,           nullptr,
                                   command::kCopy,   command::kUndo,      nullptr,                  command::kPrint,
                                   nullptr,          command::kBlackBackground, command::kDarkGrayBackground,
                                   command::kGrayBackground, command::kWhiteBackground, nullptr,
                                   command::kFunctionCreation, command::kBatch, nullptr, command::kHelpTopics,
                                   command::kWhatsThis};
    for (const char* name : buttons) {
        if (!name)
            m_toolBar->addSeparator();
        else
            m_toolBar->addAction(Action(name));
    }
}

void MainWindow::CreateStatusBar()
{
    m_messagePane = new QLabel(tr("Ready"), this);
    m_messagePane->setObjectName(QStringLiteral("messagePane"));
    // The picture's name sits at the right end, as wide as it needs up to what the prompts
    // leave, elided in the middle beyond that.
    m_picturePane = new PicturePane(tr("No picture loaded"), this);
    m_picturePane->setObjectName(QStringLiteral("picturePane"));
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->addPermanentWidget(m_picturePane);
}

void MainWindow::RebuildRecentMenus()
{
    const QStringList& files = m_recentFiles.Files();
    m_noRecentFile->setVisible(files.isEmpty());
    for (int k = 0; k < RecentFileList::kSize; ++k) {
        QAction* action = m_recentActions[static_cast<std::size_t>(k)];
        if (k < files.size()) {
            QString shown = files[k];
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            action->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(shown));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

bool MainWindow::ToolBarHidden() const
{
    // Before the window first shows, every child counts as hidden; only one hidden on purpose
    // (by the command or a restored layout) is.
    return m_toolBar->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_toolBar->isHidden();
}

void MainWindow::UpdateActions()
{
    DocumentWindow* window = ActiveWindow();
    const bool document = window != nullptr;
    for (const char* name : kDocumentCommands)
        Action(name)->setEnabled(document);
    for (const char* name : kLaterCommands)
        Action(name)->setEnabled(false);
    for (const char* name : kBackgroundCommands) {
        Action(name)->setEnabled(document);
        Action(name)->setChecked(document && window->HasBackground(name));
    }
    Action(command::kUnloadPicture)->setEnabled(!m_inputPicture.FileName().empty());
    const ExpressionTreeView* tree = document ? window->TreeView() : nullptr;
    Action(command::kCut)->setEnabled(tree && (tree->IsEditingLabel() || tree->currentIndex().isValid()));
    Action(command::kPaste)->setEnabled(tree && tree->CanPaste());
    Action(command::kToolbar)->setChecked(!ToolBarHidden());
    ShowDocumentMenus(!m_mdi->subWindowList().isEmpty());
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The system's gray is read when its background command runs; its check mark follows the
    // system's colours when they change. The actions exist once the menus are built.
    const bool colours = event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    if (colours && m_menusBuilt)
        UpdateActions();
}

void MainWindow::Batch()
{
    // Modal over the main window without a nested loop here; it deletes itself when it closes.
    if (auto* open = findChild<BatchDialog*>(); open && open->isVisible()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new BatchDialog(*this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void MainWindow::FunctionCreation()
{
    // Modal over the main window; OK changes the settings of the next random trees and stores them.
    auto* dialog = new RandomFunctionsDialog(*this, m_generationSettings, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &RandomFunctionsDialog::confirmed, this, [this](const GenerationSettings& settings) {
        m_generationSettings = settings;
        SaveGenerationSettings(m_store, m_generationSettings);
    });
    dialog->show();
}

// --- documents -----------------------------------------------------------------------------------

std::vector<Document*> MainWindow::Documents() const
{
    // The area's windows in the order they were opened, each holding its document.
    std::vector<Document*> documents;
    for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (auto* documentWindow = qobject_cast<DocumentWindow*>(window))
            documents.push_back(&documentWindow->GetDocument());
    return documents;
}

DocumentWindow* MainWindow::WindowOf(const Document& document) const
{
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (auto* documentWindow = qobject_cast<DocumentWindow*>(window);
            documentWindow && &documentWindow->GetDocument() == &document)
            return documentWindow;
    return nullptr;
}

DocumentWindow* MainWindow::ActiveWindow() const
{
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    if (!window) {
        // Without focus in the area (a dialog in front) the topmost window counts.
        const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::StackingOrder);
        window = windows.isEmpty() ? nullptr : windows.last();
    }
    return qobject_cast<DocumentWindow*>(window);
}

Document* MainWindow::ActiveDocument() const
{
    DocumentWindow* window = ActiveWindow();
    return window ? &window->GetDocument() : nullptr;
}

Document* MainWindow::AddDocument(std::unique_ptr<Document> document)
{
    Document& added = *document;
    m_undoGroup->addStack(added.UndoStack());
    auto* window = new DocumentWindow(*this, std::move(document));
    window->setWindowIcon(windowIcon());
    m_mdi->addSubWindow(window);
    PlaceNewWindow(*window);
    connect(&added, &Document::titleChanged, this, &MainWindow::UpdateTitle);
    connect(&added, &Document::modificationChanged, this, &MainWindow::UpdateTitle);
    connect(window, &QMdiSubWindow::windowStateChanged, this, &MainWindow::UpdateTitle);
    // A window closed by a command, its title bar or its system menu has left the area.
    connect(window, &DocumentWindow::closed, this, [this] { FollowActiveWindow(m_mdi->activeSubWindow()); });
    ExpressionTreeView* tree = window->TreeView();
    connect(tree, &ExpressionTreeView::thumbnailsOffChanged, this, &MainWindow::UpdateMessagePane);
    connect(tree, &ExpressionTreeView::statusMessage, this,
            [this](const QString& message) { statusBar()->showMessage(message); });
    connect(tree, &ExpressionTreeView::newPictureFromBranch, this,
            [this](const ExprNode* node) { NewDocumentFromBranch(node); });
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &MainWindow::UpdateActions);
    connect(tree, &ExpressionTreeView::settingsRequested, this, [this] { Trigger(command::kTreeSettings); });
    PictureView* picture = window->GetPictureView();
    connect(picture, &PictureView::settingsRequested, this, [this] { Trigger(command::kPictureSettings); });
    connect(picture, &PictureView::customCopyRequested, this, [this] { Trigger(command::kCustomCopy); });
    connect(picture, &PictureView::customSaveRequested, this, [this] { Trigger(command::kSaveCustomBitmap); });
    picture->ContextMenu()->addSeparator();
    picture->ContextMenu()->addAction(Action(command::kFitToWindow));
    picture->ContextMenu()->addAction(Action(command::kVariations));
    tree->TreeMenu()->addSeparator();
    tree->TreeMenu()->addAction(Action(command::kVariations));
    window->show();
    m_mdi->setActiveSubWindow(window);
    UpdateActions();
    UpdateTitle();
    UpdateMessagePane();
    emit windowCreated(window);
    return &added;
}

void MainWindow::PlaceNewWindow(DocumentWindow& window)
{
    // Below and right of the newest open window by one title bar's height, back at the top
    // left when the new window would not lie wholly in the area there; sized to show its
    // picture and its tree's labels, within the area.
    const QSize area = m_mdi->viewport()->size();
    const int step = CascadeStep(window);
    QPoint at(0, 0);
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != &window && !(*it)->isMinimized() && !(*it)->isMaximized()) {
            at = (*it)->pos() + QPoint(step, step);
            break;
        }
    QSize size = window.FittingSize();
    // A hidden area has no size of its own yet.
    if (m_mdi->isVisible() && area.width() > 0 && area.height() > 0) {
        size = size.boundedTo(area);
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
    }
    window.resize(size);
    window.move(at);
}

Document* MainWindow::NewDocument()
{
    auto document = std::make_unique<Document>(*this);
    if (!document->StartDefault())
        return nullptr;
    return AddDocument(std::move(document));
}

Document* MainWindow::NewRandomDocument()
{
    auto document = std::make_unique<Document>(*this);
    if (!document->StartRandom())
        return nullptr;
    Document* added = AddDocument(std::move(document));
    ReportSkippedDull(*added);
    return added;
}

void MainWindow::ReportSkippedDull(const Document& document)
{
    if (const int skipped = document.SkippedDullPictures(); skipped > 0)
        statusBar()->showMessage(tr("Dull pictures skipped: %1").arg(skipped), 5000);
}

Document* MainWindow::NewDocumentFromBranch(const ExprNode* branch)
{
    auto document = std::make_unique<Document>(*this);
    document->StartFromBranch(branch);
    return AddDocument(std::move(document));
}

Document* MainWindow::OpenDocumentFile(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    for (Document* document : Documents())
        if (!document->FilePath().isEmpty() && QFileInfo(document->FilePath()) == QFileInfo(full)) {
            if (DocumentWindow* window = WindowOf(*document))
                m_mdi->setActiveSubWindow(window);
            return document;
        }
    auto document = std::make_unique<Document>(*this);
    if (!document->Open(full))
        return nullptr;
    // A picture's expression opens without a file of its own.
    if (!document->FilePath().isEmpty()) {
        m_recentFiles.Add(document->FilePath());
        RebuildRecentMenus();
    }
    return AddDocument(std::move(document));
}

void MainWindow::Open()
{
    int selected = 0;
    const QString path = m_ui.OpenFileName(this, tr("Open"), {TesuFilter(), TesuPictureFilter(), tr("All Files (*)")}, selected);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

bool MainWindow::FinishEditing(Document& document)
{
    DocumentWindow* window = WindowOf(document);
    return !window || window->TreeView()->FinishEditing();
}

bool MainWindow::SaveDocument(Document& document, bool askName)
{
    if (!FinishEditing(document))
        return false;
    QString path = document.FilePath();
    if (askName || path.isEmpty()) {
        int selected = 0;
        const QString proposed = path.isEmpty() ? document.Title() : path;
        path = m_ui.SaveFileName(this, tr("Save As"), proposed, {TesuFilter()}, selected, QStringLiteral("tesu"));
        if (path.isEmpty())
            return false;
    }
    if (!document.Save(path))
        return false;
    m_recentFiles.Add(document.FilePath());
    RebuildRecentMenus();
    return true;
}

void MainWindow::Save()
{
    if (Document* document = ActiveDocument())
        SaveDocument(*document, false);
}

void MainWindow::SaveAs()
{
    if (Document* document = ActiveDocument())
        SaveDocument(*document, true);
}

void MainWindow::Close()
{
    if (Document* document = ActiveDocument())
        CloseDocument(*document, true);
}

bool MainWindow::CloseDocument(Document& document, bool ask)
{
    DocumentWindow* window = WindowOf(document);
    if (!window)
        return false;
    // Asking goes through the window's close, as a click on its title bar does; a window
    // that closes goes at once, with its views and then its document.
    if (ask && !window->close())
        return false;
    delete window;
    FollowActiveWindow(m_mdi->activeSubWindow());
    return true;
}

bool MainWindow::MayClose(Document& document)
{
    if (!document.IsModified())
        return true;
    switch (m_ui.AskSaveChanges(this, document.Title())) {
    case UiServices::SaveChoice::Save:
        return SaveDocument(document, false);
    case UiServices::SaveChoice::Discard:
        return true;
    case UiServices::SaveChoice::Cancel:
        return false;
    }
    return false;
}

bool MainWindow::SaveModifiedDocuments()
{
    // Open label edits are entered first, in every window: asking brings each window to the
    // front in turn, and the others' editors would otherwise be entered as they lose the focus.
    for (Document* document : Documents())
        if (!FinishEditing(*document))
            return false;
    for (Document* document : Documents()) {
        if (!document->IsModified())
            continue;
        if (DocumentWindow* window = WindowOf(*document))
            m_mdi->setActiveSubWindow(window);
        if (!MayClose(*document))
            return false;
    }
    return true;
}

void MainWindow::CloseAll()
{
    // Every modified document is offered for saving first; a Cancel (or a save that did not
    // happen) keeps every document open.
    if (!SaveModifiedDocuments())
        return;
    for (Document* document : Documents())
        CloseDocument(*document, false);
}

void MainWindow::GenerateRandom()
{
    if (Document* document = ActiveDocument(); document && FinishEditing(*document) && document->GenerateRandom())
        ReportSkippedDull(*document);
}

void MainWindow::ShowVariations()
{
    Document* document = ActiveDocument();
    if (!document || !FinishEditing(*document))
        return;
    // One Variations window a document: a second request brings it forward.
    for (VariationsWindow* open : findChildren<VariationsWindow*>())
        if (open->TargetDocument() == document) {
            open->FollowDocument();
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
    VariationsWindow::Services services;
    services.settings = &m_generationSettings;
    services.picture = &m_inputPicture;
    services.newSeed = [] { return QRandomGenerator::global()->generate(); };
    services.graftSource = [this, document]() -> VariationsWindow::Services::Graft {
        // The most recently active other document gives the branches to graft.
        const QList<QMdiSubWindow*> windows = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto window = windows.rbegin(); window != windows.rend(); ++window)
            if (auto* other = qobject_cast<DocumentWindow*>(*window); other && &other->GetDocument() != document)
                return {ToEditTree(other->GetDocument().Tree().GetRoot()), other->GetDocument().Title()};
        return {};
    };
    services.pictureSize = [this, document] {
        DocumentWindow* window = WindowOf(*document);
        return window ? window->GetPictureView()->PictureSize() : QSize(1, 1);
    };
    auto* variations = new VariationsWindow(*document, std::move(services), this);
    connect(variations, &VariationsWindow::openRequested, this,
            [this](const ExprNode* root) { NewDocumentFromBranch(root); });
    variations->show();
}

void MainWindow::Copy()
{
    DocumentWindow* window = ActiveWindow();
    if (!window)
        return;
    // The tree copies its branch (and its picture), or the selected text while a label is
    // edited; otherwise the picture is copied.
    ExpressionTreeView* tree = window->TreeView();
    if (tree->hasFocus() || tree->IsEditingLabel())
        tree->Copy();
    else
        window->GetPictureView()->Copy();
}

void MainWindow::Cut()
{
    if (DocumentWindow* window = ActiveWindow())
        window->TreeView()->Cut();
}

void MainWindow::Paste()
{
    if (DocumentWindow* window = ActiveWindow())
        window->TreeView()->Paste();
}

void MainWindow::NextPane()
{
    DocumentWindow* window = ActiveWindow();
    if (!window)
        return;
    if (window->TreeView()->hasFocus())
        window->GetPictureView()->setFocus(Qt::TabFocusReason);
    else
        window->TreeView()->setFocus(Qt::TabFocusReason);
}

void MainWindow::Split()
{
    if (DocumentWindow* window = ActiveWindow())
        KeyboardSplit::Start(*window->Splitter());
}

void MainWindow::Cascade()
{
    // Each window one title bar lower and further right than the one behind it, at the size
    // that shows its picture and its tree's labels as far as the area allows (windows made
    // small by Tile grow back), so that no picture is cut to make room.
    const QSize area = m_mdi->viewport()->size();
    int k = 0;
    for (QMdiSubWindow* window : m_mdi->subWindowList(QMdiArea::StackingOrder)) {
        if (window->isMinimized())
            continue;
        if (window->isMaximized())
            window->showNormal();
        const int step = CascadeStep(*window);
        QPoint at(k * step, k * step);
        if (at.x() + step * 4 > area.width() || at.y() + step * 4 > area.height()) {
            k = 0;
            at = QPoint(0, 0);
        }
        auto* documentWindow = qobject_cast<DocumentWindow*>(window);
        const QSize fitting = documentWindow ? documentWindow->FittingSize() : window->size();
        window->resize(fitting.boundedTo(area - QSize(at.x(), at.y())));
        window->move(at);
        ++k;
    }
}

void MainWindow::ArrangeIcons()
{
    // Minimized document windows in a row along the bottom of the area.
    int x = 0;
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (window->isMinimized()) {
            const QSize size = window->size();
            window->move(x, m_mdi->viewport()->height() - size.height());
            x += size.width();
        }
}

void MainWindow::FollowActiveWindow(QMdiSubWindow* window)
{
    if (auto* documentWindow = qobject_cast<DocumentWindow*>(window))
        m_undoGroup->setActiveStack(documentWindow->GetDocument().UndoStack());
    else if (Documents().empty())
        m_undoGroup->setActiveStack(nullptr);
    UpdateActions();
    UpdateTitle();
    UpdateMessagePane();
}

void MainWindow::UpdateTitle()
{
    // The title names the active document and marks it when modified; the platform adds the
    // program's name after it. A maximised window puts its own title after the main window's
    // ("main - [document]"): the main window's stays empty then, and the document's is the one.
    Document* document = ActiveDocument();
    DocumentWindow* window = ActiveWindow();
    if (window && window->isMaximized())
        setWindowTitle(QString());
    else
        setWindowTitle(document ? document->Title() + QStringLiteral("[*]") : tr("Tesu"));
    setWindowModified(document && document->IsModified());
}

void MainWindow::UpdateMessagePane()
{
    DocumentWindow* window = ActiveWindow();
    if (window && window->TreeView()->ThumbnailsOff())
        m_messagePane->setText(tr("Ready. This tree has too many nodes for thumbnails: they are off."));
    else
        m_messagePane->setText(tr("Ready"));
}

QString MainWindow::MessagePaneText() const
{
    return m_messagePane->text();
}

// --- printing -----------------------------------------------------------------------------------

void MainWindow::Print()
{
    if (DocumentWindow* window = ActiveWindow(); window && FinishEditing(window->GetDocument()))
        m_printing->Print(*this, *window, this);
}

void MainWindow::PrintPreview()
{
    if (DocumentWindow* window = ActiveWindow(); window && FinishEditing(window->GetDocument()))
        m_printing->Preview(*this, *window, this);
}

void MainWindow::PrintSetup()
{
    m_printing->PageSetup(this);
}

// --- the input picture ----------------------------------------------------------------------------

void MainWindow::StopPictureUsers()
{
    // Calculations hold the picture they read: a new one may come at once.
}

void MainWindow::NotifyPictureUsers(int width, int height)
{
    for (Document* document : Documents())
        if (document->Tree().m_usesPicture)
            document->InputPictureChanged(QSize(width, height));
}

void MainWindow::PictureStatusChanged(const std::string& text)
{
    // The core's words for no picture are shown as the program's own, to be translated.
    m_picturePane->SetFullText(m_inputPicture.FileName().empty() ? tr("No picture loaded")
                                                                 : QString::fromStdString(text));
    UpdateActions();
}

QString MainWindow::PicturePaneText() const
{
    return m_picturePane->FullText();
}

void MainWindow::LoadPicture()
{
    const QStringList filters = LoadImageTypeFilterEntries();
    if (filters.isEmpty()) {
        m_ui.Message(this, tr("Tesu"), tr("No picture types can be read."), UiServices::Icon::Error);
        return;
    }
    int selected = m_inputPicture.FilterLoad();
    const QString path = m_ui.OpenFileName(this, tr("Load picture"), filters, selected);
    if (path.isEmpty())
        return;
    m_inputPicture.SetFilterLoad(std::max(selected, 0));
    LoadChosenPicture(path, 1);
}

void MainWindow::LoadChosenPicture(const QString& path, int mode)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    // The ".tesu" text ends a picture's name at "," or "]": a document would be saved naming
    // another file than this one.
    if (!IsNameablePicturePath(fullPath.toStdString())) {
        m_ui.Message(this, tr("Tesu"),
                     tr("The picture \"%1\" cannot be used: a .tesu file cannot name a picture whose path "
                        "holds \",\" or \"]\".\n\nRename the file or its folder, and load it again.")
                         .arg(fullPath),
                     UiServices::Icon::Warning);
        return;
    }
    m_inputPicture.StopPictureUsers();
    m_inputPicture.LoadPicture(fullPath.toStdString(), mode);
    m_inputPicture.NotifyPictureUsers();
}

void MainWindow::UnloadPicture()
{
    m_inputPicture.UnloadPicture();
}

// --- drops, the window's layout and closing ---------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasFormat(ExpressionModel::kBranchMimeType))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // A branch (a tile of the Variations window, a tree's branch) dropped outside any tree
    // becomes a new picture.
    if (!event->mimeData()->hasUrls() && event->mimeData()->hasFormat(ExpressionModel::kBranchMimeType)) {
        const QByteArray text = event->mimeData()->data(ExpressionModel::kBranchMimeType);
        event->acceptProposedAction();
        QTimer::singleShot(0, this, [this, text] {
            Expression branch(ExpressionContext());
            TextArchiveReader reader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                     std::string());
            if (branch.Read(reader, branch.ResetPool()))
                NewDocumentFromBranch(branch.GetRoot());
        });
        return;
    }
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    activateWindow();
    // Opening may show message boxes: not inside the drop.
    const bool openPictures = event->modifiers().testFlag(Qt::ControlModifier);
    QTimer::singleShot(0, this, [this, files, openPictures] { DropFiles(files, openPictures); });
}

void MainWindow::DropFiles(const QStringList& files, bool openPictures)
{
    // One file whose name does not end in ".tesu" (compared as written) is a picture.
    if (!openPictures && files.size() == 1 && !files.first().endsWith(QLatin1String(".tesu"), Qt::CaseSensitive)) {
        LoadChosenPicture(files.first(), 0);
        return;
    }
    // Several files: the pictures they name are recorded while they open, and the last one
    // named is loaded once at the end. When it fails, the picture loaded before stays, under
    // its own name.
    const std::string loadedBefore = m_inputPicture.FileName();
    m_inputPicture.SetDeferredLoads(1);
    m_inputPicture.SetQuietLoadErrors(false);
    for (const QString& file : files)
        OpenDocumentFile(file);
    m_inputPicture.SetQuietLoadErrors(false);
    if (m_inputPicture.DeferredLoads() > 1) {
        m_inputPicture.SetDeferredLoads(0);
        m_inputPicture.StopPictureUsers();
        if (m_inputPicture.LoadPicture(m_inputPicture.FileName(), 1) != 0)
            m_inputPicture.SetFileName(loadedBefore);
        m_inputPicture.NotifyPictureUsers();
    }
    m_inputPicture.SetDeferredLoads(0);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_wasShown = true;
}

bool MainWindow::RestoreWindowLayout()
{
    const QByteArray geometry = QByteArray::fromBase64(
        QByteArray::fromStdString(m_store.ReadString(kMisc, kWindowGeometry, std::string())));
    const QByteArray state =
        QByteArray::fromBase64(QByteArray::fromStdString(m_store.ReadString(kMisc, kWindowState, std::string())));
    // A value that is not a layout (edited, from another version) leaves the defaults.
    const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
    if (!state.isEmpty())
        restoreState(state);
    UpdateActions();
    return restored;
}

void MainWindow::SaveWindowLayout()
{
    m_store.WriteString(kMisc, kWindowGeometry, saveGeometry().toBase64().toStdString());
    m_store.WriteString(kMisc, kWindowState, saveState().toBase64().toStdString());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!SaveModifiedDocuments()) {
        event->ignore();
        return;
    }
    for (Document* document : Documents())
        CloseDocument(*document, false);
    event->accept();
}
