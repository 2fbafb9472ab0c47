// One run of the desktop program under a sequence of user actions: the program on its own
// settings and folder, the record of what each document went through (its states along the
// undo history, the one last saved, its file) and the promises checked against that record
// after every action.
#pragma once

#include "desktoptesting.h"
#include "treetesting.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Document;
class DocumentWindow;
class ExpressionTreeView;
class PictureView;
struct ExprNode;

// How a run is set up: the seed of the program's random source and the picture options of new
// documents.
struct SessionOptions {
    unsigned randomSeed = 1;
    bool antialias = false;
    bool followPicture = false;
};

// The exact text of a branch (every bit of its parameters, no picture names): two states are
// the same expression exactly when their texts are equal.
// The exact text of what a ".tesu" file holds as the program reads it; empty when it does not
// read.
std::string FileExactText(const QString& path);

struct DocumentRecord {
    QPointer<Document> document;
    // The states of the undo history, oldest first; `position` is the current one.
    std::vector<std::string> states;
    int position = 0;
    // The state last saved or opened (-1: no longer in the history).
    int cleanPosition = 0;
    // A new random document or a branch's copy: worth saving before any edit.
    bool unsaved = false;
    QString path;

    const std::string& Text() const { return states[static_cast<std::size_t>(position)]; }
    bool Modified() const { return unsaved || cleanPosition != position; }
};

class Session {
public:
    static constexpr int kPictureWidth = 24;
    static constexpr int kPictureHeight = 16;
    static constexpr int kThumbnailSize = 8;
    // Edits that would make a tree larger than this are left out: they only cost time.
    static constexpr int kMaxNodes = 10000;

    explicit Session(const SessionOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Desktop& Program() { return *m_desktop; }
    MainWindow& Main();
    FakeUi& Ui() { return m_desktop->ui; }
    QString Path(const QString& name) const;

    // --- an action: Begin, what the user does, what the record expects, End ---------------
    void Begin();
    // The event loop must answer within a second (queued work of the action runs meanwhile).
    void Answer();
    // Checks every promise against the record; fails the case (RapidCheck's failure) with
    // what was broken.
    void End();

    // The open documents as the record knows them, in the order the program keeps them.
    std::vector<DocumentRecord>& Records() { return m_records; }
    DocumentRecord* RecordOf(const Document* document);
    DocumentRecord* ActiveRecord();
    DocumentWindow* WindowOf(const DocumentRecord& record);

    // What the action is expected to have done to a document: taken one step (a new state,
    // from the document, after its later states went), or none, or either (an edit that may
    // be refused); undone and redone one step.
    void ExpectStep(DocumentRecord& record);
    void ExpectNoStep(DocumentRecord& record);
    // A step to this state that the action will take (its document may be gone by the time
    // the expectation runs): the record takes it now.
    void ExpectStepTo(DocumentRecord& record, std::string text);
    // Whether a step was taken; when one was, the record follows it.
    bool AcceptStepOrNone(DocumentRecord& record);
    void ExpectUndo(DocumentRecord& record, int steps = 1);
    void ExpectRedo(DocumentRecord& record, int steps = 1);
    // A document that the action opened or made, with its first state.
    DocumentRecord& ExpectNewDocument(Document* document, bool unsaved);
    // `readBack`: the file must hold the document's expression (unless a later save of the
    // same action replaced it).
    void ExpectSaved(DocumentRecord& record, const QString& path, bool readBack = true);
    // These records' documents closed.
    void ExpectClosed(const std::vector<const DocumentRecord*>& closed);
    // Every record goes (the program ended) and it starts again with one new document.
    void Restarted();

    // The action may write (or replace) this file; every other file must stay as it was.
    void AllowWrite(const QString& path);
    // The action must show a message starting with `prefix` / may show one.
    void ExpectMessage(const QString& prefix);
    void AllowMessage(const QString& prefix);
    // A message the action showed, starting with `prefix`.
    bool Showed(const QString& prefix) const;

    // Fails the case with `what` unless `holds`.
    static void Check(bool holds, const std::string& what);

    // Waits until every calculation has finished, then checks that each picture equals the
    // exact render of its document's expression and that the thumbnails equal their branches'
    // renders. `sample`: how many thumbnails of each tree at most (spread over it).
    void CheckSettledPictures(int sample = 24);
    // Closes every document without asking and waits until every calculation has ended; then
    // nothing the documents held may be left behind.
    void CheckNothingLeftBehind();

    // Counts of what the run did, for the summary.
    std::map<std::string, int>& Tally() { return m_tally; }

private:
    void Track(Document* document);
    void Start();
    void CheckDocuments();
    void CheckFiles();
    void CheckMessages();
    void CheckActions();
    std::map<QString, QByteArray> ReadFolder() const;
    void Pushed(DocumentRecord& record, std::string text);

    SessionOptions m_options;
    std::unique_ptr<Desktop> m_desktop;
    std::vector<DocumentRecord> m_records;
    std::map<const Document*, int> m_changes;
    std::vector<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_created;
    std::map<QString, QByteArray> m_files;
    std::vector<QString> m_allowedWrites;
    std::vector<QString> m_expectedMessages;
    std::vector<QString> m_allowedMessages;
    std::size_t m_messagesBefore = 0;
    int m_baselineObjects = 0;
    std::map<std::string, int> m_tally;
};
