// "Save C&ustom Bitmap...": the preview, the size checks, the picture saved at the size set
// with its margins through the progress dialog, the progress shown, abort and failure.
#include "aspectmargins.h"
#include "calcprogressdialog.h"
#include "customsavedialog.h"
#include "document.h"
#include "documentwindow.h"
#include "marginbox.h"
#include "pictureexpression.h"
#include "rasterimage.h"
#include "savepreview.h"
#include "settingsdialogtesting.h"
#include "settingsstore.h"
#include "treetesting.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

using namespace settingsdialogtesting;

namespace {

// Saves pictures through the custom save dialog and checks what ends up on disk, in the settings
// store and in the messages. A confirmed save hands over to a progress dialog, a child of the main
// window, which the tests find there and follow by its ending. A refused size stops before that
// dialog appears. The save tests seed the store through the Desktop constructor, so that a later
// read shows whether the dialog wrote a value; -77 is what ReadInt returns here for a key that is
// missing.
constexpr int kAbsent = -77;

// Keep-aspect is stored as off, so width and height can be typed one after the other without
// changing each other.
std::function<void(SettingsStore&)> SaveValues(int x, int y, bool antialias)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Bitmap", "XPixel", x);
        store.WriteInt("Bitmap", "YPixel", y);
        store.WriteInt("Bitmap", "KeepAspect", 0);
        store.WriteInt("Bitmap", "AntiAlias", antialias ? 1 : 0);
    };
}

CustomSaveDialog* OpenSave(Desktop& desktop)
{
    return OpenFromMenu<CustomSaveDialog>(desktop, command::kSaveCustomBitmap);
}

// Types the file's path into the dialog's name and presses Return, as a user does.
void Confirm(CustomSaveDialog& dialog, const QString& path)
{
    // fileNameEdit is the object name of the name field in Qt's own file dialog; a native system
    // dialog would have no such child.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

QStringList Messages(const Desktop& desktop)
{
    QStringList texts;
    for (const auto& message : desktop.ui.messages)
        texts << message.text;
    return texts;
}

// Waits until the progress dialog that the confirmed save opened has ended.
bool WaitForProgress(Desktop& desktop)
{
    // The progress dialog may be deleted before or during the wait; the QPointer then is null, and
    // that counts as ended. True says nothing of how it ended, so callers look at messages and
    // file afterwards.
    QPointer<CalcProgressDialog> progress = desktop.Window().findChild<CalcProgressDialog*>();
    return WaitUntil([&] { return progress.isNull() || progress->GetEnding() != CalcProgressDialog::Ending::Running; });
}

} // namespace

class CustomSaveTest : public QObject {
    Q_OBJECT
private slots:
    void previewFitsThePageAndThePicture_data()
    {
        // The page, meaning the picture with its margins, is fitted into the area, and the picture
        // into the page. Fractions are dropped: 300 x 200 in 220 x 200 gives a height of 220 * 200
        // / 300 = 146 and a top of (200 - 146) / 2 = 27.
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRect>("page");
        QTest::addColumn<QRect>("picture");
        // Wider than the area: full width, centred from top to bottom.
        QTest::newRow("300x200 normal") << QSize(220, 200) << QSize(300, 200) << 0 << QRect(0, 27, 220, 146)
                                        << QRect(0, 27, 220, 146);
        // Narrower: full height, centred across.
        QTest::newRow("100x200 normal") << QSize(220, 200) << QSize(100, 200) << 0 << QRect(60, 0, 100, 200)
                                        << QRect(60, 0, 100, 200);
        // The page is 200 high and 200 * 2 / 3 = 133 wide, starting at (220 - 133) / 2 = 43. In it
        // the picture is 133 * 200 / 300 = 88 high, with its top at (200 - 88) / 2 = 56.
        QTest::newRow("300x200 portrait 2:3") << QSize(220, 200) << QSize(300, 200) << 1 << QRect(43, 0, 133, 200)
                                              << QRect(43, 56, 133, 88);
        // The page is 220 x 146 and the square picture takes its full height, so it starts at (220
        // - 146) / 2 = 37.
        QTest::newRow("300x300 landscape 3:2") << QSize(220, 200) << QSize(300, 300) << 3 << QRect(0, 27, 220, 146)
                                               << QRect(37, 27, 146, 146);
    }
    void previewFitsThePageAndThePicture()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, size);
        QFETCH(int, mode);
        QFETCH(QRect, page);
        QFETCH(QRect, picture);
        Desktop desktop(SaveValues(size.width(), size.height(), false));
        CustomSaveDialog* dialog = OpenSave(desktop);
        QVERIFY(dialog);
        Click(*dialog, MarginBox::kButtonNames[mode]);
        SavePreview* preview = dialog->Preview();
        // The layout follows the widget's size, so the area must be fixed before Layout is read.
        preview->setFixedSize(area);
        QCOMPARE(preview->Layout().page, page);
        QCOMPARE(preview->Layout().picture, picture);
        // Drawn so: grey around the page, black margins, the picture inside.
        const QImage drawn = preview->grab().toImage();
        // The bottom right corner has to be grey exactly when the page does not reach it, which is
        // so in all four rows.
        QCOMPARE(drawn.pixelColor(area.width() - 1, area.height() - 1) == QColor(127, 127, 127),
                 !page.contains(area.width() - 1, area.height() - 1));
        // Holds for the portrait row alone: the landscape page has its margins left and right, so
        // its top edge touches the picture.
        if (mode != 0 && page.top() < picture.top())
            QCOMPARE(drawn.pixelColor(page.center().x(), page.top()), QColor(Qt::black));
        dialog->reject();
    }

    void sizesOutOfRangeKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("0") << "0"
                           << QStringList{"Enter an integer between 1 and 4096.", "Invalid value for pixel"};
        QTest::newRow("5000") << "5000"
                              << QStringList{"Enter an integer between 1 and 4096.",
                                             "Maximum resolution for x and y is 4096"};
    }
    void sizesOutOfRangeKeepTheDialogOpen()
    {
        QFETCH(QString, x);
        QFETCH(QStringList, messages);
        Desktop desktop(SaveValues(300, 300, false));
        CustomSaveDialog* dialog = OpenSave(desktop);
        QVERIFY(dialog);
        Type(*dialog, customsavecontrol::kWidth, x);
        const QString path = desktop.Path(QStringLiteral("refused.png"));
        Confirm(*dialog, path);
        QCOMPARE(Messages(desktop), messages);
        QVERIFY(dialog->isVisible());
        QVERIFY(!desktop.Window().findChild<CalcProgressDialog*>());
        // The refused size must not reach the store: the seeded 300 is still there.
        QCOMPARE(desktop.Store().ReadInt("Bitmap", "XPixel", kAbsent), 300);
        QVERIFY(!QFile::exists(path));
        dialog->reject();
    }

    // The picture calculated anew at the size set, framed by the margins, in the file; the
    // values and the file's type are kept.
    void savesThePictureWithItsMargins_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<QSize>("saved");
        // A height of 300 becomes a width of 300 * 3 / 2 = 450; in the 3:4 row a width of 120
        // becomes a height of 120 * 4 / 3 = 160.
        QTest::newRow("landscape 3:2") << 3 << QSize(300, 300) << false << QSize(450, 300);
        QTest::newRow("normal antialiased") << 0 << QSize(90, 60) << true << QSize(90, 60);
        QTest::newRow("portrait 3:4") << 2 << QSize(120, 120) << false << QSize(120, 160);
    }
    void savesThePictureWithItsMargins()
    {
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QFETCH(bool, antialias);
        QFETCH(QSize, saved);
        // The seeds differ from what the row sets, so the sizes and the antialiasing found in the
        // store at the end were written by the dialog.
        Desktop desktop(SaveValues(50, 50, !antialias));
        CustomSaveDialog* dialog = OpenSave(desktop);
        QVERIFY(dialog);
        Type(*dialog, customsavecontrol::kWidth, QString::number(size.width()));
        Type(*dialog, customsavecontrol::kHeight, QString::number(size.height()));
        SetChecked(*dialog, customsavecontrol::kAntialias, antialias);
        Click(*dialog, MarginBox::kButtonNames[mode]);
        const QStringList filters = dialog->nameFilters();
        // indexOf wants the expression to match the whole filter, hence the .* at both ends. The
        // index is used twice: to select the filter and as the value expected in FilterLoad.
        const int png = static_cast<int>(filters.indexOf(QRegularExpression(QStringLiteral(".*\\*\\.png.*"))));
        QVERIFY(png >= 0);
        dialog->selectNameFilter(filters[png]);
        const QString path = desktop.Path(QStringLiteral("custom.png"));
        Confirm(*dialog, path);
        QVERIFY(WaitForProgress(desktop));
        QVERIFY2(desktop.ui.messages.empty(), qPrintable(Messages(desktop).join('\n')));
        const QImage file(path);
        QCOMPARE(file.size(), saved);
        Raster expected = RenderReference(desktop.ActiveDocument()->Tree().GetRoot(), size.width(), size.height(),
                                          antialias);
        unsigned a = 0;
        unsigned b = 0;
        if (MarginRatio(mode, a, b))
            AddAspectMargins(expected, a, b);
        // QImage's == is false for images of different formats, and the loader chooses the format
        // by the file, so it is converted first.
        QVERIFY(file.convertToFormat(QImage::Format_RGB32) == RasterToImage(expected));
        // The file carries the expression it was calculated from.
        PictureExpression carried;
        QVERIFY(ReadPictureExpression(path.toStdString(), carried));
        // Without this check two empty texts would pass as equal.
        QVERIFY(!carried.text.empty());
        QCOMPARE(carried.text, desktop.ActiveDocument()->PictureText());
        SettingsStore& store = desktop.Store();
        QCOMPARE(store.ReadInt("Bitmap", "XPixel", kAbsent), size.width());
        QCOMPARE(store.ReadInt("Bitmap", "YPixel", kAbsent), size.height());
        QCOMPARE(store.ReadInt("Bitmap", "AntiAlias", kAbsent), antialias ? 1 : 0);
        QCOMPARE(store.ReadInt("Bitmap", "Mode", kAbsent), mode);
        QCOMPARE(store.ReadInt("Bitmap", "FilterLoad", kAbsent), png);
    }

    // Aborted, the picture leaves no file behind, a former file of the name as it was, and
    // the type unkept.
    void abortLeavesNoFile_data()
    {
        QTest::addColumn<bool>("formerFile");
        // 0 clicks Abort, 1 presses Escape, 2 closes the window; with and without a former file
        // that makes six rows.
        QTest::addColumn<int>("how");
        for (const bool former : {false, true}) {
            const QByteArray name = former ? "former file, " : "new file, ";
            QTest::newRow(name + "Abort") << former << 0;
            QTest::newRow(name + "Escape") << former << 1;
            QTest::newRow(name + "close box") << former << 2;
        }
    }
    void abortLeavesNoFile()
    {
        QFETCH(bool, formerFile);
        QFETCH(int, how);
        // Largest size with antialiasing, so the calculation is still running when it is aborted.
        Desktop desktop(SaveValues(4096, 4096, true));
        const QByteArray former("not a picture, but the user's");
        const QString path = formerFile ? desktop.WriteFile(QStringLiteral("kept.png"), former)
                                        : desktop.Path(QStringLiteral("kept.png"));
        CustomSaveDialog* dialog = OpenSave(desktop);
        QVERIFY(dialog);
        Confirm(*dialog, path);
        // A former file is replaced only when the user agrees (the fake answers Yes).
        QCOMPARE(desktop.ui.questions.size(), formerFile ? size_t(1) : size_t(0));
        QPointer<CalcProgressDialog> progress = desktop.Window().findChild<CalcProgressDialog*>();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->GetEnding(), CalcProgressDialog::Ending::Running);
        if (how == 0)
            QTest::mouseClick(progress->findChild<QPushButton*>(QString::fromLatin1(progresscontrol::kAbort)),
                              Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(progress, Qt::Key_Escape);
        else
            progress->close();
        // Aborting may also delete the dialog, so a null pointer counts as done.
        QVERIFY(progress.isNull() || progress->GetEnding() == CalcProgressDialog::Ending::Aborted);
        // Time for a late result to be written, if the abort had not stopped it.
        QTest::qWait(100);
        if (formerFile) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), former);
        } else {
            QVERIFY(!QFile::exists(path));
        }
        QCOMPARE(desktop.Store().ReadInt("Bitmap", "FilterLoad", kAbsent), kAbsent);
        QVERIFY(desktop.ui.messages.empty());
    }

    void unknownExtensionIsTold()
    {
        Desktop desktop(SaveValues(40, 30, false));
        CustomSaveDialog* dialog = OpenSave(desktop);
        QVERIFY(dialog);
        const QString path = desktop.Path(QStringLiteral("picture.unknowntype"));
        Confirm(*dialog, path);
        // WaitForProgress also returns true when no progress dialog was found, so this holds
        // whether the extension is refused before or after the calculation.
        QVERIFY(WaitForProgress(desktop));
        QCOMPARE(desktop.ui.messages.size(), size_t(1));
        QCOMPARE(desktop.ui.messages[0].caption, QStringLiteral("TESU"));
        QVERIFY2(desktop.ui.messages[0].text.startsWith(QStringLiteral("Can not save bitmap \"%1\"").arg(path)),
                 qPrintable(desktop.ui.messages[0].text));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(desktop.Store().ReadInt("Bitmap", "FilterLoad", kAbsent), kAbsent);
    }

    // "%d % ready": the columns done in percent of the width, truncated.
    void progressShowsThePercentage_data()
    {
        // With a width of 500, column 1 is 0 %, 11 is 2 % (2.2), 491 is 98 % (98.2), 250 is 50 %
        // and 500 is 100 %.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("percent");
        for (const int columns : {1, 11, 491, 250, 500})
            QTest::newRow(QByteArray::number(columns)) << columns << columns * 100 / 500;
    }
    void progressShowsThePercentage()
    {
        QFETCH(int, columns);
        QFETCH(int, percent);
        Desktop desktop;
        CalcProgressDialog::Job job;
        job.fileName = desktop.Path(QStringLiteral("progress.png"));
        job.width = 500;
        job.height = 500;
        job.antialias = true;
        CalcProgressDialog dialog(desktop.Window(), *desktop.ActiveDocument(), job, &desktop.Window());
        // The job has the full path, the title only the file's name.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Calculating progress.png"));
        auto* text = dialog.findChild<QLabel*>(QString::fromLatin1(progresscontrol::kText));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("0 % ready"));
        dialog.ShowProgress(columns);
        QCOMPARE(text->text(), QStringLiteral("%1 % ready").arg(percent));
        // The bar counts columns, not percent: after 11 columns it stands at 11 while the text
        // says 2 %.
        QCOMPARE(dialog.findChild<QProgressBar*>(QString::fromLatin1(progresscontrol::kBar))->value(), columns);
        dialog.reject();
        QCOMPARE(dialog.GetEnding(), CalcProgressDialog::Ending::Aborted);
    }
};

QTEST_MAIN(CustomSaveTest)
#include "customsave_widgettest.moc"
