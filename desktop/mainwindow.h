// The main window: the documents' windows, the commands with their menus, toolbar and status
// bar, and the state every document shares (settings, generation settings, input picture).
#pragma once

#include "appcontext.h"
#include "catalogue.h"
#include "inputpicture.h"
#include "pictureusers.h"
#include "recentfiles.h"
#include "viewsettings.h"

#include <QHash>
#include <QMainWindow>

#include <memory>
#include <vector>

class Document;
class DocumentWindow;
class PicturePane;
class PictureDecoder;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class Printing;
class QToolBar;
class QUndoGroup;

class MainWindow final : public QMainWindow, public AppContext, private PictureUsers {
    Q_OBJECT
public:
    MainWindow(Random15& random, SettingsStore& store, UiServices& ui);
    ~MainWindow() override;

    // AppContext.
    ViewSettings& Settings() override { return m_viewSettings; }
    const GenerationSettings& Generation() override { return m_generationSettings; }
    InputPicture& Picture() override { return m_inputPicture; }
    Random15& Random() override { return m_random; }
    MessageSink& Messages() override { return *m_messages; }
    UiServices& Ui() override { return m_ui; }
    SettingsStore& Store() override { return m_store; }
    QWidget* DialogOwner() override { return this; }
    bool MayClose(Document& document) override;

    // The command of that name (see commands.h), or null.
    QAction* Action(const char* name) const;
    // Runs a command as its menu item or toolbar button would: only when it is enabled.
    void Trigger(const char* name);

    // Documents. Each new or opened one gets a window; null when it could not be made (after
    // a message saying why).
    Document* NewDocument();
    Document* NewRandomDocument();
    Document* NewDocumentFromBranch(const ExprNode* branch);
    Document* OpenDocumentFile(const QString& path);
    // Saves, asking for a name when the document has none or `askName`; false when it was
    // not saved.
    bool SaveDocument(Document& document, bool askName);
    // Ends the open label edit of the document's tree as Return does, before a command reads
    // or replaces the document; false when its text was refused and stays open.
    bool FinishEditing(Document& document);
    // Closes a document's window, asking about unsaved changes unless `ask` is false; false
    // when the user cancelled.
    bool CloseDocument(Document& document, bool ask);
    // Close All: asks about every modified document first, as quitting does; a Cancel keeps
    // them all open.
    void CloseAll();
    // Offers each modified document for saving; false when the user cancelled or a save failed.
    bool SaveModifiedDocuments();
    std::vector<Document*> Documents() const;
    DocumentWindow* WindowOf(const Document& document) const;
    DocumentWindow* ActiveWindow() const;
    Document* ActiveDocument() const;
    QMdiArea* MdiArea() const { return m_mdi; }
    QUndoGroup* UndoGroup() const { return m_undoGroup; }

    // Files dropped on the window, in order: ".tesu" files open, one other file is the picture.
    // With `openPictures` (Ctrl held) every file opens as a document: a picture opens the
    // expression it carries.
    void DropFiles(const QStringList& files, bool openPictures = false);
    // The input picture commands.
    void LoadPicture();
    void UnloadPicture();

    // What the status bar's panes say: the input picture's path or "No picture loaded", and
    // "Ready" (with a word when the active tree is too large for thumbnails).
    QString PicturePaneText() const;
    QString MessagePaneText() const;
    PicturePane* PicturePaneWidget() const { return m_picturePane; }
    const RecentFileList& RecentFiles() const { return m_recentFiles; }
    // The menu of the menu bar with that title ("&File"), or null.
    QMenu* MenuOf(const QString& title) const;
    QToolBar* ToolBar() const { return m_toolBar; }
    // Whether the menus of open documents show (Edit, Window, the longer File menu).
    bool ShowsDocumentMenus() const { return m_documentMenus; }

    // The window's place, size and bars as the last run left them; false (nothing changed)
    // when none are stored or they cannot be read.
    bool RestoreWindowLayout();
    void SaveWindowLayout();

signals:
    // A document's window was created and shows its document.
    void windowCreated(DocumentWindow* window);
    void welcomeRequested();
    void aboutRequested();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // PictureUsers.
    void StopPictureUsers() override;
    void NotifyPictureUsers(int width, int height) override;
    void PictureStatusChanged(const std::string& text) override;

    QAction* AddCommand(const char* name, void (MainWindow::*handler)() = nullptr);
    void AdoptCommand(const char* name, QAction* action);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ShowDocumentMenus(bool show);
    // Loads a chosen picture file as the input picture, unless a ".tesu" file could not name it.
    void LoadChosenPicture(const QString& path, int mode);
    void UpdateActions();
    void UpdateTitle();
    void UpdateMessagePane();
    void UpdateWindowMenu();
    // The page of the user guide that F1 opens: that of the active window.
    QString ContextHelpPage() const;
    void RebuildRecentMenus();
    Document* AddDocument(std::unique_ptr<Document> document);
    void PlaceNewWindow(DocumentWindow& window);
    bool ToolBarHidden() const;

    void Open();
    void Save();
    void SaveAs();
    void Close();
    void GenerateRandom();
    void ShowVariations();
    // Tells in the status bar how many dull pictures the last random draw passed over.
    void ReportSkippedDull(const Document& document);
    void Copy();
    void Cut();
    void Paste();
    void Print();
    void PrintPreview();
    void PrintSetup();
    void Batch();
    void FunctionCreation();
    void NextPane();
    void Cascade();
    void ArrangeIcons();
    void Split();
    void FollowActiveWindow(QMdiSubWindow* window);

    Random15& m_random;
    SettingsStore& m_store;
    UiServices& m_ui;
    std::unique_ptr<MessageSink> m_messages;
    std::unique_ptr<PictureDecoder> m_decoder;
    ViewSettings m_viewSettings;
    GenerationSettings m_generationSettings;
    InputPicture m_inputPicture;
    RecentFileList m_recentFiles;

    QMdiArea* m_mdi = nullptr;
    QUndoGroup* m_undoGroup = nullptr;
    QHash<QString, QAction*> m_actions;
    QAction* m_loadPictureInFileMenu = nullptr;
    QActionGroup* m_windowList = nullptr;
    std::vector<QAction*> m_recentActions;
    QAction* m_noRecentFile = nullptr;
    QMenu* m_fileMenuEmpty = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    // The Window menu's "&Background": made once, put back each time the menu is rebuilt.
    QMenu* m_backgroundMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    PicturePane* m_picturePane = nullptr;
    bool m_documentMenus = false;
    bool m_menusBuilt = false;
    bool m_wasShown = false;
    std::unique_ptr<Printing> m_printing;
};
