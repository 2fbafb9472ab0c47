// The user guide as the user meets it: Help Topics and F1 open the help window at the right
// page, every node kind's section shows its picture, find in page, What's This on a dialog's
// controls, and the welcome dialog's way into the help.
#include "catalogue.h"
#include "commands.h"
#include "desktoptesting.h"
#include "displaydialog.h"
#include "helpcontents.h"
#include "helpwindow.h"
#include "mainwindow.h"
#include "welcomedialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QWhatsThis>

namespace {

// The help window standing on its own, when one is open.
HelpWindow* OpenHelp()
{
    return HelpWindow::OpenHelp();
}

// The window may still be registered when close() returns, so the check is repeated while events
// are handled. If it never goes, the macro records a failure for the running test and returns from
// this helper only.
void CloseHelp()
{
    if (HelpWindow* help = OpenHelp())
        help->close();
    QTRY_VERIFY(!OpenHelp());
}

// QFile does not take "qrc:" URLs, so the prefix becomes ":", as in "qrc:/x.html" to ":/x.html". A
// page that cannot be opened gives an empty string, which callers see as a failed check.
QString PageText(const QString& page)
{
    QFile file(HelpPageUrl(page).toString().replace(QStringLiteral("qrc:"), QStringLiteral(":")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, when the test's Desktop has already been
    // destroyed. The help window stands on its own, so without this the next test could meet the
    // old one, with its page and history.
    void cleanup() { CloseHelp(); }

    void helpTopicsOpensTheContents()
    {
        Desktop desktop;
        // The command constants are also the object names of the actions, which is how findChild
        // gets at them.
        QVERIFY(desktop.Window().findChild<QAction*>(QString::fromLatin1(command::kHelpTopics))->isEnabled());
        desktop.Window().Trigger(command::kHelpTopics);
        HelpWindow* help = OpenHelp();
        QVERIFY(help);
        QCOMPARE(help->Browser()->source(), HelpPageUrl());
        // Asked again, the same window answers, with nothing to go back to.
        desktop.Window().Trigger(command::kHelpTopics);
        QCOMPARE(OpenHelp(), help);
        // Showing the page that is already shown must not add a history entry, or Back would lead
        // from the contents to the contents.
        QVERIFY(!help->findChild<QAction*>(QStringLiteral("helpBack"))->isEnabled());
    }

    void linksBackAndForward()
    {
        Desktop desktop;
        desktop.Window().Trigger(command::kHelpTopics);
        HelpWindow* help = OpenHelp();
        QVERIFY(help);
        // Setting the source adds to the browser's history as following a link does. The history
        // is now contents, variations: Back leads to the first and enables Forward, which leads to
        // the second again.
        help->Browser()->setSource(HelpPageUrl(QStringLiteral("variations.html")));
        QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("How much change")));
        auto* back = help->findChild<QAction*>(QStringLiteral("helpBack"));
        auto* forward = help->findChild<QAction*>(QStringLiteral("helpForward"));
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->trigger();
        QCOMPARE(help->Browser()->source(), HelpPageUrl());
        QVERIFY(forward->isEnabled());
        forward->trigger();
        QCOMPARE(help->Browser()->source(), HelpPageUrl(QStringLiteral("variations.html")));
    }

    void everyLinkLeadsToAPage()
    {
        // The list works both ways: each page named here must exist and have text, and each link
        // found must lead to one of them. A new page has to be added here before another page
        // links to it.
        const QStringList pages = {"index.html",  "pictures.html", "nodes.html",  "generating.html", "editing.html",
                                   "variations.html", "format.html", "saving.html", "batch.html", "settings.html"};
        for (const QString& page : pages) {
            const QString text = PageText(page);
            QVERIFY2(!text.isEmpty(), qPrintable(page));
            // The pattern has no closing quote, so a link with an anchor, such as "format.html#x",
            // is checked by its page name alone. Links with a scheme or a folder do not match and
            // are passed over.
            static const QRegularExpression link(QStringLiteral("href=\"([a-z]+\\.html)"));
            for (const QRegularExpressionMatch& match : link.globalMatch(text))
                QVERIFY2(pages.contains(match.captured(1)), qPrintable(page + " links to " + match.captured(1)));
        }
    }

    void f1OpensThePageOfTheActiveWindow()
    {
        Desktop desktop;
        // The page depends on the active window, so a document must be active for this command to
        // open the editing page and not some other one.
        QVERIFY(desktop.ActiveDocument());
        desktop.Window().Trigger(command::kHelp);
        HelpWindow* help = OpenHelp();
        QVERIFY(help);
        QCOMPARE(help->Browser()->source(), HelpPageUrl(QStringLiteral("editing.html")));
        // The page it opens at is the first: there is nothing to go back to.
        QVERIFY(!help->findChild<QAction*>(QStringLiteral("helpBack"))->isEnabled());
    }

    void everyNodeKindShowsItsPicture_data()
    {
        QTest::addColumn<QString>("kind");
        // The rows come from the catalogue, so a kind added there fails here until it has both a
        // picture and a section in nodes.html. The temporary string may go at the end of the
        // statement because newRow copies its tag.
        for (NodeKind kind = 0; kind < kKindCount; ++kind)
            QTest::newRow(std::string(KindName[kind]).c_str()) << QString::fromLatin1(KindName[kind]);
    }
    void everyNodeKindShowsItsPicture()
    {
        QFETCH(QString, kind);
        const QUrl picture = HelpPageUrl(QStringLiteral("nodes/%1.png").arg(kind));
        QFile file(picture.toString().replace(QStringLiteral("qrc:"), QStringLiteral(":")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QImage image = QImage::fromData(file.readAll(), "PNG");
        QCOMPARE(image.size(), QSize(64, 64));
        // The page is searched as raw HTML, so the tag must be written exactly like this, with src
        // as the first attribute and the path relative to the page. The kind's name must stand
        // alone in bold.
        QVERIFY(PageText(QStringLiteral("nodes.html")).contains(QStringLiteral("<img src=\"nodes/%1.png\"").arg(kind)));
        QVERIFY(PageText(QStringLiteral("nodes.html")).contains(QStringLiteral("<b>%1</b>").arg(kind)));
        // The browser finds the picture as it lays out the page.
        QTextBrowser browser;
        browser.setSource(HelpPageUrl(QStringLiteral("nodes.html")));
        // Reading the file above shows only that it exists. Here the document asks the browser for
        // it by its full URL, and an invalid variant would mean that the browser could not load
        // it.
        const QVariant shown = browser.document()->resource(QTextDocument::ImageResource, picture);
        QVERIFY(shown.isValid());
    }

    void findInPageFindsAWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        QTest::newRow("on the page") << "Tesu.ini" << true;
        QTest::newRow("not on it") << "xylophone" << false;
    }
    void findInPageFindsAWord()
    {
        QFETCH(QString, word);
        QFETCH(bool, found);
        Desktop desktop;
        HelpWindow* help = HelpWindow::ShowPage(QStringLiteral("settings.html"));
        // A widget has keyboard focus only while its window is active, so without this step the
        // hasFocus() check below could not succeed.
        QApplication::setActiveWindow(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help->Browser(), Qt::Key_F, Qt::ControlModifier);
        // The keys that follow go to the find field, so the test first waits until Ctrl+F has
        // shown it and given it the focus.
        QTRY_VERIFY(help->FindField()->isVisible());
        QTRY_VERIFY(help->FindField()->hasFocus());
        QTest::keyClicks(help->FindField(), word);
        QTest::keyClick(help->FindField(), Qt::Key_Return);
        // A hit is seen as the browser's selection, and a miss must leave nothing selected. The
        // selection has the page's own spelling, so the word in the data must match its capitals:
        // "Tesu.ini", not "tesu.ini".
        QCOMPARE(help->Browser()->textCursor().selectedText(), found ? word : QString());
    }

    void whatsThisExplainsADialogsControl()
    {
        Desktop desktop;
        QVERIFY(desktop.Window().findChild<QAction*>(QString::fromLatin1(command::kWhatsThis))->isEnabled());
        desktop.Window().Trigger(command::kPictureSettings);
        // The dialog is looked up right after the command, which works because Trigger returns
        // while the dialog is still open. It is found as a descendant of the main window.
        auto* dialog = desktop.Window().findChild<DisplayDialog*>();
        QVERIFY(dialog);
        QWidget* width = dialog->findChild<QWidget*>(displaycontrol::kWidth);
        // The null check comes first, so a control that is missing or renamed fails the test
        // without being dereferenced.
        QVERIFY(width && !width->whatsThis().isEmpty());
        // The What's This mode of the toolbar's button: a click on the control asks for its text.
        desktop.Window().Trigger(command::kWhatsThis);
        QVERIFY(QWhatsThis::inWhatsThisMode());
        // What's This mode belongs to the whole application, not to this Desktop. Left on, it
        // would last into later tests and take their next mouse click.
        QWhatsThis::leaveWhatsThisMode();
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        dialog->reject();
    }

    void welcomeDialogOpensTheHelp()
    {
        Desktop desktop;
        WelcomeDialog welcome(desktop.Store(), &desktop.Window());
        // The dialog lives on the stack, so Qt must not delete it when it closes: it would be
        // destroyed a second time at the end of the function.
        welcome.setAttribute(Qt::WA_DeleteOnClose, false);
        auto* button = welcome.findChild<QToolButton*>(QStringLiteral("welcomeHelp"));
        QVERIFY(button);
        button->click();
        HelpWindow* help = OpenHelp();
        QVERIFY(help);
        // Without a page name HelpPageUrl gives the contents, so the welcome dialog leads to the
        // same page as Help Topics.
        QCOMPARE(help->Browser()->source(), HelpPageUrl());
    }
};

QTEST_MAIN(HelpTest)
#include "help_widgettest.moc"
