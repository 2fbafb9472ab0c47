// The expression text in picture files: which types keep it, exactly as written, and what other files are.
#include "fileio.h"
#include "handmadetiff.h"
#include "imagefile.h"
#include "pictureexpression.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

Raster TestPicture()
{
    Raster raster(9, 6);
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            raster.Pixel(x, y) = PackRgb(25 * x + 7, 40 * y + 1, (x * 53 + y * 17) % 256);
    return raster;
}

// A text that Qt's writers would fold if it went through QImageWriter::setText: runs of spaces,
// a tab, a colon and letters outside ASCII in the picture's name.
const std::string kText = "plus[PIC[sea  side:\tcaf\xC3\xA9.png],times[X[],RGB[0.500000,-1.000000,0.250000]]]";

// Every writable type: those that keep text give it back exactly, the others none, and every
// one of them is still written and read as the picture it was.
TEST(PictureExpressionText, EveryWritableTypeKeepsItOrNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Raster raster = TestPicture();
    std::vector<std::string> keeping;
    for (const ImageFormat& format : WritableImageFormats()) {
        SCOPED_TRACE(format.description);
        const std::string extension = SplitPatterns(format.patterns).front().substr(1);
        const std::string path = dir.filePath(QStringLiteral("p")).toStdString() + extension;
        std::string reason;
        ASSERT_EQ(SaveImageFile(raster, path, {format}, reason, kText), kSaveOk) << reason;
        PictureExpression picture;
        ASSERT_TRUE(ReadPictureExpression(path, picture));
        // A cursor's bytes are those of an icon, which the reader knows it by.
        if (format.kind != kFormatIcon) {
            EXPECT_EQ(picture.kind, format.kind);
            EXPECT_EQ(picture.type, format.description);
        }
        EXPECT_EQ(picture.text, KeepsExpressionText(format) ? kText : std::string());
        if (KeepsExpressionText(format))
            keeping.push_back(format.description);

        // The bytes in memory are those of the file.
        std::string bytes;
        ASSERT_EQ(EncodeImage(raster, format, bytes, reason, kText), kSaveOk) << reason;
        PictureExpression fromBytes;
        ASSERT_TRUE(ReadPictureExpressionBytes(bytes, fromBytes));
        EXPECT_EQ(fromBytes.text, picture.text);
    }
    // PNG and JPEG are written on every platform that Tesu runs on, TIFF wherever Qt's plugin is.
    std::vector<std::string> expected = {"JPEG", "PNG"};
    if (FindWriteFormat("a.tif", WritableImageFormats()) != nullptr)
        expected.push_back("TIFF");
    EXPECT_EQ(keeping, expected);
}

// The text changes no pixel, and a picture saved without one carries none. The lossless types
// that keep it: PNG through its own encoder, TIFF with the description added to Qt's bytes.
TEST(PictureExpressionText, TheTextLeavesThePixelsAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Raster raster = TestPicture();
    for (const auto& [extension, type] : {std::pair{".png", "PNG"}, std::pair{".tif", "TIFF"}}) {
        SCOPED_TRACE(type);
        const std::string with = dir.filePath(QStringLiteral("with")).toStdString() + extension;
        const std::string without = dir.filePath(QStringLiteral("without")).toStdString() + extension;
        std::string reason;
        ASSERT_EQ(SaveImageFile(raster, with, WritableImageFormats(), reason, kText), kSaveOk) << reason;
        ASSERT_EQ(SaveImageFile(raster, without), kSaveOk);
        const QImage a = QImage(QString::fromStdString(with)).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(QString::fromStdString(without)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), QSize(raster.Width(), raster.Height()));
        EXPECT_EQ(a, b);
        for (int y = 0; y < raster.Height(); ++y)
            for (int x = 0; x < raster.Width(); ++x)
                EXPECT_EQ(a.pixel(x, y), raster.Pixel(x, y) | 0xff000000u) << x << "," << y;
        PictureExpression picture;
        ASSERT_TRUE(ReadPictureExpression(without, picture));
        EXPECT_EQ(picture.type, type);
        EXPECT_EQ(picture.text, "");
        ASSERT_TRUE(ReadPictureExpression(with, picture));
        EXPECT_EQ(picture.text, kText);
    }
}

// A TIFF file's description is the expression only when it has the form Tesu writes, and
// holds no more than a ".tesu" file may; the description of another program is none, in either
// byte order, from a file and from bytes.
TEST(PictureExpressionText, OnlyATesuDescriptionOfATiffFileIsAnExpression)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::optional<std::string> description;
        std::string text;
    };
    const std::string largest(kMaxExpressionFileBytes, 'X');
    const Case cases[] = {
        {"Tesu: plus[X[],Y[]]", "plus[X[],Y[]]"},
        {"Tesu: " + kText, kText},
        {"Scanned by another program", ""},
        {"Tesu plus[X[],Y[]]", ""},
        {"tesu: plus[X[],Y[]]", ""},
        {"", ""},
        {std::nullopt, ""},
        {"Tesu: " + largest, largest},
        {"Tesu: " + largest + "X", ""},
    };
    for (const bool little : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((little ? "II, " : "MM, ") + c.description.value_or("no description").substr(0, 40));
            const std::string bytes = handmadetiff::Tiff(little, c.description);
            const std::string path = dir.filePath(QStringLiteral("hand.tif")).toStdString();
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
            file.close();
            PictureExpression fromFile, fromBytes;
            ASSERT_TRUE(ReadPictureExpression(path, fromFile));
            ASSERT_TRUE(ReadPictureExpressionBytes(bytes, fromBytes));
            for (const PictureExpression& picture : {fromFile, fromBytes}) {
                EXPECT_EQ(picture.kind, kFormatTiff);
                EXPECT_EQ(picture.type, "TIFF");
                EXPECT_EQ(picture.text, c.text);
            }
        }
    }
}

// A text that no description can hold fails the save instead of writing the picture without it.
TEST(PictureExpressionText, ATiffThatCannotTakeTheTextIsNotWritten)
{
    const std::vector<ImageFormat> writable = WritableImageFormats();
    const ImageFormat* tiff = FindWriteFormat("a.tif", writable);
    ASSERT_NE(tiff, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string withNul("plus[X[],\0Y[]]", 15);
    std::string bytes = "left over", reason;
    EXPECT_EQ(EncodeImage(TestPicture(), *tiff, bytes, reason, withNul), kSaveEncodeFailed);
    EXPECT_EQ(reason, "the TIFF description could not be written: the description holds a NUL character");
    EXPECT_EQ(bytes, "");
    const std::string path = dir.filePath(QStringLiteral("a.tif")).toStdString();
    reason.clear();
    EXPECT_EQ(SaveImageFile(TestPicture(), path, {*tiff}, reason, withNul), kSaveEncodeFailed);
    EXPECT_EQ(reason, "the TIFF description could not be written: the description holds a NUL character");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(PictureExpressionText, FilesThatAreNoPicturesAreNoneAndKnownKindsAreNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PictureExpression picture;
    EXPECT_FALSE(ReadPictureExpression(dir.path().toStdString(), picture));
    EXPECT_FALSE(ReadPictureExpression(dir.filePath(QStringLiteral("missing.png")).toStdString(), picture));
    EXPECT_FALSE(ReadPictureExpressionBytes("plus[X[],Y[]]", picture));
    EXPECT_EQ(picture.type, "");

    std::string tar(512, '\0');
    tar.replace(257, 5, "ustar");
    const std::pair<std::string, std::string> kinds[] = {
        {std::string("PK\x03\x04", 4), "a ZIP archive"},
        {std::string("PK\x05\x06", 4), "a ZIP archive"},
        {std::string("\x1f\x8b", 2), "gzip-compressed data"},
        {"BZh91AY", "bzip2-compressed data"},
        {std::string("\xFD" "7zXZ\0", 6), "xz-compressed data"},
        {std::string("7z\xBC\xAF\x27\x1C", 6), "a 7-Zip archive"},
        {tar, "a tar archive"},
        {"%PDF-1.4", "a PDF document"},
        {"\x7F" "ELF", "a program (ELF)"},
        {"PK", ""},
        {tar.substr(0, 260), ""},
        {"plus[X[],Y[]]", ""},
        {std::string("\x01\x02", 2), ""},
    };
    for (const auto& [bytes, kind] : kinds)
        EXPECT_EQ(DescribeFileContent(bytes), kind) << kind;
}

TEST(PictureExpressionText, PicturesWithoutOneAreNamedWithTheirType)
{
    struct Case {
        int kind;
        std::string type;
        std::string text;
    };
    const Case cases[] = {
        {kFormatPng, "PNG", "a PNG picture that carries no Tesu expression"},
        {kFormatJpeg, "JPEG", "a JPEG picture that carries no Tesu expression"},
        {kFormatBmp, "BMP", "a BMP picture, a type that carries no Tesu expression"},
        {kFormatTiff, "TIFF", "a TIFF picture that carries no Tesu expression"},
        {kFormatOther, "XPM", "an XPM picture, a type that carries no Tesu expression"},
        {kFormatOther, "SVG", "an SVG picture, a type that carries no Tesu expression"},
        {kFormatOther, "Apple Icon", "an Apple Icon picture, a type that carries no Tesu expression"},
        {kFormatOther, "WebP", "a WebP picture, a type that carries no Tesu expression"},
    };
    for (const Case& c : cases) {
        PictureExpression picture;
        picture.kind = c.kind;
        picture.type = c.type;
        EXPECT_EQ(NoPictureExpressionText(picture), c.text);
    }
}

} // namespace
