// Image file output: the extension rules, real saves read back, and failed saves that leave files alone.
#include "imagefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Writable formats written out by hand; a second format claims ".jpg" to show the first one wins.
std::vector<ImageFormat> FakeWritable()
{
    // The last entry has its first pattern in capitals, so it competes for ".jpg" only if case is
    // ignored. JPEG stands earlier and wins there, while ".jfif" belongs to the last entry alone.
    return {
        {kFormatBmp, "BMP", "*.bmp;*.dib", "bmp"},
        {kFormatJpeg, "JPEG", "*.jpg;*.jpeg", "jpeg"},
        {kFormatPng, "PNG", "*.png", "png"},
        {kFormatOther, "Other JPEG", "*.JPG;*.jfif", "otherjpeg"},
    };
}

// A small picture of distinct colours whose width makes no row a multiple of 16 bytes.
Raster TestPicture()
{
    // A row of 7 pixels takes 21 bytes at three bytes a pixel and 28 at four. Formats that pad
    // their rows, such as BMP, then need padding at three bytes, and an error in it shows as
    // shifted pixels.
    Raster raster(7, 5);
    // Red reaches at most 30 * 6 + 5 = 185 and green 50 * 4 + 3 = 203, so both fit a byte. Blue
    // needs the modulo: the last pixel gives 222 + 364 = 586, which becomes 74.
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            raster.Pixel(x, y) = PackRgb(30 * x + 5, 50 * y + 3, (x * 37 + y * 91) % 256);
    return raster;
}

std::string PathIn(const QTemporaryDir& dir, const char* name)
{
    return dir.filePath(QString::fromUtf8(name)).toStdString();
}

QStringList EntriesOf(const QString& folder)
{
    // Hidden and system entries are included so that a leftover temporary file with a leading dot
    // shows up too. Sorting by name lets the tests compare whole lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void WriteFile(const std::string& path, const QByteArray& content)
{
    QFile file(QString::fromStdString(path));
    // A failed ASSERT returns from this helper only: the test is marked as failed but goes on. It
    // also requires the helper to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray ReadFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives a text that no test writes, so it is not mistaken for an
    // empty file or for the former content.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(unreadable)");
    return file.readAll();
}

QByteArray DetectedFormat(const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    // Without this the reader would go by the suffix of the name first. The tests want to know
    // what was really written, whatever the file is called.
    reader.setDecideFormatFromContent(true);
    return reader.format();
}

// Counts the pixels of the file that differ from the raster, or -1 when the sizes differ.
int CountDifferentPixels(const std::string& path, const Raster& raster)
{
    // A file that cannot be decoded gives a null image of size 0 x 0, so for a raster that has
    // pixels the result is -1 and not a misleading count of 0.
    const QImage image(QString::fromStdString(path));
    if (image.width() != raster.Width() || image.height() != raster.Height())
        return -1;
    int different = 0;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const std::uint32_t expected = raster.Pixel(x, y);
            // The file must read back fully opaque, while the colours are compared channel by
            // channel, so the top byte of the raster's pixel plays no part.
            if (qAlpha(pixel) != 255 || qRed(pixel) != RedOf(expected) || qGreen(pixel) != GreenOf(expected) ||
                qBlue(pixel) != BlueOf(expected))
                ++different;
        }
    return different;
}

} // namespace

TEST(FileExtension, TakesTheLastDotOfTheFileNamePart)
{
    // Dots in folder names do not count, but a leading dot of the file name does, so ".hidden" is
    // all extension. A trailing dot gives ".", which keeps "name." apart from "name".
    const std::pair<std::string, std::string> cases[] = {
        {"picture.bmp", ".bmp"},
        {"/tmp/picture.BMP", ".BMP"},
        {"/tmp/archive.tar.jpg", ".jpg"},
        {"name", ""},
        {"/tmp/x.d/name", ""},
        {"/a.b/c.d/e.png", ".png"},
        {"folder/.hidden", ".hidden"},
        {"name.", "."},
        {"*.jpeg", ".jpeg"},
        {"", ""},
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(FileExtension(name), extension) << name;
}

TEST(FindWriteFormat, ChoosesTheFirstFormatWithTheExtension)
{
    const std::vector<ImageFormat> writable = FakeWritable();
    // The whole extension has to match: ".bm" does not find "*.bmp", and "picture.bmp.txt" is
    // judged by ".txt" alone. For "archive.tar.jpg" two formats fit, and the earlier one is
    // expected.
    const std::pair<std::string, const char*> cases[] = {
        {"picture.bmp", "bmp"},
        {"picture.BMP", "bmp"},
        {"/tmp/picture.Dib", "bmp"},
        {"/tmp/archive.tar.jpg", "jpeg"},
        {"picture.JPEG", "jpeg"},
        {"picture.jfif", "otherjpeg"},
        {"/tmp/x.png/picture.png", "png"},
        {"picture", nullptr},
        {"/tmp/x.d/name", nullptr},
        {"/tmp/x.bmp/name", nullptr},
        {"picture.gif", nullptr},
        {"picture.", nullptr},
        {"picture.bmp.txt", nullptr},
        {"picture.bm", nullptr},
    };
    for (const auto& [name, codec] : cases) {
        const ImageFormat* format = FindWriteFormat(name, writable);
        // ADD_FAILURE reports a missing format without leaving the test, so the remaining names
        // are still tried and the null pointer is not followed.
        if (codec == nullptr)
            EXPECT_EQ(format, nullptr) << name;
        else if (format == nullptr)
            ADD_FAILURE() << name << ": no format, expected " << codec;
        else
            EXPECT_EQ(format->codec, codec) << name;
    }
}

TEST(FindWriteFormat, NameWithoutExtensionMatchesOnlyAPatternWithoutOne)
{
    // The pattern "*" is itself without an extension, so it takes names without one and not every
    // name, as it would in a shell: "name.xyz" finds nothing.
    const std::vector<ImageFormat> writable = {
        {kFormatBmp, "BMP", "*.bmp", "bmp"},
        {kFormatOther, "Anything", "*", "raw"},
    };
    const std::pair<std::string, const char*> cases[] = {
        {"/tmp/x.d/name", "raw"}, {"name", "raw"}, {"name.bmp", "bmp"}, {"name.xyz", nullptr},
    };
    for (const auto& [name, codec] : cases) {
        const ImageFormat* format = FindWriteFormat(name, writable);
        // Either side may be null, so both are turned into strings first, with "(none)" for null;
        // a wrong result then prints readably.
        EXPECT_EQ(format == nullptr ? std::string("(none)") : format->codec,
                  codec == nullptr ? std::string("(none)") : std::string(codec))
            << name;
    }
}

TEST(FindWriteFormat, RealWritersCoverTheUsualExtensions)
{
    const std::vector<ImageFormat> writable = WritableImageFormats();
    const std::pair<const char*, int> cases[] = {
        {"a.bmp", kFormatBmp}, {"a.BMP", kFormatBmp}, {"a.jpg", kFormatJpeg}, {"a.JPEG", kFormatJpeg},
        {"a.png", kFormatPng},
    };
    for (const auto& [name, kind] : cases) {
        const ImageFormat* format = FindWriteFormat(name, writable);
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(format->kind, kind) << name;
    }
}

// The format chosen with the own formats first is the one the whole list gives, or none.
TEST(ChooseWriteFormat, GivesWhatTheWholeListGives)
{
    const std::vector<ImageFormat> writable = WritableImageFormats();
    for (const char* name : {"a.png", "a.PNG", "a.bmp", "a.jpg", "a.tiff", "a.foo", "png", "a."}) {
        // Made anew for each name, so a format left from the name before cannot pass for the
        // present one. It is compared only where a format is expected.
        ImageFormat chosen;
        const ImageFormat* expected = FindWriteFormat(name, writable);
        ASSERT_EQ(ChooseWriteFormat(name, chosen), expected != nullptr) << name;
        if (expected) {
            EXPECT_EQ(chosen, *expected) << name;
        }
    }
}

TEST(SaveImageFile, LosslessFormatsReadBackToTheSamePixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Raster picture = TestPicture();
    // JPEG is missing here because its loss would change the pixels; it has a test of its own with
    // a tolerance.
    const std::pair<const char*, QByteArray> cases[] = {
        {"picture.bmp", "bmp"}, {"picture.png", "png"}, {"other.PNG", "png"}, {"picture.ppm", "ppm"},
    };
    for (const auto& [name, format] : cases) {
        const std::string path = PathIn(dir, name);
        ASSERT_EQ(SaveImageFile(picture, path), kSaveOk) << name;
        EXPECT_EQ(DetectedFormat(path), format) << name;
        EXPECT_EQ(CountDifferentPixels(path, picture), 0) << name;
    }
    // TestPicture gives the same pixels on each call, so a fresh one serves as the copy from
    // before the saves and shows that saving left the raster alone.
    EXPECT_EQ(picture, TestPicture());
}

TEST(SaveImageFile, UpperAndLowerCaseExtensionsWriteTheSameFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string lower = PathIn(dir, "picture.bmp");
    const std::string upper = PathIn(dir, "PICTURE.BMP");
    ASSERT_EQ(SaveImageFile(TestPicture(), lower), kSaveOk);
    ASSERT_EQ(SaveImageFile(TestPicture(), upper), kSaveOk);
    EXPECT_EQ(DetectedFormat(upper), QByteArray("bmp"));
    // Without this, two empty files would pass the comparison that follows.
    EXPECT_FALSE(ReadFile(lower).isEmpty());
    EXPECT_EQ(ReadFile(lower), ReadFile(upper));
}

TEST(SaveImageFile, JpegIsReadableWithTheRightSizeAndColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A flat colour has no edges for JPEG to blur, so the centre pixel stays close to the source.
    // The tolerance of 8 leaves room for rounding in the colour conversion and the quantisation.
    Raster flat(24, 16, PackRgb(200, 100, 40));
    for (const char* name : {"picture.jpg", "archive.tar.JPEG"}) {
        const std::string path = PathIn(dir, name);
        ASSERT_EQ(SaveImageFile(flat, path), kSaveOk) << name;
        EXPECT_EQ(DetectedFormat(path), QByteArray("jpeg")) << name;
        const QImage image(QString::fromStdString(path));
        ASSERT_EQ(image.size(), QSize(24, 16)) << name;
        const QRgb centre = image.pixel(12, 8);
        EXPECT_NEAR(qRed(centre), 200, 8) << name;
        EXPECT_NEAR(qGreen(centre), 100, 8) << name;
        EXPECT_NEAR(qBlue(centre), 40, 8) << name;
    }
}

TEST(SaveImageFile, ReplacesAFormerFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = PathIn(dir, "picture.png");
    WriteFile(path, "former content");
    ASSERT_EQ(SaveImageFile(TestPicture(), path), kSaveOk);
    EXPECT_EQ(CountDifferentPixels(path, TestPicture()), 0);
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"picture.png"});
}

TEST(SaveImageFile, NoFormatForTheNameWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder really exists, so the refusal of "x.d/name" is due to its missing extension and
    // not to a missing folder. Its own dot must not be taken for one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.d"));
    const char* names[] = {"name", "x.d/name", "picture.xyz", "picture."};
    for (const char* name : names)
        EXPECT_EQ(SaveImageFile(TestPicture(), PathIn(dir, name)), kSaveNoFormat) << name;
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"x.d"});
    EXPECT_TRUE(EntriesOf(dir.filePath("x.d")).isEmpty());
}

TEST(SaveImageFile, FailuresLeaveTheFormerFileAndNoTemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string bmp = PathIn(dir, "former.bmp");
    const std::string xyz = PathIn(dir, "former.xyz");
    WriteFile(bmp, "former bmp");
    WriteFile(xyz, "former xyz");
    // "*.xyz" is claimed by a format that no encoder knows: opening succeeds, encoding fails.
    std::vector<ImageFormat> writable = FakeWritable();
    writable.push_back({kFormatOther, "Unknown", "*.xyz", "no-such-encoder"});

    EXPECT_EQ(SaveImageFile(TestPicture(), xyz, writable), kSaveEncodeFailed);
    // The name has a writable format and the file exists, so the raster without pixels is the only
    // cause left for the refusal.
    EXPECT_EQ(SaveImageFile(Raster(), bmp, writable), kSaveEmptyRaster);
    EXPECT_EQ(ReadFile(xyz), QByteArray("former xyz"));
    EXPECT_EQ(ReadFile(bmp), QByteArray("former bmp"));
    EXPECT_EQ(EntriesOf(dir.path()), (QStringList{"former.bmp", "former.xyz"}));
}

TEST(SaveImageFile, UnwritablePlacesFail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.bmp"));
    EXPECT_EQ(SaveImageFile(TestPicture(), PathIn(dir, "missing/picture.bmp")), kSaveCannotCreate);
    // A folder already bears this name. Only a failure is asked for, not a particular code, and
    // the checks below make sure that nothing was put beside the folder or into it.
    EXPECT_NE(SaveImageFile(TestPicture(), PathIn(dir, "taken.bmp")), kSaveOk);
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"taken.bmp"});
    EXPECT_TRUE(EntriesOf(dir.filePath("taken.bmp")).isEmpty());
}

TEST(SaveImageFile, ReadOnlyFolderKeepsTheFormerFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = PathIn(dir, "picture.bmp");
    WriteFile(path, "former");
    // Gives the folder its write permission back whatever happens, so that it can be removed.
    struct ReadOnlyFolder {
        QFile folder;
        explicit ReadOnlyFolder(const QString& path) : folder(path) {}
        // A failed ASSERT leaves the test by returning, so this runs then as well. The guard is
        // declared after dir and is therefore destroyed first, which gives the folder its
        // permission back before QTemporaryDir has to remove it.
        ~ReadOnlyFolder()
        {
            folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    } readOnly(dir.path());
    // Reading and entering the folder stay allowed, so the file can still be opened and listed;
    // what is barred is adding, removing and renaming entries.
    ASSERT_TRUE(readOnly.folder.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_NE(SaveImageFile(TestPicture(), path), kSaveOk);
    EXPECT_EQ(ReadFile(path), QByteArray("former"));
    EXPECT_EQ(EntriesOf(dir.path()), QStringList{"picture.bmp"});
}

TEST(SaveImageErrorText, NamesTheFile)
{
    // The path goes between the quotes unchanged, with its space, and an empty path still gives
    // the quotes.
    EXPECT_EQ(SaveImageErrorText("/home/me/pictures/a b.bmp"), "Can not save bitmap \"/home/me/pictures/a b.bmp\"");
    EXPECT_EQ(SaveImageErrorText(""), "Can not save bitmap \"\"");
    EXPECT_STREQ(kSaveImageErrorCaption, "TESU");
}
