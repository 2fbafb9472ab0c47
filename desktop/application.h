// The application: start-up, the one random sequence, and the welcome and about dialogs.
#pragma once

#include "random15.h"
#include "welcomedialog.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class WelcomeDialog;
class MainWindow;
class SettingsStore;
class UiServices;

class Application {
public:
    // The most memory, in MiB, that Qt's image readers may take for one picture. An input
    // picture may be as large as a photograph: it is decoded whole and then cut to 4096 x
    // 4096, so the readers may take up to 1 GiB (a 16384 x 16384 picture) instead of Qt's
    // default 128 MiB; a header that claims more still fails cleanly.
    static constexpr int kPictureAllocationLimitMiB = 1024;

    // Seeds the random source from the time: every random expression of the process comes
    // from this one sequence.
    Application();
    ~Application();

    // Raises the image readers' allocation limit, creates the main window with the given store
    // and dialogs, restores its place, shows it, opens the files given (or a new document) and,
    // unless switched off, the welcome dialog. False when the program cannot start.
    bool Start(SettingsStore& store, UiServices& ui, const QStringList& files, bool showWindow = true);

    MainWindow* Window() const { return m_window.get(); }
    Random15& Random() { return m_random; }

    // Brings the welcome dialog to the top, or opens it.
    void ShowWelcome();
    WelcomeDialog* Welcome() const { return m_welcome; }
    void ShowAbout();

private:
    Random15 m_random;
    std::unique_ptr<MainWindow> m_window;
    QPointer<WelcomeDialog> m_welcome;
};
