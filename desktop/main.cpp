// tesu: the desktop program.
#include "qtsettingsstore.h"
#include "qtuiservices.h"
#include "application.h"

#include <QApplication>
#include <QCoreApplication>

// Names the program, starts the Application on the files given as arguments and runs the event
// loop until it ends.
int main(int argc, char** argv)
{
    // The settings live under the company and application names: "OstrelArtPrograms/Tesu".
    QCoreApplication::setOrganizationName(QStringLiteral("OstrelArtPrograms"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesu"));
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tesu"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tesu.Tesu"));

    QtSettingsStore store;
    QtUiServices ui;
    // Declared after store and ui, so it is destroyed before them.
    Application app;
    QStringList files = QApplication::arguments();
    // The first argument is the program's own name, not a file.
    files.removeFirst();
    if (!app.Start(store, ui, files))
        return 1;
    const int status = QApplication::exec();
    store.Flush();
    return status;
}
