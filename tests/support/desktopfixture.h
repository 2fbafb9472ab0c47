// The whole desktop program for a widget test: its own settings file and folder, the fake
// dialogs, and waits for the background calculations.
#pragma once

#include "fakeui.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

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

    CTesuApp& App() { return *m_app; }
    CMainFrame& Frame();
    SettingsStore& Store();
    QtSettingsStore& SettingsFile() { return *m_store; }
    FakeUi ui;

    // A file in the test's own folder.
    QString Path(const QString& name) const;
    // Writes a file in the test's folder; its full path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const;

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
