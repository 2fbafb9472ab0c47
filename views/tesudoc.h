// The document: one expression, its file, its modified flag, and the hints to its views.
#pragma once

#include "tesuexpression.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class AppServices;
class CDocView;
class QTreeWidgetItem;

class CTesuDoc final : public QObject {
    Q_OBJECT
public:
    explicit CTesuDoc(AppServices& app);
    ~CTesuDoc() override;

    // The views, in the order they were added: the tree view first. Hints reach them in
    // this order.
    void AddView(CDocView* view);
    void RemoveView(CDocView* view);
    const std::vector<CDocView*>& Views() const { return m_views; }
    CDocView* FirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    void UpdateAllViews(CDocView* sender, int hint, std::intptr_t param = 0);

    static constexpr std::uint64_t kNoRevision = ~std::uint64_t(0);

    // A new document: a random expression, a copy of a branch, or the default expression, as
    // the application's one-shot requests say. False when the default cannot be made.
    bool OnNewDocument();
    // Reads a ".tesu" file; false (after one message) when it cannot be read.
    bool OnOpenDocument(const QString& path);
    // Writes the expression to `path` so that a failed save leaves the former file intact;
    // false after a message saying why. On success the document takes the path and is clean.
    bool OnSaveDocument(const QString& path);
    // Replaces the expression by a new random one; the old one goes to the tree view's undo list.
    void OnGenerateRandom();

    // Makes `target` (the document's own expression when null) the expression that the tree
    // view's labels describe. 0 with "Not accepted" when they do not form one.
    // With `tellWhy` false the message waits for ShowNotAccepted.
    int RebuildExpression(CTesuExpression* target, bool tellWhy = true);
    // "Not accepted" with the reason of the last rebuild that failed.
    void ShowNotAccepted();
    // Fills the expression's current node from a tree item and its children; the next node
    // to fill, or null when a label is not valid or the tree grows deeper than an expression
    // may be (`depth` is the item's level, the root's 0).
    ExprNode* ReadTreeItem(const QTreeWidgetItem* item, CTesuExpression& expression, int depth = 0);
    // Reads `count` numbers (1 to 3) of a parameter label after its "(": for each number but
    // the last the text up to the next ",", for the last up to the next ")". False when a
    // separator is missing or a number lies outside [-1, 1].
    static bool ParseParameterList(const QString& text, int count, double values[3]);

    CTesuExpression& Expression() { return *m_pExpression; }
    std::unique_ptr<CTesuExpression> m_pExpression;
    int m_bPictureReady = 0;
    int m_bUsePictureResolution = 0;
    int m_nClipMargins = 0;
    int m_bAntialias = 0;

    // The modified mark follows the expression: it is on whenever the expression differs from
    // the one last saved or opened, and an undo back to that one takes it off again. Each
    // state of the expression has a revision number; the mark compares the current one with
    // the saved one (none for a document that starts with something worth saving).
    bool IsModified() const { return m_bModified; }
    // true: the expression became a new state (a new revision); false: the current state is
    // what the file holds.
    void SetModifiedFlag(bool modified = true);
    std::uint64_t Revision() const { return m_revision; }
    // Undo: the expression is again the state of an earlier revision.
    void RestoreRevision(std::uint64_t revision);
    // The file's full path; empty for a document never saved.
    const QString& PathName() const { return m_strPathName; }
    // "Tesu1" for a new document, the file's name for an opened one.
    const QString& Title() const { return m_strTitle; }
    void SetTitle(const QString& title);

    AppServices& App() { return m_app; }

signals:
    void modifiedChanged(bool modified);
    void titleChanged(const QString& title);

private:
    std::unique_ptr<CTesuExpression> NewExpression();
    // A new random expression, exactly as a ".tesu" file holds it; false after a message.
    bool GenerateAsStored(CTesuExpression& expression);
    void SetPathName(const QString& path);

    AppServices& m_app;
    std::vector<CDocView*> m_views;
    QString m_readFailure;   // why the last ReadTreeItem failed, for the user
    void UpdateModified();

    bool m_bModified = false;
    std::uint64_t m_revision = 0;
    std::uint64_t m_savedRevision = 0;   // kNoRevision: no state of this document is saved
    QString m_strPathName;
    QString m_strTitle;
};
