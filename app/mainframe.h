// The main window: the documents' windows, menus, toolbar and status bar, and the state every
// document shares (settings, generation settings, input picture).
#pragma once

#include "appservices.h"
#include "catalogue.h"
#include "inputpicture.h"
#include "jobparking.h"
#include "pictureusers.h"
#include "recentfiles.h"
#include "viewsettings.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <vector>

class CChildFrame;
class CTesuApp;
class CTesuDoc;
class MessageSink;
class PicturePane;
class PictureDecoder;
class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QToolBar;
class SettingsStore;
class UiServices;

class CMainFrame final : public QMainWindow, public AppServices, private PictureUsers {
    Q_OBJECT
public:
    CMainFrame(CTesuApp& app, SettingsStore& store, UiServices& ui);
    ~CMainFrame() override;

    // AppServices.
    ViewSettings& Settings() override { return m_viewSettings; }
    const GenerationSettings& Generation() override { return m_generationSettings; }
    InputPicture& Picture() override { return m_inputPicture; }
    Random15& Random() override;
    MessageSink& Messages() override { return *m_pMessages; }
    UiServices& Ui() override { return m_ui; }
    SettingsStore& Store() override { return m_store; }
    JobParking& Parking() override { return m_parking; }
    QWidget* DialogOwner() override { return this; }
    bool TakeNewRandom() override;
    const ExprNode* TakeNewFromBranch() override;

    // The commands, by number (CommandId).
    QAction* Action(int id) const;
    // Runs a command as its menu item or toolbar button would.
    void RunCommand(int id);
    // Brings the enabled and checked states of every command up to date.
    void UpdateCommands();

    // Documents.
    CTesuDoc* OnFileNew();
    CTesuDoc* OpenDocumentFile(const QString& path);
    bool SaveDocument(CTesuDoc& doc, bool askName);
    // Closes a document's window, asking about unsaved changes unless `ask` is false; false
    // when the user cancelled.
    bool CloseDocument(CTesuDoc& doc, bool ask);
    // Close All: asks about every modified document first, as quitting does; a Cancel keeps
    // them all open.
    void OnCloseAll();
    // Offers each modified document for saving; false when the user cancelled or a save failed.
    bool SaveModifiedDocuments();
    std::vector<CTesuDoc*> Documents() const;
    CChildFrame* FrameOf(const CTesuDoc& doc) const;
    CChildFrame* ActiveFrame() const;
    CTesuDoc* ActiveDocument() const;
    QMdiArea* MdiArea() const { return m_pMdi; }

    // The window's place, size and bars as the last run left them; false (nothing changed)
    // when none are stored or they cannot be read.
    bool RestoreWindowLayout();
    void SaveWindowLayout();
    bool ToolBarHidden() const;

    // Files dropped on the window, in order.
    void OnDropFiles(const QStringList& files);

    // The input picture commands.
    void OnLoadPicture();
    void OnUnloadPicture();

    // What the status bar's picture pane says: the input picture's path or "No picture
    // loaded" (the pane itself may show a long path elided).
    QString PicturePaneText() const;
    // What the status bar's message pane says when no prompt covers it: "Ready", and whether
    // the active tree is too large for thumbnails.
    QString MessagePaneText() const;
    PicturePane* PicturePaneWidget() const { return m_pPicturePane; }
    const RecentFileList& RecentFiles() const { return m_recentFiles; }
    QMenu* MenuOf(const QString& title) const;
    QToolBar* ToolBar() const { return m_pToolBar; }
    // Which menu bar shows: 129 while a document is open, 127 otherwise.
    int MenuResource() const { return m_nMenuResource; }

signals:
    // A document's window was created and had its first update; its views take hints now.
    void frameCreated(CChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // PictureUsers.
    void StopPictureUsers() override;
    void NotifyPictureUsers(int width, int height) override;
    void PictureStatusChanged(const std::string& text) override;

    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void ShowMenuBar(int resource);
    void RebuildRecentMenus();
    QAction* AddCommand(int id, void (CMainFrame::*handler)());
    CChildFrame* CreateFrame(CTesuDoc& doc);
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnGenerateRandom();
    void OnEditCopy();
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();
    // "&Batch Creation...": the batch dialog, modal over the main window.
    void OnBatch();
    void OnNextPane(bool forward);
    void OnArrangeIcons();
    // "&Cascade": every window one title bar below the one behind it, at its own size.
    void OnCascade();
    // A new document's window: where the newest one is, a title bar lower, at the size that
    // shows its picture.
    void PlaceNewWindow(CChildFrame& frame);
    // Split: the bar between the active document's panes moves by keyboard.
    void OnWindowSplit();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void UpdateTitle();
    void UpdateMessagePane();
    void ForgetDocument(CTesuDoc* doc);

    CTesuApp& m_app;
    SettingsStore& m_store;
    UiServices& m_ui;
    std::unique_ptr<MessageSink> m_pMessages;
    std::unique_ptr<PictureDecoder> m_pDecoder;
    ViewSettings m_viewSettings;
    GenerationSettings m_generationSettings;
    InputPicture m_inputPicture;
    RecentFileList m_recentFiles;
    JobParking m_parking;
    std::vector<std::unique_ptr<CTesuDoc>> m_documents;

    QMdiArea* m_pMdi = nullptr;
    std::map<int, QAction*> m_actions;
    QActionGroup* m_pBackgrounds = nullptr;
    std::vector<QAction*> m_recentActions;
    QMenu* m_pFileMenu127 = nullptr;
    QMenu* m_pFileMenu129 = nullptr;
    QMenu* m_pEditMenu = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QMenu* m_pSettingsMenu = nullptr;
    QMenu* m_pWindowMenu = nullptr;
    QMenu* m_pHelpMenu = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    PicturePane* m_pPicturePane = nullptr;
    int m_nMenuResource = 0;
    bool m_wasShown = false;
    std::unique_ptr<QPrinter> m_pPrinter;
};
