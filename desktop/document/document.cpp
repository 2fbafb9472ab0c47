// A document's start, files, changes and undo history.
#include "document.h"

#include "appcontext.h"
#include "expressionstep.h"
#include "fileio.h"
#include "storedform.h"
#include "textarchive.h"
#include "uiservices.h"
#include "viewsettings.h"

#include <QFileInfo>

namespace {

int g_nextNewNumber = 1;

} // namespace

Document::Document(AppContext& app, QObject* parent) : QObject(parent), m_app(app)
{
    m_expression = NewExpression();
    m_undo.setUndoLimit(kUndoLimit);
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this] {
        if (!m_trimming)
            UpdateModified();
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
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(title);
}

void Document::UpdateModified()
{
    const bool modified = m_unsaved || !m_undo.isClean();
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modificationChanged(modified);
}

void Document::Reset(std::shared_ptr<Expression> state, bool worthSaving)
{
    m_trimming = true;
    m_undo.clear();
    m_trimming = false;
    m_unsaved = worthSaving;
    SetState(std::move(state), std::nullopt);
    UpdateModified();
}

bool Document::GenerateInto(Expression& expression)
{
    // The picture shows the expression as its file will hold it, so that saving it and
    // opening it again gives the same picture.
    expression.ResetPool();
    std::string text, error;
    if (expression.Generate() && expression.GetRoot() && SettleToStoredForm(expression, std::string(), text, error))
        return true;
    m_app.Ui().Message(m_app.DialogOwner(), tr("Tesu"),
                       tr("Can not create random expression\n\n%1").arg(QString::fromStdString(error)),
                       UiServices::Icon::Error);
    return false;
}

namespace {

QString NextNewTitle()
{
    return Document::tr("Tesu%1").arg(g_nextNewNumber++);
}

} // namespace

bool Document::StartDefault()
{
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
            error = tr("%1 (at character %2)")
                        .arg(QString::fromStdString(failure.reason), QString::number(failure.offset + 1));
            if (failure.binary)
                error = tr("\"%1\" is not a Tesu expression file: %2")
                            .arg(QFileInfo(path).fileName(), error);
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
    m_filePath = QString::fromStdString(file);
    SetTitle(QFileInfo(m_filePath).fileName());
    Reset(std::move(state), false);
    return true;
}

bool Document::Save(const QString& path)
{
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    TextArchiveWriter writer(file);
    m_expression->m_pictureFileWritten = false;
    m_expression->Write(writer, m_expression->GetRoot());
    std::string error;
    if (!WriteFileAtomically(file, writer.Text(), error)) {
        m_app.Ui().Message(m_app.DialogOwner(), tr("Tesu"),
                           tr("Can not save \"%1\":\n%2.\n\nThe file was not changed.")
                               .arg(path, QString::fromStdString(error)),
                           UiServices::Icon::Error);
        return false;
    }
    m_filePath = QString::fromStdString(file);
    SetTitle(QFileInfo(m_filePath).fileName());
    m_unsaved = false;
    m_undo.setClean();
    UpdateModified();
    return true;
}

void Document::SetState(std::shared_ptr<Expression> state, std::optional<NodePath> focus)
{
    emit aboutToChange();
    m_expression = std::move(state);
    m_focus = std::move(focus);
    emit expressionChanged();
}

void Document::ChangeExpression(std::shared_ptr<Expression> next, const QString& text,
                                const NodePath& focusBefore, const NodePath& focus)
{
    m_undo.push(new ExpressionStep(*this, m_expression, std::move(next), text, focusBefore, focus));
    TrimHistory();
}

bool Document::GenerateRandom()
{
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
    if (m_followsPictureSize)
        emit pictureSizeChanged(size);
    else
        emit inputPictureChanged();
}

void Document::TrimHistory()
{
    // The states the history holds: the one before its first step and the one after each.
    const int count = m_undo.count();
    if (count == 0)
        return;
    long long nodes = static_cast<const ExpressionStep*>(m_undo.command(0))->Before()->NodesHandedOut();
    for (int i = 0; i < count; ++i)
        nodes += static_cast<const ExpressionStep*>(m_undo.command(i))->After()->NodesHandedOut();
    if (nodes <= kMaxUndoNodes || count < 2)
        return;

    // The newest steps that fit (at least one) are kept. A stack cannot drop its oldest steps,
    // so the kept ones are pushed anew into an emptied one; they are the document's already.
    int first = count - 1;
    long long kept = static_cast<const ExpressionStep*>(m_undo.command(first))->After()->NodesHandedOut() +
                     static_cast<const ExpressionStep*>(m_undo.command(first))->Before()->NodesHandedOut();
    while (first > 0) {
        const long long more = static_cast<const ExpressionStep*>(m_undo.command(first - 1))->Before()->NodesHandedOut();
        if (kept + more > kMaxUndoNodes)
            break;
        kept += more;
        --first;
    }
    const int clean = m_undo.cleanIndex();
    std::vector<std::unique_ptr<ExpressionStep>> steps;
    for (int i = first; i < count; ++i)
        steps.push_back(static_cast<const ExpressionStep*>(m_undo.command(i))->Taken());
    m_trimming = true;
    m_undo.clear();
    if (clean == first)
        m_undo.setClean();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        m_undo.push(steps[i].release());
        if (clean == first + static_cast<int>(i) + 1)
            m_undo.setClean();
    }
    if (clean < first)
        m_undo.resetClean();
    m_trimming = false;
    UpdateModified();
}
