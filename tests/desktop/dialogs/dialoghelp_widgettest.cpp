// The dialogs' context help: the question mark in the title bar, Shift+F1 on the focused
// control, F1 for the dialog's page of the guide.
#include "dialoghelp.h"
#include "helpcontents.h"
#include "helpwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTest>
#include <QVBoxLayout>
#include <QWhatsThis>

namespace {

const QString kPage = QStringLiteral("settings.html#tree-display");
const QString kEditHelp = QStringLiteral("The edit's own explanation.");

// A dialog with one control that explains itself and one that does not.
struct HelpDialog {
    QDialog dialog;
    QLineEdit* explained = new QLineEdit(&dialog);
    QCheckBox* plain = new QCheckBox(QStringLiteral("plain"), &dialog);

    HelpDialog()
    {
        dialog.setWindowTitle(QStringLiteral("Some Dialog"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(explained);
        layout->addWidget(plain);
        explained->setWhatsThis(kEditHelp);
        InstallDialogHelp(dialog, kPage);
    }
    bool Show()
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    }
};

// The What's This popup Qt shows, when one is open.
QWidget* WhatsThisPopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && QByteArray(widget->metaObject()->className()) == "QWhatsThat")
            return widget;
    return nullptr;
}

void CloseWhatsThis()
{
    QWhatsThis::hideText();
    if (QWhatsThis::inWhatsThisMode())
        QWhatsThis::leaveWhatsThisMode();
    QTRY_VERIFY(!WhatsThisPopup());
}

} // namespace

class DialogHelpTest : public QObject {
    Q_OBJECT
private slots:
    void titleBarCarriesTheQuestionMark()
    {
        HelpDialog help;
        QVERIFY(help.dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    }

    void f1OpensTheDialogsHelpPageOnce()
    {
        HelpDialog help;
        QVERIFY(help.Show());
        QVERIFY(!OpenDialogHelp(help.dialog));
        help.explained->setFocus();
        QTest::keyClick(help.explained, Qt::Key_F1);
        HelpWindow* window = OpenDialogHelp(help.dialog);
        QVERIFY(window);
        QCOMPARE(window->Browser()->source(), HelpPageUrl(kPage));
        // The dialog stays usable beside its help.
        QCOMPARE(window->windowModality(), Qt::NonModal);
        // Asked again, the same window comes to the front instead of a second one.
        window->Browser()->setSource(HelpPageUrl());
        QApplication::setActiveWindow(&help.dialog);
        QVERIFY(QTest::qWaitForWindowActive(&help.dialog));
        QTest::keyClick(help.plain, Qt::Key_F1);
        QCOMPARE(help.dialog.findChildren<HelpWindow*>().size(), 1);
        QCOMPARE(window->Browser()->source(), HelpPageUrl(kPage));
        window->close();
        QTRY_VERIFY(!OpenDialogHelp(help.dialog));
    }

    void shiftF1ExplainsTheFocusedControl_data()
    {
        QTest::addColumn<bool>("explained");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<bool>("mode");
        // A control with its own text shows it at once; one without lets the user point at another.
        QTest::newRow("control with a text") << true << true << false;
        QTest::newRow("control without one") << false << false << true;
    }
    void shiftF1ExplainsTheFocusedControl()
    {
        QFETCH(bool, explained);
        QFETCH(bool, popup);
        QFETCH(bool, mode);
        HelpDialog help;
        QVERIFY(help.Show());
        QWidget* focus = explained ? static_cast<QWidget*>(help.explained) : help.plain;
        focus->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, Qt::Key_F1, Qt::ShiftModifier);
        QTRY_COMPARE(WhatsThisPopup() != nullptr, popup);
        QCOMPARE(QWhatsThis::inWhatsThisMode(), mode);
        // F1 is not Shift+F1: no help window came with it.
        QVERIFY(!OpenDialogHelp(help.dialog));
        CloseWhatsThis();
    }
};

QTEST_MAIN(DialogHelpTest)
#include "dialoghelp_widgettest.moc"
