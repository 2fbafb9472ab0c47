// The program under a sequence of actions, its record and the checks of its promises.
#include "session.h"

#include "filepool.h"

#include "application.h"
#include "calcwatcher.h"
#include "commands.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "fileio.h"
#include "inputpicture.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "textarchive.h"
#include "treetesting.h"

#include <rapidcheck.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

// The event loop must take a posted event within this time after every action. The suite's
// limit is generous, as the suite may share a loaded machine, and still catches a hang; the
// soak, run alone, sets TESU_MODEL_ANSWER_MS to hold the program to a second or two. Checked
// builds run many times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultAnswerMs = 20000;
#else
constexpr int kDefaultAnswerMs = 8000;
#endif

int AnswerMs()
{
    // The variable is read once, on the first call, and setting it later has no effect. Unset, not
    // a number, zero or negative all give the default.
    static const int limit = [] {
        const int given = qEnvironmentVariableIntValue("TESU_MODEL_ANSWER_MS");
        return given > 0 ? given : kDefaultAnswerMs;
    }();
    return limit;
}

// The jobs that views let go and that still run: the application owns them until they end.
qsizetype JobsLetGo()
{
    // Only direct children of the application count, so a watcher that has some other parent is
    // left out.
    return QCoreApplication::instance()->findChildren<CalcWatcher*>(Qt::FindDirectChildrenOnly).size();
}

int LiveObjects(QObject& root)
{
    // The search goes through all levels below `root`, and `root` itself is not counted.
    return static_cast<int>(root.findChildren<QObject*>().size());
}

std::string Quoted(const QString& text)
{
    return "\"" + text.toStdString() + "\"";
}

} // namespace

// Reads the file through the program's own archive reader and returns the text of its expression.
// A file that cannot be read and one that does not parse both give an empty string, which
// ExpectSaved then reports as a mismatch with the document's text.
std::string FileExactText(const QString& path)
{
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    std::string bytes, error;
    if (!ReadWholeFile(file, bytes, error))
        return {};
    Expression expression;
    TextArchiveReader reader(bytes, file);
    if (!expression.Read(reader, expression.ResetPool()))
        return {};
    return ExactText(expression.GetRoot());
}

Session::Session(const SessionOptions& options) : m_options(options)
{
    // These settings fix the picture and thumbnail sizes that the checks count on:
    // CheckSettledPictures accepts kPictureWidth by kPictureHeight for every document.
    m_desktop = std::make_unique<Desktop>([&options](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", kPictureWidth);
        store.WriteInt("Display", "DisplayY", kPictureHeight);
        store.WriteInt("Display", "AntiAlias", options.antialias ? 1 : 0);
        store.WriteInt("Display", "PictureResolution", options.followPicture ? 1 : 0);
        store.WriteInt("Tree", "ThumbSize", kThumbnailSize);
    });
    // The pool has to be in the folder before Start, which takes the folder's contents as the
    // state that later checks compare with.
    for (const PoolFile& file : PoolFiles())
        m_desktop->WriteFile(file.name, file.bytes);
    // A folder with the ending of an expression file gives the actions a name that exists but
    // cannot be read as a file.
    QDir(m_desktop->Path(QString())).mkdir(QStringLiteral("a-folder.tesu"));
    Start();
}

Session::~Session()
{
    // The connected functions use this session and its `m_changes`, so they are cut off before the
    // members go. Otherwise a document destroyed along with the desktop could still call into
    // them.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    QObject::disconnect(m_created);
}

MainWindow& Session::Main()
{
    return m_desktop->Window();
}

QString Session::Path(const QString& name) const
{
    return QFileInfo(m_desktop->Path(name)).absoluteFilePath();
}

// Brings a freshly started program and the record into step; the constructor and Restarted both
// end here. The order matters: documents are tracked first, then the pictures settle, and only
// then are the objects and files counted as the baseline.
void Session::Start()
{
    m_desktop->App().Random().Seed(m_options.randomSeed);
    MainWindow& main = Main();
    main.resize(1000, 700);
    main.show();
    main.activateWindow();
    Check(QTest::qWaitForWindowActive(&main), "the main window did not become active");
    // This reaches only windows made from now on. The documents already open are tracked by the
    // loop below.
    m_created = QObject::connect(&main, &MainWindow::windowCreated, &main,
                                 [this](DocumentWindow* window) { Track(&window->GetDocument()); });
    m_records.clear();
    for (Document* document : main.Documents()) {
        Track(document);
        ExpectNewDocument(document, false);
    }
    CheckSettledPictures(0);
    // Objects given to deleteLater stay children until their delete event is delivered. Delivering
    // those events here keeps them out of the baseline, which CheckNothingLeftBehind compares
    // exactly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_baselineObjects = LiveObjects(main);
    m_files = ReadFolder();
}

// Counts the changes a document signals. The Expect functions use up that count, and
// CheckDocuments fails on whatever remains, so no change goes unnoticed.
void Session::Track(Document* document)
{
    m_changes[document] = 0;
    m_connections.push_back(QObject::connect(document, &Document::expressionChanged, document,
                                             [this, document] { ++m_changes[document]; }));
    // The map is keyed by address, and a later document may get the address of a destroyed one.
    // Erasing the entry keeps an old count from passing to it.
    m_connections.push_back(
        QObject::connect(document, &QObject::destroyed, &Main(), [this, document] { m_changes.erase(document); }));
}

// RC_FAIL throws, so code after a Check may rely on its condition. ExpectNewDocument uses the
// document and CheckFiles the iterator on that ground.
void Session::Check(bool holds, const std::string& what)
{
    if (holds)
        return;
    // Told at once as well: a failure that does not come back when the shrunk sequence is run
    // again (one that depends on timing) is reported with the description of that last run.
    std::cerr << "broken promise: " << what << std::endl;
    RC_FAIL(what);
}

// --- one action ----------------------------------------------------------------------------------

void Session::Begin()
{
    Ui().saveAnswers.clear();
    Ui().fileAnswers.clear();
    Ui().yesNoAnswers.clear();
    m_messagesBefore = Ui().messages.size();
    m_allowedWrites.clear();
    m_expectedMessages.clear();
    m_allowedMessages.clear();
    // A label editor left open on a refused text hands it over again when it loses its focus.
    for (DocumentRecord& record : m_records)
        if (DocumentWindow* window = WindowOf(record); window && window->TreeView()->IsEditingLabel())
            AllowMessage(QStringLiteral("Not accepted"));
}

void Session::Answer()
{
    // The flag is set only when the event loop gets round to the timer, so a program stuck in a
    // long handler runs into the limit.
    bool answered = false;
    QTimer::singleShot(0, &Main(), [&answered] { answered = true; });
    Check(WaitUntil([&answered] { return answered; }, AnswerMs()), "the event loop did not answer in time");
}

// Runs once the Expect functions have brought the record up to date. CheckMessages and CheckFiles
// also move their starting points forward, so the next action is judged only by what it does
// itself. The first broken promise throws, and the checks after it do not run.
void Session::End()
{
    CheckMessages();
    CheckDocuments();
    CheckFiles();
    CheckActions();
}

void Session::AllowWrite(const QString& path)
{
    // Only the name is kept, because ReadFolder lists the folder's entries by name.
    m_allowedWrites.push_back(QFileInfo(path).fileName());
}

void Session::ExpectMessage(const QString& prefix)
{
    // An expected message must appear at least once and may appear again; one given to
    // AllowMessage may also stay away.
    m_expectedMessages.push_back(prefix);
}

void Session::AllowMessage(const QString& prefix)
{
    m_allowedMessages.push_back(prefix);
}

bool Session::Showed(const QString& prefix) const
{
    // Looks only at messages since Begin. CheckMessages moves that mark to the end, so ask before
    // End.
    for (std::size_t i = m_messagesBefore; i < m_desktop->ui.messages.size(); ++i)
        if (m_desktop->ui.messages[i].text.startsWith(prefix))
            return true;
    return false;
}

// --- the record ----------------------------------------------------------------------------------

DocumentRecord* Session::RecordOf(const Document* document)
{
    // The pointer leads into `m_records`, so it should not be kept across ExpectNewDocument,
    // ExpectClosed or Start, which change that container.
    for (DocumentRecord& record : m_records)
        if (record.document == document)
            return &record;
    return nullptr;
}

DocumentRecord* Session::ActiveRecord()
{
    Document* active = Main().ActiveDocument();
    return active ? RecordOf(active) : nullptr;
}

DocumentWindow* Session::WindowOf(const DocumentRecord& record)
{
    return record.document ? Main().WindowOf(*record.document) : nullptr;
}

void Session::Pushed(DocumentRecord& record, std::string text)
{
    // As the undo history does: a new step drops the undone ones (and the saved state when it
    // was among them), and the oldest go beyond the limit.
    record.states.resize(static_cast<std::size_t>(record.position) + 1);
    // With five states, the position at 2 and the saved state at 4, the resize leaves three states
    // and the saved one is gone. From then on -1 says that no state in the history matches the
    // file.
    if (record.cleanPosition > record.position)
        record.cleanPosition = -1;
    record.states.push_back(std::move(text));
    ++record.position;
    // There is always one state more than there are steps, as the first is the document before any
    // step. So `kUndoLimit + 1` states are kept, and one more gives a drop of 1.
    const int drop = static_cast<int>(record.states.size()) - 1 - Document::kUndoLimit;
    if (drop > 0) {
        record.states.erase(record.states.begin(), record.states.begin() + drop);
        record.position -= drop;
        // With a drop of 1, a saved state at 5 moves to 4 and one at 0 falls away. A value of -1
        // stays -1, since it is below any drop.
        record.cleanPosition = record.cleanPosition < drop ? -1 : record.cleanPosition - drop;
    }
}

// Called after an action that must have made exactly one change. The new text is taken from the
// program itself, so this proves the number of steps but not the result; where the result can be
// foretold, ExpectStepTo is the stricter choice.
void Session::ExpectStep(DocumentRecord& record)
{
    const int changes = m_changes[record.document];
    Check(changes == 1, "the document " + Quoted(record.document->Title()) + " took " + std::to_string(changes) +
                            " steps, not one");
    m_changes[record.document] = 0;
    Pushed(record, ExactText(record.document->Tree().GetRoot()));
}

void Session::ExpectNoStep(DocumentRecord& record)
{
    const int changes = m_changes[record.document];
    Check(changes == 0, "the document " + Quoted(record.document->Title()) + " changed " + std::to_string(changes) +
                            " times, though the action should not change it");
}

// Called before the change, with the text it should lead to. The count goes to -1 and the
// document's signal brings it back to 0. If the change never comes, or comes twice, CheckDocuments
// finds a count other than 0, and it also compares the program's text with the foretold one.
void Session::ExpectStepTo(DocumentRecord& record, std::string text)
{
    // The change to come brings the count back to none.
    --m_changes[record.document];
    Pushed(record, std::move(text));
}

// For an edit that the program may refuse or that may change nothing. Returns whether a step was
// taken, and only then adds a state to the record.
bool Session::AcceptStepOrNone(DocumentRecord& record)
{
    const int changes = m_changes[record.document];
    Check(changes <= 1, "one edit changed the document " + std::to_string(changes) + " times");
    if (changes == 0)
        return false;
    m_changes[record.document] = 0;
    Pushed(record, ExactText(record.document->Tree().GetRoot()));
    return true;
}

// Called after the undo. Only the position moves: undoing 2 steps from 3 gives 1, and the later
// states stay for ExpectRedo. Each undone step must have signalled one change; whether the right
// text came back is left to CheckDocuments.
void Session::ExpectUndo(DocumentRecord& record, int steps)
{
    Check(record.position >= steps, "the record has not that much to undo");
    const int changes = m_changes[record.document];
    Check(changes == steps, "undoing " + std::to_string(steps) + " steps changed the document " +
                                std::to_string(changes) + " times");
    m_changes[record.document] = 0;
    record.position -= steps;
}

void Session::ExpectRedo(DocumentRecord& record, int steps)
{
    // The last state has the index `size - 1`, so with four states and the position at 1 at most 2
    // steps can be redone.
    Check(record.position + steps < static_cast<int>(record.states.size()), "the record has not that much to redo");
    const int changes = m_changes[record.document];
    Check(changes == steps, "redoing " + std::to_string(steps) + " steps changed the document " +
                                std::to_string(changes) + " times");
    m_changes[record.document] = 0;
    record.position += steps;
}

// Begins a record with the document's present text as its only state, so there is nothing to undo.
// The record goes to the end because CheckDocuments compares records and documents by index, which
// holds as long as new documents are also last in the main window's list.
DocumentRecord& Session::ExpectNewDocument(Document* document, bool unsaved)
{
    Check(document != nullptr, "no new document");
    DocumentRecord record;
    record.document = document;
    record.states = {ExactText(document->Tree().GetRoot())};
    record.unsaved = unsaved;
    record.path = document->FilePath();
    // Changes signalled while the document was being filled belong to its first state and are no
    // steps.
    m_changes[document] = 0;
    m_records.push_back(std::move(record));
    return m_records.back();
}

// Called after the save, since it reads the file back. The present position becomes the saved one,
// so undoing or redoing away from it should mark the document as modified and coming back should
// clear the mark.
void Session::ExpectSaved(DocumentRecord& record, const QString& path, bool readBack)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    AllowWrite(full);
    record.cleanPosition = record.position;
    record.unsaved = false;
    record.path = full;
    // Save, then Open: the file holds exactly the document's expression.
    if (!readBack)
        return;
    const std::string saved = FileExactText(full);
    Check(saved == record.Text(), "the saved file " + Quoted(QFileInfo(full).fileName()) +
                                      " reads back as another expression:\n  saved    " + saved +
                                      "\n  document " + record.Text());
}

void Session::ExpectClosed(const std::vector<const DocumentRecord*>& closed)
{
    // Records are matched by address, so `closed` must point into `m_records` and not at copies;
    // the pointers are of no use afterwards. The documents themselves are not touched and may
    // already be destroyed.
    std::erase_if(m_records, [&closed](const DocumentRecord& record) {
        return std::find(closed.begin(), closed.end(), &record) != closed.end();
    });
}

// Replaces the running program by a new one on the same folder. The connections go first, so that
// the old documents do not report their end to this session.
void Session::Restarted()
{
    QObject::disconnect(m_created);
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    m_connections.clear();
    m_changes.clear();
    // Start takes a new picture of the folder, so files changed by the last action have to be
    // judged before that.
    CheckFiles();
    m_desktop->Restart();
    // The new run draws other random numbers than the last, yet the same options and actions give
    // the same seeds again.
    ++m_options.randomSeed;
    Start();
}

// --- checks --------------------------------------------------------------------------------------

void Session::CheckMessages()
{
    // Checks both ways: each expected message was shown, and each message shown begins with an
    // expected or an allowed prefix.
    const auto& messages = m_desktop->ui.messages;
    for (const QString& prefix : m_expectedMessages)
        Check(Showed(prefix), "the message " + Quoted(prefix) + "... was not shown");
    for (std::size_t i = m_messagesBefore; i < messages.size(); ++i) {
        const QString& text = messages[i].text;
        const auto known = [&text](const QString& prefix) { return text.startsWith(prefix); };
        Check(std::any_of(m_expectedMessages.begin(), m_expectedMessages.end(), known) ||
                  std::any_of(m_allowedMessages.begin(), m_allowedMessages.end(), known),
              "an unexpected message: " + Quoted(text));
    }
    m_messagesBefore = messages.size();
}

// Compares each document with its record in all that the record keeps. The counts are compared
// first, because the loop uses one index for both lists.
void Session::CheckDocuments()
{
    const std::vector<Document*> documents = Main().Documents();
    Check(documents.size() == m_records.size(), "the program has " + std::to_string(documents.size()) +
                                                    " documents, the record " + std::to_string(m_records.size()));
    for (std::size_t i = 0; i < documents.size(); ++i) {
        DocumentRecord& record = m_records[i];
        Document* document = documents[i];
        Check(record.document == document, "document " + std::to_string(i + 1) + " is not the one expected");
        const std::string name = Quoted(document->Title());
        // A count other than 0 is a change that no Expect function took, or one foretold by
        // ExpectStepTo that did not come.
        Check(m_changes[document] == 0, "the document " + name + " changed " + std::to_string(m_changes[document]) +
                                            " times, though the action should not change it");
        Check(Main().WindowOf(*document) != nullptr, "the document " + name + " has no window");
        const std::string text = ExactText(document->Tree().GetRoot());
        Check(text == record.Text(), "the document " + name + " holds another expression:\n  program " + text +
                                         "\n  record  " + record.Text());
        Check(document->IsModified() == record.Modified(),
              "the document " + name + (document->IsModified() ? " is" : " is not") + " marked modified");
        // Four states with the position at 2 stand for a stack of 3 steps at index 2. This finds
        // steps lost or added even when the text happens to be right.
        const QUndoStack* stack = document->UndoStack();
        Check(stack->count() == static_cast<int>(record.states.size()) - 1 && stack->index() == record.position,
              "the undo history of " + name + " has " + std::to_string(stack->count()) + " steps at " +
                  std::to_string(stack->index()) + ", the record " + std::to_string(record.states.size() - 1) +
                  " at " + std::to_string(record.position));
        Check(document->FilePath() == record.path, "the document " + name + " names the file " +
                                                       Quoted(document->FilePath()) + ", not " + Quoted(record.path));
    }
}

// Takes a picture of the folder by name and contents. Hidden files are included, so a temporary
// file left by a save shows up. The two markers stand in for contents that cannot be read, so a
// file that turns into a folder or becomes unreadable counts as changed.
std::map<QString, QByteArray> Session::ReadFolder() const
{
    std::map<QString, QByteArray> files;
    const QDir folder(m_desktop->Path(QString()));
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // Matching by prefix also leaves out files whose names only begin with that of the
        // settings file, so changes to any of these are not reported.
        if (entry.fileName().startsWith(QLatin1String("Tesu.ini")))
            continue;
        if (entry.isDir()) {
            files[entry.fileName()] = QByteArrayLiteral("<folder>");
            continue;
        }
        QFile file(entry.filePath());
        files[entry.fileName()] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
    }
    return files;
}

void Session::CheckFiles()
{
    // Nothing but the files the action meant to write changed, came or went.
    std::map<QString, QByteArray> now = ReadFolder();
    const auto allowed = [this](const QString& name) {
        return std::find(m_allowedWrites.begin(), m_allowedWrites.end(), name) != m_allowedWrites.end();
    };
    // AllowWrite permits a file to change or appear, but not to vanish: the first check makes no
    // exception.
    for (const auto& [name, bytes] : m_files) {
        const auto it = now.find(name);
        Check(it != now.end(), "the file " + Quoted(name) + " is gone");
        Check(it->second == bytes || allowed(name), "the file " + Quoted(name) + " changed");
    }
    for (const auto& [name, bytes] : now)
        Check(m_files.count(name) != 0 || allowed(name), "a file " + Quoted(name) + " appeared");
    // What an allowed write left behind becomes the state the next action is measured against.
    m_files = std::move(now);
}

void Session::CheckActions()
{
    // The commands' states follow the active document, as its signals told them.
    DocumentRecord* record = ActiveRecord();
    Check((record != nullptr) == !m_records.empty(), "no active document while documents are open");
    const bool canUndo = record && record->position > 0;
    // Redo needs a state after the present one: with four states it is on at position 2 and off at
    // 3.
    const bool canRedo = record && record->position + 1 < static_cast<int>(record->states.size());
    // The text names the opposite of `canUndo`, because it is shown only when the command's state
    // differs from it.
    Check(Main().Action(command::kUndo)->isEnabled() == canUndo,
          std::string("Undo is ") + (canUndo ? "disabled" : "enabled"));
    Check(Main().Action(command::kRedo)->isEnabled() == canRedo,
          std::string("Redo is ") + (canRedo ? "disabled" : "enabled"));
    Check(Main().Action(command::kSave)->isEnabled() == (record != nullptr), "Save does not follow the documents");
    if (record)
        Check(Main().isWindowModified() == record->Modified(), "the main window's modified mark is wrong");
}

// Waits for the views and then compares what they show with pictures rendered afresh from the
// expressions. `sample` sets roughly how many thumbnails are compared per document, and 0 or less
// leaves them out.
void Session::CheckSettledPictures(int sample)
{
    Check(m_desktop->WaitForViews(120000), "the pictures did not settle");
    const InputPicture& input = Main().Picture();
    for (DocumentRecord& record : m_records) {
        DocumentWindow* window = WindowOf(record);
        const Document& document = *record.document;
        const std::string name = Quoted(document.Title());
        // The input picture is handed over only if the expression uses it; for the others the
        // reference is rendered without one.
        const Raster* picture = document.Tree().m_usesPicture ? input.SharedPicture().get() : nullptr;
        const PictureView* view = window->GetPictureView();
        Check(view->PictureReady() && view->FailureText().isEmpty(),
              "the picture of " + name + " is not ready: " + view->FailureText().toStdString());
        const QSize size = view->PictureSize();
        // A document that follows the input picture takes the size of the picture loaded when
        // it starts or when a picture it uses comes.
        const bool pictureSize = size == QSize(input.Width(), input.Height()) || size == QSize(20, 14) ||
                                 size == QSize(12, 18);
        // The two fixed sizes in `pictureSize` are those of the pool's pictures. They are accepted
        // beside the present one because a document may keep the size of a picture loaded earlier.
        Check(size == QSize(kPictureWidth, kPictureHeight) || (document.FollowsPictureSize() && pictureSize),
              "the picture of " + name + " has the size " + std::to_string(size.width()) + "x" +
                  std::to_string(size.height()));
        // The reference takes the size the view really has and the document's own antialiasing, so
        // a difference can only lie in the pixels.
        const QString difference =
            CompareRasters(view->DisplayRaster(), RenderReference(document.Tree().GetRoot(), size.width(),
                                                                  size.height(), document.Antialias(), picture));
        Check(difference.isEmpty(), "the picture of " + name + " is not its expression's: " + difference.toStdString());

        const ExpressionTreeView* tree = window->TreeView();
        const std::vector<QModelIndex> rows = ItemsInPreOrder(*tree);
        Check(static_cast<int>(rows.size()) == CountNodes(document.Tree().GetRoot()),
              "the tree of " + name + " shows " + std::to_string(rows.size()) + " rows");
        if (sample <= 0 || tree->ThumbnailsOff() || tree->ThumbnailSize() <= 0)
            continue;
        const auto* model = static_cast<const ExpressionModel*>(tree->model());
        // With 100 rows and a sample of 8 the step is 12, which gives rows 0 to 96, nine in all.
        // With fewer rows than the sample the division gives 0, and the lower bound of 1 keeps the
        // loop moving and takes every row.
        const std::size_t step = std::max<std::size_t>(1, rows.size() / static_cast<std::size_t>(sample));
        for (std::size_t i = 0; i < rows.size(); i += step) {
            const int side = tree->ThumbnailSize();
            // Thumbnails are compared with a reference without antialiasing, whatever the
            // document's own setting.
            const Raster expected = RenderReference(model->Node(rows[i]), side, side, false, picture);
            const QString wrong = CompareWithRaster(expected, IconImage(rows[i]));
            Check(wrong.isEmpty(), "the thumbnail of row " + std::to_string(i) + " (" +
                                       rows[i].data().toString().toStdString() + ") of " + name +
                                       " is not its branch's: " + wrong.toStdString());
        }
    }
}

// Closes everything, returns to one new document and compares the number of objects with the
// baseline from Start. The numbers can agree only if the program also started with a like set of
// documents open.
void Session::CheckNothingLeftBehind()
{
    CheckSettledPictures();
    MainWindow& main = Main();
    for (Document* document : main.Documents())
        Check(main.CloseDocument(*document, false), "a document did not close");
    m_records.clear();
    // These jobs belong to the application and not to the main window, so the count of objects
    // below would not reveal one that never ends.
    Check(WaitUntil([] { return JobsLetGo() == 0; }, 120000), "calculations let go did not end");
    main.Trigger(command::kNew);
    Check(main.Documents().size() == 1, "New made no document");
    ExpectNewDocument(main.Documents().front(), false);
    // The new document's views must be as settled as they were when Start counted, or objects that
    // exist only during a calculation could upset the comparison.
    CheckSettledPictures(0);
    // The closed windows' objects may still be waiting for their delete events and would be
    // counted as left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int live = LiveObjects(main);
    Check(live == m_baselineObjects, "after closing every document the main window holds " + std::to_string(live) +
                                         " objects, at the start " + std::to_string(m_baselineObjects));
}
