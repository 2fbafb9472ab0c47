// The help window: the user guide in a text browser with its contents, Back and Forward, and
// find in page.
#pragma once

#include <QMainWindow>

class QLineEdit;
class QTextBrowser;
class QToolBar;

class HelpWindow final : public QMainWindow {
    Q_OBJECT
public:
    // Opens at `page` (the contents when empty).
    explicit HelpWindow(const QString& page = QString(), QWidget* parent = nullptr);

    // Shows `page` ("settings.html#tree-display"; the contents when empty) in the help window of
    // `owner`, opened when there is none. Without an owner, the help belongs to the modal dialog
    // that runs, so that it takes input beside it, or else stands on its own.
    static HelpWindow* ShowPage(const QString& page = QString(), QWidget* owner = nullptr);

    // The help window that `owner` (null: none) holds and that is open, or null.
    static HelpWindow* OpenHelp(const QWidget* owner = nullptr);

    // Shows `page`; the page shown already stays as it is, with its history.
    void GoTo(const QString& page);
    QTextBrowser* Browser() const { return m_browser; }
    QLineEdit* FindField() const { return m_findField; }

    // Selects the next place of `text` after the selection, from the top again past the last;
    // false when the page holds no such text.
    bool FindNext(const QString& text, bool backward = false);

private:
    void ShowFindBar();
    void UpdateFindField(bool found);

    QTextBrowser* m_browser = nullptr;
    QToolBar* m_findBar = nullptr;
    QLineEdit* m_findField = nullptr;
};
