// Runs from the batch dialog: the files a run writes, its feedback and preview, Abort, the
// overwrite prompt's answers, rendering a folder's files, refused runs and failures, and the
// main window's command that opens the dialog.
#include "batchdialogtesting.h"
#include "commands.h"
#include "elidedpathlabel.h"
#include "mathsfingerprint.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

#include <QDateTime>
#include <QRegularExpression>

using namespace batchdialogtesting;

Q_DECLARE_METATYPE(BatchEnd)

namespace {

// The overwrite answers of a row, one letter each: Yes, All (Yes to All), No, Cancel.
std::deque<OverwriteAnswer> Answers(const QString& letters)
{
    std::deque<OverwriteAnswer> answers;
    for (QChar letter : letters) {
        switch (letter.toLatin1()) {
        case 'Y': answers.push_back(OverwriteAnswer::Yes); break;
        case 'A': answers.push_back(OverwriteAnswer::YesToAll); break;
        case 'N': answers.push_back(OverwriteAnswer::No); break;
        default: answers.push_back(OverwriteAnswer::Cancel); break;
        }
    }
    return answers;
}

QString FileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The picture scaled to the preview's size by dropping and repeating pixels.
QImage NearestScaled(const QImage& picture, int width, int height)
{
    QImage scaled(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            scaled.setPixel(x, y, picture.pixel(x * picture.width() / width, y * picture.height() / height));
    return scaled;
}

QLabel* Label(BatchDialog& dialog, const QString& id)
{
    return dialog.ControlAs<QLabel>(id);
}

} // namespace

class BatchRunTest : public QObject {
    Q_OBJECT
private slots:
    // A run from new random expressions: the names, the sizes with margins, where the ".tesu"
    // files go, and the preview of the last picture.
    void runWritesTheFiles_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<bool>("saveCopy");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("pictures");   // in the bitmap folder
        QTest::addColumn<QStringList>("tesuFiles");  // in the Tesu folder
        QTest::addColumn<QSize>("saved");
        QTest::addColumn<QSize>("preview");
        const QStringList three = {"TesuPic000001.bmp", "TesuPic000002.bmp", "TesuPic000003.bmp"};
        const QStringList threeTesu = {"TesuPic000001.tesu", "TesuPic000002.tesu", "TesuPic000003.tesu"};
        QTest::newRow("plain") << 0 << 16 << 12 << "TesuPic" << "0" << false << "*.bmp" << three << threeTesu
                               << QSize(16, 12) << QSize(100, 100);
        QTest::newRow("portrait (2:3) adds margins") << 1 << 20 << 20 << "TesuPic" << "0" << false << "*.bmp" << three
                                                     << threeTesu << QSize(20, 30) << QSize(100, 150);
        QTest::newRow("portrait (3:4)") << 2 << 30 << 30 << "TesuPic" << "0" << false << "*.bmp" << three << threeTesu
                                        << QSize(30, 40) << QSize(100, 133);
        QTest::newRow("landscape (3:2)") << 3 << 20 << 20 << "TesuPic" << "0" << false << "*.bmp" << three
                                         << threeTesu << QSize(30, 20) << QSize(150, 100);
        QTest::newRow("landscape (4:3) of a 4:3 picture") << 4 << 40 << 30 << "TesuPic" << "0" << false << "*.bmp"
                                                          << three << threeTesu << QSize(40, 30) << QSize(133, 100);
        QTest::newRow("prefix, offset and type")
            << 0 << 8 << 8 << "Wall" << "1000" << false << "*.png"
            << QStringList{"Wall001001.png", "Wall001002.png", "Wall001003.png"}
            << QStringList{"Wall001001.tesu", "Wall001002.tesu", "Wall001003.tesu"} << QSize(8, 8) << QSize(100, 100);
        QTest::newRow("save copy") << 0 << 8 << 8 << "TesuPic" << "0" << true << "*.bmp" << (three + threeTesu)
                                   << QStringList{} << QSize(8, 8) << QSize(100, 100);
    }

    void runWritesTheFiles()
    {
        QFETCH(int, margin);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, prefix);
        QFETCH(QString, offset);
        QFETCH(bool, saveCopy);
        QFETCH(QString, type);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, tesuFiles);
        QFETCH(QSize, saved);
        QFETCH(QSize, preview);
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp, x, y);
        rig.Store().WriteInt("Batch", "Mode", margin);
        rig.Store().WriteInt("Batch", "TesuCopy", saveCopy ? 1 : 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kPrefix, prefix);
        Type(dialog, batchcontrol::kOffset, offset);
        Type(dialog, batchcontrol::kCount, QStringLiteral("3"));
        SelectType(dialog, type);

        Click(dialog, batchcontrol::kCreate);
        QVERIFY(dialog.IsRunning());
        // The run counts against 3 and names a picture of its own. A worker may have finished
        // the first picture while the run started (its report is handed over as Create
        // returns), so the count may have begun.
        const QString line = Label(dialog, batchcontrol::kProgressLine)->text();
        const QRegularExpressionMatch counted =
            QRegularExpression(QStringLiteral("^(\\d) pictures? of 3 ready \\((\\d+)%\\)$")).match(line);
        QVERIFY2(counted.hasMatch(), qPrintable(line));
        QCOMPARE(counted.captured(2).toInt(), counted.captured(1).toInt() * 100 / 3);
        const QString named = dialog.ControlAs<ElidedPathLabel>(batchcontrol::kPictureName)->text();
        QVERIFY2(named.startsWith(bmp + "/") && pictures.contains(named.mid(bmp.size() + 1)), qPrintable(named));
        QCOMPARE(dialog.ControlAs<QProgressBar>(batchcontrol::kPictureBar)->maximum(), x);
        QCOMPARE(dialog.ControlAs<QProgressBar>(batchcontrol::kBatchBar)->maximum(), 3);
        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));

        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QVERIFY(rig.desktop.ui.messages.empty());
        QVERIFY(rig.prompts.asked.empty());
        pictures.sort();
        QCOMPARE(Entries(bmp), pictures);
        QCOMPARE(Entries(tesu), tesuFiles);
        for (const QString& name : Entries(bmp)) {
            if (!name.endsWith(QStringLiteral(".tesu")))
                QCOMPARE(QImage(bmp + "/" + name).size(), saved);
        }
        QCOMPARE(Label(dialog, batchcontrol::kProgressLine)->text(), QStringLiteral("3 pictures of 3 ready (100%)"));
        QVERIFY2(Label(dialog, batchcontrol::kTimeLine)->text().startsWith(QStringLiteral("done in 0 minutes ")),
                 qPrintable(Label(dialog, batchcontrol::kTimeLine)->text()));
        QCOMPARE(dialog.ControlAs<ElidedPathLabel>(batchcontrol::kPictureName)->text(), QString());

        // The preview is the last picture, margins and all, scaled without smoothing.
        const QStringList images = pictures.filter(QRegularExpression(QStringLiteral("\\.(bmp|png)$")));
        const QString last = bmp + "/" + images.last();
        const QImage lastPicture = QImage(last).convertToFormat(QImage::Format_RGB32);
        const QImage shown = dialog.PreviewImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), preview);
        QCOMPARE(shown, NearestScaled(lastPicture, preview.width(), preview.height()));
    }

    // Abort during a long picture: the run stops as soon as the calculation has, the window
    // answering meanwhile; nothing of that picture is written, the controls are usable, and
    // the next run starts at number 1 again.
    void abortStopsTheRun()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp, 4096, 4096);
        rig.Store().WriteInt("Batch", "AntiAlias", 1);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("5"));
        Click(dialog, batchcontrol::kCreate);
        QVERIFY(dialog.IsRunning());
        // The calculation runs on its worker and reports while the dialog goes on answering.
        auto* pictureBar = dialog.ControlAs<QProgressBar>(batchcontrol::kPictureBar);
        QVERIFY(WaitUntil([pictureBar] { return pictureBar->value() > 0; }));
        QVERIFY(dialog.IsRunning());

        Click(dialog, batchcontrol::kAbort);
        // Abort is asked for once; the run ends when its worker has reported its end.
        QVERIFY(!dialog.Control(batchcontrol::kAbort)->isEnabled());
        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Aborted);
        // No seconds remaining of a run that is over: it says it was aborted.
        QVERIFY2(Label(dialog, batchcontrol::kTimeLine)->text().startsWith(QStringLiteral("aborted after 0 minutes ")),
                 qPrintable(Label(dialog, batchcontrol::kTimeLine)->text()));
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        QVERIFY(dialog.Control(batchcontrol::kOk)->isEnabled());
        QVERIFY(!dialog.Control(batchcontrol::kAbort)->isEnabled());
        QCOMPARE(pictureBar->value(), 0);
        // The worker's last report changes nothing.
        QCoreApplication::processEvents();
        QVERIFY(!dialog.IsRunning());
        QCOMPARE(Entries(bmp), QStringList{});
        QCOMPARE(Entries(tesu), QStringList{});

        Click(dialog, batchcontrol::kAntialias);
        Type(dialog, batchcontrol::kWidth, QStringLiteral("8"));
        Type(dialog, batchcontrol::kHeight, QStringLiteral("8"));
        Type(dialog, batchcontrol::kCount, QStringLiteral("1"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QCOMPARE(Entries(bmp), QStringList{"TesuPic000001.bmp"});
        QVERIFY(rig.desktop.ui.messages.empty());
    }

    // Two pictures whose files exist already: the questions asked, in order, one per picture
    // naming its existing files, and the files the answers replace. Answers: Yes, All (Yes to
    // All), No, Cancel. A picture's files are replaced together or not at all.
    void overwriteAnswers_data()
    {
        QTest::addColumn<bool>("prompt");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("asked");      // the questions, their files joined by "+"
        QTest::addColumn<QStringList>("replaced");   // written anew, of the existing files
        QTest::addColumn<QStringList>("made");       // written, of the files that were not there
        QTest::addColumn<BatchEnd>("end");
        QTest::addColumn<bool>("boxAfter");
        const QStringList all = {"TesuPic000001.bmp", "TesuPic000001.tesu", "TesuPic000002.bmp", "TesuPic000002.tesu"};
        const QStringList pairs = {"TesuPic000001.bmp+TesuPic000001.tesu", "TesuPic000002.bmp+TesuPic000002.tesu"};
        QTest::newRow("Yes each time") << true << all << "YY" << pairs << all << QStringList{} << BatchEnd::Done << true;
        QTest::newRow("Yes to All at the first") << true << all << "A" << pairs.mid(0, 1) << all << QStringList{}
                                                 << BatchEnd::Done << false;
        QTest::newRow("Yes to All for the second") << true << all << "YA" << pairs << all << QStringList{}
                                                   << BatchEnd::Done << false;
        QTest::newRow("No for the first, Yes for the second")
            << true << all << "NY" << pairs << all.mid(2) << QStringList{} << BatchEnd::Done << true;
        QTest::newRow("No each time") << true << all << "NN" << pairs << QStringList{} << QStringList{}
                                      << BatchEnd::Done << true;
        QTest::newRow("Cancel at the first") << true << all << "C" << pairs.mid(0, 1) << QStringList{}
                                             << QStringList{} << BatchEnd::Cancelled << true;
        QTest::newRow("Yes, then Cancel") << true << all << "YC" << pairs << all.mid(0, 2) << QStringList{}
                                          << BatchEnd::Cancelled << true;
        // A kept picture gets no new .tesu file beside it, a kept .tesu file no new picture.
        QTest::newRow("No for a picture without its tesu file")
            << true << QStringList{"TesuPic000001.bmp"} << "N" << QStringList{"TesuPic000001.bmp"} << QStringList{}
            << QStringList{"TesuPic000002.bmp", "TesuPic000002.tesu"} << BatchEnd::Done << true;
        QTest::newRow("No for a tesu file without its picture")
            << true << QStringList{"TesuPic000001.tesu"} << "N" << QStringList{"TesuPic000001.tesu"} << QStringList{}
            << QStringList{"TesuPic000002.bmp", "TesuPic000002.tesu"} << BatchEnd::Done << true;
        QTest::newRow("Yes for a picture without its tesu file")
            << true << QStringList{"TesuPic000001.bmp"} << "Y" << QStringList{"TesuPic000001.bmp"}
            << QStringList{"TesuPic000001.bmp"} << all.mid(1) << BatchEnd::Done << true;
        QTest::newRow("no prompt") << false << all << "" << QStringList{} << all << QStringList{} << BatchEnd::Done
                                   << false;
    }

    void overwriteAnswers()
    {
        QFETCH(bool, prompt);
        QFETCH(QStringList, existing);
        QFETCH(QString, answers);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, replaced);
        QFETCH(QStringList, made);
        QFETCH(BatchEnd, end);
        QFETCH(bool, boxAfter);
        DialogRig rig;
        // One folder for both, so that every file of the run is in one list.
        const QString folder = rig.Folder(QStringLiteral("out"));
        rig.StoreSmallRun(folder, folder);
        rig.Store().WriteInt("Batch", "NoOverwrite", prompt ? 1 : 0);
        const QStringList all = {"TesuPic000001.bmp", "TesuPic000001.tesu", "TesuPic000002.bmp", "TesuPic000002.tesu"};
        for (const QString& name : existing)
            WriteText(folder + "/" + name, "old");
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        rig.prompts.overwriteAnswers = Answers(answers);
        bool lockedWhileAsking = true;
        rig.prompts.whileAsking = [&](const QStringList&) {
            lockedWhileAsking = lockedWhileAsking && dialog.IsRunning() && !dialog.Control(batchcontrol::kOk)->isEnabled() &&
                                !dialog.Control(batchcontrol::kCreate)->isEnabled();
        };
        QVERIFY(RunToEnd(dialog));

        QStringList askedNames;
        for (const QStringList& question : rig.prompts.asked) {
            QStringList names;
            for (const QString& path : question) {
                QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
                names << FileName(path);
            }
            askedNames << names.join(QLatin1Char('+'));
        }
        QCOMPARE(askedNames, asked);
        QVERIFY(lockedWhileAsking);
        QCOMPARE(dialog.LastEnd(), end);
        QStringList replacedNames, madeNames;
        for (const QString& name : all) {
            if (existing.contains(name) && Contents(folder + "/" + name) != "old")
                replacedNames << name;
            if (!existing.contains(name) && QFileInfo::exists(folder + "/" + name))
                madeNames << name;
        }
        QCOMPARE(replacedNames, replaced);
        QCOMPARE(madeNames, made);
        QCOMPARE(Button(dialog, batchcontrol::kOverwrite)->isChecked(), boxAfter);
        QVERIFY(rig.desktop.ui.messages.empty());
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        // The time line tells how the run ended: its time when done, that it was cancelled
        // otherwise (never the seconds that would have remained).
        const QString timeLine = Label(dialog, batchcontrol::kTimeLine)->text();
        QVERIFY2(timeLine.startsWith(end == BatchEnd::Done ? QStringLiteral("done in 0 minutes ")
                                                           : QStringLiteral("cancelled after 0 minutes ")),
                 qPrintable(timeLine));
    }

    // The bar "Progress of bitmap" follows each picture: from 0 up, full when the picture is
    // done (however quick), from 0 again with the next, and empty when the run is over.
    void pictureBarFollowsEachPicture()
    {
        DialogRig rig;
        const QString folder = rig.Folder(QStringLiteral("out"));
        rig.StoreSmallRun(folder, folder, 120, 100);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("3"));
        auto* bar = dialog.ControlAs<QProgressBar>(batchcontrol::kPictureBar);
        QList<int> values;
        connect(bar, &QProgressBar::valueChanged, &dialog, [&values](int value) { values << value; });
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(bar->maximum(), 120);
        QCOMPARE(values.count(120), qsizetype(3));
        // Within each picture the bar only grows.
        for (int i = 1; i < values.size(); ++i)
            QVERIFY2(values[i] >= values[i - 1] || values[i] == 0, qPrintable(QString::number(i)));
        QCOMPARE(bar->value(), 0);
    }

    // The fields of a run are stored when Create starts it, as OK stores them: closing the
    // dialog with Cancel or Escape afterwards keeps the settings of the files on disk.
    void fieldsOfARunAreStoredWhenItStarts_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void fieldsOfARunAreStoredWhenItStarts()
    {
        QFETCH(bool, escape);
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp);
        rig.Store().WriteInt("Batch", "KeepAspect", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kPrefix, QStringLiteral("Run"));
        Type(dialog, batchcontrol::kWidth, QStringLiteral("9"));
        Type(dialog, batchcontrol::kCount, QStringLiteral("1"));
        Click(dialog, batchcontrol::kAntialias);
        SelectType(dialog, QStringLiteral("*.png"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(Entries(bmp), QStringList{"Run000001.png"});
        // A field changed after the run is not stored by Cancel.
        Type(dialog, batchcontrol::kPrefix, QStringLiteral("Later"));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            Click(dialog, batchcontrol::kCancel);
        QVERIFY(!dialog.isVisible());
        BatchDialog& again = rig.Open();
        QCOMPARE(Shown(again, batchcontrol::kPrefix), QStringLiteral("Run"));
        QCOMPARE(Shown(again, batchcontrol::kWidth), QStringLiteral("9"));
        QCOMPARE(Shown(again, batchcontrol::kAntialias), QStringLiteral("1"));
        QCOMPARE(Shown(again, batchcontrol::kType), QStringLiteral("*.png"));
        QCOMPARE(rig.Store().ReadString("Batch", "Filename", ""), std::string("Run"));
    }

    // While the question about a picture is open, the progress line counts only the pictures
    // whose files are written, not the one asked about.
    void progressLineCountsOnlyFinishedPictures()
    {
        DialogRig rig;
        const QString folder = rig.Folder(QStringLiteral("out"));
        rig.StoreSmallRun(folder, folder);
        for (const char* name : {"TesuPic000001.bmp", "TesuPic000002.bmp"})
            WriteText(folder + "/" + QString::fromLatin1(name), "old");
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        QStringList shown;
        rig.prompts.whileAsking = [&](const QStringList&) { shown << Label(dialog, batchcontrol::kProgressLine)->text(); };
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(shown, (QStringList{"0 pictures of 2 ready (0%)", "1 picture of 2 ready (50%)"}));
        QCOMPARE(Label(dialog, batchcontrol::kProgressLine)->text(), QStringLiteral("2 pictures of 2 ready (100%)"));
    }

    // Rendering a folder's files: the number of pictures becomes the number found, the file
    // being rendered shows beside its label while the run goes on, oldest file first.
    void existingFilesOldestFirst()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp, 8, 8);
        rig.Store().WriteInt("Batch", "CreateMode", 1);
        // Black, mid grey and white pictures, written in that order, listed by name otherwise.
        const QDateTime nine = QDateTime::fromSecsSinceEpoch(1700000000);
        const std::pair<const char*, QByteArray> files[] = {
            {"c.tesu", "BW[-1]"}, {"a.tesu", "BW[0]"}, {"b.tesu", "BW[1]"}};
        int hour = 0;
        for (const auto& [name, text] : files) {
            const QString path = tesu + "/" + QString::fromLatin1(name);
            WriteText(path, text);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(nine.addSecs(3600 * hour++), QFileDevice::FileModificationTime));
        }
        BatchDialog& dialog = rig.Open();
        QVERIFY(!dialog.Control(batchcontrol::kTesuFileLabel)->isVisible());
        Click(dialog, batchcontrol::kCreate);
        QVERIFY(dialog.IsRunning());
        QCOMPARE(Shown(dialog, batchcontrol::kCount), QStringLiteral("3"));
        QVERIFY(dialog.Control(batchcontrol::kTesuFileLabel)->isVisible());
        QCOMPARE(dialog.ControlAs<ElidedPathLabel>(batchcontrol::kTesuFile)->text(), tesu + "/c.tesu");
        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));

        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QVERIFY(rig.desktop.ui.messages.empty());
        QCOMPARE(Entries(bmp), (QStringList{"TesuPic000001.bmp", "TesuPic000002.bmp", "TesuPic000003.bmp"}));
        int previous = -1;
        for (const QString& name : Entries(bmp)) {
            const int grey = qRed(QImage(bmp + "/" + name).pixel(4, 4));
            QVERIFY2(grey > previous, qPrintable(name));
            previous = grey;
        }
        QVERIFY(!dialog.Control(batchcontrol::kTesuFileLabel)->isVisible());
        QCOMPARE(dialog.ControlAs<ElidedPathLabel>(batchcontrol::kTesuFile)->text(), QString());
        QCOMPARE(Label(dialog, batchcontrol::kProgressLine)->text(), QStringLiteral("3 pictures of 3 ready (100%)"));
        // The number of pictures field was not for typing in this mode, and stays so.
        QVERIFY(!dialog.Control(batchcontrol::kCount)->isEnabled());
    }

    // Runs that do not start: the message, the fields as they were, no file, no lock.
    void refusedRuns_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("noType");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("count");
        QTest::newRow("X above 4096") << 0 << "5000" << "10" << false << "Maximum resolution for x and y is 4096"
                                      << "Tesu" << "2";
        QTest::newRow("Y of 4097") << 0 << "10" << "4097" << false << "Maximum resolution for x and y is 4096"
                                   << "Tesu" << "2";
        QTest::newRow("X of 0") << 0 << "0" << "10" << false << "Minimum resolution for x and y is 1" << "Tesu"
                                << "2";
        QTest::newRow("no type selected") << 0 << "10" << "10" << true
                                          << "No bitmap type selected: choose the type of the pictures" << "Tesu"
                                          << "2";
        QTest::newRow("no tesu files") << 1 << "10" << "10" << false << "No Tesu files in directory" << "TESU" << "0";
    }

    void refusedRuns()
    {
        QFETCH(int, mode);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(bool, noType);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, count);
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp);
        rig.Store().WriteInt("Batch", "KeepAspect", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        Type(dialog, batchcontrol::kWidth, x);
        Type(dialog, batchcontrol::kHeight, y);
        if (mode == 1)
            Click(dialog, batchcontrol::kModeFiles);
        if (noType)
            dialog.ControlAs<QComboBox>(batchcontrol::kType)->setCurrentIndex(-1);
        Click(dialog, batchcontrol::kCreate);

        QVERIFY(!dialog.IsRunning());
        QCOMPARE(dialog.LastEnd(), BatchEnd::Refused);
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        QCOMPARE(rig.desktop.ui.messages[0].text, message);
        QCOMPARE(rig.desktop.ui.messages[0].caption, caption);
        QCOMPARE(Shown(dialog, batchcontrol::kWidth), x);
        QCOMPARE(Shown(dialog, batchcontrol::kHeight), y);
        QCOMPARE(Shown(dialog, batchcontrol::kCount), count);
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        QVERIFY(!dialog.Control(batchcontrol::kAbort)->isEnabled());
        QCOMPARE(Label(dialog, batchcontrol::kProgressLine)->text(), QStringLiteral("0 pictures ready"));
        QCoreApplication::processEvents();
        QCOMPARE(Entries(bmp), QStringList{});
        QCOMPARE(Entries(tesu), QStringList{});
        // Nothing is made for a run that does not start, not even its manifest.
        QCOMPARE(QDir(bmp).entryList(QDir::Files), QStringList{});
    }

    // 4096 itself is accepted.
    void largestSizeIsAccepted()
    {
        DialogRig rig;
        const QString folder = rig.Folder(QStringLiteral("out"));
        rig.StoreSmallRun(folder, folder, 4096, 1);
        rig.Store().WriteInt("Batch", "KeepAspect", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("1"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QVERIFY(rig.desktop.ui.messages.empty());
        QCOMPARE(QImage(folder + "/TesuPic000001.bmp").size(), QSize(4096, 1));
    }

    // A number field without a number at Create: its message, then the run goes on with that
    // field and those read after it as they were.
    void createWithAFieldThatHoldsNoNumber_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QSize>("size");
        QTest::newRow("offset") << QString(batchcontrol::kOffset) << "Enter a positive integer."
                                << QStringList{"TesuPic000001.bmp", "TesuPic000002.bmp"} << QSize(6, 5);
        QTest::newRow("X: Y and offset keep their values too")
            << QString(batchcontrol::kWidth) << "Enter an integer." << QStringList{"TesuPic000001.bmp", "TesuPic000002.bmp"}
            << QSize(16, 12);
    }

    void createWithAFieldThatHoldsNoNumber()
    {
        QFETCH(QString, id);
        QFETCH(QString, message);
        QFETCH(QStringList, pictures);
        QFETCH(QSize, size);
        DialogRig rig;
        const QString folder = rig.Folder(QStringLiteral("out"));
        rig.StoreSmallRun(folder, folder);
        rig.Store().WriteInt("Batch", "KeepAspect", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        Type(dialog, batchcontrol::kWidth, QStringLiteral("6"));
        Type(dialog, batchcontrol::kHeight, QStringLiteral("5"));
        Type(dialog, batchcontrol::kOffset, QStringLiteral("50"));
        Type(dialog, id, QString());
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        QCOMPARE(rig.desktop.ui.messages[0].text, message);
        QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("Tesu"));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QStringList bitmaps = Entries(folder).filter(QStringLiteral(".bmp"));
        QCOMPARE(bitmaps, pictures);
        QCOMPARE(QImage(folder + "/" + bitmaps[0]).size(), size);
    }

    // A missing picture folder is made, as the command line makes it.
    void missingPictureFolderIsMade()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString missing = rig.desktop.Path(QStringLiteral("missing/and/deeper"));
        rig.StoreSmallRun(tesu, missing);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        QVERIFY(rig.desktop.ui.messages.empty());
        QCOMPARE(Entries(missing), (QStringList{"TesuPic000001.bmp", "TesuPic000002.bmp"}));
        QCOMPARE(Entries(tesu), (QStringList{"TesuPic000001.tesu", "TesuPic000002.tesu"}));
    }

    // A run whose first picture cannot be written (its name is too long for the file system)
    // leaves none of the folders it made, nor a manifest; a folder that was there stays.
    void runFailingAtItsFirstPictureLeavesNothingItMade()
    {
        DialogRig rig;
        const QString tesu = rig.desktop.Path(QStringLiteral("new/tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("2"));
        Type(dialog, batchcontrol::kPrefix, QString(300, QLatin1Char('P')));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Failed);
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        QVERIFY2(rig.desktop.ui.messages[0].text.startsWith(QStringLiteral("Can not save bitmap")),
                 qPrintable(rig.desktop.ui.messages[0].text));
        QVERIFY(!QFileInfo::exists(rig.desktop.Path(QStringLiteral("new"))));
        QVERIFY(QFileInfo(bmp).isDir());
        QCOMPARE(QDir(bmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    // A picture folder that cannot be made (a file stands where one of its folders would) stops
    // the run before anything is written, with a message that names it and says why.
    void pictureFolderThatCannotBeMadeStopsTheRun()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString plain = rig.desktop.Path(QStringLiteral("plain"));
        WriteText(plain, "a file, not a folder");
        const QString bmp = plain + QStringLiteral("/pictures");
        rig.StoreSmallRun(tesu, bmp);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("3"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Failed);
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        const QString expected = QStringLiteral("Can not make the folder \"%1\"\n").arg(bmp);
        QVERIFY2(rig.desktop.ui.messages[0].text.startsWith(expected), qPrintable(rig.desktop.ui.messages[0].text));
        QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("TESU"));
        QCOMPARE(Entries(tesu), QStringList{});
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        QVERIFY(dialog.Control(batchcontrol::kOk)->isEnabled());
    }

    // A picture that cannot be written (a folder stands in its place) stops the run with the
    // message naming it, and its .tesu file is not written either; the time line says that
    // the run failed.
    void unwritablePictureStopsTheRun()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.Folder(QStringLiteral("bmp/TesuPic000002.bmp"));
        rig.StoreSmallRun(tesu, bmp);
        rig.Store().WriteInt("Batch", "NoOverwrite", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("3"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Failed);
        QCOMPARE(rig.desktop.ui.messages.size(), size_t(1));
        const QString expected = QStringLiteral("Can not save bitmap \"%1/TesuPic000002.bmp\"").arg(bmp);
        QVERIFY2(rig.desktop.ui.messages[0].text.startsWith(expected), qPrintable(rig.desktop.ui.messages[0].text));
        QCOMPARE(rig.desktop.ui.messages[0].caption, QStringLiteral("TESU"));
        QCOMPARE(Entries(tesu), QStringList{"TesuPic000001.tesu"});
        QCOMPARE(Label(dialog, batchcontrol::kProgressLine)->text(), QStringLiteral("1 picture of 3 ready (33%)"));
        QVERIFY2(Label(dialog, batchcontrol::kTimeLine)->text().startsWith(QStringLiteral("failed after 0 minutes ")),
                 qPrintable(Label(dialog, batchcontrol::kTimeLine)->text()));
        QVERIFY(dialog.Control(batchcontrol::kCreate)->isEnabled());
        QVERIFY(dialog.Control(batchcontrol::kOk)->isEnabled());
    }

    // Every type of the list can be written: a run of one picture in each writes it, with the
    // type's extension.
    void everyListedTypeIsWritten()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp, 8, 8);
        rig.Store().WriteInt("Batch", "NoOverwrite", 0);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("1"));
        auto* list = dialog.ControlAs<QComboBox>(batchcontrol::kType);
        QVERIFY(list->count() > 0);
        for (int i = 0; i < list->count(); ++i) {
            const QString type = list->itemText(i);
            list->setCurrentIndex(i);
            QVERIFY(RunToEnd(dialog));
            const QString said = rig.desktop.ui.messages.empty() ? QString() : rig.desktop.ui.messages[0].text;
            QVERIFY2(dialog.LastEnd() == BatchEnd::Done && said.isEmpty(), qPrintable(type + ": " + said));
            const QString picture = bmp + QStringLiteral("/TesuPic000001") + type.mid(1);
            QVERIFY2(QFileInfo(picture).size() > 0, qPrintable(picture));
        }
    }

    // Every run writes a manifest beside its pictures, as the command line does: its header
    // and one line per picture written, with the run's size and margins and this machine's
    // maths library.
    void runWritesAManifest()
    {
        DialogRig rig;
        const QString tesu = rig.Folder(QStringLiteral("tesu"));
        const QString bmp = rig.Folder(QStringLiteral("bmp"));
        rig.StoreSmallRun(tesu, bmp, 20, 20);
        rig.Store().WriteInt("Batch", "Mode", 1);
        BatchDialog& dialog = rig.Open();
        Type(dialog, batchcontrol::kCount, QStringLiteral("3"));
        QVERIFY(RunToEnd(dialog));
        QCOMPARE(dialog.LastEnd(), BatchEnd::Done);
        const QStringList lines = Manifest(bmp);
        QCOMPARE(lines.size(), qsizetype(4));
        QCOMPARE(lines[0], QStringLiteral("number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\tmaths"));
        for (int k = 1; k <= 3; ++k) {
            const QStringList cells = lines[k].split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), qsizetype(9));
            QCOMPARE(cells[0], QString::number(k));
            QCOMPARE(cells[1], bmp + QStringLiteral("/TesuPic00000%1.bmp").arg(k));
            QCOMPARE(cells[2], tesu + QStringLiteral("/TesuPic00000%1.tesu").arg(k));
            QCOMPARE(cells[3], QString());   // no seed: the dialog's generator is not seeded by the user
            QCOMPARE(cells.mid(4, 3), (QStringList{"20x20", "0", "portrait-2:3"}));
            QCOMPARE(cells[8], QString::fromStdString(MathsFingerprint()));
        }
        QVERIFY(Manifest(tesu).isEmpty());
    }

    // A long picture path is shortened in its middle and does not widen the dialog.
    void longPictureNameIsShortened()
    {
        DialogRig rig;
        QString deep = QStringLiteral("pictures");
        for (int i = 0; i < 12; ++i)
            deep += QStringLiteral("/a-rather-long-folder-name-%1").arg(i);
        const QString bmp = rig.Folder(deep);
        rig.StoreSmallRun(bmp, bmp);
        BatchDialog& dialog = rig.Open();
        const int width = dialog.width();
        Type(dialog, batchcontrol::kCount, QStringLiteral("1"));
        Click(dialog, batchcontrol::kCreate);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto* name = dialog.ControlAs<ElidedPathLabel>(batchcontrol::kPictureName);
        QCOMPARE(name->text(), bmp + "/TesuPic000001.bmp");
        QCOMPARE(name->toolTip(), name->text());
        const QString shown = name->shownText();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("TesuPic000001.bmp")), qPrintable(shown));
        QCOMPARE(dialog.width(), width);
        QVERIFY(WaitUntil([&dialog] { return !dialog.IsRunning(); }));
    }

    // "&Batch Creation..." opens the dialog, modal over the main window, with or without a
    // document, once; it goes when it closes.
    void commandOpensTheDialog_data()
    {
        QTest::addColumn<bool>("document");
        QTest::newRow("with a document") << true;
        QTest::newRow("without a document") << false;
    }

    void commandOpensTheDialog()
    {
        QFETCH(bool, document);
        Desktop desktop;
        MainWindow& frame = desktop.Window();
        if (!document)
            frame.Trigger(command::kCloseAll);
        QAction* batch = frame.Action(command::kBatch);
        QVERIFY(batch->isEnabled());
        QVERIFY(frame.MenuOf(QStringLiteral("&File"))->actions().contains(batch));
        frame.Trigger(command::kBatch);
        auto* dialog = frame.findChild<BatchDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->parentWidget(), &frame);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Batch creation"));
        // Once only.
        frame.Trigger(command::kBatch);
        QCOMPARE(frame.findChildren<BatchDialog*>().size(), 1);

        QTest::mouseClick(dialog->ControlAs<QAbstractButton>(batchcontrol::kCancel), Qt::LeftButton);
        QVERIFY(WaitUntil([&frame] { return frame.findChild<BatchDialog*>() == nullptr; }));
    }
};

QTEST_MAIN(BatchRunTest)
#include "batchrun_widgettest.moc"
