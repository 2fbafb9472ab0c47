// The whole desktop program for a widget test: its own settings file and folder, the fake
// dialogs, waits for the background calculations, and a log of what documents announce.
#pragma once

#include "fakeui.h"

#include <QColor>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class Application;
class CalcWatcher;
class Document;
class DocumentWindow;
class MainWindow;
class QtSettingsStore;
class SettingsStore;

class Desktop {
public:
    // Starts the program on a fresh settings file that `prepare` may fill first (the welcome
    // dialog is switched off unless `prepare` switches it on), opening `files` or a new
    // document. The main window is not shown.
    explicit Desktop(const std::function<void(SettingsStore&)>& prepare = {}, const QStringList& files = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Ends the program as quitting does (the main window goes and writes its settings, the
    // settings file is written), then starts it again on the same settings file and folder,
    // opening `files` or a new document. Unlike the first start it leaves "Misc"/"Welcome" as
    // stored. The fake dialogs keep their answers and records.
    void Restart(const QStringList& files = {});

    Application& App() { return *m_app; }
    MainWindow& Window();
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
    DocumentWindow* ActiveWindow();
    Document* ActiveDocument();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QtSettingsStore> m_store;
    std::unique_ptr<Application> m_app;
};

// Runs the event loop until `done` holds or the time is up; whether it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The calculation a view runs now: its watcher that has not ended. A view hands a finished
// watcher to deleteLater, so until the event loop frees it, it is still among the view's
// children beside the running one.
CalcWatcher* RunningJob(const QObject& view);

// What documents announce to their views, recorded for every document that is open when the
// log starts and every one the main window opens while it lives: "aboutToChange",
// "expressionChanged", "inputPictureChanged", "pictureSizeChanged 30x20", "displayChanged 30x20".
class SignalLog {
public:
    explicit SignalLog(MainWindow& window);
    ~SignalLog();
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

    // What a document announced, in order (empty for one never seen).
    QStringList Signals(const Document* document) const;
    void Clear();

private:
    void Attach(Document& document);

    MainWindow& m_window;
    std::vector<QMetaObject::Connection> m_connections;
    std::map<const Document*, QStringList> m_signals;
};
