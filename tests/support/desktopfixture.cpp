// The desktop program on temporary settings for widget tests.
#include "desktopfixture.h"

#include "childframe.h"
#include "docview.h"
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
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

// The condition is tested before the deadline, so it is checked at least once, even with a timeout
// of 0, and once more after the last round of events. The short sleep keeps the loop from using a
// whole processor while worker threads calculate.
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
    // Runs before the program is created, so the program finds these settings when it starts.
    if (prepare)
        prepare(*m_store);
    m_app = std::make_unique<CTesuApp>();
    m_app->InitInstance(*m_store, ui, files, false);
}

Desktop::~Desktop()
{
    // The program holds on to the store and the fake dialogs, so it must end while both still
    // exist.
    m_app.reset();
}

void Desktop::Restart(const QStringList& files)
{
    // The name is copied first because the store that knows it is destroyed below. The program
    // goes before the store, so what it writes while closing still reaches the file.
    const QString iniFile = m_store->FileName();
    m_app.reset();
    // A new store object reads the file afresh: what the first run left in memory only is lost.
    m_store.reset();
    m_store = std::make_unique<QtSettingsStore>(iniFile);
    m_app = std::make_unique<CTesuApp>();
    m_app->InitInstance(*m_store, ui, files, false);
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

// The path is returned even if the file could not be opened, so a failure shows only when the file
// is used.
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
    // The format is named, so the file is a PNG whatever suffix the name has.
    image.save(path, "PNG");
    return path;
}

bool Desktop::WaitForViews(int timeoutMs)
{
    return WaitUntil(
        [this] {
            // The list is fetched anew on each poll, since the events handled in between may open
            // or close windows. With no document windows the wait ends at once.
            for (QMdiSubWindow* window : Frame().MdiArea()->subWindowList()) {
                auto* frame = qobject_cast<CChildFrame*>(window);
                if (!frame)
                    continue;
                const CTesuView* picture = frame->PictureView();
                const CLeftView* tree = frame->TreeView();
                if (picture->IsCalculating() || !picture->PictureReady())
                    return false;
                // Thumbnails are waited for only where the tree shows them: with a width of 0, or
                // with thumbnails off, they would never be attached and the wait would time out.
                if (tree->IsCalculating() || (tree->m_nThumbWidth > 0 && !tree->ThumbnailsOff() && !tree->ThumbnailsAttached()))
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

// Registered with a document like any other view, but it only stores what it is told, in order of
// arrival.
class HintLog::Recorder final : public CDocView {
public:
    void OnUpdate(CDocView*, int hint, std::intptr_t param) override { hints.emplace_back(hint, param); }
    std::vector<Hint> hints;
};

HintLog::HintLog(CMainFrame& frame) : m_frame(frame)
{
    for (CTesuDoc* doc : frame.Documents())
        Attach(*doc);
    // A new document may lie where a closed one lay: its recorder is always a new one.
    m_connection = QObject::connect(&frame, &CMainFrame::frameCreated, &frame,
                                    [this](CChildFrame* child) { Attach(child->Document()); });
}

HintLog::~HintLog()
{
    // The connection goes first, because its lambda uses this object. The loop then takes only
    // documents that are still open: the map may also hold addresses of closed ones, which must
    // not be dereferenced.
    QObject::disconnect(m_connection);
    // Documents that are still open must not keep a pointer to a recorder that goes.
    for (CTesuDoc* doc : m_frame.Documents())
        if (const auto it = m_recorders.find(doc); it != m_recorders.end())
            doc->RemoveView(it->second.get());
}

void HintLog::Attach(CTesuDoc& doc)
{
    auto recorder = std::make_unique<Recorder>();
    doc.AddView(recorder.get());
    // If a closed document had the same address, its recorder is replaced here and its hints are
    // dropped, so the new document starts with an empty log.
    m_recorders[&doc] = std::move(recorder);
}

// The pointer is only looked up, never followed, so it may belong to a closed document. The result
// is a copy, which later hints or Clear do not change.
std::vector<HintLog::Hint> HintLog::HintsWithParameters(const CTesuDoc* doc) const
{
    const auto it = m_recorders.find(doc);
    return it == m_recorders.end() ? std::vector<Hint>{} : it->second->hints;
}

std::vector<int> HintLog::Hints(const CTesuDoc* doc) const
{
    std::vector<int> numbers;
    for (const Hint& hint : HintsWithParameters(doc))
        numbers.push_back(hint.first);
    return numbers;
}

// Empties the recorders but leaves them attached, so the hints that follow are still recorded.
void HintLog::Clear()
{
    for (auto& [doc, recorder] : m_recorders)
        recorder->hints.clear();
}
