// The document: new, open, save, generate, the rebuild from tree labels and the hints to its views.
#include "tesudoc.h"

#include "appservices.h"
#include "docview.h"
#include "fileio.h"
#include "inputpicture.h"
#include "labelreader.h"
#include "messagesink.h"
#include "storedform.h"
#include "uiservices.h"
#include "updatehint.h"
#include "viewsettings.h"
#include "textarchive.h"

#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Shared by all documents of the process: the first new one is titled "Tesu1", the next "Tesu2". A
// number is used up even when OnNewDocument fails afterwards.
int g_nextNewNumber = 1;
// Revisions are unique in the process, so that no two states of any document share one.
std::uint64_t g_nextRevision = 1;

} // namespace

CTesuDoc::CTesuDoc(AppServices& app) : m_app(app)
{
    m_pExpression = NewExpression();
}

CTesuDoc::~CTesuDoc() = default;

std::unique_ptr<CTesuExpression> CTesuDoc::NewExpression()
{
    return std::make_unique<CTesuExpression>(
        ExprContext{&m_app.Messages(), &m_app.Picture(), &m_app.Generation(), &m_app.Random()});
}

void CTesuDoc::AddView(CDocView* view)
{
    view->m_pDocument = this;
    m_views.push_back(view);
}

// The document does not own its views; the list holds plain pointers. The back link is cleared
// only while it still points here, so a view since added to another document keeps its new link.
void CTesuDoc::RemoveView(CDocView* view)
{
    std::erase(m_views, view);
    if (view->m_pDocument == this)
        view->m_pDocument = nullptr;
}

void CTesuDoc::UpdateAllViews(CDocView* sender, int hint, std::intptr_t param)
{
    // A copy: a view may go away while it handles a hint.
    const std::vector<CDocView*> views = m_views;
    // A pointer from the copy is first looked up in the live list and used only if it is still
    // there, so a view removed by an earlier view's handler is not touched. A view added during
    // the loop does not get this hint.
    for (CDocView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, param);
}

// Example: a document with revision 0 and saved revision 0 is clean. An edit takes, say, revision
// 1 and turns the mark on; a save then copies 1 to the saved revision and turns it off.
void CTesuDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        m_revision = g_nextRevision++;
    else
        m_savedRevision = m_revision;
    UpdateModified();
}

void CTesuDoc::RestoreRevision(std::uint64_t revision)
{
    // The process-wide counter is not turned back. With 7 saved, an undo to 6 followed by an edit
    // gives 8 or more, not 7, so the new state cannot be mistaken for the saved one.
    m_revision = revision;
    UpdateModified();
}

void CTesuDoc::UpdateModified()
{
    const bool modified = m_revision != m_savedRevision;
    if (m_bModified == modified)
        return;
    m_bModified = modified;
    emit modifiedChanged(modified);
}

void CTesuDoc::SetTitle(const QString& title)
{
    if (m_strTitle == title)
        return;
    m_strTitle = title;
    emit titleChanged(title);
}

void CTesuDoc::SetPathName(const QString& path)
{
    m_strPathName = path;
    SetTitle(QFileInfo(path).fileName());
}

bool CTesuDoc::GenerateAsStored(CTesuExpression& expression)
{
    // The picture shows the expression as its file will hold it, so that saving it and
    // opening it again gives the same picture.
    expression.ResetPool();
    std::string text, error;
    if (expression.Generate() && expression.GetRoot() && SettleToStoredForm(expression, std::string(), text, error))
        return true;
    m_app.Ui().Message(m_app.DialogOwner(), QStringLiteral("Tesu"),
                       QStringLiteral("Can not create random expression\n\n%1").arg(QString::fromStdString(error)),
                       UiServices::Icon::Error);
    return false;
}

bool CTesuDoc::OnNewDocument()
{
    SetModifiedFlag(false);
    m_strPathName.clear();
    SetTitle(QStringLiteral("Tesu%1").arg(g_nextNewNumber++));
    const ViewSettings& settings = m_app.Settings();
    m_bUsePictureResolution = settings.PictureResolution;
    m_bAntialias = settings.AntiAlias;

    CTesuExpression& expression = *m_pExpression;
    expression.ResetPool();
    const ExprNode* branch = nullptr;
    if (m_app.TakeNewRandom()) {
        if (!GenerateAsStored(expression))
            return false;
        // Must be set before SetModifiedFlag, which compares against it. No state carries this
        // number, so the mark goes on and an undo cannot take it off before the first save.
        m_savedRevision = kNoRevision;
        SetModifiedFlag(true);
    } else if ((branch = m_app.TakeNewFromBranch()) != nullptr) {
        expression.CopyFrom(branch);
        // The picture view passes the input picture to its task only when m_bUsesPicture is set,
        // so the flag has to follow the copied nodes.
        expression.UpdateUsesPicture();
        m_savedRevision = kNoRevision;
        SetModifiedFlag(true);
    } else if (!expression.SetDefaultExpression()) {
        return false;
    }
    return true;
}

bool CTesuDoc::OnOpenDocument(const QString& path)
{
    CTesuExpression& expression = *m_pExpression;
    // The node pool is reset before the file is read, so the former expression is gone even when
    // loading fails. Path, title and revision change only on success.
    expression.ResetPool();
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    std::string bytes, error;
    bool loaded = ReadWholeFile(file, bytes, error);
    if (loaded) {
        TextArchiveReader reader(bytes, file);
        loaded = expression.Read(reader, expression.GetRoot()) != nullptr;
        if (!loaded)
            error = expression.LastReadFailure().reason + " (at character " +
                    std::to_string(expression.LastReadFailure().offset + 1) + ")";
    }
    if (!loaded) {
        m_app.Ui().Message(m_app.DialogOwner(), QStringLiteral("Tesu"),
                           QStringLiteral("Error loading TESU function\n\n%1:\n%2")
                               .arg(path, QString::fromStdString(error)),
                           UiServices::Icon::Error);
        if (ExprNode* root = expression.GetRoot())
            root->kind = kFailedRoot;
        return false;
    }
    SetModifiedFlag(false);
    SetPathName(QString::fromStdString(file));
    m_bUsePictureResolution = m_app.Settings().PictureResolution;
    return true;
}

bool CTesuDoc::OnSaveDocument(const QString& path)
{
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    TextArchiveWriter writer(file);
    m_pExpression->m_bPictureFileWritten = 0;
    m_pExpression->Write(writer, m_pExpression->GetRoot());
    std::string error;
    // The whole text is built in the writer before the file is touched. Path and saved revision
    // follow only after a successful write, so a failed save leaves the modified mark as it was.
    if (!WriteFileAtomically(file, writer.Text(), error)) {
        m_app.Ui().Message(m_app.DialogOwner(), QStringLiteral("Tesu"),
                           QStringLiteral("Can not save \"%1\":\n%2.\n\nThe file was not changed.")
                               .arg(path, QString::fromStdString(error)),
                           UiServices::Icon::Error);
        return false;
    }
    SetPathName(QString::fromStdString(file));
    SetModifiedFlag(false);
    return true;
}

void CTesuDoc::OnGenerateRandom()
{
    UpdateAllViews(nullptr, HINT_STOP_ALL);
    // Kept whole instead of being overwritten: it either comes back after a failure or passes to
    // the undo list.
    std::unique_ptr<CTesuExpression> old = std::move(m_pExpression);
    m_pExpression = NewExpression();
    if (!GenerateAsStored(*m_pExpression)) {
        // The old expression stays the document's.
        m_pExpression = std::move(old);
        // The stop hint above ended the picture's calculation; this refresh starts it again for
        // the old expression.
        UpdateAllViews(nullptr, HINT_REFRESH);
        return;
    }
    // m_revision still belongs to the old expression here. If SetModifiedFlag ran first, the undo
    // entry would pair the old expression with the new number, and an undo would set the wrong
    // mark.
    if (CDocView* tree = FirstView())
        tree->PushUndo(std::move(old), m_revision);
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, HINT_REFRESH);
}

void CTesuDoc::ShowNotAccepted()
{
    QString text = QStringLiteral("Not accepted");
    if (!m_readFailure.isEmpty())
        text += QStringLiteral("\n\n") + m_readFailure;
    m_app.Ui().Message(nullptr, QStringLiteral("Tesu"), text, UiServices::Icon::Warning);
}

// Reads the labels into a temporary expression first, so a label that is not valid leaves the
// target untouched. The views get no hint from here; that is up to the caller.
int CTesuDoc::RebuildExpression(CTesuExpression* target, bool tellWhy)
{
    CTesuExpression temporary(ExprContext{&m_app.Messages(), &m_app.Picture(), nullptr, nullptr});
    temporary.ResetPool();
    const CDocView* tree = FirstView();
    const QTreeWidgetItem* root = tree ? tree->RootItem() : nullptr;
    m_readFailure.clear();
    if (!root || !ReadTreeItem(root, temporary)) {
        if (tellWhy)
            ShowNotAccepted();
        return 0;
    }
    if (!target) {
        target = m_pExpression.get();
        // Only a rebuild of the document's own expression is a change of the document; a target
        // given by the caller leaves the mark alone.
        SetModifiedFlag(true);
    }
    target->ResetPool();
    target->CopyFrom(temporary.GetRoot());
    target->m_bUsesPicture = temporary.m_bUsesPicture;
    return 1;
}

// Nodes are handed out depth first, one ahead: each call fills the current node and returns the
// blank one after it. For a root with two leaves, the root fills node 0 and takes 1, the first
// leaf fills 1 and takes 2, the second fills 2 and takes 3, which the root returns. Even the last
// node read therefore needs one more free in the pool.
ExprNode* CTesuDoc::ReadTreeItem(const QTreeWidgetItem* item, CTesuExpression& expression, int depth)
{
    ExprNode* node = expression.GetCurrentNode();
    node->childCount = 0;
    node->param[0] = node->param[1] = node->param[2] = 0.0;
    ExprNode* next = expression.NewNode();
    const QString tooManyNodes = QStringLiteral("The tree has more nodes than an expression may have.");
    if (!next) {
        m_readFailure = tooManyNodes;
        return nullptr;
    }

    LabelReading reading;
    if (!ReadNodeLabel(item->text(0).left(kMaxLabelLength).toStdString(), reading)) {
        m_readFailure = QString::fromStdString(reading.error);
        if (!m_readFailure.isEmpty()) {
            m_readFailure[0] = m_readFailure[0].toUpper();
            m_readFailure += QLatin1Char('.');
        }
        return nullptr;
    }
    const NodeKind kind = reading.kind;
    if (reading.named) {
        // Arguments below the deepest level an expression may have would be lost.
        if (KindArity[kind] > 0 && depth >= kMaxTreeDepth) {
            m_readFailure = QStringLiteral("The tree would be deeper than %1 levels.").arg(kMaxTreeDepth);
            return nullptr;
        }
        node->kind = kind;
        if (kind == K_PIC) {
            expression.m_bUsesPicture = 1;
            if (!m_app.Picture().HasRaster())
                m_app.Picture().MakeBlankPicture();
        }
        const int arity = KindArity[kind];
        const int children = std::min(item->childCount(), 3);
        for (int i = 0; i < children; ++i) {
            // The link is made before the node is filled: `next` is the node that the recursive
            // call below takes as its current one.
            node->child[node->childCount++] = next;
            next = ReadTreeItem(item->child(i), expression, depth + 1);
            if (!next)
                return nullptr;
        }
        // Missing arguments are filled with black; the rebuilt item list shows them.
        while (node->childCount < arity) {
            next->kind = K_RGB;
            next->param[0] = next->param[1] = next->param[2] = 0.0;
            next->childCount = 0;
            node->child[node->childCount++] = next;
            // The blank node has just become an argument, so a fresh one is needed for the next
            // gap or for the caller.
            next = expression.NewNode();
            if (!next) {
                m_readFailure = tooManyNodes;
                return nullptr;
            }
        }
        // Drops surplus children. An item with three children under a kind of arity 1 has all
        // three read, and a bad label in any of them fails the rebuild, but only the first stays
        // linked.
        node->childCount = arity;
        return next;
    }

    // A parameter form: a leaf, whose children (if any) are not read.
    node->kind = kind;
    for (int k = 0; k < 3; ++k)
        node->param[k] = reading.param[k];
    return next;
}

bool CTesuDoc::ParseParameterList(const QString& text, int count, double values[3])
{
    // The leading :: picks the free function; the bare name would find this member itself.
    return ::ParseParameterList(text.toStdString(), count, values);
}
