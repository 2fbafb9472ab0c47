// Start-up of the desktop program, New Random and the two dialogs of the application.
#include "tesuapp.h"

#include "mainframe.h"
#include "welcomedlg.h"

#include <QImageReader>
#include <QScreen>

CTesuApp::CTesuApp()
{
    m_random.SeedFromTime();
}

CTesuApp::~CTesuApp() = default;

bool CTesuApp::InitInstance(SettingsStore& store, UiServices& ui, const QStringList& files, bool showWindow)
{
    QImageReader::setAllocationLimit(kPictureAllocationLimitMiB);
    m_pMainFrame = std::make_unique<CMainFrame>(*this, store, ui);
    // The window's place and size of the last run; the first time, room for two documents side
    // by side, but never more than the screen has. It is shown before the documents open, so
    // that their windows are placed and sized in the area as the user sees it.
    if (!m_pMainFrame->RestoreWindowLayout()) {
        QSize size(1100, 760);
        if (const QScreen* screen = m_pMainFrame->screen())
            size = size.boundedTo(screen->availableSize() * 0.9);
        m_pMainFrame->resize(size);
    }
    if (showWindow)
        m_pMainFrame->show();
    if (files.isEmpty()) {
        m_pMainFrame->OnFileNew();
    } else {
        for (const QString& file : files)
            m_pMainFrame->OpenDocumentFile(file);
    }
    if (CTesuWelcome::ShowAtStart(store))
        ShowWelcome();
    return true;
}

void CTesuApp::OnNewRandom()
{
    m_bNewRandom = 1;
    m_pMainFrame->OnFileNew();
}

void CTesuApp::ShowWelcome()
{
    if (m_pWelcome) {
        m_pWelcome->raise();
        m_pWelcome->activateWindow();
        return;
    }
    m_pWelcome = new CTesuWelcome(m_pMainFrame->Store(), m_pMainFrame.get());
    m_pWelcome->show();
}

void CTesuApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainFrame.get());
    dialog.exec();
}
