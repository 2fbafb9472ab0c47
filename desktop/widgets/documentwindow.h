// The window of one document: the tree view and the picture view side by side.
#pragma once

#include <QMdiSubWindow>

#include <memory>

class AppContext;
class Document;
class ExpressionTreeView;
class PictureView;
class QSplitter;

class DocumentWindow final : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the splitter and both views for the document. The window owns the document; the
    // views own their calculations. Closing the window asks about unsaved changes, and a
    // window that closes is deleted with its document.
    DocumentWindow(AppContext& app, std::unique_ptr<Document> document, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    Document& GetDocument() const { return *m_document; }
    ExpressionTreeView* TreeView() const { return m_tree; }
    PictureView* GetPictureView() const { return m_picture; }
    QSplitter* Splitter() const { return m_splitter; }

    // The window's size when it is created, from the settings: room for the tree of a random
    // expression and the picture.
    QSize InitialSize() const;
    // The width that shows every visible row of the tree whole (0 while it has none), and the
    // initial size widened to give the tree column that width.
    int ReadableTreeWidth() const;
    QSize FittingSize() const;

    // The background commands: the colour each sets, and whether the picture view shows it now.
    static QColor BackgroundOf(const char* command);
    void SetBackground(const char* command);
    bool HasBackground(const char* command) const;

    // Lays the two columns out for a client area of the given size: the tree column as wide
    // as the visible tree needs, or narrower so that the picture column keeps its width, but
    // never below the width that shows its rows whole (the picture column gives way then) as
    // far as the area leaves 5 pixels for the picture, and never below 5 pixels. Nothing
    // while the tree has no rows.
    void LayOutColumns(int cx, int cy);
    // The width a column was last given (0: tree, 1: picture).
    int ColumnWidth(int column) const { return m_columnWidth[column == 0 ? 0 : 1]; }

signals:
    // The window has closed and left its area; it is deleted with its document soon after.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetColumns(int tree, int picture);

    AppContext& m_app;
    std::unique_ptr<Document> m_document;
    QSplitter* m_splitter = nullptr;
    ExpressionTreeView* m_tree = nullptr;
    PictureView* m_picture = nullptr;
    bool m_splitterReady = false;
    int m_columnWidth[2] = {0, 0};
    // Set once the window has been shown at the size it was created with.
    bool m_columnsPlaced = false;
    bool m_shown = false;
};
