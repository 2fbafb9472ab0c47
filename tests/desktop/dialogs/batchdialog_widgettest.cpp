// The batch dialog's fields: what it shows with and without stored "Batch" values, the type
// list, the X–Y coupling with keep aspect, the enabling rules of the modes, locking while a run
// goes on, the folder choosers, and what OK and Cancel store.
#include "batchdialogtesting.h"

#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QRadioButton>
#include <QSet>

#include <set>

using namespace batchdialogtesting;

namespace {

// Every control that a run locks, and the few it leaves alone.
const QStringList kLockedIds = {batchcontrol::kOk,          batchcontrol::kCancel,      batchcontrol::kModeRandom, batchcontrol::kModeFiles,
                               batchcontrol::kTesuFolder,    batchcontrol::kTesuBrowse, batchcontrol::kSaveCopy,   batchcontrol::kPictureFolder,
                               batchcontrol::kPictureBrowse,  batchcontrol::kType,        batchcontrol::kWidth,           batchcontrol::kHeight,
                               batchcontrol::kAntialias,   batchcontrol::kMargins[0], batchcontrol::kMargins[1], batchcontrol::kMargins[2],
                               batchcontrol::kMargins[3], batchcontrol::kMargins[4], batchcontrol::kCreate,      batchcontrol::kOverwrite,
                               batchcontrol::kSameAsTesu, batchcontrol::kPrefix,     batchcontrol::kOffset,      batchcontrol::kCount,
                               batchcontrol::kSameName};

// The ids of the controls that can be used.
QStringList EnabledIds(BatchDialog& dialog)
{
    // The list starts from the ids that a run locks and gains the two that it leaves alone, so an
    // unexpected change in either group shows up in the comparison.
    QStringList ids = kLockedIds;
    ids << batchcontrol::kAbort << batchcontrol::kKeepAspect;
    QStringList enabled;
    for (const QString& id : ids)
        if (dialog.Control(id)->isEnabled())
            enabled << id;
    // The ids were collected in the order of kLockedIds with Abort and "keep aspect" last. Sorting
    // makes the result comparable with what Sorted and Without return, since QCOMPARE on lists
    // also compares the order.
    std::sort(enabled.begin(), enabled.end());
    return enabled;
}

// Takes the list by value, so the caller's own list keeps its order. An expected list has to pass
// through here, or through Without, before it is compared with EnabledIds.
QStringList Sorted(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds an expected list by naming just the exceptions. An id that is not in the list is passed
// over silently, and a repeated one goes completely. The result is sorted like that of EnabledIds.
QStringList Without(QStringList ids, const QStringList& removed)
{
    for (const QString& id : removed)
        ids.removeAll(id);
    return Sorted(ids);
}

// The folder fields show paths with the platform's own separators, so on Windows "C:/work" has to
// be expected as "C:\work". The value is taken while the data rows are built, so it matches the
// dialog only as long as the process does not change its directory in between.
QString CurrentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data first fills the table of
// rows for the slot of the same name. Each test function makes its own DialogRig, and a row is a
// separate call, so a test states all the settings it depends on through its rig and does not
// build on an earlier one.
class BatchDialogTest : public QObject {
    Q_OBJECT
private slots:
    // With no "Batch" settings at all.
    void defaultsWithoutSettings_data()
    {
        // One control is checked per row. Texts, numbers and ticks are all compared as the string
        // that Shown gives, with "1" for a ticked box or chosen radio button and "0" for the
        // others.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Tesu directory") << QString(batchcontrol::kTesuFolder) << CurrentDirectory();
        // Without a stored folder of either kind, both fields fall back to the working directory.
        QTest::newRow("bitmap directory") << QString(batchcontrol::kPictureFolder) << CurrentDirectory();
        QTest::newRow("bitmap type") << QString(batchcontrol::kType) << "*.bmp";
        QTest::newRow("prefix") << QString(batchcontrol::kPrefix) << "TesuPic";
        QTest::newRow("number of pictures") << QString(batchcontrol::kCount) << "100";
        QTest::newRow("X") << QString(batchcontrol::kWidth) << "100";
        QTest::newRow("Y") << QString(batchcontrol::kHeight) << "100";
        QTest::newRow("keep aspect") << QString(batchcontrol::kKeepAspect) << "1";
        QTest::newRow("antialias") << QString(batchcontrol::kAntialias) << "0";
        QTest::newRow("mode 0") << QString(batchcontrol::kModeRandom) << "1";
        QTest::newRow("mode 1") << QString(batchcontrol::kModeFiles) << "0";
        QTest::newRow("save copy") << QString(batchcontrol::kSaveCopy) << "0";
        QTest::newRow("offset") << QString(batchcontrol::kOffset) << "0";
        // The margin radio buttons are indexed by mode. Index 0 is the one chosen by default, and
        // the loop below expects the other four to be off.
        QTest::newRow("normal margins") << QString(batchcontrol::kMargins[0]) << "1";
        for (int mode = 1; mode <= 4; ++mode)
            QTest::newRow(qPrintable(QStringLiteral("margin radio %1").arg(mode))) << QString(batchcontrol::kMargins[mode]) << "0";
        QTest::newRow("same name") << QString(batchcontrol::kSameName) << "0";
        QTest::newRow("overwrite prompt") << QString(batchcontrol::kOverwrite) << "1";
    }

    void defaultsWithoutSettings()
    {
        QFETCH(QString, id);
        QFETCH(QString, shown);
        // No settings are written before the dialog opens, so what it shows are its own defaults.
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        QCOMPARE(Shown(dialog, id), shown);
    }

    // The dialog as it opens: its title, the feedback texts, and Abort off.
    void openingState()
    {
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Batch creation"));
        QCOMPARE(dialog.ControlAs<QLabel>(batchcontrol::kProgressLine)->text(), QStringLiteral("0 pictures ready"));
        QCOMPARE(dialog.ControlAs<QLabel>(batchcontrol::kTimeLine)->text(), QString());
        // isVisible() is also false for a child of a hidden window, so this check says something
        // about the label only because the dialog itself is on screen.
        QVERIFY(!dialog.Control(batchcontrol::kTesuFileLabel)->isVisible());
        QVERIFY(!dialog.Control(batchcontrol::kAbort)->isEnabled());
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        // QWidget::focusWidget() gives the child that would get the focus when the window is
        // active. Unlike QApplication::focusWidget(), it does not need the test window to be
        // activated by the desktop.
        QCOMPARE(dialog.focusWidget(), dialog.Control(batchcontrol::kOk));
        // Opening stores nothing.
        QCOMPARE(rig.Store().ReadString("Batch", "TesuDir", "absent"), std::string("absent"));
    }

    // Each stored value shows in its control, sizes limited to 4096.
    void storedValuesShown_data()
    {
        QTest::addColumn<QString>("name");
        // A QVariant lets one column carry both kinds of setting. Its type later decides whether
        // the value is written as a number or as a string, so a size must be given as 640 and not
        // as "640".
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TesuDir") << "TesuDir" << QVariant("/data/tesu") << QString(batchcontrol::kTesuFolder) << "/data/tesu";
        // Here BmpDir itself is not stored. The bitmap folder then takes the stored Tesu folder
        // instead of the working directory, and the next row shows that its own entry is used when
        // there is one.
        QTest::newRow("BmpDir follows a stored TesuDir")
            << "TesuDir" << QVariant("/data/tesu") << QString(batchcontrol::kPictureFolder) << "/data/tesu";
        QTest::newRow("BmpDir") << "BmpDir" << QVariant("/data/bmp") << QString(batchcontrol::kPictureFolder) << "/data/bmp";
        QTest::newRow("BmpExt") << "BmpExt" << QVariant("*.png") << QString(batchcontrol::kType) << "*.png";
        // The stored pattern is matched without regard to case, and the field shows the list's own
        // lower-case entry.
        QTest::newRow("BmpExt in capitals") << "BmpExt" << QVariant("*.JPG") << QString(batchcontrol::kType) << "*.jpg";
        // A stored text that is just the beginning of an entry is enough. "*.jp" fits both
        // "*.jpeg" and "*.jpg", and the one that sorts first is selected, so the row depends on
        // the picture formats that Qt can write here.
        QTest::newRow("BmpExt beginning an entry") << "BmpExt" << QVariant("*.jp") << QString(batchcontrol::kType) << "*.jpeg";
        // A pattern that fits no entry gives the same selection as no stored pattern at all.
        QTest::newRow("BmpExt matching nothing") << "BmpExt" << QVariant("*.xyz") << QString(batchcontrol::kType) << "*.bmp";
        QTest::newRow("Filename") << "Filename" << QVariant("Wall") << QString(batchcontrol::kPrefix) << "Wall";
        QTest::newRow("XPixel") << "XPixel" << QVariant(640) << QString(batchcontrol::kWidth) << "640";
        // 4095, 4096 and 5000 stand just below, at and above the limit: the first two are shown as
        // they are, the third is cut to 4096.
        QTest::newRow("XPixel 4095") << "XPixel" << QVariant(4095) << QString(batchcontrol::kWidth) << "4095";
        QTest::newRow("XPixel 4096") << "XPixel" << QVariant(4096) << QString(batchcontrol::kWidth) << "4096";
        QTest::newRow("XPixel 5000") << "XPixel" << QVariant(5000) << QString(batchcontrol::kWidth) << "4096";
        // A negative size ends at the upper limit and not at 0, the outcome that an unsigned
        // comparison would give.
        QTest::newRow("XPixel -1") << "XPixel" << QVariant(-1) << QString(batchcontrol::kWidth) << "4096";
        QTest::newRow("YPixel 480") << "YPixel" << QVariant(480) << QString(batchcontrol::kHeight) << "480";
        QTest::newRow("YPixel 5000") << "YPixel" << QVariant(5000) << QString(batchcontrol::kHeight) << "4096";
        // There is no lower limit: a stored 0 is shown as 0. The coupling of the two sizes
        // therefore has to cope with a height of 0.
        QTest::newRow("YPixel 0") << "YPixel" << QVariant(0) << QString(batchcontrol::kHeight) << "0";
        QTest::newRow("KeepAspect 0") << "KeepAspect" << QVariant(0) << QString(batchcontrol::kKeepAspect) << "0";
        QTest::newRow("CreateMode 1") << "CreateMode" << QVariant(1) << QString(batchcontrol::kModeFiles) << "1";
        QTest::newRow("CreateMode 1, mode 0 off") << "CreateMode" << QVariant(1) << QString(batchcontrol::kModeRandom) << "0";
        QTest::newRow("TesuCopy 1") << "TesuCopy" << QVariant(1) << QString(batchcontrol::kSaveCopy) << "1";
        QTest::newRow("offset") << "offset" << QVariant(1000) << QString(batchcontrol::kOffset) << "1000";
        // "Mode" is the index of the margin radio button, whereas "CreateMode" above chooses
        // between random pictures and files. The two are easily confused. The next row checks that
        // the default button goes off when another is chosen.
        QTest::newRow("Mode 3") << "Mode" << QVariant(3) << batchcontrol::kMargins[3] << "1";
        QTest::newRow("Mode 3, normal off") << "Mode" << QVariant(3) << batchcontrol::kMargins[0] << "0";
        QTest::newRow("AntiAlias 1") << "AntiAlias" << QVariant(1) << QString(batchcontrol::kAntialias) << "1";
        QTest::newRow("SameName 1") << "SameName" << QVariant(1) << QString(batchcontrol::kSameName) << "1";
        QTest::newRow("NoOverwrite 0") << "NoOverwrite" << QVariant(0) << QString(batchcontrol::kOverwrite) << "0";
        // The number of pictures is never stored: every opening starts with 100.
        QTest::newRow("number of pictures") << "Count" << QVariant(7) << QString(batchcontrol::kCount) << "100";
    }

    void storedValuesShown()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(QString, id);
        QFETCH(QString, shown);
        // The function given to the rig writes the settings, and the dialog is opened only
        // afterwards, so it finds them in place.
        DialogRig rig([&](SettingsStore& store) {
            // QVariant(640) holds an int and QVariant("/data/tesu") a QString, so the type alone
            // tells which write function suits the entry.
            if (stored.typeId() == QMetaType::Int)
                store.WriteInt("Batch", name.toStdString(), stored.toInt());
            else
                store.WriteString("Batch", name.toStdString(), stored.toString().toStdString());
        });
        BatchDialog& dialog = rig.Open();
        QCOMPARE(Shown(dialog, id), shown);
    }

    // The list holds one entry per pattern of every type that a picture can be written as, but
    // EMF, WMF and icons (icons and cursors), in lower case and sorted: a type that can only be
    // read (GIF, SVG...) is not offered.
    void typeList()
    {
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        auto* list = dialog.ControlAs<QComboBox>(batchcontrol::kType);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);

        // The set both sorts the patterns and drops doubles, which can arise when names differing
        // in case become the same in lower case.
        std::set<QString> expected;
        // These are compared after the change to lower case and without the "*.", so they are bare
        // lower-case names.
        const QSet<QString> leftOut = {"emf", "wmf", "ico", "cur"};
        for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
            const QString name = QString::fromLatin1(format).toLower();
            if (!leftOut.contains(name))
                expected.insert(QStringLiteral("*.") + name);
        }
        QStringList expectedList(expected.begin(), expected.end());
        // The whole list is compared, so a missing, additional, doubled or misplaced entry fails
        // alike.
        QCOMPARE(entries, expectedList);
        for (const QString& entry : entries)
            QCOMPARE(entry, entry.toLower());
        // The expected list comes from the same Qt function that knows the installed formats, so
        // on its own it would also agree with a nearly empty list. These three fixed names require
        // that PNG and JPEG can really be written where the test runs.
        QVERIFY(entries.contains(QStringLiteral("*.png")));
        QVERIFY(entries.contains(QStringLiteral("*.jpg")));
        QVERIFY(entries.contains(QStringLiteral("*.jpeg")));
        // A format known to the reader but not to the writer must be missing from the list. When a
        // check fails, the message names the format.
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            if (!QImageWriter::supportedImageFormats().contains(format))
                QVERIFY2(!entries.contains(QStringLiteral("*.") + QString::fromLatin1(format).toLower()), format.constData());
        QCOMPARE(list->currentText(), QStringLiteral("*.bmp"));
        // With no free typing, a pattern outside the list can't be entered by hand.
        QVERIFY(!list->isEditable());
    }

    // The X–Y coupling. Actions: "X:text" or "Y:text" types into a field, "tick" and "untick"
    // click "keep aspect".
    void keepAspectCoupling_data()
    {
        // The ratio r is X ÷ Y. The two stored sizes and "keep" set up the dialog, the actions are
        // carried out in order, and x and y are the texts that the fields must show at the end.
        QTest::addColumn<int>("storedX");
        QTest::addColumn<int>("storedY");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("opening couples nothing") << 200 << 100 << 1 << QStringList{} << "200" << "100";
        // The ratio is 200 ÷ 100 = 2, so 400 in X gives 400 ÷ 2 = 200 in Y.
        QTest::newRow("typing 400 into X") << 200 << 100 << 1 << QStringList{"X:400"} << "400" << "200";
        QTest::newRow("typing 300 into X") << 200 << 100 << 1 << QStringList{"X:300"} << "300" << "150";
        // The ratio 2 from the opening still applies: 300 in X first makes Y 150, then 90 in Y
        // makes X 90 · 2 = 180.
        QTest::newRow("then 90 into Y") << 200 << 100 << 1 << QStringList{"X:300", "Y:90"} << "180" << "90";
        QTest::newRow("keep aspect off") << 200 << 100 << 0 << QStringList{"X:300"} << "300" << "100";
        QTest::newRow("Y off too") << 200 << 100 << 0 << QStringList{"Y:30"} << "200" << "30";
        // While the box is off, 300 goes into X and Y stays 100. Ticking then takes 300 ÷ 100 = 3,
        // not the stored 200 ÷ 100, so 50 in Y gives 150 in X.
        QTest::newRow("ticking takes the ratio shown then")
            << 200 << 100 << 0 << QStringList{"X:300", "tick", "Y:50"} << "150" << "50";
        QTest::newRow("unticking ends the coupling") << 200 << 100 << 1 << QStringList{"untick", "X:500"} << "500"
                                                     << "100";
        // The ratio is 1.5, and 100 ÷ 1.5 = 66.67 becomes 66. Rounding to the nearest would give
        // 67.
        QTest::newRow("X ÷ r truncated toward zero") << 300 << 200 << 1 << QStringList{"X:100"} << "100" << "66";
        // 7 · 1.5 = 10.5 becomes 10. The ratio itself must not be truncated to a whole number,
        // which would give 7 here.
        QTest::newRow("Y · r truncated toward zero") << 300 << 200 << 1 << QStringList{"Y:7"} << "10" << "7";
        // X stays empty and is not filled with a 0, while Y gets 0 ÷ 2 = 0.
        QTest::newRow("emptied X reads 0") << 200 << 100 << 1 << QStringList{"X:"} << "" << "0";
        // 300 ÷ 0 has no value, so the fields are not coupled although the box is ticked: X takes
        // 500 and Y keeps its 0.
        QTest::newRow("no ratio without a height") << 300 << 0 << 1 << QStringList{"X:500"} << "500" << "0";
        // 1 in Y gives 2 in X, then 100 gives 200. The small number on the way does no harm to the
        // result.
        QTest::newRow("the ratio stays while typing") << 200 << 100 << 1 << QStringList{"Y:1", "Y:100"} << "200"
                                                      << "100";
    }

    void keepAspectCoupling()
    {
        QFETCH(int, storedX);
        QFETCH(int, storedY);
        QFETCH(int, keep);
        QFETCH(QStringList, actions);
        QFETCH(QString, x);
        QFETCH(QString, y);
        DialogRig rig([&](SettingsStore& store) {
            store.WriteInt("Batch", "XPixel", storedX);
            store.WriteInt("Batch", "YPixel", storedY);
            store.WriteInt("Batch", "KeepAspect", keep);
        });
        BatchDialog& dialog = rig.Open();
        for (const QString& action : actions) {
            if (action == QLatin1String("tick") || action == QLatin1String("untick")) {
                // A click only toggles the box. Checking its state first makes sure that "tick"
                // really ticks and "untick" really unticks, so that a wrongly written row fails
                // here and not with puzzling sizes.
                QCOMPARE(Button(dialog, batchcontrol::kKeepAspect)->isChecked(), action == QLatin1String("untick"));
                Click(dialog, batchcontrol::kKeepAspect);
            } else {
                // mid(2) drops the letter and the colon. For "X:" an empty text remains, which
                // empties the field.
                Type(dialog, action.startsWith(QLatin1Char('X')) ? batchcontrol::kWidth : batchcontrol::kHeight, action.mid(2));
            }
        }
        QCOMPARE(Shown(dialog, batchcontrol::kWidth), x);
        QCOMPARE(Shown(dialog, batchcontrol::kHeight), y);
        // The coupling reads an emptied field as 0 without complaint. The message about a missing
        // number belongs to OK.
        QVERIFY(rig.desktop.ui.messages.empty());
    }

    // Which of the name fields can be used, by mode and "Same name for bitmap", and whether the
    // bitmap folder (its field, its Search button and "Same as Tesu directory") can: not where
    // it has no effect, pictures named after their sources beside them and no copies. Actions:
    // "random", "files" pick a mode, "same" and "copy" click the boxes.
    void modesAndSameName_data()
    {
        // "TesuCopy" is not among the stored values, so each row starts with its default, no
        // copies. That is why "copy" turns copies on when clicked once and off again when clicked
        // twice.
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<int>("storedSameName");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("count");
        QTest::addColumn<bool>("names");      // prefix and offset
        QTest::addColumn<bool>("sameName");   // the box can be used
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("bitmapFolder");
        // Random pictures need a count, a prefix and an offset. They have no source to be named
        // after, so the "Same name" box is off.
        QTest::newRow("mode 0") << 0 << 0 << QStringList{} << true << true << false << false << true;
        QTest::newRow("mode 1") << 1 << 0 << QStringList{} << false << true << true << false << true;
        // Names come from the sources, so prefix and offset are off. With no copies saved, the
        // pictures also go beside their sources and the bitmap folder is off too.
        QTest::newRow("mode 1, same name") << 1 << 1 << QStringList{} << false << false << true << true << false;
        // Going to mode 0 disables the "Same name" box but leaves its tick. The tick then has no
        // effect, so the name fields and the bitmap folder can be used again.
        QTest::newRow("mode 1, same name, then mode 0") << 1 << 1 << QStringList{"random"} << true << true << false
                                                        << true << true;
        // The tick was kept while the box was disabled, so returning to mode 1 brings back its
        // full effect without another click.
        QTest::newRow("back to mode 1") << 1 << 1 << QStringList{"random", "files"} << false << false << true << true
                                        << false;
        QTest::newRow("mode 0, then mode 1") << 0 << 0 << QStringList{"files"} << false << true << true << false
                                             << true;
        QTest::newRow("ticking same name") << 1 << 0 << QStringList{"same"} << false << false << true << true << false;
        QTest::newRow("unticking same name") << 1 << 1 << QStringList{"same"} << false << true << true << false << true;
        QTest::newRow("same name stored, mode 0") << 0 << 1 << QStringList{} << true << true << false << true << true;
        // Saving copies gives the bitmap folder a purpose again, although prefix and offset stay
        // off because the names still come from the sources.
        QTest::newRow("same name, then copies") << 1 << 1 << QStringList{"copy"} << false << false << true << true
                                                << true;
        QTest::newRow("same name, copies, then none") << 1 << 1 << QStringList{"copy", "copy"} << false << false << true
                                                      << true << false;
    }

    void modesAndSameName()
    {
        QFETCH(int, storedMode);
        QFETCH(int, storedSameName);
        QFETCH(QStringList, actions);
        QFETCH(bool, count);
        QFETCH(bool, names);
        QFETCH(bool, sameName);
        QFETCH(bool, ticked);
        QFETCH(bool, bitmapFolder);
        DialogRig rig([&](SettingsStore& store) {
            store.WriteInt("Batch", "CreateMode", storedMode);
            store.WriteInt("Batch", "SameName", storedSameName);
        });
        BatchDialog& dialog = rig.Open();
        for (const QString& action : actions) {
            if (action == QLatin1String("random"))
                Click(dialog, batchcontrol::kModeRandom);
            else if (action == QLatin1String("files"))
                Click(dialog, batchcontrol::kModeFiles);
            else if (action == QLatin1String("copy"))
                Click(dialog, batchcontrol::kSaveCopy);
            else
                Click(dialog, batchcontrol::kSameName);
        }
        QCOMPARE(dialog.Control(batchcontrol::kCount)->isEnabled(), count);
        QCOMPARE(dialog.Control(batchcontrol::kPrefix)->isEnabled(), names);
        QCOMPARE(dialog.Control(batchcontrol::kOffset)->isEnabled(), names);
        QCOMPARE(dialog.Control(batchcontrol::kSameName)->isEnabled(), sameName);
        QCOMPARE(Button(dialog, batchcontrol::kSameName)->isChecked(), ticked);
        // The field, its Search button and "Same as Tesu directory" must go on and off together.
        // The id is the failure message, so it tells which of them was out of step.
        for (const char* id : {batchcontrol::kPictureFolder, batchcontrol::kPictureBrowse, batchcontrol::kSameAsTesu})
            QVERIFY2(dialog.Control(id)->isEnabled() == bitmapFolder, id);
    }

    // While a run goes on only Abort and "keep aspect" can be used; afterwards the controls
    // are as before by the mode's rules, the focus on OK and the bars empty.
    void lockingDuringARun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sameName");
        QTest::addColumn<QStringList>("idle");
        // Abort is left out of the list because it is off whenever no run goes on. The idle lists
        // made from it are those expected both before and after the run.
        const QStringList all = kLockedIds + QStringList{batchcontrol::kKeepAspect};
        QTest::newRow("mode 0") << 0 << 0 << Without(all, {batchcontrol::kSameName});
        // The row differs from the one above only in the tick and expects the same list: in mode 0
        // the tick must not switch off the name fields or the bitmap folder.
        QTest::newRow("mode 0, same name ticked") << 0 << 1 << Without(all, {batchcontrol::kSameName});
        QTest::newRow("mode 1") << 1 << 0 << Without(all, {batchcontrol::kCount});
        // Named after their sources, the pictures go beside them: the bitmap folder plays no part.
        QTest::newRow("mode 1, same name")
            << 1 << 1
            << Without(all, {batchcontrol::kCount, batchcontrol::kPrefix, batchcontrol::kOffset,
                             batchcontrol::kPictureFolder, batchcontrol::kPictureBrowse, batchcontrol::kSameAsTesu});
    }

    void lockingDuringARun()
    {
        QFETCH(int, mode);
        QFETCH(int, sameName);
        QFETCH(QStringList, idle);
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        // These are the sources for mode 1. Two small files keep the run short, in line with the
        // count of 2 typed for mode 0.
        WriteText(tesu + QStringLiteral("/one.tesu"), "rgb[X[], Y[], BW[0]]");
        WriteText(tesu + QStringLiteral("/two.tesu"), "rgb[Y[], X[], BW[0]]");
        rig.StoreSmallRun(tesu, bmp);
        // Written after StoreSmallRun, so the row's mode and name setting are what the dialog
        // reads, whatever the call before has stored.
        rig.Store().WriteInt("Batch", "CreateMode", mode);
        rig.Store().WriteInt("Batch", "SameName", sameName);
        BatchDialog& dialog = rig.Open();
        // The count can't be prepared in the settings, and the field would open with 100. In mode
        // 1 it is disabled, so there is nothing to type into.
        if (mode == 0)
            Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        // Checked before the run as well, so that the same comparison afterwards shows that the
        // run gave back exactly the controls that it had locked.
        QCOMPARE(EnabledIds(dialog), idle);

        Click(dialog, batchcontrol::kCreate);
        // The click returns while the run is still going on, which is what makes the locked state
        // observable here. The rest of the run goes on once WaitUntil lets events through.
        QVERIFY(dialog.IsRunning());
        QCOMPARE(EnabledIds(dialog), Sorted({batchcontrol::kKeepAspect, batchcontrol::kAbort}));
        // The dialog cannot be closed meanwhile.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape and closing the window are two ways out of a dialog, and both have to be refused
        // while a run goes on.
        dialog.close();
        QVERIFY(dialog.isVisible());

        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));
        // Done also shows that the refused Escape and close did not cut the run short.
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QCOMPARE(EnabledIds(dialog), idle);
        QCOMPARE(dialog.focusWidget(), dialog.Control(batchcontrol::kOk));
        QCOMPARE(dialog.ControlAs<QProgressBar>(batchcontrol::kPictureBar)->value(), 0);
        QCOMPARE(dialog.ControlAs<QProgressBar>(batchcontrol::kBatchBar)->value(), 0);
        QVERIFY(rig.desktop.ui.messages.empty());
    }

    // OK stores every field under its name; the next opening shows them.
    void okStoresEveryField()
    {
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        // The order of the entries matters from here on. Prefix and count are filled in while mode
        // 0 is still on, because mode 1 disables the count and, with "Same name" ticked, the
        // prefix as well.
        Type(dialog, batchcontrol::kTesuFolder, QStringLiteral("/data/in"));
        Type(dialog, batchcontrol::kPictureFolder, QStringLiteral("/data/out"));
        SelectType(dialog, QStringLiteral("*.png"));
        Type(dialog, batchcontrol::kPrefix, QStringLiteral("Wall"));
        Type(dialog, batchcontrol::kCount, QStringLiteral("12"));
        // The coupling has to end before the sizes are typed. The dialog opens with 100 by 100, a
        // ratio of 1, so typing 480 into Y would otherwise turn the 640 in X into 480.
        Click(dialog, batchcontrol::kKeepAspect);
        Type(dialog, batchcontrol::kWidth, QStringLiteral("640"));
        Type(dialog, batchcontrol::kHeight, QStringLiteral("480"));
        // Mode 1 comes before the click on "Same name", since that box can't be used in mode 0.
        Click(dialog, batchcontrol::kModeFiles);
        Click(dialog, batchcontrol::kSaveCopy);
        // The offset has to be typed before "Same name" is ticked below, because that tick
        // disables the field in mode 1.
        Type(dialog, batchcontrol::kOffset, QStringLiteral("7"));
        Click(dialog, batchcontrol::kMargins[2]);
        Click(dialog, batchcontrol::kAntialias);
        Click(dialog, batchcontrol::kSameName);
        // The box is ticked by default, so this click turns it off, and NoOverwrite is expected as
        // 0 below.
        Click(dialog, batchcontrol::kOverwrite);
        Click(dialog, batchcontrol::kOk);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(rig.desktop.ui.messages.empty());

        SettingsStore& store = rig.Store();
        QCOMPARE(store.ReadString("Batch", "TesuDir", ""), std::string("/data/in"));
        QCOMPARE(store.ReadString("Batch", "BmpDir", ""), std::string("/data/out"));
        QCOMPARE(store.ReadString("Batch", "BmpExt", ""), std::string("*.png"));
        QCOMPARE(store.ReadString("Batch", "Filename", ""), std::string("Wall"));
        // Each number differs from what the dialog shows by default, so a field that was stored
        // without being read would be noticed.
        const std::pair<const char*, int> numbers[] = {
            {"TesuCopy", 1}, {"KeepAspect", 0}, {"XPixel", 640}, {"YPixel", 480},   {"Mode", 2},
            {"CreateMode", 1}, {"offset", 7}, {"AntiAlias", 1}, {"SameName", 1}, {"NoOverwrite", 0},
        };
        // -99 is not a value that any row expects, so a missing entry fails and is not mistaken
        // for a stored 0.
        for (const auto& [name, value] : numbers)
            QVERIFY2(store.ReadInt("Batch", name, -99) == value, name);

        BatchDialog& again = rig.Open();
        QCOMPARE(Shown(again, batchcontrol::kTesuFolder), QStringLiteral("/data/in"));
        QCOMPARE(Shown(again, batchcontrol::kType), QStringLiteral("*.png"));
        QCOMPARE(Shown(again, batchcontrol::kWidth), QStringLiteral("640"));
        QCOMPARE(Shown(again, batchcontrol::kHeight), QStringLiteral("480"));
        QCOMPARE(Shown(again, batchcontrol::kKeepAspect), QStringLiteral("0"));
        QCOMPARE(Shown(again, batchcontrol::kMargins[2]), QStringLiteral("1"));
        QCOMPARE(Shown(again, batchcontrol::kModeFiles), QStringLiteral("1"));
        QCOMPARE(Shown(again, batchcontrol::kOverwrite), QStringLiteral("0"));
        // 12 was typed before OK, yet the count starts afresh.
        QCOMPARE(Shown(again, batchcontrol::kCount), QStringLiteral("100"));
    }

    void okLimitsTheSize_data()
    {
        // OK applies the same upper limit as the opening does to stored sizes: 5000 is stored as
        // 4096, 4095 passes unchanged, and 0 is accepted.
        QTest::addColumn<QString>("x");
        QTest::addColumn<int>("stored");
        QTest::newRow("4096") << "4096" << 4096;
        QTest::newRow("5000") << "5000" << 4096;
        QTest::newRow("4095") << "4095" << 4095;
        QTest::newRow("0") << "0" << 0;
    }

    void okLimitsTheSize()
    {
        QFETCH(QString, x);
        QFETCH(int, stored);
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        // Ends the coupling, so that typing into X leaves Y at 100. The last check of this test
        // relies on it.
        Click(dialog, batchcontrol::kKeepAspect);
        Type(dialog, batchcontrol::kWidth, x);
        Click(dialog, batchcontrol::kOk);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(rig.Store().ReadInt("Batch", "XPixel", -99), stored);
        QCOMPARE(rig.Store().ReadInt("Batch", "YPixel", -99), 100);
    }

    // A number field without a number: its message, the dialog stays open, and the settings are
    // stored all the same, the field and those read after it with their former values.
    void okWithAFieldThatHoldsNoNumber_data()
    {
        // The two size columns show how far the reading got, since it stops at the first field
        // without a number. The fields are read in the order prefix, count, X, Y, offset and,
        // last, antialias. Note that the column for Y comes before the one for X.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("storedY");
        QTest::addColumn<int>("storedX");
        // The count is read before the sizes, so neither the 300 nor the 77 that the test types is
        // reached, and both sizes are stored as 100.
        QTest::newRow("number of pictures") << QString(batchcontrol::kCount) << "Enter a positive integer." << 100 << 100;
        QTest::newRow("X") << QString(batchcontrol::kWidth) << "Enter an integer." << 100 << 100;
        // X was read before the failure and is stored as 300. Y is the failing field and keeps
        // 100.
        QTest::newRow("Y") << QString(batchcontrol::kHeight) << "Enter an integer." << 100 << 300;
        // Both sizes come before the offset, so both of the typed values are stored.
        QTest::newRow("offset") << QString(batchcontrol::kOffset) << "Enter a positive integer." << 77 << 300;
    }

    void okWithAFieldThatHoldsNoNumber()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(int, storedY);
        QFETCH(int, storedX);
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        // Besides ending the coupling, so that 300 and 77 can stand side by side, this click fixes
        // the former values: the sizes are still 100 by 100 when it reads the fields.
        Click(dialog, batchcontrol::kKeepAspect);
        Type(dialog, batchcontrol::kPrefix, QStringLiteral("Before"));   // read first
        Type(dialog, batchcontrol::kWidth, QStringLiteral("300"));
        Type(dialog, batchcontrol::kHeight, QStringLiteral("77"));
        Click(dialog, batchcontrol::kAntialias);                          // read last
        // The row's field is emptied last, after the valid entries. In the row for X this replaces
        // the 300 typed above.
        Type(dialog, id, QString());
        Click(dialog, batchcontrol::kOk);

        // One message and no more: after the first field without a number, the later ones are not
        // examined.
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        QCOMPARE(rig.desktop.ui.messages[0].text, message);
        QVERIFY(dialog.isVisible());
        // The focus goes to the field at fault, so that the number can be typed at once.
        QCOMPARE(dialog.focusWidget(), dialog.Control(id));
        SettingsStore& store = rig.Store();
        QCOMPARE(store.ReadString("Batch", "Filename", ""), std::string("Before"));
        QCOMPARE(store.ReadInt("Batch", "XPixel", -99), storedX);
        QCOMPARE(store.ReadInt("Batch", "YPixel", -99), storedY);
        // The box was ticked, but the reading stopped before it, so its former 0 is stored. The 0
        // also shows that storing took place at all, since a missing entry would give -99.
        QCOMPARE(store.ReadInt("Batch", "AntiAlias", -99), 0);
        // Clicking "keep aspect" read every field, the box's own among them.
        QCOMPARE(store.ReadInt("Batch", "KeepAspect", -99), 0);
    }

    // Cancel and Escape close without storing; the next opening shows what was stored before.
    void cancelStoresNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelStoresNothing()
    {
        QFETCH(bool, escape);
        // The prefix has a stored value and antialias has none, so the test sees both an entry
        // that must not be overwritten and one that must not come into being.
        DialogRig rig([](SettingsStore& store) { store.WriteString("Batch", "Filename", "Stored"); });
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kPrefix, QStringLiteral("Changed"));
        Click(dialog, batchcontrol::kAntialias);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(dialog, batchcontrol::kCancel);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(rig.Store().ReadString("Batch", "Filename", ""), std::string("Stored"));
        // Getting -99 back means that the entry is still missing. A stored 0 would already be a
        // failure.
        QCOMPARE(rig.Store().ReadInt("Batch", "AntiAlias", -99), -99);
        BatchDialog& again = rig.Open();
        QCOMPARE(Shown(again, batchcontrol::kPrefix), QStringLiteral("Stored"));
        QCOMPARE(Shown(again, batchcontrol::kAntialias), QStringLiteral("0"));
    }

    // The Search buttons start the chooser on the field's folder and put the chosen folder in.
    void folderChoosers_data()
    {
        // "chosen" tells whether the user confirmed the chooser and "path" what it returned. They
        // are separate because a confirmed choice may still come without a path.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("Tesu directory") << QString(batchcontrol::kTesuBrowse) << QString(batchcontrol::kTesuFolder)
                                        << "Directory for tesu files" << true << "/data/new" << "/data/new" << "";
        QTest::newRow("bitmap directory") << QString(batchcontrol::kPictureBrowse) << QString(batchcontrol::kPictureFolder)
                                          << "Directory for bmp files" << true << "/data/new" << "/data/new" << "";
        // Cancelling leaves the field as it was and shows no message.
        QTest::newRow("cancelled") << QString(batchcontrol::kTesuBrowse) << QString(batchcontrol::kTesuFolder)
                                   << "Directory for tesu files" << false << "" << "/data/start" << "";
        // The choice was confirmed but has no path that could be shown. The field keeps its folder
        // here too, but this time an error message appears.
        QTest::newRow("no file-system path") << QString(batchcontrol::kPictureBrowse) << QString(batchcontrol::kPictureFolder)
                                             << "Directory for bmp files" << true << "" << "/data/start"
                                             << "FAILED_GET_DIRECTORY";
    }

    void folderChoosers()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(bool, chosen);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        DialogRig rig([](SettingsStore& store) {
            store.WriteString("Batch", "TesuDir", "/data/start");
            // Both fields start with the same folder, so the check of the chooser's starting
            // folder serves either button.
            store.WriteString("Batch", "BmpDir", "/data/start");
        });
        BatchDialog& dialog = rig.Open();
        // The answer has to be waiting before the click, because the click asks the question and
        // uses the answer before it returns.
        rig.prompts.folderAnswers.push_back({chosen, path});
        Click(dialog, button);
        QCOMPARE(rig.prompts.folderQuestions.size(), size_t(1));
        QCOMPARE(rig.prompts.folderQuestions[0].title, title);
        QCOMPARE(rig.prompts.folderQuestions[0].start, QStringLiteral("/data/start"));
        QCOMPARE(Shown(dialog, field), shown);
        if (message.isEmpty()) {
            QVERIFY(rig.desktop.ui.messages.empty());
        } else {
            QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
            QCOMPARE(rig.desktop.ui.messages[0].text, message);
            QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
            QCOMPARE(rig.desktop.ui.messages[0].icon, UiServices::Icon::Error);
        }
    }

    // The button copies the text of the Tesu folder into the bitmap folder. An empty Tesu field is
    // no folder to copy, so the bitmap folder then keeps what it had.
    void sameAsTesuDirectory_data()
    {
        QTest::addColumn<QString>("tesu");
        QTest::addColumn<QString>("bmp");
        QTest::newRow("copied") << "/data/tesu" << "/data/tesu";
        QTest::newRow("an empty Tesu directory leaves it alone") << "" << "/data/bmp";
    }

    void sameAsTesuDirectory()
    {
        QFETCH(QString, tesu);
        QFETCH(QString, bmp);
        DialogRig rig([](SettingsStore& store) { store.WriteString("Batch", "BmpDir", "/data/bmp"); });
        BatchDialog& dialog = rig.Open();
        // The button works on what the field shows now, so typing is enough and nothing has to be
        // stored first.
        Type(dialog, batchcontrol::kTesuFolder, tesu);
        Click(dialog, batchcontrol::kSameAsTesu);
        QCOMPARE(Shown(dialog, batchcontrol::kPictureFolder), bmp);
    }

    // Before the first run the preview reads "No picture" in green on white.
    void previewBeforeTheFirstRun()
    {
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        // In one fixed format the pixels can be compared directly with qRgb values, whose alpha is
        // 255.
        const QImage preview = dialog.PreviewImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(preview.size(), QSize(100, 100));
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
            QCOMPARE(preview.pixel(corner), qRgb(255, 255, 255));
        // The text's pixels are green blended into white: full green, equal red and blue.
        int green = 0;
        // Both start outside the picture, on the wrong side of each other, so the first text pixel
        // found sets both.
        int top = 100, bottom = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb pixel = preview.pixel(x, y);
                // Blending pure green into white lowers red and blue equally and leaves green at
                // 255: a pixel half covered by a letter is about (128, 255, 128). The difference
                // of 1 allows for rounding. Text smoothed in separate colour stripes would fail
                // here.
                QCOMPARE(qGreen(pixel), 255);
                QVERIFY(std::abs(qRed(pixel) - qBlue(pixel)) <= 1);
                // Red below 128 means that the letter covers more than half of the pixel. Paler
                // edge pixels are left out, so they do not widen the measured height.
                if (qRed(pixel) < 128) {
                    ++green;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        // A low bound that asks only for some visible text, since the number of pixels depends on
        // the font.
        QVERIFY(green > 20);
        // One line of text about the middle.
        QVERIFY(top > 30 && bottom < 70);
        // The control shows it on dark grey.
        QWidget* control = dialog.Control(batchcontrol::kPreview);
        const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // grab() gives an image in device pixels, while the control's size is in logical ones. At
        // a device pixel ratio of 2, the logical point (x, 8) is at pixel (2x, 16).
        const int scale = static_cast<int>(shown.width() / control->width());
        // The middle of the upper edge, 8 logical pixels down, lies above the preview and shows
        // the control's own background.
        QCOMPARE(shown.pixel(control->width() / 2 * scale, 8 * scale), qRgb(63, 63, 63));
        // The preview is 100 by 100 and centred, so it reaches 50 from the middle each way. A
        // point 45 to the left and 45 up is just inside its white corner, clear of the text.
        QCOMPARE(shown.pixel((control->width() / 2 - 45) * scale, (control->height() / 2 - 45) * scale),
                 qRgb(255, 255, 255));
    }

    // Every control says what it is for.
    void whatsThisTexts()
    {
        DialogRig rig;
        BatchDialog& dialog = rig.Open();
        // The locked controls come from the shared list, so an id added there is checked here too.
        // The preview, the bars and the feedback fields are added by hand, because they are not
        // part of the locking rules.
        QStringList ids = kLockedIds;
        ids << batchcontrol::kAbort << batchcontrol::kKeepAspect << batchcontrol::kPreview << batchcontrol::kPictureBar
            << batchcontrol::kBatchBar << batchcontrol::kPictureName << batchcontrol::kTesuFile;
        for (const QString& id : ids)
            QVERIFY2(!dialog.Control(id)->whatsThis().isEmpty(), qPrintable(id));
    }
};

// Supplies main(), which creates the application object and runs the tests. The class with
// Q_OBJECT is declared in a source file and not in a header, so its generated moc code has to be
// included after it.
QTEST_MAIN(BatchDialogTest)
#include "batchdialog_widgettest.moc"
