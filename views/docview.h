// A view of a document: what the document tells it, and which document it shows.
#pragma once

#include <cstdint>
#include <memory>

class CTesuDoc;
class CTesuExpression;
class QTreeWidgetItem;

class CDocView {
public:
    virtual ~CDocView() = default;

    // The document's update hint (UpdateHint) with its parameter. `sender` is the view that
    // caused it, or null.
    virtual void OnUpdate(CDocView* sender, int hint, std::intptr_t param) = 0;

    CTesuDoc* GetDocument() const { return m_pDocument; }

    // The tree view's part: its root item, from which the document rebuilds its expression,
    // and its undo list, which takes an expression the document replaces with the revision
    // it had. Other views have neither.
    virtual const QTreeWidgetItem* RootItem() const { return nullptr; }
    virtual void PushUndo(std::unique_ptr<CTesuExpression>, std::uint64_t /*revision*/) {}

protected:
    friend class CTesuDoc;
    CTesuDoc* m_pDocument = nullptr;
};
