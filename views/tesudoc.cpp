// The document: new, open, save, generate, the rebuild from tree labels and the hints to its views.
#include "tesudoc.h"

#include "appservices.h"
#include "docview.h"
#include "fileio.h"
#include "inputpicture.h"
#include "messagesink.h"
#include "numbertext.h"
#include "uiservices.h"
#include "updatehint.h"
#include "viewsettings.h"
#include "textarchive.h"

#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace {

int g_nextNewNumber = 1;

// The longest label the tree reader looks at.
constexpr int kMaxLabel = 255;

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
    for (CDocView* view : views)
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, param);
}

void CTesuDoc::SetModifiedFlag(bool modified)
{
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
        expression.Generate();
        SetModifiedFlag(true);
    } else if ((branch = m_app.TakeNewFromBranch()) != nullptr) {
        expression.CopyFrom(branch);
        expression.UpdateUsesPicture();
        SetModifiedFlag(true);
    } else if (!expression.SetDefaultExpression()) {
        return false;
    }
    return true;
}

bool CTesuDoc::OnOpenDocument(const QString& path)
{
    CTesuExpression& expression = *m_pExpression;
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
        m_app.Ui().Message(m_app.MainWindow(), QStringLiteral("Tesu"),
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
    if (!WriteFileAtomically(file, writer.Text(), error)) {
        m_app.Ui().Message(m_app.MainWindow(), QStringLiteral("Tesu"),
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
    std::unique_ptr<CTesuExpression> old = std::move(m_pExpression);
    m_pExpression = NewExpression();
    m_pExpression->ResetPool();
    m_pExpression->Generate();
    if (CDocView* tree = FirstView())
        tree->PushUndo(std::move(old));
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, HINT_REFRESH);
}

int CTesuDoc::RebuildExpression(CTesuExpression* target)
{
    CTesuExpression temporary(ExprContext{&m_app.Messages(), &m_app.Picture(), nullptr, nullptr});
    temporary.ResetPool();
    const CDocView* tree = FirstView();
    const QTreeWidgetItem* root = tree ? tree->RootItem() : nullptr;
    if (!root || !ReadTreeItem(root, temporary)) {
        m_app.Ui().Message(nullptr, QStringLiteral("Tesu"), QStringLiteral("Not accepted"), UiServices::Icon::Warning);
        return 0;
    }
    if (!target) {
        target = m_pExpression.get();
        SetModifiedFlag(true);
    }
    target->ResetPool();
    target->CopyFrom(temporary.GetRoot());
    target->m_bUsesPicture = temporary.m_bUsesPicture;
    return 1;
}

namespace {

struct ParameterForm {
    const char* prefix;
    NodeKind kind;
    int count;
    int first;   // the parameter that takes the first number
};

const ParameterForm kParameterForms[] = {
    {"BW(", K_BW, 1, 0},   {"RGB(", K_RGB, 3, 0},   {"R2C(", K_R2C, 2, 0},
    {"SPIR(", K_SPIR, 1, 2}, {"SPIRC(", K_SPIRC, 3, 0},
};

// The kind a whole label names: the aliases first, then the catalogue; -1 for none.
NodeKind KindOfLabel(const QString& label)
{
    const std::string name = label.toStdString();
    if (name == "Const")
        return K_RGB;
    if (name == "+")
        return K_PLUS;
    if (name == "*")
        return K_TIMES;
    for (int kind = 0; kind < kKindCount; ++kind)
        if (KindName[kind] == name)
            return kind;
    return -1;
}

} // namespace

ExprNode* CTesuDoc::ReadTreeItem(const QTreeWidgetItem* item, CTesuExpression& expression)
{
    ExprNode* node = expression.GetCurrentNode();
    node->childCount = 0;
    node->param[0] = node->param[1] = node->param[2] = 0.0;
    ExprNode* next = expression.NewNode();
    if (!next)
        return nullptr;

    const QString label = item->text(0).left(kMaxLabel);
    const NodeKind kind = KindOfLabel(label);
    if (kind >= 0) {
        node->kind = kind;
        if (kind == K_PIC) {
            expression.m_bUsesPicture = 1;
            if (!m_app.Picture().HasRaster())
                m_app.Picture().MakeBlankPicture();
        }
        const int arity = KindArity[kind];
        const int children = std::min(item->childCount(), 3);
        for (int i = 0; i < children; ++i) {
            node->child[node->childCount++] = next;
            next = ReadTreeItem(item->child(i), expression);
            if (!next)
                return nullptr;
        }
        // Missing arguments are filled with black; the rebuilt item list shows them.
        while (node->childCount < arity) {
            next->kind = K_RGB;
            next->param[0] = next->param[1] = next->param[2] = 0.0;
            next->childCount = 0;
            node->child[node->childCount++] = next;
            next = expression.NewNode();
            if (!next)
                return nullptr;
        }
        node->childCount = arity;
        return next;
    }

    for (const ParameterForm& form : kParameterForms) {
        const QString prefix = QString::fromLatin1(form.prefix);
        if (!label.startsWith(prefix))
            continue;
        double values[3] = {0, 0, 0};
        if (!ParseParameterList(label.mid(prefix.size()), form.count, values))
            return nullptr;
        node->kind = form.kind;
        for (int k = 0; k < form.count; ++k)
            node->param[form.first + k] = values[k];
        return next;
    }
    return nullptr;
}

bool CTesuDoc::ParseParameterList(const QString& text, int count, double values[3])
{
    const std::string bytes = text.toStdString();
    std::size_t pos = 0;
    for (int k = 0; k < count; ++k) {
        const char separator = k + 1 < count ? ',' : ')';
        const std::size_t end = bytes.find(separator, pos);
        if (end == std::string::npos)
            return false;
        const double value = ParseNumberPrefix(std::string_view(bytes).substr(pos, end - pos), true);
        if (!(std::fabs(value) <= 1.0))
            return false;
        values[k] = value;
        pos = end + 1;
    }
    return true;
}
