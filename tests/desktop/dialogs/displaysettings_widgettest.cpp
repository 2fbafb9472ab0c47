// "Set Display" as the Settings menu opens it: its start values, the keep-aspect coupling,
// "X,Y of Picture", the size check on OK, and what each scope does to the settings, the
// settings store and the open documents.
#include "displaydialog.h"
#include "document.h"
#include "documentwindow.h"
#include "pictureview.h"
#include "scopebox.h"
#include "settingsdialogtesting.h"
#include "settingsstore.h"
#include "viewsettings.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

using namespace settingsdialogtesting;

namespace {

// Changes size, antialiasing and the following of the picture's size through the display dialog
// and checks where the values go. Three places are compared: the documents with their views, the
// settings held by the main window, and the settings store. The scope chosen decides: 0 changes
// the active document, 1 also puts the values into the settings and the store, 2 in addition
// changes the other open documents. New documents start from the settings, which is how a kept
// change shows its effect. A key that was not written reads as -77.
constexpr int kAbsent = -77;

// Seeds the size only; the other Display keys stay missing, so a test can tell by kAbsent whether
// the dialog wrote them.
std::function<void(SettingsStore&)> DisplaySize(int x, int y)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", x);
        store.WriteInt("Display", "DisplayY", y);
    };
}

DisplayDialog* OpenDisplay(Desktop& desktop)
{
    return OpenFromMenu<DisplayDialog>(desktop, command::kPictureSettings);
}

// A document without a window gives an invalid QSize, which equals none of the expected sizes, so
// a comparison fails instead of a null pointer being followed.
QSize SizeOf(Desktop& desktop, Document* document)
{
    DocumentWindow* window = desktop.Window().WindowOf(*document);
    return window ? window->GetPictureView()->PictureSize() : QSize();
}

} // namespace

class DisplaySettingsTest : public QObject {
    Q_OBJECT
private slots:
    void commandIsEnabledWithAndWithoutDocuments()
    {
        // Unseeded, so the 300 expected below is the width the settings start with.
        Desktop desktop;
        QVERIFY(desktop.Window().Action(command::kPictureSettings)->isEnabled());
        desktop.Window().CloseAll();
        QVERIFY(desktop.Window().Documents().empty());
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        // Without a window the settings' own size shows.
        QCOMPARE(Text(*dialog, displaycontrol::kWidth), QStringLiteral("300"));
        dialog->reject();
    }

    // The active window's picture, not the stored size, fills the dialog.
    void startsFromTheActiveView()
    {
        // Stored and shown size differ, so the dialog's 640 x 480 can only come from the active
        // document.
        Desktop desktop(DisplaySize(300, 300));
        Document* document = desktop.ActiveDocument();
        document->SetDisplay(QSize(640, 480), true, true);
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        QCOMPARE(Text(*dialog, displaycontrol::kWidth), QStringLiteral("640"));
        QCOMPARE(Text(*dialog, displaycontrol::kHeight), QStringLiteral("480"));
        QVERIFY(Control<QCheckBox>(*dialog, displaycontrol::kAntialias)->isChecked());
        QVERIFY(Control<QCheckBox>(*dialog, displaycontrol::kAutoResolution)->isChecked());
        // Keep aspect and the scope come from the settings.
        QVERIFY(Control<QCheckBox>(*dialog, displaycontrol::kKeepAspect)->isChecked());
        QVERIFY(Control<QAbstractButton>(*dialog, ScopeBox::kButtonNames[0])->isChecked());
        dialog->reject();
    }

    void keepAspectCouplesTheSizes_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("typedIn");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        // All rows start from 640 x 480. X 320 gives 320 * 480 / 640 = 240, Y 120 gives 160, X 100
        // gives exactly 75; only Y 100 has a fraction to drop, 133.3 becoming 133.
        QTest::newRow("X 320") << true << "width" << "320" << "320" << "240";
        QTest::newRow("Y 120") << true << "height" << "120" << "160" << "120";
        QTest::newRow("X 100 truncated") << true << "width" << "100" << "100" << "75";
        QTest::newRow("Y 100 truncated") << true << "height" << "100" << "133" << "100";
        // An emptied edit counts as 0 for the other size but stays empty itself.
        QTest::newRow("X cleared") << true << "width" << "" << "" << "0";
        QTest::newRow("not kept") << false << "width" << "320" << "320" << "480";
    }
    void keepAspectCouplesTheSizes()
    {
        QFETCH(bool, keep);
        QFETCH(QString, typedIn);
        QFETCH(QString, typed);
        QFETCH(QString, width);
        QFETCH(QString, height);
        Desktop desktop;
        // Set before the dialog opens, since it takes its sizes from the active document then.
        desktop.ActiveDocument()->SetDisplay(QSize(640, 480), false, false);
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        SetChecked(*dialog, displaycontrol::kKeepAspect, keep);
        Type(*dialog, typedIn == "width" ? displaycontrol::kWidth : displaycontrol::kHeight, typed);
        QCOMPARE(Text(*dialog, displaycontrol::kWidth), width);
        QCOMPARE(Text(*dialog, displaycontrol::kHeight), height);
        dialog->reject();
    }

    // The ratio is the one the sizes have when "keep aspect" is clicked.
    void clickingKeepAspectTakesTheRatio()
    {
        Desktop desktop;
        desktop.ActiveDocument()->SetDisplay(QSize(640, 480), false, false);
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        SetChecked(*dialog, displaycontrol::kKeepAspect, false);
        // Uncoupled, the width stays 640, so checking the box again fixes 640:160. Width 320 then
        // gives 80; the earlier 4:3 would have given 240.
        Type(*dialog, displaycontrol::kHeight, QStringLiteral("160"));
        SetChecked(*dialog, displaycontrol::kKeepAspect, true);
        Type(*dialog, displaycontrol::kWidth, QStringLiteral("320"));
        QCOMPARE(Text(*dialog, displaycontrol::kHeight), QStringLiteral("80"));
        dialog->reject();
    }

    void pictureSizeButton()
    {
        Desktop desktop;
        {
            DisplayDialog* dialog = OpenDisplay(desktop);
            QVERIFY(dialog);
            // No picture file loaded: nothing to take the size of.
            QVERIFY(!Control<QPushButton>(*dialog, displaycontrol::kPictureSize)->isEnabled());
            dialog->reject();
            // Waits until the closed dialog is deleted; otherwise a search for a DisplayDialog
            // could still find the old one when the second is opened.
            QTRY_VERIFY(!desktop.Window().findChild<DisplayDialog*>());
        }
        desktop.Window().DropFiles({desktop.WritePicture(QStringLiteral("input.png"), QSize(1024, 768), Qt::red)});
        QVERIFY(!desktop.Window().Picture().FileName().empty());
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        // With keep-aspect on, typing 1024 alone would recompute the height; the button has to put
        // in both sizes past that coupling.
        SetChecked(*dialog, displaycontrol::kKeepAspect, true);
        Click(*dialog, displaycontrol::kPictureSize);
        // Both sizes as they are, the one not coupled to the other.
        QCOMPARE(Text(*dialog, displaycontrol::kWidth), QStringLiteral("1024"));
        QCOMPARE(Text(*dialog, displaycontrol::kHeight), QStringLiteral("768"));
        // The picture's shape is the ratio kept from now on.
        Type(*dialog, displaycontrol::kWidth, QStringLiteral("512"));
        // 512 * 768 / 1024 = 384: the button has made 1024:768 the ratio.
        QCOMPARE(Text(*dialog, displaycontrol::kHeight), QStringLiteral("384"));
        dialog->reject();
    }

    void okChecksTheSizes_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::newRow("smallest") << "1" << "1" << "";
        QTest::newRow("largest") << "4096" << "4096" << "";
        QTest::newRow("X 0") << "0" << "200" << "Enter an integer between 1 and 4096.";
        QTest::newRow("X 4097") << "4097" << "200" << "Enter an integer between 1 and 4096.";
        QTest::newRow("Y 5000") << "200" << "5000" << "Enter an integer between 1 and 4096.";
        QTest::newRow("X empty") << "" << "200" << "Enter a positive integer.";
        // Too large for a 32-bit int, so the answer is the one an empty edit gets, not the one for
        // a number out of range.
        QTest::newRow("Y huge") << "200" << "99999999999" << "Enter a positive integer.";
    }
    void okChecksTheSizes()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, message);
        Desktop desktop;
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        // Off, or the height typed second would overwrite the width under test.
        SetChecked(*dialog, displaycontrol::kKeepAspect, false);
        Type(*dialog, displaycontrol::kWidth, width);
        Type(*dialog, displaycontrol::kHeight, height);
        // With scope 1 accepted sizes reach the settings, where the checks below look for them;
        // scope 0 would leave the sizes there alone.
        Click(*dialog, ScopeBox::kButtonNames[1]);
        QTest::keyClick(Control(*dialog, displaycontrol::kHeight), Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(desktop.ui.messages.empty());
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(desktop.Window().Settings().DisplayX, width.toInt());
            QCOMPARE(desktop.Window().Settings().DisplayY, height.toInt());
            // The dialog has closed by now; what follows is for refused sizes, where it is still
            // open.
            return;
        }
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages[0].text, message);
        QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        QVERIFY(dialog->isVisible());
        // A refusal leaves both the settings in memory and the store as they were.
        QCOMPARE(desktop.Window().Settings().DisplayX, 300);
        QCOMPARE(desktop.Store().ReadInt("Display", "DisplayX", kAbsent), kAbsent);
        dialog->reject();
    }

    void cancelChangesNothing()
    {
        Desktop desktop;
        Document* document = desktop.ActiveDocument();
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        Type(*dialog, displaycontrol::kWidth, QStringLiteral("800"));
        SetChecked(*dialog, displaycontrol::kAntialias, true);
        // The widest scope, so that a value slipping through Cancel would show in the document,
        // the settings and the store alike.
        Click(*dialog, ScopeBox::kButtonNames[2]);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(SizeOf(desktop, document), QSize(300, 300));
        QVERIFY(!document->Antialias());
        QCOMPARE(desktop.Window().Settings().DisplayX, 300);
        // Even the scope, which OK keeps in the settings whichever it is, stays at 0 after Escape.
        QCOMPARE(desktop.Window().Settings().DisplayApply, 0);
        QCOMPARE(desktop.Store().ReadInt("Display", "AntiAlias", kAbsent), kAbsent);
    }

    // Two documents open, the second active; 800 x 600 with antialias confirmed for each
    // scope; then a third document opens.
    void scopes_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("settingsChange");   // memory and store take the new values
        QTest::addColumn<bool>("otherChanges");     // the document not active changes too
        QTest::newRow("this view only") << 0 << false << false;
        QTest::newRow("this and next views") << 1 << true << false;
        QTest::newRow("all views") << 2 << true << true;
    }
    void scopes()
    {
        QFETCH(int, scope);
        QFETCH(bool, settingsChange);
        QFETCH(bool, otherChanges);
        // Only the size is seeded: an untouched DisplayX reads 300, an untouched Apply or Aspect
        // reads kAbsent.
        Desktop desktop(DisplaySize(300, 300));
        Document* other = desktop.ActiveDocument();
        // The new document becomes the active one and so the one the dialog works on.
        Document* active = desktop.Window().NewDocument();
        QVERIFY(active && active != other);
        // The first calculations must be over before the log starts, so that it holds just what
        // the dialog causes.
        QVERIFY(desktop.WaitForViews());
        SignalLog log(desktop.Window());
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        SetChecked(*dialog, displaycontrol::kKeepAspect, false);
        Type(*dialog, displaycontrol::kWidth, QStringLiteral("800"));
        Type(*dialog, displaycontrol::kHeight, QStringLiteral("600"));
        SetChecked(*dialog, displaycontrol::kAntialias, true);
        Click(*dialog, ScopeBox::kButtonNames[scope]);
        Click(*dialog, displaycontrol::kOk);
        QVERIFY(!dialog->isVisible());

        // The active document always; the other one only for all views.
        QCOMPARE(SizeOf(desktop, active), QSize(800, 600));
        QVERIFY(active->Antialias());
        // Size and antialiasing change together, yet one signal is expected, not two.
        QCOMPARE(log.Signals(active), QStringList{QStringLiteral("displayChanged 800x600")});
        QCOMPARE(SizeOf(desktop, other), otherChanges ? QSize(800, 600) : QSize(300, 300));
        QCOMPARE(other->Antialias(), otherChanges);
        QCOMPARE(log.Signals(other).size(), otherChanges ? 1 : 0);
        // The pictures are calculated again at their new size.
        QVERIFY(desktop.WaitForViews());
        // The view's PictureSize changes at once, the raster only with the new calculation, hence
        // the wait before it.
        QCOMPARE(desktop.Window().WindowOf(*active)->GetPictureView()->DisplayRaster().Width(), 800);

        const ViewSettings& settings = desktop.Window().Settings();
        // Kept in memory for all three scopes. The store gets it under Apply only for scopes 1 and
        // 2, as checked below.
        QCOMPARE(settings.DisplayApply, scope);
        QCOMPARE(settings.DisplayX, settingsChange ? 800 : 300);
        QCOMPARE(settings.DisplayY, settingsChange ? 600 : 300);
        QCOMPARE(settings.AntiAlias, settingsChange ? 1 : 0);
        QCOMPARE(settings.Aspect, settingsChange ? 0 : 1);
        SettingsStore& store = desktop.Store();
        QCOMPARE(store.ReadInt("Display", "DisplayX", kAbsent), settingsChange ? 800 : 300);
        QCOMPARE(store.ReadInt("Display", "DisplayY", kAbsent), settingsChange ? 600 : 300);
        QCOMPARE(store.ReadInt("Display", "Apply", kAbsent), settingsChange ? scope : kAbsent);
        // The box was not touched, but OK writes its 0 along with the size; kAbsent for scope 0
        // shows that nothing was written.
        QCOMPARE(store.ReadInt("Display", "PictureResolution", kAbsent), settingsChange ? 0 : kAbsent);
        QCOMPARE(store.ReadInt("Display", "Aspect", kAbsent), settingsChange ? 0 : kAbsent);
        // Written whatever the scope, with the value the settings hold.
        QCOMPARE(store.ReadInt("Display", "AntiAlias", kAbsent), settingsChange ? 1 : 0);

        // A document opened later starts from the settings.
        Document* later = desktop.Window().NewDocument();
        QVERIFY(later);
        // For scope 0 the third document is 300 x 300 although the second now has 800 x 600: it
        // follows the settings, not the active view.
        QCOMPARE(SizeOf(desktop, later), settingsChange ? QSize(800, 600) : QSize(300, 300));
        QCOMPARE(later->Antialias(), settingsChange);

        // With "this view only" the dialog opens with it next time, though the store keeps its own.
        DisplayDialog* again = OpenDisplay(desktop);
        QVERIFY(again);
        // Reads DisplayApply back through the dialog: for scope 0 the store has no Apply, so the
        // choice can only come from memory.
        QVERIFY(Control<QAbstractButton>(*again, ScopeBox::kButtonNames[scope])->isChecked());
        again->reject();
    }

    // "Automatically change resolution when loading picture" goes where the size goes.
    void autoResolutionFollowsTheScope_data()
    {
        QTest::addColumn<int>("scope");
        QTest::newRow("this view only") << 0;
        QTest::newRow("this and next views") << 1;
        QTest::newRow("all views") << 2;
    }
    void autoResolutionFollowsTheScope()
    {
        QFETCH(int, scope);
        // Without seeds PictureResolution is 0 in the settings and missing in the store, which is
        // what scope 0 must leave.
        Desktop desktop;
        Document* other = desktop.ActiveDocument();
        Document* active = desktop.Window().NewDocument();
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        SetChecked(*dialog, displaycontrol::kAutoResolution, true);
        Click(*dialog, ScopeBox::kButtonNames[scope]);
        Click(*dialog, displaycontrol::kOk);
        // The active document follows in each scope, the other one for scope 2 alone.
        QVERIFY(active->FollowsPictureSize());
        QCOMPARE(other->FollowsPictureSize(), scope == 2);
        QCOMPARE(desktop.Window().Settings().PictureResolution, scope == 0 ? 0 : 1);
        QCOMPARE(desktop.Store().ReadInt("Display", "PictureResolution", kAbsent), scope == 0 ? kAbsent : 1);
    }

    void scopeWithoutDocuments_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<int>("storedWidth");
        // With no document to change, scope 0 leaves the stored width missing; scopes 1 and 2 both
        // store it.
        QTest::newRow("this view only") << 0 << kAbsent;
        QTest::newRow("this and next views") << 1 << 512;
        QTest::newRow("all views") << 2 << 512;
    }
    void scopeWithoutDocuments()
    {
        QFETCH(int, scope);
        QFETCH(int, storedWidth);
        Desktop desktop;
        desktop.Window().CloseAll();
        DisplayDialog* dialog = OpenDisplay(desktop);
        QVERIFY(dialog);
        SetChecked(*dialog, displaycontrol::kKeepAspect, false);
        Type(*dialog, displaycontrol::kWidth, QStringLiteral("512"));
        Click(*dialog, ScopeBox::kButtonNames[scope]);
        Click(*dialog, displaycontrol::kOk);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(desktop.Store().ReadInt("Display", "DisplayX", kAbsent), storedWidth);
        Document* later = desktop.Window().NewDocument();
        QVERIFY(later);
        // The new document takes the settings' width: 300 when nothing was stored, else 512.
        QCOMPARE(SizeOf(desktop, later).width(), storedWidth == kAbsent ? 300 : 512);
    }

    // The context menu's "&Setting..." opens the same dialog.
    void pictureContextMenuOpensIt()
    {
        Desktop desktop;
        PictureView* view = desktop.ActiveWindow()->GetPictureView();
        // The entry is looked up by name in the picture view's own context menu, not in the menu
        // bar.
        auto* dialog =
            OpenFromEntry<DisplayDialog>(desktop, {view->ContextMenu()}, QStringLiteral("pictureMenuSettings"));
        QVERIFY(dialog);
        dialog->reject();
    }
};

QTEST_MAIN(DisplaySettingsTest)
#include "displaysettings_widgettest.moc"
