// The whole desktop program for a widget test: its own settings file and folder, the fake
// dialogs, and waits for the background calculations.
#pragma once

#include "fakeui.h"

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CChildFrame;
class CMainFrame;
class CTesuApp;
class CTesuDoc;
class QtSettingsStore;
class SettingsStore;

class Desktop {
public:
    // Starts the program on a fresh settings file that `prepare` may fill first (the welcome
    // dialog is switched off unless `prepare` switches it on), opening `files` or a new document.
    explicit Desktop(const std::function<void(SettingsStore&)>& prepare = {}, const QStringList& files = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Ends the program as quitting does (the main window goes and writes its settings, the
    // settings file is written), then starts it again on the same settings file and folder,
    // opening `files` or a new document. Unlike the first start it leaves "Misc"/"Welcome"
    // as stored. The fake dialogs keep their answers and records.
    void Restart(const QStringList& files = {});

    CTesuApp& App() { return *m_app; }
    CMainFrame& Frame();
    SettingsStore& Store();
    QtSettingsStore& SettingsFile() { return *m_store; }
    FakeUi ui;

    // A file in the test's own folder.
    QString Path(const QString& name) const;
    // Writes a file in the test's folder; its full path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;
    // Writes a PNG picture of one colour in the test's folder; its full path.
    QString WritePicture(const QString& name, QSize size, QColor colour) const;

    // Waits until no view calculates and every view shows its finished picture and its
    // thumbnails (those that have them); false when that took longer than the timeout.
    bool WaitForViews(int timeoutMs = 20000);
    // The active document's window and document.
    CChildFrame* ActiveFrame();
    CTesuDoc* ActiveDocument();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QtSettingsStore> m_store;
    std::unique_ptr<CTesuApp> m_app;
};

// Runs the event loop until `done` holds or the time is up; whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The hints that documents send to their views, recorded by an extra view after the tree
// and the picture view of every document that is open when the log starts and of every
// one the main window opens while it lives. Destroy it before the Desktop.
class HintLog {
public:
    using Hint = std::pair<int, std::intptr_t>;   // hint number and parameter

    explicit HintLog(CMainFrame& frame);
    ~HintLog();
    HintLog(const HintLog&) = delete;
    HintLog& operator=(const HintLog&) = delete;

    // The hint numbers a document received, in order (empty for one never seen).
    std::vector<int> Hints(const CTesuDoc* doc) const;
    // The same with their parameters.
    std::vector<Hint> HintsWithParameters(const CTesuDoc* doc) const;
    // Forgets what was recorded so far.
    void Clear();

private:
    class Recorder;
    void Attach(CTesuDoc& doc);

    CMainFrame& m_frame;
    QMetaObject::Connection m_connection;
    std::map<const CTesuDoc*, std::unique_ptr<Recorder>> m_recorders;
};
