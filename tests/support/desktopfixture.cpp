// The desktop program on temporary settings for widget tests.
#include "desktopfixture.h"

#include "childframe.h"
#include "leftview.h"
#include "mainframe.h"
#include "qtsettingsstore.h"
#include "tesuapp.h"
#include "tesudoc.h"
#include "tesuview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

Desktop::Desktop(const std::function<void(SettingsStore&)>& prepare, const QStringList& files)
{
    m_store = std::make_unique<QtSettingsStore>(m_dir.filePath(QStringLiteral("Tesu.ini")));
    m_store->WriteInt("Misc", "Welcome", 0);
    if (prepare)
        prepare(*m_store);
    m_app = std::make_unique<CTesuApp>();
    m_app->InitInstance(*m_store, ui, files, false);
}

Desktop::~Desktop()
{
    m_app.reset();
}

CMainFrame& Desktop::Frame()
{
    return *m_app->MainFrame();
}

SettingsStore& Desktop::Store()
{
    return *m_store;
}

QString Desktop::Path(const QString& name) const
{
    return m_dir.filePath(name);
}

QString Desktop::WriteFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = Path(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

bool Desktop::WaitForViews(int timeoutMs)
{
    return WaitUntil(
        [this] {
            for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
                auto* frame = qobject_cast<CChildFrame*>(window);
                if (!frame)
                    continue;
                const CTesuView* picture = frame->PictureView();
                const CLeftView* tree = frame->TreeView();
                if (picture->IsCalculating() || !picture->PictureReady())
                    return false;
                if (tree->IsCalculating() || (tree->m_nThumbWidth > 0 && !tree->ThumbnailsAttached()))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

CChildFrame* Desktop::ActiveFrame()
{
    return Frame().ActiveFrame();
}

CTesuDoc* Desktop::ActiveDocument()
{
    return Frame().ActiveDocument();
}
