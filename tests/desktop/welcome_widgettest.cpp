// The welcome dialog: when it appears, what its box stores, and the about dialog.
#include "application.h"
#include "commands.h"
#include "desktoptesting.h"
#include "mainwindow.h"
#include "settingsstore.h"
#include "tesu_version.h"
#include "welcomedialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Passed to Desktop as its store set-up, so the setting is already written when the program starts
// and the dialog is open as soon as Desktop is built.
void ShowWelcomeAtStart(SettingsStore& store)
{
    store.WriteInt("Misc", "Welcome", 1);
}

// Finds the button by its standard role in the button box, so its label doesn't matter. The result
// is null when the dialog has no button box or the box has no OK button.
QAbstractButton* OkButton(QDialog* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Waits until the dialog's window is gone (it deletes itself when it closes).
bool Closed(Application& app)
{
    // Closing finishes through the event loop, so this has to wait rather than test once. After it
    // returns true, a WelcomeDialog pointer taken earlier must not be used again.
    return WaitUntil([&app] { return app.Welcome() == nullptr; });
}

} // namespace

class WelcomeTest : public QObject {
    Q_OBJECT
private slots:
    // Only 0 keeps the dialog away: other numbers, negative ones included, count as on, and text
    // that is no number counts as the default.
    void shownAtStartUnlessSwitchedOff_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("not a number: the default 1") << "yes" << true;
    }

    void shownAtStartUnlessSwitchedOff()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        Desktop desktop([&stored](SettingsStore& store) {
            bool number = false;
            const int value = stored.toInt(&number);
            // For "yes" toInt() gives 0 and clears the flag. Writing that 0 would switch the
            // dialog off, so such text goes into the store unchanged.
            if (number)
                store.WriteInt("Misc", "Welcome", value);
            else
                store.WriteString("Misc", "Welcome", stored.toStdString());
        });
        WelcomeDialog* welcome = desktop.App().Welcome();
        QCOMPARE(welcome != nullptr, shown);
        // The row with 0 ends here, since it has no dialog to look at.
        if (!welcome)
            return;
        QVERIFY(welcome->isVisible());
        QVERIFY(!welcome->isModal());
        QCOMPARE(welcome->parentWidget(), &desktop.Window());
        QCOMPARE(welcome->windowTitle(), QStringLiteral("Welcome to Tesu"));
        // The box is the reverse of the setting: whenever the dialog came up by itself, the box
        // starts unticked.
        QVERIFY(!welcome->DontShowBox()->isChecked());
        // Showing it changes nothing in the store.
        QCOMPARE(QString::fromStdString(desktop.Store().ReadString("Misc", "Welcome", "")), stored);
    }

    void texts()
    {
        Desktop desktop(ShowWelcomeAtStart);
        WelcomeDialog* welcome = desktop.App().Welcome();
        QVERIFY(welcome);
        QStringList labels;
        // Labels without text, such as those that hold only a picture, are left out.
        for (const QLabel* label : welcome->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                labels << label->text();
        // The list's contains() compares whole strings, so each text must be the complete text of
        // some label; the failure message names the one not found.
        for (const char* text : {"A program which generates random pictures", "Press", "to create a new picture",
                                 "There is a help file", "and context help", "Programmed by"})
            QVERIFY2(labels.contains(QString::fromLatin1(text)), text);
        // Unlike contains() above, filter() matches part of a label, so the version number itself
        // doesn't matter here.
        QVERIFY(labels.filter(QStringLiteral("Version ")).size() == 1);
        QCOMPARE(welcome->DontShowBox()->text(), QStringLiteral("Do n&ot show on start-up"));
        QVERIFY(OkButton(welcome));
    }

    // The box and the two ways out: OK stores the box, Escape stores nothing.
    void closing_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("storedAfter");
        // The tick column is the state the box must have before closing, not whether it is
        // clicked. Here 1 opens it unticked, one click ticks it and OK stores 0.
        QTest::newRow("tick and OK") << 1 << true << false << 0;
        QTest::newRow("OK leaves it on") << 1 << false << false << 1;
        QTest::newRow("untick and OK") << 0 << false << false << 1;
        QTest::newRow("tick and Escape") << 1 << true << true << 1;
        QTest::newRow("untick and Escape") << 0 << false << true << 0;
    }

    void closing()
    {
        QFETCH(int, storedBefore);
        QFETCH(bool, tick);
        QFETCH(bool, escape);
        QFETCH(int, storedAfter);
        Desktop desktop([storedBefore](SettingsStore& store) { store.WriteInt("Misc", "Welcome", storedBefore); });
        // With 0 stored no dialog opens at the start, so the command is needed to get one; with 1
        // it finds the dialog already open.
        desktop.Window().Trigger(command::kWelcome);
        WelcomeDialog* welcome = desktop.App().Welcome();
        QVERIFY(welcome);
        // The box shows what is stored.
        QCOMPARE(welcome->DontShowBox()->isChecked(), storedBefore == 0);
        // A click toggles the box, so it is made only when the box differs from the wanted state.
        if (welcome->DontShowBox()->isChecked() != tick)
            QTest::mouseClick(welcome->DontShowBox(), Qt::LeftButton);
        QCOMPARE(welcome->DontShowBox()->isChecked(), tick);
        if (escape)
            QTest::keyClick(welcome, Qt::Key_Escape);
        else
            QTest::mouseClick(OkButton(welcome), Qt::LeftButton);
        QVERIFY(Closed(desktop.App()));
        // The fallback -7 is none of the expected values, so a missing entry can't pass for a
        // stored one.
        QCOMPARE(desktop.Store().ReadInt("Misc", "Welcome", -7), storedAfter);
    }

    void escapeWithNothingStoredWritesNothing()
    {
        Desktop desktop;
        desktop.Window().Trigger(command::kWelcome);
        WelcomeDialog* welcome = desktop.App().Welcome();
        QVERIFY(welcome);
        // Written after the dialog has opened, so that the comparison at the end shows only what
        // the click and Escape did to the entry.
        desktop.Store().WriteString("Misc", "Welcome", "");
        QTest::mouseClick(welcome->DontShowBox(), Qt::LeftButton);
        QTest::keyClick(welcome, Qt::Key_Escape);
        QVERIFY(Closed(desktop.App()));
        QCOMPARE(desktop.Store().ReadString("Misc", "Welcome", "absent"), std::string());
    }

    // Ticked and confirmed, the dialog stays away at the next start, and the menu command
    // still opens it, with the box ticked.
    void switchedOffSurvivesARestart()
    {
        Desktop desktop(ShowWelcomeAtStart);
        WelcomeDialog* welcome = desktop.App().Welcome();
        QVERIFY(welcome);
        welcome->DontShowBox()->setChecked(true);
        QTest::mouseClick(OkButton(welcome), Qt::LeftButton);
        QVERIFY(Closed(desktop.App()));
        desktop.Restart();
        QVERIFY(!desktop.App().Welcome());
        desktop.Window().Trigger(command::kWelcome);
        // The dialog from before the restart is gone, so the pointer is fetched again from the
        // application.
        welcome = desktop.App().Welcome();
        QVERIFY(welcome);
        QVERIFY(welcome->isVisible());
        QVERIFY(welcome->DontShowBox()->isChecked());
    }

    // The command brings an open dialog to the top instead of opening a second one, and
    // opens a new one after the first has closed.
    void commandReusesAnOpenDialog()
    {
        Desktop desktop(ShowWelcomeAtStart);
        MainWindow& window = desktop.Window();
        window.show();
        WelcomeDialog* first = desktop.App().Welcome();
        QVERIFY(first);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // Takes the activation away from the dialog first; otherwise the check that the command
        // makes it active would prove nothing.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.Trigger(command::kWelcome);
        QCOMPARE(desktop.App().Welcome(), first);
        QCOMPARE(window.findChildren<WelcomeDialog*>().size(), 1);
        QVERIFY(first->isVisible());
        // Activation arrives through the event loop, hence the repeated check.
        QTRY_VERIFY(first->isActiveWindow());

        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(Closed(desktop.App()));
        window.Trigger(command::kWelcome);
        QVERIFY(desktop.App().Welcome());
        QVERIFY(desktop.App().Welcome()->isVisible());
        // Still one: the closed dialog has been deleted, not just hidden, and no longer counts
        // among the window's children.
        QCOMPARE(window.findChildren<WelcomeDialog*>().size(), 1);
    }

    // The program works while the dialog is open.
    void modeless()
    {
        Desktop desktop(ShowWelcomeAtStart);
        QVERIFY(desktop.App().Welcome());
        // Compared with the count after the command, so the test doesn't depend on how many
        // documents the program starts with.
        const std::size_t before = desktop.Window().Documents().size();
        desktop.Window().Trigger(command::kNewRandom);
        QCOMPARE(desktop.Window().Documents().size(), before + 1);
        QVERIFY(desktop.App().Welcome()->isVisible());
    }

    // The dialog lives on the stack here, so its visibility and result can still be read after it
    // has closed.
    void about()
    {
        Desktop desktop;
        AboutDialog dialog(&desktop.Window());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tesu"));
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QCOMPARE(labels.filter(QStringLiteral(TESU_VERSION)).size(), 1);
        QAbstractButton* ok = OkButton(&dialog);
        QVERIFY(ok);
        // open() shows the dialog as modal and returns at once; exec() would block before the
        // click below could be made.
        dialog.open();
        QVERIFY(dialog.isModal());
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included after it.
QTEST_MAIN(WelcomeTest)
#include "welcome_widgettest.moc"
