// The desktop program on temporary settings for widget tests.
#include "desktoptesting.h"

#include "application.h"
#include "calcwatcher.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "qtsettingsstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

// Drives a complete program inside the test process and lets a test wait for its background work
// and inspect the outcome. A Desktop builds its settings store first and starts the application on
// a reference to it, so the application has to go before the store at every shutdown and restart.
// The waits poll a condition while running the event loop on the calling thread, so queued events
// are handled between two looks. SignalLog hooks into the window and its documents and files each
// announcement under the document's address.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns early when nothing is pending; the short sleep keeps the loop from
        // spinning.
        QThread::msleep(2);
    }
    return true;
}

CalcWatcher* RunningJob(const QObject& view)
{
    // Direct children only, so a watcher that belongs to a nested object is not taken for the
    // view's own.
    for (CalcWatcher* watcher : view.findChildren<CalcWatcher*>(Qt::FindDirectChildrenOnly))
        if (!watcher->HasEnded())
            return watcher;
    return nullptr;
}

Desktop::Desktop(const std::function<void(SettingsStore&)>& prepare, const QStringList& files)
{
    m_store = std::make_unique<QtSettingsStore>(m_dir.filePath(QStringLiteral("Tesu.ini")));
    // Written before `prepare` runs, so that a value it stores under the same key wins.
    m_store->WriteInt("Misc", "Welcome", 0);
    if (prepare)
        prepare(*m_store);
    m_app = std::make_unique<Application>();
    m_app->Start(*m_store, ui, files, false);
}

Desktop::~Desktop()
{
    // The application ends while the store, the folder and the fake dialogs it was started with
    // still exist.
    m_app.reset();
}

void Desktop::Restart(const QStringList& files)
{
    // The name is copied now because the store that knows it is destroyed before its successor is
    // built.
    const QString iniFile = m_store->FileName();
    m_app.reset();
    // A new store object reads the file afresh: what the first run left in memory only is lost.
    m_store.reset();
    m_store = std::make_unique<QtSettingsStore>(iniFile);
    m_app = std::make_unique<Application>();
    m_app->Start(*m_store, ui, files, false);
}

MainWindow& Desktop::Window()
{
    // Restart replaces the application, so fetch the window again afterwards instead of keeping
    // the reference.
    return *m_app->Window();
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

QString Desktop::WritePicture(const QString& name, QSize size, QColor colour) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = Path(name);
    // The format is given explicitly, so the extension in `name` does not decide it.
    image.save(path, "PNG");
    return path;
}

bool Desktop::WaitForViews(int timeoutMs)
{
    return WaitUntil(
        [this] {
            // Listed anew at each poll, so windows opened or closed during the wait count; with no
            // document window the wait succeeds at once.
            for (QMdiSubWindow* subWindow : Window().MdiArea()->subWindowList()) {
                auto* window = qobject_cast<DocumentWindow*>(subWindow);
                if (!window)
                    continue;
                const PictureView* picture = window->GetPictureView();
                const ExpressionTreeView* tree = window->TreeView();
                // Both are asked, since a view without a running job may still have no finished
                // picture.
                if (picture->IsCalculating() || !picture->PictureReady())
                    return false;
                // Thumbnails of size 0, or switched off, are not waited for; then only the tree's
                // calculation counts.
                if (tree->IsCalculating() ||
                    (tree->ThumbnailSize() > 0 && !tree->ThumbnailsOff() && !tree->ThumbnailsAttached()))
                    return false;
            }
            return true;
        },
        timeoutMs);
}

DocumentWindow* Desktop::ActiveWindow()
{
    return Window().ActiveWindow();
}

Document* Desktop::ActiveDocument()
{
    return Window().ActiveDocument();
}

SignalLog::SignalLog(MainWindow& window) : m_window(window)
{
    for (Document* document : window.Documents())
        Attach(*document);
    m_connections.push_back(QObject::connect(&window, &MainWindow::windowCreated, &window,
                                             [this](DocumentWindow* created) { Attach(created->GetDocument()); }));
}

SignalLog::~SignalLog()
{
    // The slots capture this log but are bound to the window and the documents, which may outlive
    // it, so they must be cut here.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void SignalLog::Attach(Document& document)
{
    // A new document may lie where a closed one lay: its record starts afresh.
    QStringList& log = m_signals[&document];
    log.clear();
    // Each slot gets its own copy of `record`, as the local one ends with this call.
    auto record = [this, &document](const QString& what) { m_signals[&document].append(what); };
    m_connections.push_back(QObject::connect(&document, &Document::aboutToChange, &document,
                                             [record] { record(QStringLiteral("aboutToChange")); }));
    m_connections.push_back(QObject::connect(&document, &Document::expressionChanged, &document,
                                             [record] { record(QStringLiteral("expressionChanged")); }));
    m_connections.push_back(QObject::connect(&document, &Document::inputPictureChanged, &document,
                                             [record] { record(QStringLiteral("inputPictureChanged")); }));
    m_connections.push_back(QObject::connect(&document, &Document::pictureSizeChanged, &document, [record](QSize size) {
        record(QStringLiteral("pictureSizeChanged %1x%2").arg(size.width()).arg(size.height()));
    }));
    m_connections.push_back(QObject::connect(&document, &Document::displayChanged, &document, [record](QSize size) {
        record(QStringLiteral("displayChanged %1x%2").arg(size.width()).arg(size.height()));
    }));
}

QStringList SignalLog::Signals(const Document* document) const
{
    // The pointer serves only as a key and is not dereferenced, so a closed document's record can
    // still be read.
    const auto it = m_signals.find(document);
    return it == m_signals.end() ? QStringList() : it->second;
}

void SignalLog::Clear()
{
    // Entries and connections stay, so recording goes on with empty lists.
    for (auto& [document, log] : m_signals)
        log.clear();
}
