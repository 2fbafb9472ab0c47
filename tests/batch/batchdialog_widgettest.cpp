// The batch dialog's fields: what it shows with and without stored "Batch" values, the type
// list, the X–Y coupling with keep aspect, the enabling rules of the modes, locking while a run
// goes on, the folder choosers, and what OK and Cancel store.
#include "batchdialogtesting.h"

#include <QImageReader>
#include <QLabel>
#include <QRadioButton>
#include <QSet>

#include <set>

using namespace batchdialogtesting;

namespace {

// Every control that a run locks, and the few it leaves alone.
const QList<int> kLockedIds = {IDC_BATCH_OK,          IDC_BATCH_CANCEL,      IDC_BATCH_MODE_RANDOM, IDC_BATCH_MODE_FILES,
                               IDC_BATCH_TESU_DIR,    IDC_BATCH_TESU_SEARCH, IDC_BATCH_SAVE_COPY,   IDC_BATCH_BMP_DIR,
                               IDC_BATCH_BMP_SEARCH,  IDC_BATCH_TYPE,        IDC_BATCH_X,           IDC_BATCH_Y,
                               IDC_BATCH_ANTIALIAS,   2004,                  2005,                  2006,
                               2007,                  2008,                  IDC_BATCH_CREATE,      IDC_BATCH_OVERWRITE,
                               IDC_BATCH_SAME_AS_TESU, IDC_BATCH_PREFIX,     IDC_BATCH_OFFSET,      IDC_BATCH_COUNT,
                               IDC_BATCH_SAME_NAME};

// The ids of the controls that can be used.
QList<int> EnabledIds(CBatchDlg& dialog)
{
    // Starts from the controls a run locks and adds the two it leaves alone, so the result covers
    // both groups. The result is sorted, since the tests compare whole lists and the order of
    // kLockedIds has no meaning.
    QList<int> ids = kLockedIds;
    ids << IDC_BATCH_ABORT << IDC_BATCH_KEEP_ASPECT;
    QList<int> enabled;
    for (int id : ids)
        if (dialog.Control(id)->isEnabled())
            enabled << id;
    std::sort(enabled.begin(), enabled.end());
    return enabled;
}

// Takes the list by value, so the caller's own list keeps its order.
QList<int> Sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Builds the expected counterpart of EnabledIds: what is left after the removal, sorted the same
// way so that the two compare equal. An id that is not in the list is simply passed over.
QList<int> Without(QList<int> ids, const QList<int>& removed)
{
    for (int id : removed)
        ids.removeAll(id);
    return Sorted(ids);
}

// The dialog shows folders with the platform's own separators, so the expected text is converted
// too: on Windows "C:/work" becomes "C:\work", elsewhere the path stays as it is.
QString CurrentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

} // namespace

// Each test builds its own DialogRig, so stored settings, queued answers and recorded messages
// never carry over from one test to another. Values the dialog is to start with must be in the
// store before Open, because the fields are filled when it opens. Tests that open a second dialog
// on the same rig do so to see what the first one left in the store.
class BatchDialogTest : public QObject {
    Q_OBJECT
private slots:
    // With no "Batch" settings at all.
    void defaultsWithoutSettings_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        // The casts make the ids plain int. QTest checks the type of every streamed value against
        // its column and aborts on a mismatch, which another integer or enum type would cause.
        QTest::newRow("Tesu directory") << int(IDC_BATCH_TESU_DIR) << CurrentDirectory();
        QTest::newRow("bitmap directory") << int(IDC_BATCH_BMP_DIR) << CurrentDirectory();
        QTest::newRow("bitmap type") << int(IDC_BATCH_TYPE) << "*.bmp";
        QTest::newRow("prefix") << int(IDC_BATCH_PREFIX) << "TesuPic";
        QTest::newRow("number of pictures") << int(IDC_BATCH_COUNT) << "100";
        QTest::newRow("X") << int(IDC_BATCH_X) << "100";
        QTest::newRow("Y") << int(IDC_BATCH_Y) << "100";
        // Check boxes and radio buttons are compared as text as well: "1" for on and "0" for off,
        // so one column serves all kinds of control.
        QTest::newRow("keep aspect") << int(IDC_BATCH_KEEP_ASPECT) << "1";
        QTest::newRow("antialias") << int(IDC_BATCH_ANTIALIAS) << "0";
        QTest::newRow("mode 0") << int(IDC_BATCH_MODE_RANDOM) << "1";
        QTest::newRow("mode 1") << int(IDC_BATCH_MODE_FILES) << "0";
        QTest::newRow("save copy") << int(IDC_BATCH_SAVE_COPY) << "0";
        QTest::newRow("offset") << int(IDC_BATCH_OFFSET) << "0";
        QTest::newRow("normal margins") << 2004 << "1";
        // The five margin radio buttons have consecutive ids from 2004 on. The first is on by
        // default, so the other four must be off.
        for (int id = 2005; id <= 2008; ++id)
            QTest::newRow(qPrintable(QStringLiteral("margin radio %1").arg(id))) << id << "0";
        QTest::newRow("same name") << int(IDC_BATCH_SAME_NAME) << "0";
        QTest::newRow("overwrite prompt") << int(IDC_BATCH_OVERWRITE) << "1";
    }

    // Opens the dialog on an untouched store, so that whatever it shows is its built-in default.
    void defaultsWithoutSettings()
    {
        QFETCH(int, id);
        QFETCH(QString, shown);
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        QCOMPARE(Shown(dialog, id), shown);
    }

    // The dialog as it opens: its title, the feedback texts, and Abort off.
    void openingState()
    {
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Batch creation"));
        QCOMPARE(dialog.ControlAs<QLabel>(IDC_BATCH_PROGRESS_LINE)->text(), QStringLiteral("0 pictures ready"));
        QCOMPARE(dialog.ControlAs<QLabel>(IDC_BATCH_TIME_LINE)->text(), QString());
        QVERIFY(!dialog.Control(IDC_BATCH_TESU_FILE_LABEL)->isVisible());
        QVERIFY(!dialog.Control(IDC_BATCH_ABORT)->isEnabled());
        QVERIFY(dialog.Control(IDC_BATCH_CREATE)->isEnabled());
        // Asks the dialog for its focus widget, not the application. That answer holds even when
        // the test window is not the active one.
        QCOMPARE(dialog.focusWidget(), dialog.Control(IDC_BATCH_OK));
        // Opening stores nothing.
        QCOMPARE(rig.Store().ReadString("Batch", "TesuDir", "absent"), std::string("absent"));
    }

    // Each stored value shows in its control, sizes limited to 4096.
    void storedValuesShown_data()
    {
        // A QVariant column lets one table carry both texts and numbers; the test picks the
        // matching write call from the type inside.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TesuDir") << "TesuDir" << QVariant("/data/tesu") << int(IDC_BATCH_TESU_DIR) << "/data/tesu";
        // Only TesuDir is stored here. The bitmap folder falls back to it, and to the current
        // directory only when neither is stored.
        QTest::newRow("BmpDir follows a stored TesuDir")
            << "TesuDir" << QVariant("/data/tesu") << int(IDC_BATCH_BMP_DIR) << "/data/tesu";
        QTest::newRow("BmpDir") << "BmpDir" << QVariant("/data/bmp") << int(IDC_BATCH_BMP_DIR) << "/data/bmp";
        QTest::newRow("BmpExt") << "BmpExt" << QVariant("*.png") << int(IDC_BATCH_TYPE) << "*.png";
        // The stored text is matched without regard to case, but the field shows the list's own
        // lower-case spelling.
        QTest::newRow("BmpExt in capitals") << "BmpExt" << QVariant("*.JPG") << int(IDC_BATCH_TYPE) << "*.jpg";
        // A stored text that only begins an entry selects the first entry it fits. "*.jp" begins
        // both "*.jpeg" and "*.jpg", and in the sorted list "*.jpeg" comes first.
        QTest::newRow("BmpExt beginning an entry") << "BmpExt" << QVariant("*.jp") << int(IDC_BATCH_TYPE) << "*.jpeg";
        // A type the list does not have falls back to the default and does not leave the field
        // blank.
        QTest::newRow("BmpExt matching nothing") << "BmpExt" << QVariant("*.xyz") << int(IDC_BATCH_TYPE) << "*.bmp";
        QTest::newRow("Filename") << "Filename" << QVariant("Wall") << int(IDC_BATCH_PREFIX) << "Wall";
        QTest::newRow("XPixel") << "XPixel" << QVariant(640) << int(IDC_BATCH_X) << "640";
        QTest::newRow("XPixel 4095") << "XPixel" << QVariant(4095) << int(IDC_BATCH_X) << "4095";
        QTest::newRow("XPixel 4096") << "XPixel" << QVariant(4096) << int(IDC_BATCH_X) << "4096";
        QTest::newRow("XPixel 5000") << "XPixel" << QVariant(5000) << int(IDC_BATCH_X) << "4096";
        // A negative size ends up at the upper limit, not at 0.
        QTest::newRow("XPixel -1") << "XPixel" << QVariant(-1) << int(IDC_BATCH_X) << "4096";
        QTest::newRow("YPixel 480") << "YPixel" << QVariant(480) << int(IDC_BATCH_Y) << "480";
        QTest::newRow("YPixel 5000") << "YPixel" << QVariant(5000) << int(IDC_BATCH_Y) << "4096";
        // There is no lower limit: 0 is shown as stored.
        QTest::newRow("YPixel 0") << "YPixel" << QVariant(0) << int(IDC_BATCH_Y) << "0";
        QTest::newRow("KeepAspect 0") << "KeepAspect" << QVariant(0) << int(IDC_BATCH_KEEP_ASPECT) << "0";
        QTest::newRow("CreateMode 1") << "CreateMode" << QVariant(1) << int(IDC_BATCH_MODE_FILES) << "1";
        QTest::newRow("CreateMode 1, mode 0 off") << "CreateMode" << QVariant(1) << int(IDC_BATCH_MODE_RANDOM) << "0";
        QTest::newRow("TesuCopy 1") << "TesuCopy" << QVariant(1) << int(IDC_BATCH_SAVE_COPY) << "1";
        QTest::newRow("offset") << "offset" << QVariant(1000) << int(IDC_BATCH_OFFSET) << "1000";
        // The stored margin mode counts from 0 at control 2004, so mode 3 is the radio button 2004
        // + 3 = 2007.
        QTest::newRow("Mode 3") << "Mode" << QVariant(3) << 2007 << "1";
        QTest::newRow("Mode 3, normal off") << "Mode" << QVariant(3) << 2004 << "0";
        QTest::newRow("AntiAlias 1") << "AntiAlias" << QVariant(1) << int(IDC_BATCH_ANTIALIAS) << "1";
        QTest::newRow("SameName 1") << "SameName" << QVariant(1) << int(IDC_BATCH_SAME_NAME) << "1";
        QTest::newRow("NoOverwrite 0") << "NoOverwrite" << QVariant(0) << int(IDC_BATCH_OVERWRITE) << "0";
        // The number of pictures is never stored: every opening starts with 100.
        QTest::newRow("number of pictures") << "Count" << QVariant(7) << int(IDC_BATCH_COUNT) << "100";
    }

    void storedValuesShown()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, stored);
        QFETCH(int, id);
        QFETCH(QString, shown);
        // Runs before the dialog exists. A number has to be written with WriteInt and a text with
        // WriteString, so that each is stored in the form the dialog reads.
        DialogRig rig([&](SettingsStore& store) {
            if (stored.typeId() == QMetaType::Int)
                store.WriteInt("Batch", name.toStdString(), stored.toInt());
            else
                store.WriteString("Batch", name.toStdString(), stored.toString().toStdString());
        });
        CBatchDlg& dialog = rig.Open();
        QCOMPARE(Shown(dialog, id), shown);
    }

    // The list holds one entry per pattern of every readable type but EMF, WMF and icons
    // (icons and cursors), in lower case and sorted.
    void typeList()
    {
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        auto* list = dialog.ControlAs<QComboBox>(IDC_BATCH_TYPE);
        // Collects the entries in the order shown, because the comparison below also checks the
        // sorting.
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);

        // The set sorts the patterns and merges formats that differ only in case, which is just
        // what the list has to do. "jpg" and "jpeg" are different names and stay two entries.
        std::set<QString> expected;
        const QSet<QString> leftOut = {"emf", "wmf", "ico", "cur"};
        for (const QByteArray& format : QImageReader::supportedImageFormats()) {
            // The names are put in lower case before the look-up, so that a format reported as
            // "ICO" is left out too.
            const QString name = QString::fromLatin1(format).toLower();
            if (!leftOut.contains(name))
                expected.insert(QStringLiteral("*.") + name);
        }
        QStringList expectedList(expected.begin(), expected.end());
        QCOMPARE(entries, expectedList);
        for (const QString& entry : entries)
            QCOMPARE(entry, entry.toLower());
        // The expected list comes from the same Qt query as the dialog's, so both would agree even
        // if a format were missing. These three checks demand the common types by name.
        QVERIFY(entries.contains(QStringLiteral("*.png")));
        QVERIFY(entries.contains(QStringLiteral("*.jpg")));
        QVERIFY(entries.contains(QStringLiteral("*.jpeg")));
        // The preselected type is chosen by its name and not by its place: "*.bmp" need not be the
        // first entry of a sorted list.
        QCOMPARE(list->currentText(), QStringLiteral("*.bmp"));
        QVERIFY(!list->isEditable());
    }

    // The X–Y coupling. Actions: "X:text" or "Y:text" types into a field, "tick" and "untick"
    // click "keep aspect".
    void keepAspectCoupling_data()
    {
        // The first three columns are the stored state the dialog opens with; x and y are the
        // texts expected once all actions are done.
        QTest::addColumn<int>("storedX");
        QTest::addColumn<int>("storedY");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        // Opening the dialog fills both fields without one recalculating the other, so 200 and 100
        // stay as stored.
        QTest::newRow("opening couples nothing") << 200 << 100 << 1 << QStringList{} << "200" << "100";
        // The ratio is X ÷ Y as opened, 200 ÷ 100 = 2, so 400 in X gives 400 ÷ 2 = 200 in Y.
        QTest::newRow("typing 400 into X") << 200 << 100 << 1 << QStringList{"X:400"} << "400" << "200";
        QTest::newRow("typing 300 into X") << 200 << 100 << 1 << QStringList{"X:300"} << "300" << "150";
        // The coupling works both ways with the same ratio: 300 in X gives 150 in Y, then 90 in Y
        // gives 90 · 2 = 180 in X.
        QTest::newRow("then 90 into Y") << 200 << 100 << 1 << QStringList{"X:300", "Y:90"} << "180" << "90";
        QTest::newRow("keep aspect off") << 200 << 100 << 0 << QStringList{"X:300"} << "300" << "100";
        QTest::newRow("Y off too") << 200 << 100 << 0 << QStringList{"Y:30"} << "200" << "30";
        // While the box is off, X becomes 300 and Y stays 100. Ticking fixes the ratio at 300 ÷
        // 100 = 3, not at the stored 2, so 50 in Y gives 150 in X.
        QTest::newRow("ticking takes the ratio shown then")
            << 200 << 100 << 0 << QStringList{"X:300", "tick", "Y:50"} << "150" << "50";
        QTest::newRow("unticking ends the coupling") << 200 << 100 << 1 << QStringList{"untick", "X:500"} << "500"
                                                     << "100";
        // The ratio is 1.5, and 100 ÷ 1.5 = 66.67 becomes 66; rounding would give 67.
        QTest::newRow("X ÷ r truncated toward zero") << 300 << 200 << 1 << QStringList{"X:100"} << "100" << "66";
        // 7 · 1.5 = 10.5 becomes 10.
        QTest::newRow("Y · r truncated toward zero") << 300 << 200 << 1 << QStringList{"Y:7"} << "10" << "7";
        // The emptied field itself stays empty; only its partner is worked out from 0.
        QTest::newRow("emptied X reads 0") << 200 << 100 << 1 << QStringList{"X:"} << "" << "0";
        // With Y at 0 there is nothing to divide by, so no ratio is set and typing into X leaves Y
        // alone even though the box is ticked.
        QTest::newRow("no ratio without a height") << 300 << 0 << 1 << QStringList{"X:500"} << "500" << "0";
        // Typing 100 passes through small values. The 1 gives X = 2, and the following 100 brings
        // back 200 because the ratio of 2 is still in force.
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
        // All three values are stored before opening, since the starting ratio comes from the
        // fields as they are first filled.
        DialogRig rig([&](SettingsStore& store) {
            store.WriteInt("Batch", "XPixel", storedX);
            store.WriteInt("Batch", "YPixel", storedY);
            store.WriteInt("Batch", "KeepAspect", keep);
        });
        CBatchDlg& dialog = rig.Open();
        for (const QString& action : actions) {
            if (action == QLatin1String("tick") || action == QLatin1String("untick")) {
                // A click only toggles the box, so its state is checked first: it must be on
                // before "untick" and off before "tick". A row with the wrong starting state fails
                // here and not with a puzzling number later.
                QCOMPARE(Button(dialog, IDC_BATCH_KEEP_ASPECT)->isChecked(), action == QLatin1String("untick"));
                Click(dialog, IDC_BATCH_KEEP_ASPECT);
            } else {
                // The first letter picks the field and mid(2) drops the "X:" or "Y:". For "X:"
                // nothing remains, which empties the field.
                Type(dialog, action.startsWith(QLatin1Char('X')) ? IDC_BATCH_X : IDC_BATCH_Y, action.mid(2));
            }
        }
        QCOMPARE(Shown(dialog, IDC_BATCH_X), x);
        QCOMPARE(Shown(dialog, IDC_BATCH_Y), y);
        // Typing must not raise a message, not even for a field that is empty for the moment;
        // complaints are left to OK.
        QVERIFY(rig.desktop.ui.messages.empty());
    }

    // Which of the name fields can be used, by mode and "Same name for bitmap". Actions:
    // "random", "files" pick a mode, "same" clicks the box.
    void modesAndSameName_data()
    {
        // The first two columns are the stored state. The last four describe the controls after
        // the actions, with the tick kept apart from whether its box can be used.
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<int>("storedSameName");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("count");
        QTest::addColumn<bool>("names");      // prefix and offset
        QTest::addColumn<bool>("sameName");   // the box can be used
        QTest::addColumn<bool>("ticked");
        // Random pictures need a number and names of their own, so the count, prefix and offset
        // are open and the "same name" box has no use.
        QTest::newRow("mode 0") << 0 << 0 << QStringList{} << true << true << false << false;
        QTest::newRow("mode 1") << 1 << 0 << QStringList{} << false << true << true << false;
        // Bitmaps named after their tesu files need neither prefix nor offset, so both are closed
        // along with the count.
        QTest::newRow("mode 1, same name") << 1 << 1 << QStringList{} << false << false << true << true;
        // Mode 0 opens prefix and offset again although the box is still ticked. The tick is kept
        // but has no effect in this mode.
        QTest::newRow("mode 1, same name, then mode 0") << 1 << 1 << QStringList{"random"} << true << true << false
                                                        << true;
        // The tick kept through mode 0 takes effect again on the return to mode 1.
        QTest::newRow("back to mode 1") << 1 << 1 << QStringList{"random", "files"} << false << false << true << true;
        QTest::newRow("mode 0, then mode 1") << 0 << 0 << QStringList{"files"} << false << true << true << false;
        QTest::newRow("ticking same name") << 1 << 0 << QStringList{"same"} << false << false << true << true;
        QTest::newRow("unticking same name") << 1 << 1 << QStringList{"same"} << false << true << true << false;
        // A stored tick shows in mode 0 too, but the box cannot be changed there.
        QTest::newRow("same name stored, mode 0") << 0 << 1 << QStringList{} << true << true << false << true;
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
        DialogRig rig([&](SettingsStore& store) {
            store.WriteInt("Batch", "CreateMode", storedMode);
            store.WriteInt("Batch", "SameName", storedSameName);
        });
        CBatchDlg& dialog = rig.Open();
        // The actions are carried out by clicks, so the rules are tested as reactions to the user
        // and not only as the state at opening.
        for (const QString& action : actions) {
            if (action == QLatin1String("random"))
                Click(dialog, IDC_BATCH_MODE_RANDOM);
            else if (action == QLatin1String("files"))
                Click(dialog, IDC_BATCH_MODE_FILES);
            else
                Click(dialog, IDC_BATCH_SAME_NAME);
        }
        QCOMPARE(dialog.Control(IDC_BATCH_COUNT)->isEnabled(), count);
        QCOMPARE(dialog.Control(IDC_BATCH_PREFIX)->isEnabled(), names);
        QCOMPARE(dialog.Control(IDC_BATCH_OFFSET)->isEnabled(), names);
        QCOMPARE(dialog.Control(IDC_BATCH_SAME_NAME)->isEnabled(), sameName);
        QCOMPARE(Button(dialog, IDC_BATCH_SAME_NAME)->isChecked(), ticked);
    }

    // While a run goes on only Abort and "keep aspect" can be used; afterwards the controls
    // are as before by the mode's rules, the focus on OK and the bars empty.
    void lockingDuringARun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sameName");
        QTest::addColumn<QList<int>>("idle");
        // Holds all the controls but Abort. Each row takes away what its mode closes, so the
        // expected idle state also demands that Abort is off.
        const QList<int> all = kLockedIds + QList<int>{IDC_BATCH_KEEP_ASPECT};
        QTest::newRow("mode 0") << 0 << 0 << Without(all, {IDC_BATCH_SAME_NAME});
        QTest::newRow("mode 0, same name ticked") << 0 << 1 << Without(all, {IDC_BATCH_SAME_NAME});
        QTest::newRow("mode 1") << 1 << 0 << Without(all, {IDC_BATCH_COUNT});
        // The fullest set of closed fields: files mode closes the count, and "same name" closes
        // the prefix and the offset.
        QTest::newRow("mode 1, same name")
            << 1 << 1 << Without(all, {IDC_BATCH_COUNT, IDC_BATCH_PREFIX, IDC_BATCH_OFFSET});
    }

    void lockingDuringARun()
    {
        QFETCH(int, mode);
        QFETCH(int, sameName);
        QFETCH(QList<int>, idle);
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        // Two files give files mode two pictures to make, the same number that random mode is
        // given through the count field below.
        WriteText(tesu + QStringLiteral("/one.tesu"), "rgb[X[], Y[], BW[0]]");
        WriteText(tesu + QStringLiteral("/two.tesu"), "rgb[Y[], X[], BW[0]]");
        rig.StoreSmallRun(tesu, bmp);
        // Mode and box are written after StoreSmallRun, so that the row's values stand whatever
        // that call has stored.
        rig.Store().WriteInt("Batch", "CreateMode", mode);
        rig.Store().WriteInt("Batch", "SameName", sameName);
        CBatchDlg& dialog = rig.Open();
        // The count is not read from the store and opens at 100, so a short random run needs it
        // typed. In files mode the field is closed and the folder decides the number.
        if (mode == 0)
            Type(dialog, IDC_BATCH_COUNT, QStringLiteral("2"));
        QCOMPARE(EnabledIds(dialog), idle);

        Click(dialog, IDC_BATCH_CREATE);
        QVERIFY(dialog.IsRunning());
        // EnabledIds returns its ids in ascending order, so this literal has to list the two in
        // that order as well.
        QCOMPARE(EnabledIds(dialog), (QList<int>{IDC_BATCH_KEEP_ASPECT, IDC_BATCH_ABORT}));
        // The dialog cannot be closed meanwhile.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Tries the second way of closing: Escape goes through the key handling, close() through
        // the close event. Both have to be refused while the run goes on.
        dialog.close();
        QVERIFY(dialog.isVisible());

        // The run needs the event loop to go on, so the test waits by polling and does not block.
        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        // The same list as before the run: unlocking has to apply the mode's rules again and not
        // simply open every control.
        QCOMPARE(EnabledIds(dialog), idle);
        QCOMPARE(dialog.focusWidget(), dialog.Control(IDC_BATCH_OK));
        // Both bars go back to 0 after a finished run; they do not stay full.
        QCOMPARE(dialog.ControlAs<QProgressBar>(IDC_BATCH_PICTURE_BAR)->value(), 0);
        QCOMPARE(dialog.ControlAs<QProgressBar>(IDC_BATCH_BATCH_BAR)->value(), 0);
        QVERIFY(rig.desktop.ui.messages.empty());
    }

    // OK stores every field under its name; the next opening shows them.
    void okStoresEveryField()
    {
        // The values typed here all differ from the defaults, so a field that was not stored would
        // show up in the checks below.
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        Type(dialog, IDC_BATCH_TESU_DIR, QStringLiteral("/data/in"));
        Type(dialog, IDC_BATCH_BMP_DIR, QStringLiteral("/data/out"));
        SelectType(dialog, QStringLiteral("*.png"));
        // Prefix and offset are filled in while they can still be used; ticking "same name" in
        // files mode closes them.
        Type(dialog, IDC_BATCH_PREFIX, QStringLiteral("Wall"));
        Type(dialog, IDC_BATCH_COUNT, QStringLiteral("12"));
        // The coupling is switched off before the sizes are typed. With it on, the ratio would be
        // 100 ÷ 100 = 1, and 480 in Y would overwrite the 640 in X.
        Click(dialog, IDC_BATCH_KEEP_ASPECT);
        Type(dialog, IDC_BATCH_X, QStringLiteral("640"));
        Type(dialog, IDC_BATCH_Y, QStringLiteral("480"));
        // Files mode has to come before the click on "same name", since that box cannot be used in
        // mode 0.
        Click(dialog, IDC_BATCH_MODE_FILES);
        Click(dialog, IDC_BATCH_SAVE_COPY);
        Type(dialog, IDC_BATCH_OFFSET, QStringLiteral("7"));
        // The third margin button, 2006 - 2004 = 2, is the value expected under "Mode".
        Click(dialog, 2006);
        Click(dialog, IDC_BATCH_ANTIALIAS);
        Click(dialog, IDC_BATCH_SAME_NAME);
        // This box is ticked by default, so the click turns it off and 0 is expected under
        // "NoOverwrite".
        Click(dialog, IDC_BATCH_OVERWRITE);
        Click(dialog, IDC_BATCH_OK);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QVERIFY(rig.desktop.ui.messages.empty());

        SettingsStore& store = rig.Store();
        QCOMPARE(store.ReadString("Batch", "TesuDir", ""), std::string("/data/in"));
        QCOMPARE(store.ReadString("Batch", "BmpDir", ""), std::string("/data/out"));
        QCOMPARE(store.ReadString("Batch", "BmpExt", ""), std::string("*.png"));
        QCOMPARE(store.ReadString("Batch", "Filename", ""), std::string("Wall"));
        // The numeric settings under their stored names, whose spelling, such as the small
        // "offset", has to match the store exactly.
        const std::pair<const char*, int> numbers[] = {
            {"TesuCopy", 1}, {"KeepAspect", 0}, {"XPixel", 640}, {"YPixel", 480},   {"Mode", 2},
            {"CreateMode", 1}, {"offset", 7}, {"AntiAlias", 1}, {"SameName", 1}, {"NoOverwrite", 0},
        };
        // -99 is the answer for a missing entry, so a value that was not written cannot pass for a
        // stored 0. The name is given as the failure message, because all rows share this one
        // line.
        for (const auto& [name, value] : numbers)
            QVERIFY2(store.ReadInt("Batch", name, -99) == value, name);

        // Opens the dialog anew on the same store, which shows that the stored values are also
        // read back into the controls.
        CBatchDlg& again = rig.Open();
        QCOMPARE(Shown(again, IDC_BATCH_TESU_DIR), QStringLiteral("/data/in"));
        QCOMPARE(Shown(again, IDC_BATCH_TYPE), QStringLiteral("*.png"));
        QCOMPARE(Shown(again, IDC_BATCH_X), QStringLiteral("640"));
        QCOMPARE(Shown(again, IDC_BATCH_Y), QStringLiteral("480"));
        QCOMPARE(Shown(again, IDC_BATCH_KEEP_ASPECT), QStringLiteral("0"));
        QCOMPARE(Shown(again, 2006), QStringLiteral("1"));
        QCOMPARE(Shown(again, IDC_BATCH_MODE_FILES), QStringLiteral("1"));
        QCOMPARE(Shown(again, IDC_BATCH_OVERWRITE), QStringLiteral("0"));
        // The 12 typed before is gone, as the count is not among the stored settings.
        QCOMPARE(Shown(again, IDC_BATCH_COUNT), QStringLiteral("100"));
    }

    // The limit cuts only at the top: 5000 is stored as 4096, while 4095 and 0 pass unchanged.
    void okLimitsTheSize_data()
    {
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
        CBatchDlg& dialog = rig.Open();
        // Without this click the ratio of 1 would carry each typed X over into Y, and the check
        // for an unchanged 100 would fail.
        Click(dialog, IDC_BATCH_KEEP_ASPECT);
        Type(dialog, IDC_BATCH_X, x);
        Click(dialog, IDC_BATCH_OK);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(rig.Store().ReadInt("Batch", "XPixel", -99), stored);
        QCOMPARE(rig.Store().ReadInt("Batch", "YPixel", -99), 100);
    }

    // A number field without a number: its message, the dialog stays open, and the settings are
    // stored all the same, the field and those read after it with their former values.
    void okWithAFieldThatHoldsNoNumber_data()
    {
        // The two size columns reveal how far the reading came before it met the field without a
        // number. Count is read first, then X, then Y, then the offset.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("storedY");
        QTest::addColumn<int>("storedX");
        // The count comes before both sizes, so neither 300 nor 77 is taken in and both keep their
        // former 100.
        QTest::newRow("number of pictures") << int(IDC_BATCH_COUNT) << "Enter a positive integer." << 100 << 100;
        // X itself has no number and keeps 100; Y is read after it, so the 77 typed there is not
        // taken in either.
        QTest::newRow("X") << int(IDC_BATCH_X) << "Enter an integer." << 100 << 100;
        // X was read before the failure, so its 300 is stored, while Y keeps 100.
        QTest::newRow("Y") << int(IDC_BATCH_Y) << "Enter an integer." << 100 << 300;
        // Both sizes come before the offset, so the values typed are stored: 77 for Y and 300 for
        // X.
        QTest::newRow("offset") << int(IDC_BATCH_OFFSET) << "Enter a positive integer." << 77 << 300;
    }

    void okWithAFieldThatHoldsNoNumber()
    {
        QFETCH(int, id);
        QFETCH(QString, message);
        QFETCH(int, storedY);
        QFETCH(int, storedX);
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        // Has to come before the typing for two reasons. It ends the coupling, so that X and Y can
        // differ, and it reads all the fields, which makes 100 and 100 the former values the rows
        // expect.
        Click(dialog, IDC_BATCH_KEEP_ASPECT);
        Type(dialog, IDC_BATCH_PREFIX, QStringLiteral("Before"));   // read first
        Type(dialog, IDC_BATCH_X, QStringLiteral("300"));
        Type(dialog, IDC_BATCH_Y, QStringLiteral("77"));
        Click(dialog, IDC_BATCH_ANTIALIAS);                          // read last
        // Emptied last, so that for the X and Y rows it replaces the 300 or 77 typed above.
        Type(dialog, id, QString());
        Click(dialog, IDC_BATCH_OK);

        // Only one message, as the reading stops at the first field that holds no number.
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        QCOMPARE(rig.desktop.ui.messages[0].text, message);
        QVERIFY(dialog.isVisible());
        // The focus goes to the field at fault, so the user can correct it at once.
        QCOMPARE(dialog.focusWidget(), dialog.Control(id));
        SettingsStore& store = rig.Store();
        QCOMPARE(store.ReadString("Batch", "Filename", ""), std::string("Before"));
        QCOMPARE(store.ReadInt("Batch", "XPixel", -99), storedX);
        QCOMPARE(store.ReadInt("Batch", "YPixel", -99), storedY);
        // The box was ticked, but it is read after every number field, so its former 0 is what
        // gets stored.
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

    // Changes a text and a box and then leaves by either way; both must end with the same result
    // and the same store.
    void cancelStoresNothing()
    {
        QFETCH(bool, escape);
        DialogRig rig([](SettingsStore& store) { store.WriteString("Batch", "Filename", "Stored"); });
        CBatchDlg& dialog = rig.Open();
        Type(dialog, IDC_BATCH_PREFIX, QStringLiteral("Changed"));
        Click(dialog, IDC_BATCH_ANTIALIAS);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(dialog, IDC_BATCH_CANCEL);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(rig.Store().ReadString("Batch", "Filename", ""), std::string("Stored"));
        // The default of -99 comes back, which proves that the entry was not written at all, not
        // even with its old value.
        QCOMPARE(rig.Store().ReadInt("Batch", "AntiAlias", -99), -99);
        // A second opening shows the stored prefix, so the text typed before did not survive in
        // memory either.
        CBatchDlg& again = rig.Open();
        QCOMPARE(Shown(again, IDC_BATCH_PREFIX), QStringLiteral("Stored"));
        QCOMPARE(Shown(again, IDC_BATCH_ANTIALIAS), QStringLiteral("0"));
    }

    // The Search buttons start the chooser on the field's folder and put the chosen folder in.
    void folderChoosers_data()
    {
        // "chosen" and "path" are separate because the chooser can be confirmed and still yield no
        // path, which is a different case from being cancelled.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("Tesu directory") << int(IDC_BATCH_TESU_SEARCH) << int(IDC_BATCH_TESU_DIR)
                                        << "Directory for tesu files" << true << "/data/new" << "/data/new" << "";
        QTest::newRow("bitmap directory") << int(IDC_BATCH_BMP_SEARCH) << int(IDC_BATCH_BMP_DIR)
                                          << "Directory for bmp files" << true << "/data/new" << "/data/new" << "";
        // Cancelling leaves the field as it was and says nothing.
        QTest::newRow("cancelled") << int(IDC_BATCH_TESU_SEARCH) << int(IDC_BATCH_TESU_DIR)
                                   << "Directory for tesu files" << false << "" << "/data/start" << "";
        // The choice was confirmed but has no path. The field keeps its folder, and unlike after a
        // cancel an error is shown.
        QTest::newRow("no file-system path") << int(IDC_BATCH_BMP_SEARCH) << int(IDC_BATCH_BMP_DIR)
                                             << "Directory for bmp files" << true << "" << "/data/start"
                                             << "FAILED_GET_DIRECTORY";
    }

    void folderChoosers()
    {
        QFETCH(int, button);
        QFETCH(int, field);
        QFETCH(QString, title);
        QFETCH(bool, chosen);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        DialogRig rig([](SettingsStore& store) {
            // Both fields start with the same folder, so one expected start value serves the rows
            // of both buttons.
            store.WriteString("Batch", "TesuDir", "/data/start");
            store.WriteString("Batch", "BmpDir", "/data/start");
        });
        CBatchDlg& dialog = rig.Open();
        // The answer is queued before the click, because the chooser asks for it while the click
        // is being handled.
        rig.prompts.folderAnswers.push_back({chosen, path});
        Click(dialog, button);
        QCOMPARE(rig.prompts.folderQuestions.size(), size_t(1));
        QCOMPARE(rig.prompts.folderQuestions[0].title, title);
        QCOMPARE(rig.prompts.folderQuestions[0].start, QStringLiteral("/data/start"));
        QCOMPARE(Shown(dialog, field), shown);
        // An empty message column means that no message may appear at all, not one with an empty
        // text.
        if (message.isEmpty()) {
            QVERIFY(rig.desktop.ui.messages.empty());
        } else {
            QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
            QCOMPARE(rig.desktop.ui.messages[0].text, message);
            QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
            QCOMPARE(rig.desktop.ui.messages[0].icon, UiServices::Icon::Error);
        }
    }

    void sameAsTesuDirectory_data()
    {
        QTest::addColumn<QString>("tesu");
        QTest::addColumn<QString>("bmp");
        QTest::newRow("copied") << "/data/tesu" << "/data/tesu";
        // With nothing to copy, the button keeps the bitmap folder and does not empty it.
        QTest::newRow("an empty Tesu directory leaves it alone") << "" << "/data/bmp";
    }

    void sameAsTesuDirectory()
    {
        QFETCH(QString, tesu);
        QFETCH(QString, bmp);
        // Only the bitmap folder is stored, with a value of its own, so that a copy and an
        // untouched field can be told apart.
        DialogRig rig([](SettingsStore& store) { store.WriteString("Batch", "BmpDir", "/data/bmp"); });
        CBatchDlg& dialog = rig.Open();
        Type(dialog, IDC_BATCH_TESU_DIR, tesu);
        Click(dialog, IDC_BATCH_SAME_AS_TESU);
        QCOMPARE(Shown(dialog, IDC_BATCH_BMP_DIR), bmp);
    }

    // Before the first run the preview reads "No picture" in green on white.
    void previewBeforeTheFirstRun()
    {
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        // A fixed pixel format makes the exact colour comparisons below independent of the format
        // the dialog keeps its image in.
        const QImage preview = dialog.PreviewImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(preview.size(), QSize(100, 100));
        for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 99), QPoint(99, 99)})
            QCOMPARE(preview.pixel(corner), qRgb(255, 255, 255));
        // The text's pixels are green blended into white: full green, equal red and blue.
        int green = 0;
        // The limits start outside the picture, so the first text pixel sets both. Without any
        // such pixel they would pass the position check, which is why the pixel count is tested
        // first.
        int top = 100, bottom = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const QRgb pixel = preview.pixel(x, y);
                // White and pure green both have a full green channel, so any blend of the two has
                // it as well.
                QCOMPARE(qGreen(pixel), 255);
                // Blending lowers red and blue alike; a difference of 1 is allowed for rounding.
                QVERIFY(std::abs(qRed(pixel) - qBlue(pixel)) <= 1);
                // Red runs from 255 on white down to 0 on pure green, so a value below 128 means
                // that the text covers more than half of the pixel. Fainter edge pixels are not
                // counted.
                if (qRed(pixel) < 128) {
                    ++green;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        QVERIFY(green > 20);
        // One line of text about the middle.
        QVERIFY(top > 30 && bottom < 70);
        // The control shows it on dark grey.
        QWidget* control = dialog.Control(IDC_BATCH_PREVIEW);
        // On a scaled screen the grabbed image has more pixels than the control has units, so the
        // positions below are multiplied by the ratio. At a ratio of 2, the point 8 units down is
        // row 16.
        const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int scale = static_cast<int>(shown.width() / control->width());
        // A point near the top edge, above the centred preview, where only the dark grey surround
        // shows.
        QCOMPARE(shown.pixel(control->width() / 2 * scale, 8 * scale), qRgb(63, 63, 63));
        // The preview of 100 by 100 reaches 50 units from the centre, so 45 to the left and 45 up
        // lies 5 units inside its corner, on white and clear of the text.
        QCOMPARE(shown.pixel((control->width() / 2 - 45) * scale, (control->height() / 2 - 45) * scale),
                 qRgb(255, 255, 255));
    }

    // Every control says what it is for.
    void whatsThisTexts()
    {
        DialogRig rig;
        CBatchDlg& dialog = rig.Open();
        // Adds the controls that are not in the locked list: Abort, keep aspect, and those that
        // only display something.
        QList<int> ids = kLockedIds;
        ids << IDC_BATCH_ABORT << IDC_BATCH_KEEP_ASPECT << IDC_BATCH_PREVIEW << IDC_BATCH_PICTURE_BAR
            << IDC_BATCH_BATCH_BAR << IDC_BATCH_BITMAP_NAME << IDC_BATCH_TESU_FILE;
        // The id is given as the failure message, as the loop would not otherwise tell which
        // control lacks its text.
        for (int id : ids)
            QVERIFY2(!dialog.Control(id)->whatsThis().isEmpty(), qPrintable(QString::number(id)));
    }
};

QTEST_MAIN(BatchDialogTest)
#include "batchdialog_widgettest.moc"
