// Start-up of the desktop program and the two dialogs of the application.
#include "application.h"

#include "mainwindow.h"
#include "welcomedialog.h"

#include <QImageReader>
#include <QScreen>

Application::Application()
{
    m_random.SeedFromTime();
}

Application::~Application() = default;

bool Application::Start(SettingsStore& store, UiServices& ui, const QStringList& files, bool showWindow)
{
    QImageReader::setAllocationLimit(kPictureAllocationLimitMiB);
    m_window = std::make_unique<MainWindow>(m_random, store, ui);
    QObject::connect(m_window.get(), &MainWindow::welcomeRequested, m_window.get(), [this] { ShowWelcome(); });
    QObject::connect(m_window.get(), &MainWindow::aboutRequested, m_window.get(), [this] { ShowAbout(); });
    // The window's place and size of the last run; the first time, room for two documents side
    // by side, but never more than the screen has. It shows before the documents open, so that
    // their windows are placed and sized in the area as the user sees it.
    if (!m_window->RestoreWindowLayout()) {
        QSize size(1100, 760);
        if (const QScreen* screen = m_window->screen())
            size = size.boundedTo(screen->availableSize() * 0.9);
        m_window->resize(size);
    }
    if (showWindow)
        m_window->show();
    if (files.isEmpty()) {
        m_window->NewDocument();
    } else {
        for (const QString& file : files)
            m_window->OpenDocumentFile(file);
    }
    if (WelcomeDialog::ShowAtStart(store))
        ShowWelcome();
    return true;
}

void Application::ShowWelcome()
{
    if (m_welcome) {
        m_welcome->raise();
        m_welcome->activateWindow();
        return;
    }
    m_welcome = new WelcomeDialog(m_window->Store(), m_window.get());
    m_welcome->show();
}

void Application::ShowAbout()
{
    AboutDialog dialog(m_window.get());
    dialog.exec();
}
