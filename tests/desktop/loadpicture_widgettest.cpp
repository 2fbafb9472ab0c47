// The Load picture and Unload picture commands: the status pane, the documents that use the
// picture, and pictures larger than 4096 or than Qt's own allocation limit.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "inputpicture.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "raster.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>

#include <cstdint>

namespace {

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray LittleEndian32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    const QByteArray body = type + data;
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body + BigEndian32(Crc32(body));
}

// A well-formed PNG whose header claims width x height pixels of 8-bit RGBA, with a few
// bytes of pixel data: a reader gets as far as allocating the picture.
QByteArray PngHeader(std::uint32_t width, std::uint32_t height)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x06\x00\x00\x00", 5));
    file += PngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    file += PngChunk("IEND", QByteArray());
    return file;
}

// A BMP whose header claims width x height pixels of 32 bits, with a few bytes of pixels.
QByteArray BmpHeader(std::uint32_t width, std::uint32_t height)
{
    QByteArray info = LittleEndian32(40) + LittleEndian32(width) + LittleEndian32(height);
    info += QByteArray("\x01\x00\x20\x00", 4);   // one plane, 32 bits
    info += LittleEndian32(0) + LittleEndian32(0) + LittleEndian32(2835) + LittleEndian32(2835) +
            LittleEndian32(0) + LittleEndian32(0);
    QByteArray file = "BM" + LittleEndian32(54 + 16) + LittleEndian32(0) + LittleEndian32(54);
    return file + info + QByteArray(16, '\x7f');
}

} // namespace

class LoadPictureTest : public QObject {
    Q_OBJECT
private slots:
    // A ".tesu" file ends a picture's name at "," or "]": such a picture, chosen or dropped,
    // is refused with the reason, and the picture loaded before stays.
    void pictureThatAFileCannotNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("comma, Load picture") << QStringLiteral("a,b.png") << false;
        QTest::newRow("bracket, Load picture") << QStringLiteral("a]b.png") << false;
        QTest::newRow("comma, dropped") << QStringLiteral("a,b.png") << true;
        QTest::newRow("bracket, dropped") << QStringLiteral("a]b.png") << true;
    }

    void pictureThatAFileCannotNameIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, dropped);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString before = desktop.WritePicture(QStringLiteral("before.png"), QSize(30, 20), Qt::red);
        desktop.ui.fileAnswers.push_back(before);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.PicturePaneText(), before);
        Document* user = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        QVERIFY(user);

        const QString refused = desktop.WritePicture(name, QSize(12, 9), Qt::green);
        if (dropped) {
            window.DropFiles({refused});
        } else {
            desktop.ui.fileAnswers.push_back(refused);
            window.Trigger(command::kLoadPicture);
        }
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages.front().text,
                 QStringLiteral("The picture \"%1\" cannot be used: a .tesu file cannot name a picture whose path "
                                "holds \",\" or \"]\".\n\nRename the file or its folder, and load it again.")
                     .arg(refused));
        QCOMPARE(window.PicturePaneText(), before);
        QCOMPARE(window.Picture().Width(), 30);
        // The document still names the picture it had.
        const QString saved = desktop.Path(QStringLiteral("saved.tesu"));
        QVERIFY(user->Save(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("rgb[PIC[\\before.png],X[],Y[]]"));
        QVERIFY(desktop.WaitForViews());
    }

    void statusPane()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));
        const QString path = desktop.WritePicture(QStringLiteral("p.png"), QSize(30, 20), Qt::red);
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.PicturePaneText(), path);
        QCOMPARE(desktop.ui.fileQuestions.back().caption, QStringLiteral("Load picture"));
        QVERIFY(!desktop.ui.fileQuestions.back().filters.isEmpty());
        window.Trigger(command::kUnloadPicture);
        QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));
        QVERIFY(window.Picture().FileName().empty());
        QCOMPARE(window.Picture().Width(), 300);
        // Without documents the commands change only the picture and the pane.
        window.Trigger(command::kCloseAll);
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.PicturePaneText(), path);
        QCOMPARE(window.Picture().Width(), 30);
        QVERIFY(!window.ShowsDocumentMenus());
        QVERIFY(desktop.ui.messages.empty());
    }

    // Loading the same file again through the command decodes it again.
    void loadingTwiceLoadsTwice()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        Document* user = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        const QString path = desktop.WritePicture(QStringLiteral("p.png"), QSize(30, 20), Qt::red);
        SignalLog log(window);
        desktop.ui.fileAnswers = {path, path};
        window.Trigger(command::kLoadPicture);
        QImage changed(40, 20, QImage::Format_RGB32);
        changed.fill(Qt::blue);
        QVERIFY(changed.save(path, "PNG"));
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.Picture().Width(), 40);
        QCOMPARE(log.Signals(user), (QStringList{"inputPictureChanged", "inputPictureChanged"}));
        QVERIFY(desktop.WaitForViews());
    }

    // Only the documents whose expressions use the picture are stopped and told; those that
    // follow the picture's size take the new size.
    void documentsThatUseThePicture_data()
    {
        QTest::addColumn<int>("followSize");
        QTest::newRow("keeping their size") << 0;
        QTest::newRow("following the picture's size") << 1;
    }

    void documentsThatUseThePicture()
    {
        QFETCH(int, followSize);
        Desktop desktop([followSize](SettingsStore& store) { store.WriteInt("Display", "PictureResolution", followSize); });
        MainWindow& window = desktop.Window();
        Document* other = window.Documents().front();
        Document* user = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        QVERIFY(user);
        QVERIFY(desktop.WaitForViews());
        SignalLog log(window);
        const QString path = desktop.WritePicture(QStringLiteral("p.png"), QSize(30, 20), Qt::red);
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        QStringList expected{followSize ? QStringLiteral("pictureSizeChanged 30x20") : QStringLiteral("inputPictureChanged")};
        QCOMPARE(log.Signals(user), expected);
        QVERIFY(log.Signals(other).isEmpty());
        QVERIFY(desktop.WaitForViews());
        PictureView* view = window.WindowOf(*user)->GetPictureView();
        QCOMPARE(view->PictureSize(), followSize ? QSize(30, 20) : QSize(300, 300));

        log.Clear();
        window.Trigger(command::kUnloadPicture);
        if (followSize)
            expected = QStringList{QStringLiteral("pictureSizeChanged 300x300")};
        QCOMPARE(log.Signals(user), expected);
        QVERIFY(log.Signals(other).isEmpty());
        QVERIFY(desktop.WaitForViews());
        QCOMPARE(view->PictureSize(), QSize(300, 300));

        // A failed load tells them too; they keep showing the picture they had.
        log.Clear();
        desktop.ui.fileAnswers.push_back(desktop.WriteFile(QStringLiteral("bad.png"), "nothing"));
        window.Trigger(command::kLoadPicture);
        QCOMPARE(log.Signals(user), expected);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QVERIFY(desktop.WaitForViews());
    }

    // The dialog starts on "All pictures", so that PNG and JPEG files show at once; the type
    // chosen is remembered for the next time.
    void dialogStartsOnAllPictures()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        const QStringList filters = desktop.ui.fileQuestions[0].filters;
        QCOMPARE(desktop.ui.fileQuestions[0].selected, 0);
        QVERIFY2(filters[0].startsWith(QLatin1String("All pictures (")), qPrintable(filters[0]));
        for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif"})
            QVERIFY2(filters[0].contains(QLatin1String(pattern)), pattern);
        // Every single type is offered after it.
        QVERIFY(filters.size() > 4);
        QVERIFY(filters.filter(QRegularExpression(QStringLiteral("^PNG "))).size() == 1);

        desktop.ui.chosenFilter = 2;
        desktop.ui.fileAnswers.push_back(desktop.WritePicture(QStringLiteral("p.png"), QSize(5, 5), Qt::red));
        window.Trigger(command::kLoadPicture);
        desktop.ui.chosenFilter = -1;
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.fileQuestions[2].selected, 2);
    }

    // Opening a file that names a missing picture (or loading one that fails) keeps the
    // picture loaded before for every document, and a document saved afterwards still refers
    // to it.
    void aPictureThatFailsKeepsTheLoadedOne_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("open a file naming a missing picture") << "open";
        QTest::newRow("load a broken picture") << "load";
    }

    void aPictureThatFailsKeepsTheLoadedOne()
    {
        QFETCH(QString, how);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString good = desktop.WritePicture(QStringLiteral("good.png"), QSize(30, 20), Qt::red);
        desktop.ui.fileAnswers.push_back(good);
        window.Trigger(command::kLoadPicture);
        const QString userPath = desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[\\good.png],X[],Y[]]");
        Document* user = window.OpenDocumentFile(userPath);
        QVERIFY(user);
        QVERIFY(desktop.WaitForViews());

        if (how == QLatin1String("open")) {
            QVERIFY(window.OpenDocumentFile(
                desktop.WriteFile(QStringLiteral("m.tesu"), "rgb[PIC[\\missing.png],X[],Y[]]")));
            QCOMPARE(desktop.ui.questions.size(), std::size_t(1));
            QVERIFY(desktop.ui.questions.front().contains(QStringLiteral("missing.png")));
        } else {
            desktop.ui.fileAnswers.push_back(desktop.WriteFile(QStringLiteral("bad.png"), "nothing"));
            window.Trigger(command::kLoadPicture);
            QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        }
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), good);
        QCOMPARE(window.Picture().Width(), 30);
        QCOMPARE(window.PicturePaneText(), good);
        QVERIFY(desktop.WaitForViews());

        // The document that used the picture saves its reference as it was.
        window.MdiArea()->setActiveSubWindow(window.WindowOf(*user));
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("saved.tesu")));
        QVERIFY(window.SaveDocument(*user, true));
        QFile saved(desktop.Path(QStringLiteral("saved.tesu")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("rgb[PIC[\\good.png],X[],Y[]]"));
    }

    // A cancelled dialog changes nothing.
    void cancelledDialog()
    {
        Desktop desktop;
        MainWindow& window = desktop.Window();
        Document* user = window.OpenDocumentFile(desktop.WriteFile(QStringLiteral("u.tesu"), "rgb[PIC[],X[],Y[]]"));
        SignalLog log(window);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.fileQuestions.size(), std::size_t(1));
        QVERIFY(log.Signals(user).isEmpty());
        QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));
    }

    // Pictures larger than 4096 are cut to their top-left 4096 columns and rows, after one
    // message; one of 6000 x 6000 needs more than Qt's default allocation limit of 128 MiB.
    void largePictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("loaded");
        QTest::newRow("5000 x 3000") << QSize(5000, 3000) << QSize(4096, 3000);
        QTest::newRow("3000 x 4097") << QSize(3000, 4097) << QSize(3000, 4096);
        QTest::newRow("6000 x 6000") << QSize(6000, 6000) << QSize(4096, 4096);
        QTest::newRow("4096 x 4096") << QSize(4096, 4096) << QSize(4096, 4096);
    }

    void largePictures()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, loaded);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString path = desktop.Path(QStringLiteral("large.png"));
        {
            // Blue beyond the first 4096 columns and rows, red inside, with marks at the corners
            // of the part that stays.
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::blue);
            for (int y = 0; y < std::min(size.height(), 4096); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::fill(row, row + std::min(size.width(), 4096), qRgb(255, 0, 0));
            }
            image.setPixel(0, 0, qRgb(255, 255, 255));
            image.setPixel(loaded.width() - 1, loaded.height() - 1, qRgb(0, 255, 0));
            QVERIFY(image.save(path, "PNG", 100));
        }
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        const bool cut = size != loaded;
        QCOMPARE(desktop.ui.messages.size(), std::size_t(cut ? 1 : 0));
        if (cut)
            QCOMPARE(desktop.ui.messages.front().text, QStringLiteral("Maximum resolution for x and y is 4096"));
        QCOMPARE(QString::fromStdString(window.Picture().FileName()), path);
        const Raster& picture = window.Picture().Picture();
        QCOMPARE(QSize(picture.Width(), picture.Height()), loaded);
        QCOMPARE(picture.Pixel(0, 0), PackRgb(255, 255, 255));
        QCOMPARE(picture.Pixel(loaded.width() - 1, loaded.height() - 1), PackRgb(0, 255, 0));
        QCOMPARE(picture.Pixel(loaded.width() - 1, 0), PackRgb(255, 0, 0));
        QCOMPARE(picture.Pixel(0, loaded.height() - 1), PackRgb(255, 0, 0));
        QCOMPARE(window.PicturePaneText(), path);
    }

    // A header that claims a size no picture of this program can have fails like any other
    // file that cannot be read: one message, the blank picture, and the program goes on.
    void absurdHeaders_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG 100000 x 100000") << PngHeader(100000, 100000) << "huge.png";
        QTest::newRow("PNG 2^31-1 x 2^31-1") << PngHeader(0x7FFFFFFF, 0x7FFFFFFF) << "huger.png";
        QTest::newRow("BMP 30000 x 30000") << BmpHeader(30000, 30000) << "huge.bmp";
    }

    void absurdHeaders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Desktop desktop;
        MainWindow& window = desktop.Window();
        const QString path = desktop.WriteFile(name, bytes);
        desktop.ui.fileAnswers.push_back(path);
        window.Trigger(command::kLoadPicture);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
        QCOMPARE(desktop.ui.messages.front().text, QStringLiteral("Load image %1 failed.\n").arg(path));
        QVERIFY(window.Picture().FileName().empty());
        QCOMPARE(window.Picture().Width(), 300);
        QCOMPARE(window.Picture().Height(), 300);
        QCOMPARE(window.PicturePaneText(), QStringLiteral("No picture loaded"));
        // The program goes on: a picture loads afterwards.
        desktop.ui.fileAnswers.push_back(desktop.WritePicture(QStringLiteral("p.png"), QSize(5, 5), Qt::red));
        window.Trigger(command::kLoadPicture);
        QCOMPARE(window.Picture().Width(), 5);
        QCOMPARE(desktop.ui.messages.size(), std::size_t(1));
    }
};

QTEST_MAIN(LoadPictureTest)
#include "loadpicture_widgettest.moc"
