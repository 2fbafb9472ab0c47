// What a user does, one action at a time, through the program's own commands (its actions found
// by name, the tree's model indexes and menus, drops on the tree, the fake dialogs' answers), and
// what each action promises, told to the session's record.
#include "useractions.h"

#include "filepool.h"
#include "session.h"

#include "commands.h"
#include "document.h"
#include "documentwindow.h"
#include "edittree.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "imagefile.h"
#include "inputpicture.h"
#include "labelreader.h"
#include "mainwindow.h"
#include "numbertext.h"
#include "pictureview.h"
#include "treepicture.h"
#include "treetesting.h"

#include <rapidcheck.h>
#include <rapidcheck/state.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>

#include <functional>
#include <optional>
#include <ostream>

namespace {

using Expect = std::function<void()>;

// Counts every action run in the process and is not reset between sequences, so the repeated runs
// RapidCheck makes while shrinking a failing case are counted too.
long long g_actionsDone = 0;

// Every fact the sequence depends on lives in the program and the session's record: the
// generated model only carries the sequence.
struct SequenceModel {};

// The fields of the derived actions draw their values with `*rc::gen` as the object is built, so
// an action can be built only while RapidCheck generates a case. No action sets a precondition, so
// any action can follow any other, and each Perform has to cope with there being no active
// document.
struct Action : rc::state::Command<SequenceModel, Session> {
    void run(const SequenceModel&, Session& session) const override
    {
        ++g_actionsDone;
        session.Begin();
        // Perform reads what it needs of the old state before it triggers the command, since
        // afterwards the document may have changed or gone. What it returns runs after the queued
        // work has had its turn and before End, which compares the program with the record that
        // the expectation has just updated.
        const Expect expect = Perform(session);
        session.Answer();
        if (expect)
            expect();
        session.End();
    }
    // Does the action; what it should have done, once the program has answered.
    virtual Expect Perform(Session& session) const = 0;
};

// --- helpers --------------------------------------------------------------------------------------

void Trigger(Session& session, const char* name)
{
    session.Main().Trigger(name);
}

ExpressionTreeView* TreeOf(Session& session, const DocumentRecord& record)
{
    // Null when the document has no window. The actions dereference the result at once, so they
    // may ask only for records whose document is still open.
    DocumentWindow* window = session.WindowOf(record);
    return window ? window->TreeView() : nullptr;
}

// The `k`-th node of the tree in pre-order (numbers beyond wrap around); the root is left out
// when `dragged`, as it cannot be dragged.
QModelIndex NodeNumber(const ExpressionTreeView& tree, int k, bool dragged = false)
{
    // Wrapping lets a number drawn before the tree is known fit any tree. With 5 rows and `k` = 7
    // the result is rows[7 % 5] = rows[2]; when `dragged`, it is rows[1 + 7 % 4] = rows[4]. A tree
    // of the root alone has nothing to drag and gives an invalid index.
    const std::vector<QModelIndex> rows = ItemsInPreOrder(tree);
    const std::size_t first = dragged ? 1 : 0;
    if (rows.size() <= first)
        return {};
    return rows[first + static_cast<std::size_t>(k) % (rows.size() - first)];
}

const ExpressionModel& ModelOf(const ExpressionTreeView& tree)
{
    // The cast is unchecked: it relies on every expression tree view having an ExpressionModel,
    // with no proxy model in between.
    return *static_cast<const ExpressionModel*>(tree.model());
}

// A user who starts something new leaves an open label editor with Escape.
void LeaveEditor(ExpressionTreeView& tree)
{
    if (QLineEdit* editor = tree.LabelEditor()) {
        QTest::keyClick(editor, Qt::Key_Escape);
        // The editor may still be open when the key click returns, so the event loop runs until it
        // has gone, for at most 5 seconds.
        WaitUntil([&tree] { return !tree.IsEditingLabel(); }, 5000);
    }
}

// Whether the document's tree holds a label editor with a text that is refused (left open for
// correction): a command that reads or replaces the document hands it over first, and stops.
// An editor on the label as it was (after Insert node) changes nothing.
bool HoldsOpenEdit(Session& session, DocumentRecord& record)
{
    // The record's document must still exist here: the QPointer is dereferenced without a test.
    DocumentWindow* window = session.Main().WindowOf(*record.document);
    QLineEdit* editor = window ? window->TreeView()->LabelEditor() : nullptr;
    if (!editor)
        return false;
    const QString text = editor->text();
    LabelReading reading;
    // The editor belongs to the current index, so its text is compared with that node's label
    // first. "BW(2)" typed over another label does not read and gives true; a text equal to the
    // label gives false without being read.
    return text != window->TreeView()->currentIndex().data(Qt::EditRole).toString() &&
           !ReadNodeLabel(text.left(kMaxLabelLength).toStdString(), reading);
}

// The document's expression after the label at `path` is entered as `text`; nothing when the
// label is refused or leaves the expression as it was ("+" on plus, BW(0.5) on BW(0.500)).
std::optional<std::string> LabelEdit(const DocumentRecord& record, const NodePath& path, const QString& text)
{
    // Works on an edit copy of the tree, so the document itself stays untouched and the result can
    // be used as a forecast before the command runs.
    LabelReading reading;
    if (!ReadNodeLabel(text.left(kMaxLabelLength).toStdString(), reading))
        return std::nullopt;
    // The forecast is compared with the exact text of a document, so the typed numbers first take
    // the value they have once stored; a digit lost in storing would otherwise look like a
    // different expression.
    for (double& number : reading.param)
        number = StoredNumber(number);
    const ExprNode* root = record.document->Tree().GetRoot();
    std::unique_ptr<EditNode> after = ToEditTree(root);
    Expression built;
    std::string error;
    // The order matters: the tree can be built only after the relabelling worked, and compared
    // only after it was built. Both sides of the comparison go through ToEditTree, so a rebuilt
    // tree is measured against the old one in the same form.
    if (!Relabel(*after, path, reading.kind, reading.param, reading.named) || !BuildExpression(*after, built, error) ||
        SameBranch(*ToEditTree(root), *ToEditTree(built.GetRoot())))
        return std::nullopt;
    return ExactText(built.GetRoot());
}

// The expression that the document's open label editor makes when its text is entered (the
// commands that read or replace a document enter it first); nothing without an editor, or
// with a text that is refused or changes nothing.
std::optional<std::string> OpenLabelEdit(Session& session, DocumentRecord& record)
{
    // A refused text and an unchanged one both give nothing here, so a caller that must tell them
    // apart asks HoldsOpenEdit first, as Closing does.
    DocumentWindow* window = session.Main().WindowOf(*record.document);
    ExpressionTreeView* tree = window ? window->TreeView() : nullptr;
    QLineEdit* editor = tree ? tree->LabelEditor() : nullptr;
    if (!editor)
        return std::nullopt;
    return LabelEdit(record, ModelOf(*tree).PathOf(tree->currentIndex()), editor->text());
}

// A click on a widget: its window comes to the front (a dialog that was in front of the main
// window may have left none active), and the widget takes the focus.
void ClickInto(QWidget& widget)
{
    // Qt gives a widget the focus only while its window is active; setFocus in an inactive window
    // merely marks the widget for later. The window is therefore activated before the focus is set
    // and checked.
    QWidget* window = widget.window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        // The focus check below tells when the window did not come to the front.
        (void)QTest::qWaitForWindowActive(window, 2000);
    }
    widget.setFocus(Qt::MouseFocusReason);
    Session::Check(widget.hasFocus(), "a click did not give the widget the focus");
}

void Select(ExpressionTreeView& tree, const QModelIndex& index)
{
    // The focus goes to the tree before the node is chosen, because a command such as Copy acts on
    // the part of the window that has the focus.
    ClickInto(tree);
    tree.setCurrentIndex(index);
}

QAction* TreeCommand(ExpressionTreeView& tree, const char* name)
{
    // Searches the menu's children by object name and gives null when none matches; TreeMenuEdit
    // triggers the result without a test, so the names must stay in step with the menu.
    return tree.TreeMenu()->findChild<QAction*>(QString::fromLatin1(name));
}

int NodesOf(const DocumentRecord& record)
{
    return CountNodes(record.document->Tree().GetRoot());
}

std::string BranchAt(const Document& document, const NodePath& path)
{
    // Reads the live document, not the record, so the answer depends on whether it is called
    // before or after the edit.
    return ExactText(NodeAt(document.Tree().GetRoot(), path));
}

// The exact text of the branch a paste would take from the clipboard; empty for none.
std::string ClipboardBranch(const QMimeData* data)
{
    if (!data)
        return {};
    // The program's own format wins over plain text when both are there. Only plain text is
    // trimmed, as it may come with blanks or a line end around it.
    const QByteArray text = data->hasFormat(ExpressionModel::kBranchMimeType)
                                ? data->data(ExpressionModel::kBranchMimeType)
                                : data->text().trimmed().toUtf8();
    if (text.isEmpty())
        return {};
    Expression branch;
    // The reader works on a view of `text`, so `text` has to stay alive and unchanged until Read
    // has finished.
    TextArchiveReader reader(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), std::string());
    if (!branch.Read(reader, branch.ResetPool()))
        return {};
    return ExactText(branch.GetRoot());
}

Raster ReferencePicture(Session& session, const DocumentRecord& record)
{
    // Renders at the size the picture view has at the moment of the call, so it must run after the
    // command has been answered. The input picture is passed only when the expression uses one,
    // and is null when none is loaded.
    const Document& document = *record.document;
    const QSize size = session.WindowOf(record)->GetPictureView()->PictureSize();
    const Raster* input = document.Tree().m_usesPicture ? session.Main().Picture().SharedPicture().get() : nullptr;
    return RenderReference(document.Tree().GetRoot(), size.width(), size.height(), document.Antialias(), input);
}

// Where a file dialog's answer leads.
enum class FileChoice { First, Second, Existing, Failing, Cancel };

FileChoice AnyFileChoice()
{
    // The five answers are equally likely, so a save that asks for a name is cancelled or fails in
    // two cases of five.
    return *rc::gen::element(FileChoice::First, FileChoice::Second, FileChoice::Existing, FileChoice::Failing,
                             FileChoice::Cancel);
}

// Cancel gives an empty path, which callers test with isEmpty to mean that nothing was chosen.
// Failing names a file in a folder that is expected not to exist, so the write itself goes wrong.
QString TesuAnswer(Session& session, FileChoice choice)
{
    switch (choice) {
    case FileChoice::First:
        return session.Path(QStringLiteral("saved-1.tesu"));
    case FileChoice::Second:
        return session.Path(QStringLiteral("saved-2.tesu"));
    case FileChoice::Existing:
        return session.Path(QStringLiteral("small.tesu"));
    case FileChoice::Failing:
        return session.Path(QStringLiteral("no-folder/saved.tesu"));
    case FileChoice::Cancel:
        break;
    }
    return {};
}

const char* Name(FileChoice choice)
{
    switch (choice) {
    case FileChoice::First:
        return "saved-1.tesu";
    case FileChoice::Second:
        return "saved-2.tesu";
    case FileChoice::Existing:
        return "small.tesu";
    case FileChoice::Failing:
        return "no-folder/saved.tesu";
    case FileChoice::Cancel:
        break;
    }
    return "Cancel";
}

const char* Name(UiServices::SaveChoice choice)
{
    switch (choice) {
    case UiServices::SaveChoice::Save:
        return "Save";
    case UiServices::SaveChoice::Discard:
        return "Discard";
    case UiServices::SaveChoice::Cancel:
        break;
    }
    return "Cancel";
}

// --- documents ------------------------------------------------------------------------------------

struct NewDocument : Action {
    bool random = *rc::gen::arbitrary<bool>();

    Expect Perform(Session& session) const override
    {
        // Counted from the records, which hold one entry for each open document, and compared
        // below with the program's own list.
        const std::size_t before = session.Records().size();
        if (random)
            session.AllowMessage(QStringLiteral("Warning: Picture in expression but no picture loaded (yet)"));
        Trigger(session, random ? command::kNewRandom : command::kNew);
        return [&session, before, random = random] {
            const std::vector<Document*> documents = session.Main().Documents();
            Session::Check(documents.size() == before + 1, "no new document");
            // The program appends a new document, so the last one is the one just made. Passing
            // `random` as unsaved makes Closing expect a question about an untouched random
            // document, but none about an untouched default one.
            DocumentRecord& record = session.ExpectNewDocument(documents.back(), random);
            Session::Check(session.Main().ActiveDocument() == documents.back(), "the new document is not active");
            if (!random) {
                // The default expression is built here a second time, apart from the document, so
                // that the check does not rest on what the document says of itself.
                Expression standard;
                standard.ResetPool();
                standard.SetDefaultExpression();
                Session::Check(record.Text() == ExactText(standard.GetRoot()), "New did not give the default");
            }
        };
    }
    void show(std::ostream& os) const override { os << (random ? "New Random" : "New"); }
};

struct GenerateRandom : Action {
    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        // A tree with "PIC" while no picture is loaded is told of, once per document.
        session.AllowMessage(QStringLiteral("Warning: Picture in expression but no picture loaded (yet)"));
        // Asked before the trigger, as the command hands the open editor's text over and may
        // change or close the editor. A refused text stops the command: a message and no new state
        // are then expected.
        const bool refused = record && HoldsOpenEdit(session, *record);
        if (refused)
            session.ExpectMessage(QStringLiteral("Not accepted"));
        Trigger(session, command::kGenerateRandom);
        return [&session, record, refused] {
            if (record && refused)
                session.ExpectNoStep(*record);
            else if (record)
                session.ExpectStep(*record);
        };
    }
    void show(std::ostream& os) const override { os << "Generate Random"; }
};

QStringList OpenChoices()
{
    // The index an action draws refers to this list, which is built anew for the draw, for Perform
    // and for show, so its content and order must be the same each time. The saved names may or
    // may not exist yet; FileExactText decides which outcome Open is held to.
    return PoolExpressionNames() + QStringList{QStringLiteral("saved-1.tesu"), QStringLiteral("saved-2.tesu"),
                                               QStringLiteral("not-there.tesu"), QStringLiteral("a-folder.tesu")};
}

// Covers three outcomes: a file already open brings its document to the front, a file that does
// not read gives an error and no document, and any other file gives one new document.
struct Open : Action {
    int file = *rc::gen::inRange<int>(0, static_cast<int>(OpenChoices().size()));
    bool loadMissingPictures = *rc::gen::arbitrary<bool>();

    Expect Perform(Session& session) const override
    {
        const QString path = session.Path(OpenChoices().at(file));
        DocumentRecord* already = nullptr;
        // QFileInfo compares the files and not the spelling of their paths, so the same file
        // reached by two spellings counts as open. Documents without a file are passed over, and
        // the first match is kept.
        for (DocumentRecord& record : session.Records())
            if (!already && !record.path.isEmpty() && QFileInfo(record.path) == QFileInfo(path))
                already = &record;
        const Document* shown = already ? already->document.data() : nullptr;
        // The file is read before the command, apart from the program, and gives the text that the
        // new document must have.
        const std::string text = FileExactText(path);
        const std::size_t before = session.Records().size();
        // The dialogs run inside the command and take their answers from these lists, so the lists
        // have to be filled before the trigger.
        session.Ui().fileAnswers = {path};
        session.Ui().yesNoAnswers = {loadMissingPictures};
        Trigger(session, command::kOpen);
        // An open document comes before the state of its file: when it is shown, the file need not
        // read, and no error is expected.
        if (!shown && text.empty())
            session.ExpectMessage(QStringLiteral("Error loading TESU function"));
        return [&session, shown, text, path, before] {
            const std::vector<Document*> documents = session.Main().Documents();
            if (shown || text.empty()) {
                Session::Check(documents.size() == before, "Open made a document");
                if (shown)
                    Session::Check(session.Main().ActiveDocument() == shown, "Open did not show the open document");
                return;
            }
            Session::Check(documents.size() == before + 1, "Open made no document");
            DocumentRecord& record = session.ExpectNewDocument(documents.back(), false);
            Session::Check(record.Text() == text, "the opened document is not the file's expression:\n  file     " +
                                                      text + "\n  document " + record.Text());
            // Compares the paths as text, which is stricter than the QFileInfo comparison above:
            // the record must carry the path exactly as the dialog gave it.
            Session::Check(record.path == path, "the opened document names another file");
        };
    }
    void show(std::ostream& os) const override
    {
        os << "Open " << OpenChoices().at(file).toStdString() << (loadMissingPictures ? "" : " (missing pictures: No)");
    }
};

// Covers both Save and Save As. The drawn `choice` counts only when a name is asked for; a plain
// Save of a document that has a file writes to that file whatever `choice` says.
struct Save : Action {
    bool askName = *rc::gen::arbitrary<bool>();
    FileChoice choice = AnyFileChoice();

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        // A refused label stops the command before its dialog, so no file answer is set. Returning
        // no expectation leaves End to check that neither a file nor the document has changed.
        if (record && HoldsOpenEdit(session, *record)) {
            session.ExpectMessage(QStringLiteral("Not accepted"));
            Trigger(session, askName ? command::kSaveAs : command::kSave);
            return {};
        }
        const bool asks = record && (askName || record->path.isEmpty());
        // Three cases: no document gives an empty path, a name asked for gives the drawn answer,
        // and otherwise it is the document's own file. A plain Save of a document kept in
        // saved-1.tesu has `asks` false and writes there, even when `choice` is Failing.
        const QString path = !record ? QString() : asks ? TesuAnswer(session, choice) : record->path;
        if (asks)
            session.Ui().fileAnswers = {path};
        Trigger(session, askName ? command::kSaveAs : command::kSave);
        if (record && asks && choice == FileChoice::Failing)
            session.ExpectMessage(QStringLiteral("Can not save"));
        return [&session, record, path, failing = asks && choice == FileChoice::Failing] {
            // A cancelled or failed save tells the record nothing, so the document must still
            // count as modified if it did before.
            if (record && !path.isEmpty() && !failing)
                session.ExpectSaved(*record, path);
        };
    }
    void show(std::ostream& os) const override
    {
        os << (askName ? "Save As" : "Save") << " (a name asked for: " << Name(choice) << ")";
    }
};

struct SaveBitmap : Action {
    int choice = *rc::gen::inRange(0, 4);

    Expect Perform(Session& session) const override
    {
        // The index `choice` means the same here and in the list that show prints: 0 and 1 are
        // written, 2 fails because of its folder, and 3 is a cancelled dialog.
        static const char* const kNames[] = {"bitmap-1.png", "bitmap-2.bmp", "no-folder/bitmap.png", ""};
        DocumentRecord* record = session.ActiveRecord();
        const QString path = *kNames[choice] ? session.Path(QString::fromLatin1(kNames[choice])) : QString();
        if (record && HoldsOpenEdit(session, *record)) {
            session.ExpectMessage(QStringLiteral("Not accepted"));
            Trigger(session, command::kSaveBitmap);
            return {};
        }
        session.Ui().fileAnswers = {path};
        Trigger(session, command::kSaveBitmap);
        if (!record || path.isEmpty())
            return {};
        if (choice == 2) {
            // The expected text comes from the program's own function, called with the same path,
            // so the check follows the wording if it changes.
            session.ExpectMessage(QString::fromStdString(SaveImageErrorText(path.toStdString())));
            return {};
        }
        // End fails the case for any changed file that was not allowed, so a successful save has
        // to announce its file. The record is not told of a save: a bitmap does not make the
        // document count as saved.
        session.AllowWrite(path);
        return [&session, record, path] {
            // The file is read back from disk and compared with a fresh render. This works for
            // both names because PNG and BMP keep pixels without loss.
            const QString difference = CompareWithRaster(ReferencePicture(session, *record), QImage(path));
            Session::Check(difference.isEmpty(), "the saved bitmap is not the picture: " + difference.toStdString());
        };
    }
    void show(std::ostream& os) const override
    {
        static const char* const kShown[] = {"bitmap-1.png", "bitmap-2.bmp", "no-folder/bitmap.png", "Cancel"};
        os << "Save Bitmap (" << kShown[choice] << ")";
    }
};

// --- the clipboard and the input picture ----------------------------------------------------------

struct Copy : Action {
    bool fromTree = *rc::gen::arbitrary<bool>();
    int node = *rc::gen::inRange(0, 100000);

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        // With no document open the command is still triggered: it has to do nothing that End
        // would object to.
        if (!record) {
            Trigger(session, command::kCopy);
            return {};
        }
        ExpressionTreeView& tree = *TreeOf(session, *record);
        LeaveEditor(tree);
        std::string branch;
        if (fromTree) {
            const QModelIndex index = NodeNumber(tree, node);
            Select(tree, index);
            branch = ExactText(ModelOf(tree).Node(index));
        } else {
            // The same Copy command is used in both cases; the focus alone tells the program
            // whether the tree's branch or the picture is meant.
            ClickInto(*session.WindowOf(*record)->GetPictureView());
        }
        Trigger(session, command::kCopy);
        return [&session, record, branch, fromTree = fromTree] {
            FakeUi& ui = session.Ui();
            if (fromTree) {
                const QMimeData* data = ui.ClipboardData();
                // The branch format must hold the exact text byte for byte, so a branch copied and
                // pasted loses nothing of its numbers.
                Session::Check(data && data->data(ExpressionModel::kBranchMimeType).toStdString() == branch,
                               "the clipboard does not hold the branch copied");
                // The tree's picture goes with it only within a bound, whatever the tree's size.
                const QImage& picture = ui.clipboardImage;
                // The width is widened before the multiplication: 50000 by 50000 is 2,500,000,000,
                // more than a 32-bit int holds. A null picture passes, as an oversized one may be
                // left out altogether.
                Session::Check(picture.isNull() ||
                                   static_cast<long long>(picture.width()) * picture.height() <=
                                       TreePicture::kMaxClipboardPixels,
                               "the tree's picture copied is larger than the bound");
                return;
            }
            const QString difference = CompareWithRaster(ReferencePicture(session, *record), ui.clipboardImage);
            Session::Check(difference.isEmpty(), "the picture copied is not the picture: " + difference.toStdString());
        };
    }
    void show(std::ostream& os) const override
    {
        if (fromTree)
            os << "Copy (the tree, node " << node << ")";
        else
            os << "Copy (the picture)";
    }
};

struct Paste : Action {
    int node = *rc::gen::inRange(0, 100000);

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        if (!record)
            return {};
        ExpressionTreeView& tree = *TreeOf(session, *record);
        LeaveEditor(tree);
        const QModelIndex index = NodeNumber(tree, node);
        const NodePath path = ModelOf(tree).PathOf(index);
        // Two separate answers: `branch` is what the clipboard really reads as, while `holds` is
        // the program's own view of whether it carries a branch. When `holds` is true but nothing
        // reads, a message is due; when `holds` is false, the paste must do nothing.
        const std::string branch = ClipboardBranch(session.Ui().ClipboardData());
        const bool holds = ExpressionModel::HoldsBranch(session.Ui().ClipboardData());
        // The number of nodes is estimated from the length of the text. A short node such as "X[]"
        // takes three characters, so "plus[X[],Y[]]" with 13 characters counts as 4 for its 3
        // nodes. The nodes that the paste would replace are not subtracted, so the estimate errs
        // towards leaving the paste out.
        if (NodesOf(*record) + static_cast<int>(branch.size()) / 3 > Session::kMaxNodes)
            return [&session, record] { session.ExpectNoStep(*record); };
        Select(tree, index);
        Trigger(session, command::kPaste);
        if (holds && branch.empty())
            session.ExpectMessage(QStringLiteral("The clipboard holds no expression."));
        session.AllowMessage(QStringLiteral("Not accepted"));
        return [&session, record, path, branch, holds] {
            if (!holds || branch.empty()) {
                session.ExpectNoStep(*record);
                return;
            }
            // A branch pasted onto its equal changes nothing and is no edit.
            const bool same = BranchAt(*record->document, path) == branch;
            // `same` is worked out after the command, which is sound where it is used: when no
            // step was taken, the document is still the one from before the paste. After a step
            // the branch must equal the clipboard's instead.
            if (session.AcceptStepOrNone(*record))
                Session::Check(BranchAt(*record->document, path) == branch, "the pasted branch is not the clipboard's");
            else
                Session::Check(same || session.Showed(QStringLiteral("Not accepted")),
                               "a paste did nothing and said nothing");
        };
    }
    void show(std::ostream& os) const override { os << "Paste (onto node " << node << ")"; }
};

QStringList PictureChoices()
{
    // The empty name at the end stands for a cancelled dialog; it is shown as "Cancel" and expects
    // no message.
    return PoolPictureNames() + QStringList{QStringLiteral("not-there.png"), QString()};
}

struct LoadPicture : Action {
    int file = *rc::gen::inRange<int>(0, static_cast<int>(PictureChoices().size()));

    Expect Perform(Session& session) const override
    {
        const QString name = PictureChoices().at(file);
        const QString path = name.isEmpty() ? QString() : session.Path(name);
        session.Ui().fileAnswers = {path};
        Trigger(session, command::kLoadPicture);
        // Just the first two pictures of the pool are expected to load. Any later pool name and
        // not-there.png must give the load error, so a change to the order of the pool changes
        // what is expected here.
        const bool fails = !name.isEmpty() && !PoolPictureNames().mid(0, 2).contains(name);
        if (fails)
            session.ExpectMessage(QString::fromStdString(InputPicture::LoadFailedText(path.toStdString())));
        return [&session, name, fails] {
            if (!name.isEmpty() && !fails)
                Session::Check(session.Main().PicturePaneText().contains(name), "the status bar does not name the picture");
        };
    }
    void show(std::ostream& os) const override
    {
        const QString name = PictureChoices().at(file);
        os << "Load Picture (" << (name.isEmpty() ? std::string("Cancel") : name.toStdString()) << ")";
    }
};

struct UnloadPicture : Action {
    Expect Perform(Session& session) const override
    {
        Trigger(session, command::kUnloadPicture);
        // Holds also when no picture was loaded before: the command then leaves the same text in
        // the status bar.
        return [&session] {
            Session::Check(session.Main().PicturePaneText() == QStringLiteral("No picture loaded"),
                           "the status bar still names a picture");
        };
    }
    void show(std::ostream& os) const override { os << "Unload Picture"; }
};

// --- the tree -------------------------------------------------------------------------------------

const QStringList& ValidLabels()
{
    static const QStringList labels = {
        "sin", "cos", "plus", "times", "if3", "X", "Y", "PIC", "R2", "neg", "id", "+", "*", "Const",
        "BW(0.5)", "BW(-1)", "BW(.25)", "RGB(0.1,0.2,0.3)", "RGB(,,)", "R2C(0.25,-0.75)", "SPIR(0.333)",
        "SPIRC(0.1,0.2,0.3)", "BW(0.123456789)", "RGB(0.1234567,-0.7654321,0.5000001)", "SPIR(-0.99999999)",
        "R2C(0.3333333333333333,0.6666666666666666)",
    };
    return labels;
}

const QStringList& InvalidLabels()
{
    // Several of these are near misses of valid labels: "BW(-1)" is accepted but "BW(-1.0001)" is
    // out of range, "R2C(0.5)" lacks its second number, and "Sin" differs from "sin" in one
    // capital.
    static const QStringList labels = {"Sin", "BW(2)", "foo", "", "RGB(0.1,0.2", "BW(-1.0001)", "plus[X[],Y[]]",
                                       "R2C(0.5)"};
    return labels;
}

// Types a label and presses Return. One in four labels is taken from the refused ones, which must
// leave the document alone and the editor open.
struct TypeNodeLabel : Action {
    int node = *rc::gen::inRange(0, 100000);
    bool valid = *rc::gen::weightedElement<bool>({{3, true}, {1, false}});
    int label = *rc::gen::inRange(0, 1000);

    QString Label() const
    {
        // The drawn number wraps around the chosen list: with the eight invalid labels, 10 gives
        // 10 % 8 = 2, which is "foo". Perform and show both come here, so the printed case names
        // the text that was typed.
        const QStringList& labels = valid ? ValidLabels() : InvalidLabels();
        return labels.at(label % labels.size());
    }

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        if (!record)
            return {};
        ExpressionTreeView& tree = *TreeOf(session, *record);
        LeaveEditor(tree);
        const QModelIndex index = NodeNumber(tree, node);
        const NodePath path = ModelOf(tree).PathOf(index);
        const QString text = Label();
        // Must be worked out before typing, as it reads the current tree. LabelEdit also gives
        // nothing when the label would make an expression that cannot be built, so `same` covers
        // every label from which no new state should come.
        const bool same = index.data(Qt::EditRole).toString() == text || !LabelEdit(*record, path, text);
        Select(tree, index);
        Session::Check(TypeLabel(tree, index, text), "no label editor opened");
        // A valid label may still be refused, so the message is allowed in general; for an invalid
        // one it is also required.
        session.AllowMessage(QStringLiteral("Not accepted"));
        if (!valid)
            session.ExpectMessage(QStringLiteral("Not accepted"));
        return [&session, record, path, text, same, valid = valid, &tree] {
            if (!valid || same) {
                session.ExpectNoStep(*record);
                if (!valid) {
                    // The editor hands its text over from the event loop after Return, and the
                    // refusal comes after that: wait for it before looking at the editor.
                    WaitUntil([&session] { return session.Showed(QStringLiteral("Not accepted")); }, 5000);
                    // Offered again for correction, unless the focus went to another window
                    // meanwhile (the editor then hands the text over again and it is refused
                    // without reopening over the window the focus went to).
                    QWidget* focus = tree.window()->focusWidget();
                    // The editor is a child of the tree, so focus in the tree or in its editor
                    // does not count as having left. With no focus widget at all `left` is false,
                    // and the editor must still be open with the refused text.
                    const bool left = focus && focus != &tree && !tree.isAncestorOf(focus);
                    Session::Check(left || (tree.IsEditingLabel() && tree.LabelEditor()->text() == text),
                                   "the refused label is not offered for correction");
                }
                return;
            }
            // A label that should have changed the expression must either take a step or say why
            // not; doing nothing in silence fails the case.
            if (!session.AcceptStepOrNone(*record)) {
                Session::Check(session.Showed(QStringLiteral("Not accepted")), "a label edit did nothing and said nothing");
                return;
            }
            LabelReading reading;
            Session::Check(ReadNodeLabel(text.toStdString(), reading), "the label does not read");
            // The node is looked up again by its path, since a node pointer from before the edit
            // may no longer be valid.
            const ExprNode* edited = NodeAt(record->document->Tree().GetRoot(), path);
            Session::Check(edited && edited->kind == reading.kind, "the edited node is not of the label's kind");
            // The keyboard stays on the edited node: the next Del, F2 or Ctrl+C acts on the tree.
            Session::Check(tree.hasFocus() && ModelOf(tree).PathOf(tree.currentIndex()) == path,
                           "after the edit the focus is not on the edited node in the tree");
        };
    }
    void show(std::ostream& os) const override
    {
        os << "Edit label (node " << node << ", \"" << Label().toStdString() << "\")";
    }
};

// Runs a command of the tree's own menu on one node. The three share their preparation but promise
// different things: Insert wraps the branch, Delete replaces it, and As new picture leaves this
// document alone and opens another.
struct TreeMenuEdit : Action {
    enum class What { Insert, Delete, AsNewPicture } what = *rc::gen::element(What::Insert, What::Delete, What::AsNewPicture);
    int node = *rc::gen::inRange(0, 100000);

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        if (!record)
            return {};
        ExpressionTreeView& tree = *TreeOf(session, *record);
        LeaveEditor(tree);
        const QModelIndex index = NodeNumber(tree, node);
        const NodePath path = ModelOf(tree).PathOf(index);
        const ExprNode* before = ModelOf(tree).Node(index);
        // The texts are taken now, because the edit can discard the node that `before` points to.
        const std::string branch = ExactText(before);
        const bool terminal = IsTerminal(before->kind);
        // A terminal has no arguments, so its `child[0]` must not be read.
        const std::string firstArgument = terminal ? std::string() : ExactText(before->child[0]);
        Select(tree, index);
        const char* name = what == What::Insert ? command::kInsertNode
                           : what == What::Delete ? command::kDeleteNode
                                                  : command::kAsNewPicture;
        const std::size_t documents = session.Records().size();
        TreeCommand(tree, name)->trigger();
        session.AllowMessage(QStringLiteral("Not accepted"));
        return [&session, record, path, branch, terminal, firstArgument, documents, what = what] {
            if (what == What::AsNewPicture) {
                const std::vector<Document*> now = session.Main().Documents();
                Session::Check(now.size() == documents + 1, "As new picture made no document");
                // The new document counts as unsaved from the start. Adding a record can move the
                // others in their vector, so `record` is not used on this path.
                const DocumentRecord& made = session.ExpectNewDocument(now.back(), true);
                Session::Check(made.Text() == branch, "the new picture is not the branch");
                return;
            }
            if (!session.AcceptStepOrNone(*record)) {
                // Deleting the constant BW(0) leaves it as it was: no edit.
                const bool unchanged = what == What::Delete && branch == "BW[0]";
                // Only Insert may be refused with a message. A Delete that takes no step fails the
                // case unless the node was already the constant that deleting leaves behind.
                Session::Check(unchanged || (what == What::Insert && session.Showed(QStringLiteral("Not accepted"))),
                               "the edit did nothing and said nothing");
                return;
            }
            const ExprNode* at = NodeAt(record->document->Tree().GetRoot(), path);
            if (what == What::Insert) {
                // The new node takes the place of the chosen one, so it is found at the same path,
                // with the old branch as its first argument.
                Session::Check(at && at->kind == K_ID && ExactText(at->child[0]) == branch,
                               "the inserted node does not hold the branch");
                return;
            }
            // Deleting "plus[X[],Y[]]" leaves "X[]" in its place and drops the second argument;
            // deleting the terminal "X[]" leaves "BW[0]".
            Session::Check(ExactText(at) == (terminal ? std::string("BW[0]") : firstArgument),
                           "the deleted node did not give way to its first argument: " + ExactText(at));
        };
    }
    void show(std::ostream& os) const override
    {
        os << (what == What::Insert ? "Insert node" : what == What::Delete ? "Delete node" : "As new picture")
           << " (node " << node << ")";
    }
};

// A drop of `data` onto the row of `target`, as the mouse leaves it there. A row out of sight
// (a deep node beyond the window's edge) takes the drop as the view hands it to its model.
void DropOnto(ExpressionTreeView& target, const QModelIndex& index, const QMimeData& data, bool shift)
{
    target.scrollTo(index);
    // Lets the scrolling and any pending layout take effect, so that the row's rectangle below is
    // its real place on the screen.
    QCoreApplication::processEvents();
    // Clipping to the viewport keeps the drop point visible: of a row from y = 90 to 109 in a
    // viewport 100 high, only 90 to 99 remain, and the centre is taken from those.
    const QRect row = target.visualRect(index).intersected(target.viewport()->rect());
    const QPoint at = row.center();
    if (row.isEmpty() || target.indexAt(at) != index) {
        auto* model = static_cast<ExpressionModel*>(target.model());
        // The choice the view would make has to be repeated here: a branch from another tree, or
        // Shift, means a copy, and the tree's own branch without Shift means a move. Row -1 with a
        // valid parent index is Qt's way of saying "onto this item".
        const bool copy = !model->IsOwnBranch(&data) || shift;
        model->dropMimeData(&data, copy ? Qt::CopyAction : Qt::MoveAction, -1, 0, index);
        return;
    }
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // The events come in the order of a real drag. The view settles on entering and moving whether
    // it takes the data, so a drop sent alone would not be treated as one made by the mouse.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target.viewport(), &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target.viewport(), &move);
    Session::Check(move.isAccepted(), "the tree does not take the dragged branch");
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target.viewport(), &drop);
}

struct DragBranch : Action {
    // From the active document's tree, or from another window's tree (copied into the active one).
    int from = *rc::gen::inRange(0, 8);
    // Both numbers are drawn without knowing the trees, and NodeNumber wraps them around. The
    // source never becomes the root, but the target may.
    int source = *rc::gen::inRange(0, 100000);
    int target = *rc::gen::inRange(0, 100000);
    bool shift = *rc::gen::arbitrary<bool>();

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        if (!record)
            return {};
        std::vector<DocumentRecord>& records = session.Records();
        // A number other than 0 can still lead back to the active document: with two records, 4
        // gives 4 % 2 = 0, which may be the active one. Comparing the addresses below, and not
        // `from`, decides whether the drag stays within one tree.
        DocumentRecord& origin = from == 0 ? *record : records[static_cast<std::size_t>(from) % records.size()];
        ExpressionTreeView& tree = *TreeOf(session, *record);
        ExpressionTreeView& sourceTree = *TreeOf(session, origin);
        LeaveEditor(tree);
        LeaveEditor(sourceTree);
        const QModelIndex dragged = NodeNumber(sourceTree, source, true);
        const QModelIndex onto = NodeNumber(tree, target);
        if (!dragged.isValid())
            return {};
        const bool within = &origin == record;
        const NodePath fromPath = ModelOf(sourceTree).PathOf(dragged);
        const NodePath toPath = ModelOf(tree).PathOf(onto);
        const std::string branch = ExactText(ModelOf(sourceTree).Node(dragged));
        // The dragged nodes are added even for a move, which does not enlarge the tree by that
        // much; the limit is simply reached a little sooner.
        if (NodesOf(*record) + CountNodes(ModelOf(sourceTree).Node(dragged)) > Session::kMaxNodes)
            return {};
        // Shift turns a drag within one tree into a copy, and a drag from another window is a copy
        // in either case.
        const bool moves = within && !shift;
        // A drop that leaves the expression as it was (an argument onto the next one, a branch
        // onto its equal) is no edit.
        bool unchanged = false;
        {
            const ExprNode* root = record->document->Tree().GetRoot();
            std::unique_ptr<EditNode> before = ToEditTree(root);
            std::unique_ptr<EditNode> after = ToEditTree(root);
            // The edit is tried on a copy of the tree to learn whether it would change anything.
            // If it is refused or cannot be built, `unchanged` stays false and the cases below
            // decide.
            const bool edited = moves ? MoveBranch(*after, fromPath, toPath)
                                      : ReplaceBranch(*after, toPath, ToEditTree(ModelOf(sourceTree).Node(dragged)));
            Expression built;
            std::string error;
            unchanged = edited && BuildExpression(*after, built, error) &&
                        SameBranch(*before, *ToEditTree(built.GetRoot()));
        }
        // mimeData gives the caller a new object to own; it has to live until the drop has been
        // handled.
        std::unique_ptr<QMimeData> data(sourceTree.model()->mimeData({dragged}));
        DropOnto(tree, onto, *data, shift);
        const bool ontoItself = (moves && fromPath == toPath) || unchanged;
        // A branch cannot move into itself: the target's path then lies within the dragged one. A
        // drop onto the very same node is left out here, as it is no edit and needs no message.
        const bool ontoOwnBranch = moves && !ontoItself && IsInBranch(toPath, fromPath);
        if (ontoOwnBranch)
            session.ExpectMessage(QStringLiteral("An item can't be dropped onto one of its children"));
        session.AllowMessage(QStringLiteral("Not accepted"));
        return [&session, record, &origin, within, moves, ontoItself, ontoOwnBranch, toPath, branch] {
            // Dragging into another window copies, so the document the branch came from must not
            // have taken a step.
            if (!within)
                session.ExpectNoStep(origin);
            if (ontoItself || ontoOwnBranch) {
                        session.ExpectNoStep(*record);
                return;
            }
            if (!session.AcceptStepOrNone(*record)) {
                Session::Check(session.Showed(QStringLiteral("Not accepted")), "a drop did nothing and said nothing");
                return;
            }
            // Only a copy is compared with the branch at the target's path; for a move it is the
            // step itself that is checked here.
            if (!moves)
                Session::Check(BranchAt(*record->document, toPath) == branch, "the dropped copy is not the branch");
        };
    }
    void show(std::ostream& os) const override
    {
        os << "Drag node " << source << " of " << (from == 0 ? std::string("the same tree") : "window " + std::to_string(from))
           << " onto node " << target << (shift ? " with Shift" : "");
    }
};

// --- undo -----------------------------------------------------------------------------------------

struct UndoRedo : Action {
    bool redo = *rc::gen::arbitrary<bool>();
    bool all = *rc::gen::weightedElement<bool>({{4, false}, {1, true}});

    Expect Perform(Session& session) const override
    {
        DocumentRecord* record = session.ActiveRecord();
        const char* name = redo ? command::kRedo : command::kUndo;
        int steps = 0;
        if (!all) {
            Trigger(session, name);
            steps = 1;
        } else {
            // "All" repeats the command for as long as the program offers it and counts the times.
            // The limit of 200 ends the loop should the command never become disabled.
            for (; steps < 200 && session.Main().Action(name)->isEnabled(); ++steps)
                Trigger(session, name);
        }
        return [&session, record, steps, redo = redo, all = all] {
            if (!record)
                return;
            // The record has not moved yet, so it still tells how far the history reached before
            // the command. With 6 states and position 2 there are 6 - 1 - 2 = 3 steps to redo and
            // 2 to undo.
            const int possible = redo ? static_cast<int>(record->states.size()) - 1 - record->position : record->position;
            if (possible == 0) {
                session.ExpectNoStep(*record);
                return;
            }
            const int expected = all ? possible : 1;
            // For "all" this compares the program's enabled state with the record's history: the
            // command must be enabled for exactly as many steps as there are.
            Session::Check(steps == expected, "the command was enabled " + std::to_string(steps) + " times, not " +
                                                  std::to_string(expected));
            if (redo)
                session.ExpectRedo(*record, expected);
            else
                session.ExpectUndo(*record, expected);
        };
    }
    void show(std::ostream& os) const override { os << (redo ? "Redo" : "Undo") << (all ? " all" : ""); }
};

// --- windows and closing --------------------------------------------------------------------------

struct SwitchWindow : Action {
    int window = *rc::gen::inRange(0, 8);

    Expect Perform(Session& session) const override
    {
        const QList<QMdiSubWindow*> windows = session.Main().MdiArea()->subWindowList();
        if (windows.isEmpty())
            return {};
        // The number wraps around the open windows, so it may pick the one already active, which
        // must then stay active.
        QMdiSubWindow* chosen = windows.at(window % windows.size());
        session.Main().MdiArea()->setActiveSubWindow(chosen);
        return [&session, chosen] {
            Session::Check(session.Main().ActiveWindow() == chosen, "the chosen window is not active");
        };
    }
    void show(std::ostream& os) const override { os << "Switch to window " << window; }
};

struct WaitForPictures : Action {
    Expect Perform(Session& session) const override
    {
        // The checks run inside Perform, because waiting is the whole action. End then confirms
        // that the calculations changed neither a document nor a file.
        session.CheckSettledPictures();
        return {};
    }
    void show(std::ostream& os) const override { os << "Wait for the pictures"; }
};

// Close, Close All and Exit: the answers to "Save changes?" in order, and the names given when
// a save asks for one.
struct Closing : Action {
    enum class What { Close, CloseAll, Exit } what = *rc::gen::weightedElement<What>(
        {{3, What::Close}, {2, What::CloseAll}, {1, What::Exit}});
    // The lists can have any length, even none, so a sequence also meets more questions than
    // answers; Perform settles what holds then.
    std::vector<UiServices::SaveChoice> answers = *rc::gen::container<std::vector<UiServices::SaveChoice>>(
        rc::gen::element(UiServices::SaveChoice::Save, UiServices::SaveChoice::Discard, UiServices::SaveChoice::Cancel));
    std::vector<FileChoice> names = *rc::gen::container<std::vector<FileChoice>>(
        rc::gen::element(FileChoice::First, FileChoice::Second, FileChoice::Existing, FileChoice::Failing,
                         FileChoice::Cancel));
    // A label typed into the active tree first and not entered: a change like any other.
    bool typeFirst = *rc::gen::weightedElement<bool>({{3, false}, {1, true}});
    int node = *rc::gen::inRange(0, 100000);
    int label = *rc::gen::inRange(0, 1000);

    Expect Perform(Session& session) const override
    {
        if (DocumentRecord* active = session.ActiveRecord(); typeFirst && active) {
            ExpressionTreeView& tree = *TreeOf(session, *active);
            LeaveEditor(tree);
            const QModelIndex index = NodeNumber(tree, node);
            Select(tree, index);
            tree.EditNode();
            QLineEdit* editor = tree.LabelEditor();
            Session::Check(editor != nullptr, "no label editor opened");
            // The text is set but Return is not pressed, so the edit is still open when the
            // closing command starts and has to be entered by that command.
            editor->setText(ValidLabels().at(label % ValidLabels().size()));
        }
        // What the program should do: ask about each modified document in turn (the active one
        // for Close), save those answered Save, and stop at a Cancel or a save that did not
        // happen, leaving every document open.
        std::vector<DocumentRecord*> concerned;
        // These pointers lead into the session's records and are used again in the expectation, so
        // no record may be added or removed until ExpectClosed.
        if (what == What::Close) {
            if (DocumentRecord* active = session.ActiveRecord())
                concerned.push_back(active);
        } else {
            for (DocumentRecord& record : session.Records())
                concerned.push_back(&record);
        }
        struct Saving {
            DocumentRecord* record;
            QString path;
        };
        std::vector<Saving> saved;
        std::size_t answer = 0, name = 0;
        int questions = 0;
        bool stopped = false;
        // Open label edits are entered first, in every window concerned: a refused text is
        // refused again and stops all; an accepted one is asked about with the rest.
        for (DocumentRecord* record : concerned) {
            // Labels accepted in earlier windows stay entered although a later one is refused:
            // their records have already taken the step when the loop stops.
            if (HoldsOpenEdit(session, *record)) {
                session.ExpectMessage(QStringLiteral("Not accepted"));
                stopped = true;
                break;
            }
            // The record takes the step now because the next loop asks Modified. A document saved
            // at position 0 moves to position 1 and so becomes one to ask about.
            if (std::optional<std::string> edited = OpenLabelEdit(session, *record))
                session.ExpectStepTo(*record, std::move(*edited));
        }
        for (DocumentRecord* record : concerned) {
            if (stopped)
                break;
            // An unmodified document raises no question and uses up no answer.
            if (!record->Modified())
                continue;
            ++questions;
            // Once the answers run out, Discard is assumed, and Cancel for the names below; the
            // fake dialogs must do the same when their lists are empty. With three modified
            // documents and the answers Save and Cancel, the first is saved, the second stops
            // everything, and the third is not asked about: two questions, one save, and all three
            // stay open.
            const auto choice = answer < answers.size() ? answers[answer++] : UiServices::SaveChoice::Discard;
            if (choice == UiServices::SaveChoice::Cancel) {
                stopped = true;
                break;
            }
            if (choice == UiServices::SaveChoice::Discard)
                continue;
            QString path = record->path;
            if (path.isEmpty()) {
                // A name is used up only by a document that has no file yet; the others are saved
                // to their own.
                const FileChoice given = name < names.size() ? names[name++] : FileChoice::Cancel;
                path = TesuAnswer(session, given);
                if (given == FileChoice::Failing)
                    session.ExpectMessage(QStringLiteral("Can not save"));
                // A save that did not happen stops the closing just as Cancel does, so no change
                // is lost. Saves made before it stand and stay in `saved`.
                if (path.isEmpty() || given == FileChoice::Failing) {
                    stopped = true;
                    break;
                }
            }
            saved.push_back({record, path});
        }
        // The whole lists are handed over, including answers that should not be needed: if the
        // program asks too often, it is answered and the count of questions shows it.
        session.Ui().saveAnswers.assign(answers.begin(), answers.end());
        for (FileChoice choice : names)
            session.Ui().fileAnswers.push_back(TesuAnswer(session, choice));
        // The list of questions keeps growing over the run, so the action's own share is the
        // difference from this number.
        const std::size_t asked = session.Ui().saveQuestions.size();
        Trigger(session, what == What::Close ? command::kClose : what == What::CloseAll ? command::kCloseAll
                                                                                         : command::kExit);
        // Read straight after the command, before the event loop runs again and before a restart
        // can bring up a new window.
        const bool windowShown = session.Main().isVisible();
        return [&session, concerned, saved, questions, stopped, asked, windowShown, what = what] {
            Session::Check(session.Ui().saveQuestions.size() - asked == static_cast<std::size_t>(questions),
                           "the program asked " + std::to_string(session.Ui().saveQuestions.size() - asked) +
                               " times whether to save, not " + std::to_string(questions));
            for (std::size_t i = 0; i < saved.size(); ++i) {
                // When two documents are saved to saved-1.tesu in one closing, the file ends up
                // with the second one's expression. Only the last save to a file is therefore read
                // back; the earlier one is still recorded as saved.
                bool replacedLater = false;
                for (std::size_t j = i + 1; j < saved.size(); ++j)
                    replacedLater = replacedLater || QFileInfo(saved[j].path) == QFileInfo(saved[i].path);
                session.ExpectSaved(*saved[i].record, saved[i].path, !replacedLater);
            }
            // After a stop every document stays open, so no record is closed; End checks that the
            // program agrees.
            if (stopped) {
                Session::Check(what != What::Exit || windowShown, "the program ended although a Cancel kept it");
                return;
            }
            // The QPointer becomes null when the document is destroyed, so this checks that the
            // document is really gone and not just hidden.
            for (DocumentRecord* record : concerned)
                Session::Check(record->document.isNull(), "a document answered to was not closed");
            session.ExpectClosed({concerned.begin(), concerned.end()});
            if (what == What::Exit) {
                Session::Check(!windowShown, "Exit did not end the program");
                // Comes after ExpectClosed, since it drops all records and begins again with the
                // one document of a new start.
                session.Restarted();
            }
        };
    }
    void show(std::ostream& os) const override
    {
        if (typeFirst)
            os << "Type \"" << ValidLabels().at(label % ValidLabels().size()).toStdString() << "\" into node " << node
               << " without Return, then ";
        os << (what == What::Close ? "Close" : what == What::CloseAll ? "Close All" : "Exit") << " (answers:";
        for (UiServices::SaveChoice answer : answers)
            os << ' ' << Name(answer);
        os << "; names:";
        for (FileChoice choice : names)
            os << ' ' << Name(choice);
        os << ")";
    }
};

} // namespace

long long ActionsDone()
{
    return g_actionsDone;
}

void RunRandomSequence()
{
    SessionOptions options;
    // Draws from RapidCheck, so this function must run inside a property. The seed is drawn as
    // well, so a repeated case gets the same random expressions from the program.
    options.randomSeed = *rc::gen::inRange<unsigned>(1, 1000000);
    options.antialias = *rc::gen::arbitrary<bool>();
    options.followPicture = *rc::gen::arbitrary<bool>();
    RC_TAG(options.antialias ? "antialias" : "one sample");
    // The session is new for each run of the property, so a shrunk sequence starts from a clean
    // program and folder and not from what the failing one left.
    Session session(options);
    // Each entry of the list is equally likely, so naming a type more than once makes it more
    // frequent: label edits and undo, named four times, come four times as often as Generate
    // Random, named once.
    rc::state::check(SequenceModel{}, session,
                     rc::state::gen::execOneOfWithArgs<
                         NewDocument, NewDocument, GenerateRandom, Open, Open, Open, Save, Save, SaveBitmap, Copy,
                         Paste, LoadPicture, UnloadPicture, TypeNodeLabel, TypeNodeLabel, TypeNodeLabel, TypeNodeLabel, TreeMenuEdit,
                         TreeMenuEdit, TreeMenuEdit, DragBranch, DragBranch, DragBranch, UndoRedo, UndoRedo, UndoRedo,
                         UndoRedo, SwitchWindow, SwitchWindow, WaitForPictures, WaitForPictures, Closing, Closing>());
    // Reached only when every action kept its promises, since a failed check leaves the function
    // before this line.
    session.CheckNothingLeftBehind();
}
