// The help window.
#include "helpwindow.h"

#include "helpcontents.h"
#include "icons.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

// Shows help pages in a text browser and decides which window shows them. ShowPage settles the
// owner, asks OpenHelp for that owner's visible window and reuses it through GoTo, or else
// constructs a new one. Inside a window the toolbar, the shortcuts and the find field lead to
// GoTo, to the browser's history or to FindNext, which hands each result to UpdateFindField for
// the field's colour. The constructor makes the browser first because the actions connect to it,
// and loads the page last.
HelpWindow::HelpWindow(const QString& page, QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    // Closing destroys the window, so a pointer from ShowPage must not be kept beyond that.
    // OpenHelp searches afresh each time for the same reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Tesu Help"));
    setWindowIcon(TesuIcon(QStringLiteral("help"), "help-contents"));

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setOpenExternalLinks(true);
    setCentralWidget(m_browser);

    auto* navigation = addToolBar(tr("Navigation"));
    navigation->setObjectName(QStringLiteral("helpNavigation"));
    navigation->setMovable(false);
    QAction* back = navigation->addAction(tr("&Back"), m_browser, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("helpBack"));
    back->setShortcut(QKeySequence::Back);
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals switch
    // the two actions from here on.
    back->setEnabled(false);
    QAction* forward = navigation->addAction(tr("&Forward"), m_browser, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("helpForward"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    QAction* contents = navigation->addAction(tr("&Contents"), this, [this] { GoTo(QString()); });
    contents->setObjectName(QStringLiteral("helpContents"));
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this,
            [this] { setWindowTitle(tr("Tesu Help - %1").arg(m_browser->documentTitle())); });

    // The find bar: Ctrl+F shows it, Return finds the next place, Shift+Return the one before,
    // Escape hides it.
    m_findBar = new QToolBar(tr("Find"), this);
    m_findBar->setObjectName(QStringLiteral("helpFindBar"));
    m_findBar->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, m_findBar);
    m_findField = new QLineEdit(m_findBar);
    m_findField->setObjectName(QStringLiteral("helpFindField"));
    m_findField->setPlaceholderText(tr("Find in page"));
    m_findField->setClearButtonEnabled(true);
    m_findBar->addWidget(m_findField);
    QAction* previous = m_findBar->addAction(tr("&Previous"), this, [this] { FindNext(m_findField->text(), true); });
    previous->setObjectName(QStringLiteral("helpFindPrevious"));
    QAction* next = m_findBar->addAction(tr("&Next"), this, [this] { FindNext(m_findField->text()); });
    next->setObjectName(QStringLiteral("helpFindNext"));
    // The signal carries no modifiers, so Shift is read from the application's state at that
    // moment.
    connect(m_findField, &QLineEdit::returnPressed, this, [this] {
        FindNext(m_findField->text(), QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    m_findBar->hide();

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("helpFindShortcut"));
    connect(find, &QShortcut::activated, this, &HelpWindow::ShowFindBar);
    auto* hideFind = new QShortcut(QKeySequence(Qt::Key_Escape), m_findBar);
    // Escape hides the bar only while the focus is in the bar or its field; elsewhere in the
    // window this shortcut does not take the key.
    hideFind->setContext(Qt::WidgetWithChildrenShortcut);
    connect(hideFind, &QShortcut::activated, this, [this] {
        m_findBar->hide();
        m_browser->setFocus();
    });

    resize(720, 640);
    // Loaded after the connections above, so that the first page already sets the window title and
    // the history buttons.
    GoTo(page);
}

HelpWindow* HelpWindow::ShowPage(const QString& page, QWidget* owner)
{
    // May still give null when no modal dialog runs; OpenHelp then looks for a window without a
    // parent, and a new one is created without one.
    if (!owner)
        owner = QApplication::activeModalWidget();
    HelpWindow* window = OpenHelp(owner);
    if (window)
        window->GoTo(page);
    else
        window = new HelpWindow(page, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow* HelpWindow::OpenHelp(const QWidget* owner)
{
    if (owner) {
        // Direct children only: the help of a dialog that itself belongs to the owner is not the
        // owner's. A closed window can exist until its deferred deletion, hence the test for
        // visibility.
        for (HelpWindow* help : owner->findChildren<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly))
            if (help->isVisible())
                return help;
        return nullptr;
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(widget); help && !help->parentWidget() && help->isVisible())
            return help;
    return nullptr;
}

void HelpWindow::GoTo(const QString& page)
{
    const QUrl url = HelpPageUrl(page);
    // The comparison includes the fragment, so another anchor on the same page is still followed.
    if (url != m_browser->source())
        m_browser->setSource(url);
}

bool HelpWindow::FindNext(const QString& text, bool backward)
{
    // An empty field is no failed search: the result is false, but the colour goes back to normal.
    if (text.isEmpty()) {
        UpdateFindField(true);
        return false;
    }
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = m_browser->find(text, flags);
    if (!found) {
        // Round again from the other end of the page.
        QTextCursor cursor = m_browser->textCursor();
        // The search starts at the cursor, so it must move before the second try. A word that
        // occurs once and is already selected fails the first try and is found again by the
        // second.
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        m_browser->setTextCursor(cursor);
        found = m_browser->find(text, flags);
    }
    UpdateFindField(found);
    return found;
}

void HelpWindow::ShowFindBar()
{
    m_findBar->show();
    m_findField->setFocus();
    m_findField->selectAll();
}

void HelpWindow::UpdateFindField(bool found)
{
    // A text the page does not hold shows in the field's colour for errors.
    QPalette palette = QApplication::palette(m_findField);
    if (!found)
        palette.setColor(QPalette::Base, QColor(255, 200, 200));
    m_findField->setPalette(palette);
}
