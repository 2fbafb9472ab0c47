// A document's start, files, changes and undo history.
#include "document.h"

#include "inputpicture.h"
#include "skipdull.h"

#include "appcontext.h"
#include "embeddedtext.h"
#include "expressionstep.h"
#include "sentence.h"
#include "fileio.h"
#include "pictureexpression.h"
#include "storedform.h"
#include "textarchive.h"
#include "uiservices.h"
#include "viewsettings.h"

#include <QFileInfo>

namespace {

// Holds a document's expression together with its file, title and undo history, and tells the
// views about each replacement by signals. The Start functions and Open build a new state apart
// and hand it to Reset, which empties the history and installs it; a failure before that leaves
// the former state in place. Later changes become steps on the undo stack, whole expressions
// through ChangeExpression and tree edits through Edit, and TrimHistory runs after each push to
// bound the memory. The stack's clean index alone decides whether the document counts as modified.
int g_nextNewNumber = 1;

} // namespace

Document::Document(AppContext& app, QObject* parent) : QObject(parent), m_app(app)
{
    // Tree() dereferences this pointer without a test, so it must hold an expression before any
    // start function has run.
    m_expression = NewExpression();
    // QUndoStack accepts a limit only while it is empty, so it is set before any step can be
    // pushed.
    m_undo.setUndoLimit(kUndoLimit);
    // TrimHistory empties and refills the stack, which can flip the clean state several times;
    // those flips are held back here, and TrimHistory reports the net result itself.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (!m_trimming)
            emit modificationChanged(!clean);
    });
    const ViewSettings& settings = m_app.Settings();
    m_followsPictureSize = settings.PictureResolution != 0;
}

Document::~Document()
{
    // The steps refer to this document: they go first.
    m_undo.clear();
}

std::shared_ptr<Expression> Document::NewExpression() const
{
    return std::make_shared<Expression>(m_app.ExpressionContext());
}

void Document::SetTitle(const QString& title)
{
    // Saving again under the same name ends here, without a titleChanged() for the views.
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void Document::Reset(std::shared_ptr<Expression> state, bool worthSaving)
{
    // The old steps belong to the expression being replaced and must not be undone onto the new
    // one. clear() also leaves the stack clean, so an unsaved start has to reset the clean state
    // after it, not before.
    m_undo.clear();
    // A new random document or a branch's copy is worth saving before any edit: no state of
    // its history is the saved one.
    if (worthSaving)
        m_undo.resetClean();
    // Without a changed branch the views take the expression as wholly new. The callers set title,
    // antialiasing and path before Reset, so listeners to expressionChanged() already find them in
    // place.
    SetState(std::move(state), std::nullopt, std::nullopt);
}

// Fills only the expression it is given: on failure the user gets a message and the document keeps
// its current one.
bool Document::GenerateInto(Expression& expression)
{
    // The picture shows the expression as its file will hold it, so that saving it and
    // opening it again gives the same picture.
    const RandomDraw draw = GenerateSkippingDull(expression, std::string(), m_app.Generation().SkipDull,
                                                 &m_app.Picture().Picture());
    // Stored before the result is tested, so a failed attempt replaces the former count too.
    m_skippedDull = draw.skipped;
    if (draw.made)
        return true;
    m_app.Ui().Message(m_app.DialogOwner(), tr("Tesu"),
                       tr("Can not create random expression\n\n%1").arg(QString::fromStdString(draw.error)),
                       UiServices::Icon::Error);
    return false;
}

namespace {

QString NextNewTitle()
{
    // The counter is shared by all documents of the process: the first call gives "Tesu1", the
    // next "Tesu2". Callers ask for a title only once their expression exists, so a failed start
    // uses up no number.
    return Document::tr("Tesu%1").arg(g_nextNewNumber++);
}

} // namespace

bool Document::StartDefault()
{
    // Built apart from m_expression, so that returning false leaves title, history and state
    // untouched.
    auto state = NewExpression();
    state->ResetPool();
    if (!state->SetDefaultExpression())
        return false;
    m_antialias = m_app.Settings().AntiAlias != 0;
    SetTitle(NextNewTitle());
    Reset(std::move(state), false);
    return true;
}

bool Document::StartRandom()
{
    auto state = NewExpression();
    if (!GenerateInto(*state))
        return false;
    m_antialias = m_app.Settings().AntiAlias != 0;
    SetTitle(NextNewTitle());
    Reset(std::move(state), true);
    return true;
}

// A null branch gives the default expression instead. Either way the document starts as modified,
// unlike one from StartDefault.
void Document::StartFromBranch(const ExprNode* branch)
{
    auto state = NewExpression();
    state->ResetPool();
    if (branch) {
        state->CopyFrom(branch);
        state->UpdateUsesPicture();
    } else {
        state->SetDefaultExpression();
    }
    m_antialias = m_app.Settings().AntiAlias != 0;
    SetTitle(NextNewTitle());
    Reset(std::move(state), true);
}

// Tries the file as expression text first and as a picture carrying such text second. Members
// change only after one of the two has succeeded; until then everything lives in locals, so a
// failed Open leaves the document as it was.
bool Document::Open(const QString& path)
{
    auto state = NewExpression();
    state->ResetPool();
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    std::string bytes, readError;
    bool loaded = ReadWholeFile(file, bytes, readError);
    QString error = QString::fromStdString(readError);
    if (loaded) {
        TextArchiveReader reader(bytes, file);
        loaded = state->Read(reader, state->GetRoot()) != nullptr;
        if (!loaded) {
            const Expression::ReadFailure& failure = state->LastReadFailure();
            // The offset counts from 0 and the message from 1: a failure at offset 0 is reported
            // as character 1.
            error = tr("%1 (at character %2)")
                        .arg(QString::fromStdString(failure.reason), QString::number(failure.offset + 1));
            if (failure.binary)
                error = tr("\"%1\" is not a Tesu expression file: %2")
                            .arg(QFileInfo(path).fileName(), error);
        }
    }
    // A picture that Tesu saved carries its expression; its input picture is found beside it.
    // The document is a new one: saving it never writes over the picture.
    PictureExpression picture;
    // The order of the tests matters: the file is examined as a picture only when reading it as
    // text failed and DescribeFileContent has nothing to say about its bytes.
    const bool fromPicture = !loaded && DescribeFileContent(bytes).empty() && ReadPictureExpression(file, picture);
    if (fromPicture) {
        // A picture without text leaves `loaded` false, so the more fitting message made here
        // replaces the one from the first attempt.
        if (picture.text.empty()) {
            const QString type = QString::fromStdString(picture.type);
            error = KeepsExpressionText(picture.kind)
                        ? tr("\"%1\" is a picture of type %2 that carries no Tesu expression")
                              .arg(QFileInfo(path).fileName(), type)
                        : tr("\"%1\" is a picture of type %2, a type that carries no Tesu expression")
                              .arg(QFileInfo(path).fileName(), type);
        } else {
            TextArchiveReader reader(picture.text, file);
            // The failed first read may have left nodes behind in the same state, so the second
            // one starts from a fresh pool.
            loaded = state->Read(reader, state->ResetPool()) != nullptr;
            if (!loaded)
                error = tr("the expression that \"%1\" carries: %2 (at character %3)")
                            .arg(QFileInfo(path).fileName(), QString::fromStdString(state->LastReadFailure().reason),
                                 QString::number(state->LastReadFailure().offset + 1));
        }
    }
    if (!loaded) {
        m_app.Ui().Message(m_app.DialogOwner(), tr("Tesu"),
                           tr("Error loading TESU function\n\n%1:\n%2").arg(path, error),
                           UiServices::Icon::Error);
        return false;
    }
    // An opened document starts with one sample per pixel, whatever the setting.
    m_antialias = false;
    if (fromPicture) {
        m_filePath.clear();
        // Only the last suffix goes: "a.b.png" gives the title "a.b". A document opened from its
        // own file keeps the full file name.
        SetTitle(QFileInfo(path).completeBaseName());
        Reset(std::move(state), true);
        return true;
    }
    m_filePath = QString::fromStdString(file);
    SetTitle(QFileInfo(m_filePath).fileName());
    Reset(std::move(state), false);
    return true;
}

bool Document::Save(const QString& path)
{
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    TextArchiveWriter writer(file);
    // Cleared before each write, so that a value left by an earlier save does not carry over into
    // this one.
    m_expression->m_pictureFileWritten = false;
    m_expression->Write(writer, m_expression->GetRoot());
    std::string error;
    // Path, title and clean index change only after the write has succeeded; a failed save leaves
    // the document as modified as it was.
    if (!WriteFileAtomically(file, writer.Text(), error)) {
        m_app.Ui().Message(m_app.DialogOwner(), tr("Tesu"),
                           tr("Can not save \"%1\":\n%2.\n\nThe file was not changed.")
                               .arg(path, QString::fromStdString(error)),
                           UiServices::Icon::Error);
        return false;
    }
    m_filePath = QString::fromStdString(file);
    SetTitle(QFileInfo(m_filePath).fileName());
    // Marks the present place in the history as saved: undoing from here makes the document
    // modified, and redoing back makes it unmodified again.
    m_undo.setClean();
    return true;
}

std::string Document::PictureText() const
{
    return EmbeddedExpressionText(*m_expression);
}

void Document::SetState(std::shared_ptr<Expression> state, std::optional<NodePath> focus,
                        std::optional<NodePath> changedBranch)
{
    // Set before aboutToChange(), because listeners ask ChangedBranch() during that signal to
    // choose between a full reset and an update of one branch. The old expression is still in
    // place at that moment, and the focus is new by the time expressionChanged() arrives.
    m_changedBranch = std::move(changedBranch);
    emit aboutToChange();
    m_expression = std::move(state);
    m_focus = std::move(focus);
    emit expressionChanged();
}

void Document::ChangeExpression(std::shared_ptr<Expression> next, const QString& text,
                                const NodePath& focusBefore, const NodePath& focus)
{
    // The stack takes ownership of the step and calls its redo() within push(). Pushing also
    // deletes any steps that were undone before.
    m_undo.push(new ExpressionStep(*this, m_expression, std::move(next), text, focusBefore, focus));
    TrimHistory();
}

bool Document::GenerateRandom()
{
    // Generated into a separate expression, so a failure adds no step and the current state stays.
    auto next = NewExpression();
    // The warning about a picture in the expression while none is loaded is given once per
    // document, not once per generation.
    next->m_noPictureWarned = m_expression->m_noPictureWarned;
    if (!GenerateInto(*next))
        return false;
    ChangeExpression(std::move(next), tr("Generate Random"));
    return true;
}

void Document::InputPictureChanged(QSize size)
{
    // Exactly one of the two signals goes out: a new size for a document that follows the picture,
    // otherwise a notice that the picture's content changed.
    if (m_followsPictureSize)
        emit pictureSizeChanged(size);
    else
        emit inputPictureChanged();
}

void Document::SetDisplay(QSize size, bool antialias, bool followsPictureSize)
{
    // Display options are no undo steps and do not affect the modified state. They are stored
    // before the signal, so listeners read the new values.
    m_antialias = antialias;
    m_followsPictureSize = followsPictureSize;
    emit displayChanged(size);
}

void Document::TrimHistory()
{
    // Both callers push just before this, so nothing is waiting to be redone and the rebuilt stack
    // may end at its top.
    const int count = m_undo.count();
    long long nodes = 0;
    for (int i = 0; i < count; ++i)
        nodes += static_cast<const DocumentStep*>(m_undo.command(i))->Nodes();
    if (nodes <= kMaxUndoNodes || count < 2)
        return;

    // The newest steps that fit (at least one) are kept. A stack cannot drop its oldest steps,
    // so the kept ones are pushed anew into an emptied one; they are the document's already.
    int first = count - 1;
    long long kept = static_cast<const DocumentStep*>(m_undo.command(first))->Nodes();
    // Walks from the newest step to older ones. With steps of 400000, 300000 and 500000 nodes, the
    // last two make 800000 and stay; the first would make 1200000, so `first` ends at 1.
    while (first > 0) {
        const long long more = static_cast<const DocumentStep*>(m_undo.command(first - 1))->Nodes();
        if (kept + more > kMaxUndoNodes)
            break;
        kept += more;
        --first;
    }
    // Both are read before clear(), which resets them.
    const bool modified = IsModified();
    const int clean = m_undo.cleanIndex();
    // The contents are taken out first, because clear() deletes the commands on the stack.
    std::vector<std::unique_ptr<DocumentStep>> steps;
    for (int i = first; i < count; ++i)
        steps.push_back(static_cast<const DocumentStep*>(m_undo.command(i))->Taken());
    m_trimming = true;
    m_undo.clear();
    // Indexes shift down by `first`. With `first` 1 and a clean index of 3, the match comes at i =
    // 1, when the new stack stands at index 2. A clean index equal to `first` is the bottom of the
    // new stack.
    if (clean == first)
        m_undo.setClean();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        m_undo.push(steps[i].release());
        if (clean == first + static_cast<int>(i) + 1)
            m_undo.setClean();
    }
    // The saved state was dropped, or there was none (-1). Without this the cleared stack would
    // count its bottom as saved, and undoing everything would show an unmodified document.
    if (clean < first)
        m_undo.resetClean();
    m_trimming = false;
    if (IsModified() != modified)
        emit modificationChanged(IsModified());
}

// --- edits of the tree -------------------------------------------------------------------------

Document::EditOutcome Document::Edit(const QString& text, const NodePath& at, const NodePath& focusBefore,
                                     const std::function<bool(EditNode& tree, NodePath& focus)>& change)
{
    // The result starts as Unchanged, so each early return below that sets nothing means no step
    // and no message.
    EditOutcome outcome;
    NodePath focus = focusBefore;
    std::unique_ptr<EditNode> tree = ToEditTree(m_expression->GetRoot());
    const EditNode* branch = tree ? NodeAt(*tree, at) : nullptr;
    if (!branch)
        return outcome;
    // Cloned before `change` runs, because `branch` points into the very tree that `change`
    // alters.
    std::unique_ptr<EditNode> before = branch->Clone();
    if (!change(*tree, focus))
        return outcome;
    auto next = NewExpression();
    std::string error;
    // The edited tree becomes an expression before anything is pushed; if that fails, the reason
    // goes back to the caller and the history is untouched.
    if (!BuildExpression(*tree, *next, error)) {
        outcome.result = EditOutcome::Result::Refused;
        outcome.reason = Sentence(error);
        return outcome;
    }
    // The branch as built: a function takes as many arguments as it has.
    std::unique_ptr<EditNode> after = ToEditTree(::NodeAt(next->GetRoot(), at));
    outcome.focus = focus;
    // An edit that leaves the branch as it was adds no step, so it neither marks the document
    // modified nor costs a place in the history.
    if (!after || SameBranch(*before, *after))
        return outcome;
    next->m_noPictureWarned = m_expression->m_noPictureWarned;
    // The step holds the branch before and after, not two whole trees, along with the state just
    // built.
    m_undo.push(new BranchStep(*this, at, std::move(before), std::move(after), text, focusBefore, focus, std::move(next)));
    TrimHistory();
    outcome.result = EditOutcome::Result::Changed;
    return outcome;
}

// Builds the same kind of result as Edit, but leaves document and history alone. The given branch
// is cloned and stays the caller's; a place that does not exist gives null as well.
std::shared_ptr<Expression> Document::WithBranch(const NodePath& at, const EditNode& branch) const
{
    std::unique_ptr<EditNode> tree = ToEditTree(m_expression->GetRoot());
    if (!tree || !ReplaceBranch(*tree, at, branch.Clone()))
        return nullptr;
    auto next = NewExpression();
    std::string error;
    if (!BuildExpression(*tree, *next, error))
        return nullptr;
    next->m_noPictureWarned = m_expression->m_noPictureWarned;
    return next;
}

Document::EditOutcome Document::EditLabel(const NodePath& at, NodeKind kind, const double param[3],
                                          bool keepArguments)
{
    // Capturing by reference is sound here and in the edits below, because Edit runs the function
    // before it returns and does not keep it.
    return Edit(tr("Edit node"), at, at,
                [&](EditNode& tree, NodePath&) { return Relabel(tree, at, kind, param, keepArguments); });
}

Document::EditOutcome Document::InsertAbove(const NodePath& at)
{
    // The `::` is needed: inside the class the plain name finds this method, not the free function
    // that works on the tree.
    return Edit(tr("Insert node"), at, at, [&](EditNode& tree, NodePath&) { return ::InsertAbove(tree, at); });
}

Document::EditOutcome Document::DeleteNode(const NodePath& at)
{
    return Edit(tr("Delete node"), at, at, [&](EditNode& tree, NodePath&) { return ::DeleteNode(tree, at); });
}

Document::EditOutcome Document::PutBranch(const NodePath& at, std::unique_ptr<EditNode> branch, const QString& text)
{
    if (!branch)
        return {};
    // The branch is captured by reference because std::function needs a copyable callable, which a
    // captured unique_ptr would prevent. It is moved out when called, so Edit may call it only
    // once.
    return Edit(text, at, at, [&](EditNode& tree, NodePath&) { return ReplaceBranch(tree, at, std::move(branch)); });
}

Document::EditOutcome Document::MoveBranch(const NodePath& from, const NodePath& to)
{
    // Tested before the refusal, so that dropping a branch on itself ends quietly as Unchanged.
    if (from == to)
        return {};
    if (IsInBranch(to, from)) {
        EditOutcome refused;
        refused.result = EditOutcome::Result::Refused;
        refused.reason = tr("An item can't be dropped onto one of its children");
        return refused;
    }
    // The change lies in the branch that holds both places; the step selects the moved branch
    // where it lands, and its undo where it came from.
    return Edit(tr("Move branch"), CommonBranch(from, to), from,
                [&](EditNode& tree, NodePath& landed) { return ::MoveBranch(tree, from, to, &landed); });
}
