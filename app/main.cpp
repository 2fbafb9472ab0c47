// tesu: the desktop program.
#include "qtsettingsstore.h"
#include "qtuiservices.h"
#include "tesuapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImageReader>

int main(int argc, char** argv)
{
    // The settings live under the company and application names: "OstrelArtPrograms/Tesu".
    QCoreApplication::setOrganizationName(QStringLiteral("OstrelArtPrograms"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesu"));
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tesu"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.tesu.Tesu"));
    // An input picture may be as large as a photograph: it is read whole and cut to 4096 x
    // 4096, so the reader may take up to 1 GiB (a 16384 x 16384 picture); a header that
    // claims more fails cleanly.
    QImageReader::setAllocationLimit(1024);

    QtSettingsStore store;
    QtUiServices ui;
    CTesuApp app;
    QStringList files = QApplication::arguments();
    files.removeFirst();
    if (!app.InitInstance(store, ui, files))
        return 1;
    const int status = QApplication::exec();
    store.Flush();
    return status;
}
