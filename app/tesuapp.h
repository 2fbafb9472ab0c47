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
    // The most memory, in MiB, that Qt's image readers may take for one picture. An input
    // picture may be as large as a photograph: it is decoded whole and then cut to 4096 x
    // 4096, so the readers may take up to 1 GiB (a 16384 x 16384 picture) instead of Qt's
    // default 128 MiB; a header that claims more still fails cleanly.
    static constexpr int kPictureAllocationLimitMiB = 1024;

    // Seeds the random source from the time: every random expression of the process comes
    // from this one sequence.
    CTesuApp();
    ~CTesuApp();

    // Raises the image readers' allocation limit, creates the main window with the given
    // store and dialogs, opens the files the command line names (or a new document), shows
    // the window and, unless switched off, the welcome dialog. False when the program
    // cannot start.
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
