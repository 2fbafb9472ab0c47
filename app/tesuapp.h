// The application: start-up, the random source, the one-shot requests and the welcome dialog.
#pragma once

#include "random15.h"

#include <QPointer>
#include <QStringList>

#include <memory>

#include "welcomedlg.h"

class CMainFrame;
class SettingsStore;
class UiServices;
struct ExprNode;

class CTesuApp {
public:
    // Seeds the random source from the time: every random expression of the process comes
    // from this one sequence.
    CTesuApp();
    ~CTesuApp();

    // Creates the main window with the given store and dialogs, opens the files the command
    // line names (or a new document), shows the window and, unless switched off, the
    // welcome dialog. False when the program cannot start.
    bool InitInstance(SettingsStore& store, UiServices& ui, const QStringList& files, bool showWindow = true);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    Random15& Random() { return m_random; }

    // The one-shot requests for the next new document.
    int m_bNewRandom = 0;
    const ExprNode* m_pNewFromBranch = nullptr;

    // New Random: a new document with a random expression.
    void OnNewRandom();
    // Brings the welcome dialog to the top, or opens it.
    void ShowWelcome();
    CTesuWelcome* Welcome() const { return m_pWelcome; }
    void OnAppAbout();

private:
    Random15 m_random;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    QPointer<CTesuWelcome> m_pWelcome;
};
