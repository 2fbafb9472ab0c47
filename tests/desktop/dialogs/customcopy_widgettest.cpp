// "C&ustom Copy...": the dialog's start values, the keep-aspect coupling of both custom
// dialogs, the size checks, the buttons while a picture is calculated, the picture on the
// clipboard with its margins, and what OK keeps.
#include "aspectmargins.h"
#include "clipdialog.h"
#include "customsavedialog.h"
#include "document.h"
#include "marginbox.h"
#include "rasterimage.h"
#include "settingsdialogtesting.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QPointer>
#include <QPushButton>

using namespace settingsdialogtesting;

namespace {

// Opens the custom copy dialog from the menu of a test desktop, works its controls and compares
// the outcome with reference values. A test may seed the settings store through the Desktop
// constructor; it then types and clicks, and reads the controls, the store, or the clipboard image
// and messages held in desktop.ui. Seeds and document margins have to be in place before the
// dialog opens, because its start values are taken then. Copying goes on after the click, so its
// result is awaited. The constant is the fallback for ReadInt: -77 means that the key was not
// written.
constexpr int kAbsent = -77;

// Writes the same pair under the copy dialog's keys in Metrics and the save dialog's in Bitmap, so
// that one seed serves keepAspectCouplesTheSizes for both dialogs.
std::function<void(SettingsStore&)> ClipSize(int x, int y, bool keepAspect)
{
    // Captured by value: the function runs after ClipSize has returned, when its parameters are
    // gone.
    return [=](SettingsStore& store) {
        store.WriteInt("Metrics", "ClipX", x);
        store.WriteInt("Metrics", "ClipY", y);
        store.WriteInt("Metrics", "ClipAspect", keepAspect ? 1 : 0);
        store.WriteInt("Bitmap", "XPixel", x);
        store.WriteInt("Bitmap", "YPixel", y);
        store.WriteInt("Bitmap", "KeepAspect", keepAspect ? 1 : 0);
    };
}

ClipDialog* OpenClip(Desktop& desktop)
{
    return OpenFromMenu<ClipDialog>(desktop, command::kCustomCopy);
}

// A button that cannot be found counts as off, so EnabledButtons gives 0 for it instead of
// crashing.
bool Enabled(QDialog& dialog, const char* name)
{
    auto* button = Control<QPushButton>(dialog, name);
    return button && button->isEnabled();
}

// The buttons that are on, in the order Abort, Copy, OK, Cancel.
QString EnabledButtons(ClipDialog& dialog)
{
    QString on;
    for (const char* name : {clipcontrol::kAbort, clipcontrol::kCopy, clipcontrol::kOk, clipcontrol::kCancel})
        on += Enabled(dialog, name) ? QStringLiteral("1") : QStringLiteral("0");
    return on;
}

// The document's picture as the reference engine renders it at `size`, with the margins of
// `mode`.
QImage ExpectedPicture(const Document& document, QSize size, int mode)
{
    Raster picture = RenderReference(document.Tree().GetRoot(), size.width(), size.height(), false);
    unsigned a = 0;
    unsigned b = 0;
    // For a mode without margins MarginRatio returns false, a and b are not used and the picture
    // keeps its size.
    if (MarginRatio(mode, a, b))
        AddAspectMargins(picture, a, b);
    return RasterToImage(picture);
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot named after it; each run builds its own
// Desktop, so nothing carries over.
class CustomCopyTest : public QObject {
    Q_OBJECT
private slots:
    void startsFromTheStoredValues()
    {
        Desktop desktop(ClipSize(640, 480, false));
        // The margins come from the document and not from the store, and must be set before the
        // dialog opens to be among its start values.
        desktop.ActiveDocument()->SetClipMargins(3);
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        QCOMPARE(Text(*dialog, clipcontrol::kWidth), QStringLiteral("640"));
        QCOMPARE(Text(*dialog, clipcontrol::kHeight), QStringLiteral("480"));
        QVERIFY(!Control<QAbstractButton>(*dialog, clipcontrol::kKeepAspect)->isChecked());
        QVERIFY(Control<QAbstractButton>(*dialog, MarginBox::kButtonNames[3])->isChecked());
        // Idle: everything but Abort.
        QCOMPARE(EnabledButtons(*dialog), QStringLiteral("0111"));
        dialog->reject();
    }

    void storedSizesAreLimited()
    {
        // One value too large and one negative: both show as the upper limit, so a negative size
        // does not become 0 or 1.
        Desktop desktop(ClipSize(9000, -1, true));
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        QCOMPARE(Text(*dialog, clipcontrol::kWidth), QStringLiteral("4096"));
        QCOMPARE(Text(*dialog, clipcontrol::kHeight), QStringLiteral("4096"));
        dialog->reject();
    }

    // Both custom dialogs couple their sizes alike.
    void keepAspectCouplesTheSizes_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("keepAspect");
        QTest::addColumn<bool>("typeX");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("otherAfter");
        const struct {
            const char* command;
            const char* name;
        } dialogs[] = {{command::kCustomCopy, "copy"}, {command::kSaveCustomBitmap, "save"}};
        for (const auto& dialog : dialogs) {
            const QByteArray name(dialog.name);
            // Starting from 400 x 300, X 800 gives 800 * 300 / 400 = 600, and Y 100 gives 100 *
            // 400 / 300 = 133.3, shown as 133. Apart, the other size stays at 300 or 400.
            QTest::newRow(name + " X 800 keeps 4:3") << QByteArray(dialog.command) << true << true << "800" << "600";
            QTest::newRow(name + " Y 100 keeps 4:3") << QByteArray(dialog.command) << true << false << "100" << "133";
            QTest::newRow(name + " X 800 apart") << QByteArray(dialog.command) << false << true << "800" << "300";
            QTest::newRow(name + " Y 100 apart") << QByteArray(dialog.command) << false << false << "100" << "400";
        }
    }
    void keepAspectCouplesTheSizes()
    {
        QFETCH(QByteArray, command);
        QFETCH(bool, keepAspect);
        QFETCH(bool, typeX);
        QFETCH(QString, typed);
        QFETCH(QString, otherAfter);
        Desktop desktop(ClipSize(400, 300, keepAspect));
        const bool save = command == command::kSaveCustomBitmap;
        QDialog* dialog = save ? static_cast<QDialog*>(OpenFromMenu<CustomSaveDialog>(desktop, command.constData()))
                               : OpenFromMenu<ClipDialog>(desktop, command.constData());
        QVERIFY(dialog);
        const char* x = save ? customsavecontrol::kWidth : clipcontrol::kWidth;
        const char* y = save ? customsavecontrol::kHeight : clipcontrol::kHeight;
        Type(*dialog, typeX ? x : y, typed);
        QCOMPARE(Text(*dialog, typeX ? y : x), otherAfter);
        dialog->reject();
    }

    // Checking "keep aspect" takes the ratio the sizes have then.
    void checkingKeepAspectTakesTheCurrentRatio()
    {
        Desktop desktop(ClipSize(400, 300, false));
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        // Width stays 400 while the sizes are apart, so checking the box fixes 400:200. Width 100
        // then gives 50; the stored 4:3 would have given 75.
        Type(*dialog, clipcontrol::kHeight, QStringLiteral("200"));
        SetChecked(*dialog, clipcontrol::kKeepAspect, true);
        Type(*dialog, clipcontrol::kWidth, QStringLiteral("100"));
        QCOMPARE(Text(*dialog, clipcontrol::kHeight), QStringLiteral("50"));
        dialog->reject();
    }

    void sizesOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("xAfter");
        // Too large is answered by two messages and the edit set to 4096. 0 and an empty edit get
        // one message each, differing in text, and stay as typed.
        QTest::newRow("5000") << "5000"
                              << QStringList{"Enter an integer between 1 and 4096.",
                                             "Maximum resolution for x and y is 4096"}
                              << "4096";
        QTest::newRow("0") << "0" << QStringList{"Enter an integer between 1 and 4096."} << "0";
        QTest::newRow("empty") << "" << QStringList{"Enter a positive integer."} << "";
    }
    void sizesOutOfRangeAreRefused()
    {
        QFETCH(QString, x);
        QFETCH(QStringList, messages);
        QFETCH(QString, xAfter);
        Desktop desktop(ClipSize(300, 300, false));
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        Type(*dialog, clipcontrol::kWidth, x);
        Click(*dialog, clipcontrol::kCopy);
        QStringList shown;
        for (const auto& message : desktop.ui.messages)
            shown << message.text;
        QCOMPARE(shown, messages);
        QCOMPARE(Text(*dialog, clipcontrol::kWidth), xAfter);
        // Nothing is calculated, nothing copied.
        QVERIFY(!dialog->IsCalculating());
        QCOMPARE(EnabledButtons(*dialog), QStringLiteral("0111"));
        // Runs the event loop for a moment, so that a calculation started in spite of the refusal
        // could still deliver its picture and fail the test.
        QTest::qWait(50);
        QVERIFY(desktop.ui.clipboardImage.isNull());
        dialog->reject();
    }

    // The picture is calculated anew at the size set and framed by the margins chosen.
    void copiesThePictureWithItsMargins_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("copied");
        QTest::newRow("normal") << 0 << QSize(120, 80) << QSize(120, 80);
        // Margins lengthen one side: portrait 2:3 makes a width of 300 into a height of 300 * 3 /
        // 2 = 450, landscape 4:3 makes a height of 400 into a width of 400 * 4 / 3 = 533.
        QTest::newRow("portrait 2:3") << 1 << QSize(300, 300) << QSize(300, 450);
        QTest::newRow("landscape 4:3") << 4 << QSize(500, 400) << QSize(533, 400);
    }
    void copiesThePictureWithItsMargins()
    {
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QFETCH(QSize, copied);
        // Stored sizes that occur in no row, so the picture can match only if the typed sizes were
        // used.
        Desktop desktop(ClipSize(77, 55, false));
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        Type(*dialog, clipcontrol::kWidth, QString::number(size.width()));
        Type(*dialog, clipcontrol::kHeight, QString::number(size.height()));
        Click(*dialog, MarginBox::kButtonNames[mode]);
        Click(*dialog, clipcontrol::kCopy);
        // The click only starts the calculation; the clipboard image, null until then, tells that
        // it has ended.
        QVERIFY(WaitUntil([&] { return !desktop.ui.clipboardImage.isNull(); }));
        QCOMPARE(desktop.ui.clipboardImage.size(), copied);
        QVERIFY(desktop.ui.clipboardImage == ExpectedPicture(*desktop.ActiveDocument(), size, mode));
        // Idle again, open for another copy.
        QVERIFY(dialog->isVisible());
        QCOMPARE(EnabledButtons(*dialog), QStringLiteral("0111"));
        dialog->reject();
    }

    void abortLeavesTheClipboardAsItWas()
    {
        // At the largest size the calculation is still going when the checks below look at it.
        Desktop desktop(ClipSize(4096, 4096, false));
        const QImage before(7, 5, QImage::Format_RGB32);
        desktop.ui.clipboardImage = before;
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        Click(*dialog, clipcontrol::kCopy);
        QVERIFY(dialog->IsCalculating());
        // Only Abort while it calculates; the dialog does not close.
        QCOMPARE(EnabledButtons(*dialog), QStringLiteral("1000"));
        // Escape normally rejects a QDialog; during a calculation it has to be ignored.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        Click(*dialog, clipcontrol::kAbort);
        // Abort takes effect at once, without a wait in between. The pause that follows gives a
        // late picture time to arrive before the clipboard is compared.
        QVERIFY(!dialog->IsCalculating());
        QCOMPARE(EnabledButtons(*dialog), QStringLiteral("0111"));
        QTest::qWait(100);
        QVERIFY(desktop.ui.clipboardImage == before);
        QVERIFY(desktop.ui.messages.empty());
        dialog->reject();
    }

    void okKeepsTheValuesCancelDoesNot_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void okKeepsTheValuesCancelDoesNot()
    {
        QFETCH(bool, ok);
        // Nothing is seeded, so after Cancel the three keys must still be missing and read as
        // kAbsent.
        Desktop desktop;
        ClipDialog* dialog = OpenClip(desktop);
        QVERIFY(dialog);
        // Off before typing: coupled, the height typed second would change the width of 321.
        SetChecked(*dialog, clipcontrol::kKeepAspect, false);
        Type(*dialog, clipcontrol::kWidth, QStringLiteral("321"));
        Type(*dialog, clipcontrol::kHeight, QStringLiteral("123"));
        Click(*dialog, MarginBox::kButtonNames[2]);
        // Turns null when the dialog is deleted, which may come some time after the click; the raw
        // pointer must not be used from there on.
        QPointer<ClipDialog> open(dialog);
        Click(*dialog, ok ? clipcontrol::kOk : clipcontrol::kCancel);
        QVERIFY(WaitUntil([&] { return open.isNull(); }));
        SettingsStore& store = desktop.Store();
        QCOMPARE(store.ReadInt("Metrics", "ClipX", kAbsent), ok ? 321 : kAbsent);
        QCOMPARE(store.ReadInt("Metrics", "ClipY", kAbsent), ok ? 123 : kAbsent);
        QCOMPARE(store.ReadInt("Metrics", "ClipAspect", kAbsent), ok ? 0 : kAbsent);
        // The margins go back to the document, whose mode is 0 at the start.
        QCOMPARE(desktop.ActiveDocument()->ClipMargins(), ok ? 2 : 0);
    }
};

QTEST_MAIN(CustomCopyTest)
#include "customcopy_widgettest.moc"
