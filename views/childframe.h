// The window of one document: the tree view and the picture view side by side.
#pragma once

#include <QMdiSubWindow>

class AppServices;
class CLeftView;
class CTesuDoc;
class CTesuView;
class QSplitter;

class CChildFrame final : public QMdiSubWindow {
    Q_OBJECT
public:
    // Creates the splitter and both views for the document; the tree view first, so that it
    // is the document's first view. The frame owns neither the document nor the views' jobs
    // beyond its life: closing it destroys the views, which stop their jobs.
    CChildFrame(AppServices& app, CTesuDoc& doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CTesuDoc& Document() const { return m_doc; }
    CLeftView* TreeView() const { return m_pTree; }
    // The picture pane, if the frame has one.
    CTesuView* PictureView() const { return m_pPicture; }
    QSplitter* Splitter() const { return m_wndSplitter; }

    // The frame's size when it is created, from the settings.
    QSize InitialSize() const;
    // Sends the first HINT_REFRESH to both views (the framework's initial update).
    void InitialUpdate();

    // The background commands (ID_BG_BLACK to ID_BG_WHITE): the colour each sets, and
    // whether the picture view shows that colour now.
    static QColor BackgroundOf(int command);
    void OnBackground(int command);
    bool HasBackground(int command) const;

    // Lays the two columns out for a client area of the given size: the tree column as wide
    // as the visible tree needs, or narrower so that the picture column keeps its width, but
    // never below 5 pixels. Nothing while the tree has no items.
    void LayOutColumns(int cx, int cy);
    // The width a column was last given (0: tree, 1: picture). The tree pane is exactly that
    // wide; the picture pane takes the rest of the frame, which is at least its width when the
    // frame is wide enough.
    int ColumnWidth(int column) const { return m_nColumnWidth[column == 0 ? 0 : 1]; }

    // Set while the frame closes without asking to save (Close All).
    bool m_bCloseWithoutAsking = false;

signals:
    // The user asked to close the frame; the main window decides (save prompt) and closes it.
    void closeRequested(CChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetColumns(int tree, int picture);

    AppServices& m_app;
    CTesuDoc& m_doc;
    QSplitter* m_wndSplitter = nullptr;
    CLeftView* m_pTree = nullptr;
    CTesuView* m_pPicture = nullptr;
    bool m_bSplitterReady = false;
    int m_nColumnWidth[2] = {0, 0};
    // Set once the frame has been shown at the size it was created with.
    bool m_bColumnsPlaced = false;
    bool m_bShown = false;
    bool m_bCloseRequested = false;
};
