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

    // Lays the two columns out for a client area of the given size.
    void LayOutColumns(int cx, int cy);

    // Set while the frame closes without asking to save (Close All).
    bool m_bCloseWithoutAsking = false;

signals:
    // The user asked to close the frame; the main window decides (save prompt) and closes it.
    void closeRequested(CChildFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppServices& m_app;
    CTesuDoc& m_doc;
    QSplitter* m_wndSplitter = nullptr;
    CLeftView* m_pTree = nullptr;
    CTesuView* m_pPicture = nullptr;
    bool m_bSplitterReady = false;
};
