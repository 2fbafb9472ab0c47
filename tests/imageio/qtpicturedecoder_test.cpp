// Picture files read through Qt: exact pixels, colour conversion, clipping, broken and huge files, and the input picture on top.
#include "calcjob.h"
#include "inputpicture.h"
#include "messagesink.h"
#include "qtpicturedecoder.h"
#include "expression.h"

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Helpers: files in a temporary folder, decoding, comparing.

struct Decoded {
    // These defaults are overwritten by DecodeFile, so a test reads what the decoder reported and
    // not the initial values.
    bool ok = false;
    Raster picture;
    // A size of -1 belongs to no picture, so a decoder that succeeds without telling the full size
    // is caught when a test compares these fields.
    int fullWidth = -1;
    int fullHeight = -1;
    std::string reason;
};

// Runs one decode with a new decoder, so no failure reason from another file can show up in the
// result. Tests that pass no limits get 4096 each way, far more than the small pictures need, and
// so see them uncut.
Decoded DecodeFile(const std::string& path, int maxWidth = 4096, int maxHeight = 4096)
{
    Decoded d;
    // Since the raster starts out with 3 x 3 pixels, a failure test that finds it null knows that
    // the decoder emptied it and did not merely leave it alone.
    d.picture = Raster(3, 3, 0x00ABCDEF);   // something to be replaced or released
    QtPictureDecoder decoder;
    d.ok = decoder.Decode(path, maxWidth, maxHeight, d.picture, d.fullWidth, d.fullHeight);
    // The reason belongs to the latest Decode call of this decoder, so it has to be fetched after
    // that call.
    d.reason = decoder.FailureReason();
    return d;
}

// The formats depend on the Qt image plugins installed. Qt lists them in lower case and the
// comparison is exact, so callers pass "png", not "PNG".
bool CanRead(const char* format)
{
    return QImageReader::supportedImageFormats().contains(QByteArray(format));
}

bool CanWrite(const char* format)
{
    return QImageWriter::supportedImageFormats().contains(QByteArray(format));
}

// A temporary folder and the files a test makes in it.
class PictureFiles : public ::testing::Test {
public:
    // A fatal failure in SetUp keeps googletest from running the test body, so no test works with
    // a folder that could not be made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Joins folder and name without looking at the disk, so it also serves for files that must not
    // exist and for paths handed to mkfifo or chmod. The result is in the encoding of the file
    // system.
    std::string PathOf(const char* name) const { return QFile::encodeName(m_dir.filePath(name)).toStdString(); }

    // Without a format Qt picks the writer from the suffix of the name, and a quality of -1 means
    // the writer's default. A failed save is recorded as a non-fatal failure, since fatal
    // assertions need a function that returns void, and the path is returned all the same.
    std::string Save(const QImage& image, const char* name, const char* format = nullptr, int quality = -1)
    {
        const std::string path = PathOf(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), format, quality)) << "cannot write " << name;
        return path;
    }

    // Puts arbitrary bytes into a file, for content no Qt writer would produce. The QFile is
    // closed and flushed when it goes out of scope, so the file is complete once the path is
    // returned.
    std::string Write(const char* name, const QByteArray& content)
    {
        const std::string path = PathOf(name);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(content), content.size());
        return path;
    }

    // Fetches the bytes a Qt writer produced, so that a test can cut them short or store them
    // under a misleading name.
    QByteArray Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The functions in kBrokenCases are not members of the fixture and cannot reach the protected
    // m_dir, so they come through here.
    const QTemporaryDir& Dir() const { return m_dir; }

protected:
    // The folder and its content are deleted with this object. As googletest makes a new fixture
    // for each test, file names such as "small.png" can be reused without clashes.
    QTemporaryDir m_dir;
};

// Distinct colours: every column, row and channel differs from its neighbours.
std::uint32_t Colour(int x, int y)
{
    // Example: column 2, row 1 gives red 65, green 53 and blue (74 + 91) % 256 = 165. Red fits a
    // byte up to x = 8 and green up to y = 5, which is just as far as the 90 x 60 picture of 10 x
    // 10 blocks in ClipTest goes.
    return PackRgb(30 * x + 5, 50 * y + 3, (x * 37 + y * 91) % 256);
}

// Counterpart of Expected(): both take their colours from Colour(), and a change to one must be
// made in the other. Here the top byte is 255, as Qt wants it for an opaque RGB32 pixel.
QImage OpaquePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | Colour(x, y));
    return image;
}

// What the decoder should make of OpaquePicture() of the same size. The alpha byte is left out,
// because a raster keeps 0 in the top byte.
Raster Expected(int width, int height)
{
    Raster raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.Pixel(x, y) = Colour(x, y);
    return raster;
}

::testing::AssertionResult SamePixels(const Raster& actual, const Raster& expected)
{
    // The sizes must be compared first, since the loop below uses one pair of coordinates for both
    // rasters and would otherwise read outside the smaller one.
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return ::testing::AssertionFailure() << "size " << actual.Width() << "x" << actual.Height() << ", expected "
                                             << expected.Width() << "x" << expected.Height();
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                     << actual.Pixel(x, y) << ", expected " << expected.Pixel(x, y);
    return ::testing::AssertionSuccess();
}

// Each channel within `tolerance` of the expected colour, and the top byte 0.
::testing::AssertionResult NearColour(std::uint32_t actual, int r, int g, int b, int tolerance)
{
    // With a tolerance of 1 and an expected 128, the values 127, 128 and 129 pass. The tolerance
    // does not extend to the top byte, so alpha left over from Qt fails the check even where the
    // colour is right.
    if ((actual >> 24) != 0 || std::abs(RedOf(actual) - r) > tolerance || std::abs(GreenOf(actual) - g) > tolerance ||
        std::abs(BlueOf(actual) - b) > tolerance)
        return ::testing::AssertionFailure() << std::hex << actual << std::dec << " is not within " << tolerance
                                             << " of (" << r << ", " << g << ", " << b << ")";
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------
// Formats that keep every pixel: the raster holds exactly the colours written.

class LosslessFormatTest : public PictureFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(LosslessFormatTest, GivesTheExactPixels)
{
    const char* format = GetParam();
    // A Qt installation without the plugin for a format skips the case, so that the result speaks
    // about the decoder and not about the installation.
    if (!CanRead(format) || !CanWrite(format))
        GTEST_SKIP() << format << " is not available";
    // The suffix matters here: Save is given no format, so Qt derives the writer from it.
    const std::string name = std::string("picture.") + format;
    const std::string path = Save(OpaquePicture(7, 5), name.c_str());
    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(SamePixels(d.picture, Expected(7, 5)));
    EXPECT_EQ(d.fullWidth, 7);
    EXPECT_EQ(d.fullHeight, 5);
}

INSTANTIATE_TEST_SUITE_P(Formats, LosslessFormatTest, ::testing::Values("png", "bmp", "ppm", "tif"),
                         [](const auto& info) { return std::string(info.param); });

// Lossy formats: flat 8 x 8 blocks come back close to their colour.
class LossyFormatTest : public PictureFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(LossyFormatTest, GivesColoursCloseToTheOriginal)
{
    const char* format = GetParam();
    if (!CanRead(format) || !CanWrite(format))
        GTEST_SKIP() << format << " is not available";
    // One colour for each 8 pixel wide column of the 32 x 16 picture. The column index is x / 8,
    // which runs from 0 to 3 and so stays inside the table.
    const int colours[4][3] = {{200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {240, 240, 240}};
    QImage image(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int* c = colours[x / 8];
            image.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    const std::string name = std::string("picture.") + format;
    // A high quality keeps the loss small enough for the tolerance used below.
    const Decoded d = DecodeFile(Save(image, name.c_str(), nullptr, 95));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 32);
    ASSERT_EQ(d.picture.Height(), 16);
    for (int block = 0; block < 4; ++block) {
        const int* c = colours[block];
        // Looks at the middle of each column, at x = 4, 12, 20 and 28, as far as possible from the
        // edges where compression blends neighbouring colours.
        EXPECT_TRUE(NearColour(d.picture.Pixel(block * 8 + 4, 8), c[0], c[1], c[2], 12)) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyFormatTest, ::testing::Values("jpg", "webp"),
                         [](const auto& info) { return std::string(info.param); });

// The content decides, not the name.
class MisnamedFileTest : public PictureFiles,
                         public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(MisnamedFileTest, IsReadByItsContent)
{
    const auto [format, name] = GetParam();
    // The format has to be named for the first file, because "source" has no suffix from which Qt
    // could derive it. The same bytes then go into a second file under the misleading name, and it
    // is this one that gets decoded.
    const std::string path = Write(name, Read(Save(OpaquePicture(6, 4), "source", format)));
    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok);
    EXPECT_TRUE(SamePixels(d.picture, Expected(6, 4)));
}

INSTANTIATE_TEST_SUITE_P(Names, MisnamedFileTest,
                         ::testing::Values(std::make_pair("png", "png-named.jpg"), std::make_pair("bmp", "bmp-named.dat"),
                                           std::make_pair("png", "no-extension"),
                                           std::make_pair("bmp", "bmp-named.png")),
                         [](const auto& info) {
                             // Test names may hold letters, digits and underscores, so
                             // "png-named.jpg" becomes "png_named_jpg".
                             std::string n = info.param.second;
                             for (char& c : n)
                                 if (c == '.' || c == '-')
                                     c = '_';
                             return n;
                         });

// ---------------------------------------------------------------------------------------
// GIF, written by hand since Qt reads but does not write it.

// Codes of `bits` bits packed from the lowest bit up, as GIF's LZW data is.
QByteArray PackCodes(const std::vector<int>& codes, int bits)
{
    // The buffer holds the bits not yet written, with `filled` telling how many. Example: {4, 0,
    // 1, 4, 2, 3, 5} at 3 bits is 21 bits. The first three codes give 0x44 with one bit left over,
    // the next three complete 0xA8, and the remaining 5 bits become 0x15.
    QByteArray bytes;
    unsigned buffer = 0;
    int filled = 0;
    for (int code : codes) {
        buffer |= static_cast<unsigned>(code) << filled;
        filled += bits;
        while (filled >= 8) {
            bytes.append(static_cast<char>(buffer & 255));
            buffer >>= 8;
            filled -= 8;
        }
    }
    // The last codes rarely end on a byte boundary. The unused upper bits of the final byte stay
    // 0.
    if (filled > 0)
        bytes.append(static_cast<char>(buffer & 255));
    return bytes;
}

// Writes the low byte first and drops anything above 16 bits: 2 becomes the bytes 2, 0.
void AppendLe16(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>(value & 255));
    bytes.append(static_cast<char>((value >> 8) & 255));
}

TEST_F(PictureFiles, GifGivesItsPaletteColours)
{
    if (!CanRead("gif"))
        GTEST_SKIP() << "gif is not readable";
    const int palette[4][3] = {{255, 0, 0}, {0, 200, 0}, {10, 20, 250}, {90, 80, 70}};
    QByteArray gif("GIF89a");
    // Size of the whole GIF canvas, width before height.
    AppendLe16(gif, 2);
    AppendLe16(gif, 2);
    gif.append(static_cast<char>(0x91));   // global colour table of 4 entries
    // Index of the background colour, followed by the pixel aspect ratio, where 0 means that none
    // is given.
    gif.append('\0');
    gif.append('\0');
    // Four entries of three bytes each. The table must have exactly the length announced by the
    // flags above, or the reader would take the following bytes for colours.
    for (const auto& c : palette)
        for (int v : c)
            gif.append(static_cast<char>(v));
    // A comma starts the image block, followed by its left and top position and its size, which
    // here covers the whole canvas.
    gif.append(',');
    AppendLe16(gif, 0);
    AppendLe16(gif, 0);
    AppendLe16(gif, 2);
    AppendLe16(gif, 2);
    // Flags of the image block: no colour table of its own, so the global one applies, and rows in
    // plain order.
    gif.append('\0');
    gif.append('\2');   // minimum code size 2: clear is 4, end is 5, codes of 3 bits
    // A clear code before every second index keeps the codes at 3 bits.
    const QByteArray data = PackCodes({4, 0, 1, 4, 2, 3, 5}, 3);
    // The LZW data travels in blocks led by a length byte, so one block can hold 255 bytes at
    // most. The 3 bytes here fit easily.
    gif.append(static_cast<char>(data.size()));
    gif.append(data);
    // A block of length 0 ends the data, and the semicolon ends the file.
    gif.append('\0');
    gif.append(';');

    const Decoded d = DecodeFile(Write("palette.gif", gif));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 2);
    ASSERT_EQ(d.picture.Height(), 2);
    // The indices 0 to 3 were written in reading order, so index 2, for example, belongs at column
    // 0 of row 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.picture.Pixel(i % 2, i / 2), PackRgb(palette[i][0], palette[i][1], palette[i][2])) << "index " << i;
}

// ---------------------------------------------------------------------------------------
// Palettes, grey levels, 16 bits and transparency all become 8-bit red, green and blue.

class PaletteFormatTest : public PictureFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P(PaletteFormatTest, GivesTheColourOfEachIndex)
{
    const QList<QRgb> table = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(1, 2, 3), qRgb(250, 240, 230)};
    QImage image(5, 3, QImage::Format_Indexed8);
    image.setColorTable(table);
    // Shifts the indices by two from row to row: row 0 holds 0 1 2 3 0 and row 1 holds 2 3 0 1 2.
    // Rows in the wrong order or of the wrong length therefore show.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, static_cast<unsigned>((x + 2 * y) % 4));
    const std::string name = std::string("palette.") + GetParam();
    const std::string path = Save(image, name.c_str());
    // Guards the purpose of the test: a file stored with plain RGB pixels would give the same
    // colours without ever going through a palette.
    ASSERT_EQ(QImageReader(QString::fromStdString(path)).imageFormat(), QImage::Format_Indexed8)
        << "the file was not written with a palette";

    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 5);
    ASSERT_EQ(d.picture.Height(), 3);
    // qRgb sets alpha to 255, so the mask removes it before the comparison with a raster pixel.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(d.picture.Pixel(x, y), table[(x + 2 * y) % 4] & 0x00FFFFFFu) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, PaletteFormatTest, ::testing::Values("png", "bmp"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(PictureFiles, PaletteWithTransparentEntriesIsLaidOverBlack)
{
    QImage image(3, 1, QImage::Format_Indexed8);
    // Two whites that differ in alpha alone, and an opaque colour. Over black a channel becomes
    // channel * alpha / 255, so the whites should turn into 0 and 128, while the opaque entry
    // stays as it is.
    image.setColorTable({qRgba(255, 255, 255, 0), qRgba(255, 255, 255, 128), qRgba(40, 80, 120, 255)});
    for (int x = 0; x < 3; ++x)
        image.setPixel(x, 0, static_cast<unsigned>(x));
    const Decoded d = DecodeFile(Save(image, "palette-alpha.png"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 3);
    EXPECT_EQ(d.picture.Pixel(0, 0), 0u);
    // Blending may round up or down depending on how it is computed, hence the tolerance of 1. The
    // fully transparent and the opaque entry involve no rounding and are compared exactly.
    EXPECT_TRUE(NearColour(d.picture.Pixel(1, 0), 128, 128, 128, 1));
    EXPECT_EQ(d.picture.Pixel(2, 0), PackRgb(40, 80, 120));
}

TEST_F(PictureFiles, GreyLevelsBecomeEqualChannels)
{
    // Both ends of the range, their direct neighbours and two values near the middle, where
    // rounding or scaling errors would show.
    const int levels[] = {0, 1, 77, 128, 254, 255};
    QImage grey8(6, 1, QImage::Format_Grayscale8);
    QImage grey16(6, 1, QImage::Format_Grayscale16);
    for (int x = 0; x < 6; ++x) {
        grey8.scanLine(0)[x] = static_cast<uchar>(levels[x]);
        // Multiplying by 257 repeats the byte: 77 becomes 19789, which is 0x4D4D. Taking the upper
        // byte and dividing by 257 both lead back to 77, so the 16-bit file can be compared
        // exactly with the same levels.
        reinterpret_cast<quint16*>(grey16.scanLine(0))[x] = static_cast<quint16>(levels[x] * 257);
    }
    const std::string path8 = Save(grey8, "grey8.png");
    const std::string path16 = Save(grey16, "grey16.png");
    // Both files must really have been stored as grey, with 8 and 16 bits, or the loop below would
    // check some other conversion.
    ASSERT_EQ(QImageReader(QString::fromStdString(path8)).imageFormat(), QImage::Format_Grayscale8);
    ASSERT_EQ(QImageReader(QString::fromStdString(path16)).imageFormat(), QImage::Format_Grayscale16);
    for (const std::string& path : {path8, path16}) {
        const Decoded d = DecodeFile(path);
        ASSERT_TRUE(d.ok) << path;
        ASSERT_EQ(d.picture.Width(), 6);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(d.picture.Pixel(x, 0), PackRgb(levels[x], levels[x], levels[x])) << path << " level " << levels[x];
    }
}

TEST_F(PictureFiles, SixteenBitChannelsBecomeEightBits)
{
    QImage image(5, 1, QImage::Format_RGBA64);
    image.setPixelColor(0, 0, QColor::fromRgba64(0x1212, 0x3434, 0xFEFE, 0xFFFF));   // multiples of 257
    // 0x12F0 is 4848, and 4848 / 257 is about 18.9. A conversion that truncates gives 18 and one
    // that rounds gives 19, and the tolerance of 1 used below accepts either.
    image.setPixelColor(1, 0, QColor::fromRgba64(0x12F0, 0x0080, 0xFF7F, 0xFFFF));   // in between
    image.setPixelColor(2, 0, QColor::fromRgba64(0xFFFF, 0xFFFF, 0xFFFF, 0x8000));   // half transparent white
    image.setPixelColor(3, 0, QColor::fromRgba64(0xFFFF, 0xFFFF, 0xFFFF, 0x0000));   // transparent white
    // 0x4000 is a quarter of the full alpha: 255 * 16384 / 65535 is about 63.8, so a green of 64
    // is expected, give or take 1.
    image.setPixelColor(4, 0, QColor::fromRgba64(0x0000, 0xFFFF, 0x0000, 0x4000));   // quarter green
    const std::string path = Save(image, "deep.png");
    ASSERT_EQ(QImageReader(QString::fromStdString(path)).imageFormat(), QImage::Format_RGBA64)
        << "the file was not written with 16 bits per channel";

    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 5);
    EXPECT_EQ(d.picture.Pixel(0, 0), PackRgb(0x12, 0x34, 0xFE));
    EXPECT_TRUE(NearColour(d.picture.Pixel(1, 0), 0x12F0 / 257, 0x0080 / 257, 0xFF7F / 257, 1));
    EXPECT_TRUE(NearColour(d.picture.Pixel(2, 0), 128, 128, 128, 1));
    EXPECT_EQ(d.picture.Pixel(3, 0), 0u);
    EXPECT_TRUE(NearColour(d.picture.Pixel(4, 0), 0, 64, 0, 1));
}

TEST_F(PictureFiles, TransparentPixelsAreLaidOverBlack)
{
    // This format stores colour and alpha separately, so the fully transparent pixel still carries
    // white in the file. A decoder that just dropped alpha would return that white instead of
    // black.
    QImage image(5, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 128));
    image.setPixel(2, 0, qRgba(255, 255, 255, 0));
    image.setPixel(3, 0, qRgba(0, 255, 0, 64));
    image.setPixel(4, 0, qRgba(200, 100, 50, 255));
    const std::string path = Save(image, "alpha.png");
    // Makes sure that the alpha survived the writing. Without it the picture would be opaque and
    // the blending would not be tested.
    ASSERT_TRUE(QImageReader(QString::fromStdString(path)).read().hasAlphaChannel());

    const Decoded d = DecodeFile(path);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.picture.Width(), 5);
    EXPECT_EQ(d.picture.Pixel(0, 0), PackRgb(255, 0, 0));
    EXPECT_TRUE(NearColour(d.picture.Pixel(1, 0), 127, 127, 127, 1)) << "half transparent white";
    EXPECT_EQ(d.picture.Pixel(2, 0), 0u) << "transparent white";
    // 255 * 64 / 255 = 64 for the green channel.
    EXPECT_TRUE(NearColour(d.picture.Pixel(3, 0), 0, 64, 0, 1));
    EXPECT_EQ(d.picture.Pixel(4, 0), PackRgb(200, 100, 50));
}

// ---------------------------------------------------------------------------------------
// Only the top-left corner of at most the asked size is kept.

struct ClipCase {
    const char* format;
    // The limits passed to the decoder. Each side is limited by itself, so a value above the
    // picture's own side must leave that side whole.
    int maxWidth;
    int maxHeight;
    bool exact;   // lossless format: compare every pixel
};

// googletest finds this function by the type of its argument and uses it to describe the case in
// its messages, where it would otherwise print raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os)
{
    *os << c.format << " " << c.maxWidth << "x" << c.maxHeight;
}

class ClipTest : public PictureFiles, public ::testing::WithParamInterface<ClipCase> {};

// Has no check for available formats, so it needs a Qt that can read and write PNG, BMP and JPEG.
TEST_P(ClipTest, KeepsTheTopLeftCornerAndTellsTheFullSize)
{
    const ClipCase& c = GetParam();
    const int width = 90;
    const int height = 60;
    // Flat 10 x 10 blocks, so that lossy formats keep each block's colour near its middle.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xFF000000u | Colour(x / 10, y / 10));
    const std::string name = std::string("clip.") + c.format;
    // A quality of 100 keeps the JPEG loss low. For the lossless formats it has no influence on
    // the pixels.
    const Decoded d = DecodeFile(Save(image, name.c_str(), nullptr, 100), c.maxWidth, c.maxHeight);
    ASSERT_TRUE(d.ok);
    // Example: limits of 1000 x 25 keep min(90, 1000) = 90 columns and min(60, 25) = 25 rows.
    const int keptWidth = std::min(width, c.maxWidth);
    const int keptHeight = std::min(height, c.maxHeight);
    ASSERT_EQ(d.picture.Width(), keptWidth);
    ASSERT_EQ(d.picture.Height(), keptHeight);
    // The full size must be told even when the picture was cut, since a caller cannot learn from
    // the raster that something is missing.
    EXPECT_EQ(d.fullWidth, width);
    EXPECT_EQ(d.fullHeight, height);
    for (int y = 0; y < keptHeight; ++y)
        for (int x = 0; x < keptWidth; ++x) {
            const std::uint32_t want = Colour(x / 10, y / 10);
            if (c.exact) {
                ASSERT_EQ(d.picture.Pixel(x, y), want) << x << ", " << y;
            } else if (x % 10 == 5 && y % 10 == 5) {
                // Lossy pictures are compared near the middle of each block. With limits of 35 x
                // 25 these are the columns 5, 15 and 25 in the rows 5 and 15, six pixels in all.
                EXPECT_TRUE(NearColour(d.picture.Pixel(x, y), RedOf(want), GreenOf(want), BlueOf(want), 16))
                    << x << ", " << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ClipTest,
                         ::testing::Values(ClipCase{"png", 35, 25, true}, ClipCase{"png", 90, 60, true},
                                           ClipCase{"png", 1000, 25, true}, ClipCase{"bmp", 35, 1000, true},
                                           ClipCase{"bmp", 1, 1, true}, ClipCase{"jpg", 35, 25, false},
                                           ClipCase{"jpg", 1000, 1000, false}));

// ---------------------------------------------------------------------------------------
// Files that are no pictures, broken pictures and things that are no files fail cleanly.

struct BrokenCase {
    const char* name;
    // Creates the file inside the folder of the running test and returns its path. Being a plain
    // function pointer, it takes lambdas without captures, so the fixture has to come in as the
    // argument.
    std::string (*make)(PictureFiles& files);
    // Must not be empty where the reason matters, because an empty beginning matches every reason.
    std::string reason;   // how the reason begins
};

void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrokenFileTest : public PictureFiles, public ::testing::WithParamInterface<BrokenCase> {};

// The start value is fixed, so each run gets the same bytes and a failure can be repeated.
QByteArray RandomBytes(int count)
{
    QByteArray bytes;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        // The arithmetic is unsigned and so wraps at 32 bits by definition. The byte is taken from
        // bit 16 upwards because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        bytes.append(static_cast<char>((state >> 16) | 0x80));   // high bytes: no format's magic
    }
    return bytes;
}

// Each entry makes one file and tells how the reason must begin. The strerror texts are copied
// into strings right away, since a later call to strerror may overwrite its buffer.
const BrokenCase kBrokenCases[] = {
    {"HalfOfAPng",
     [](PictureFiles& f) {
         const QByteArray whole = f.Read(f.Save(OpaquePicture(64, 64), "whole.png"));
         // The header is intact, so the file is recognised as a PNG and has a valid size. The
         // failure has to come from the missing pixel data.
         return f.Write("half.png", whole.left(whole.size() / 2));
     },
     "not a picture"},
    {"PngWithoutItsLastBytes",
     [](PictureFiles& f) {
         const QByteArray whole = f.Read(f.Save(OpaquePicture(64, 64), "whole.png"));
         // The closing IEND chunk takes 12 bytes, so cutting 20 also damages the chunk before it.
         return f.Write("cut.png", whole.left(whole.size() - 20));
     },
     "not a picture"},
    {"PngHeaderOnly",
     [](PictureFiles& f) {
         const QByteArray whole = f.Read(f.Save(OpaquePicture(64, 64), "whole.png"));
         // 33 bytes are the signature of 8 and the IHDR chunk of 25: length 4, type 4, data 13 and
         // checksum 4. The size can be read, but no pixels follow.
         return f.Write("header.png", whole.left(33));
     },
     "not a picture"},
    {"RandomBytesNamedPng", [](PictureFiles& f) { return f.Write("noise.png", RandomBytes(4000)); }, "not a picture"},
    {"TextNamedBmp", [](PictureFiles& f) { return f.Write("text.bmp", QByteArray("just some words\n")); },
     "not a picture"},
    {"EmptyFile", [](PictureFiles& f) { return f.Write("empty.png", QByteArray()); }, "not a picture"},
    {"Directory",
     [](PictureFiles& f) {
         // The name ends in .png, so the suffix cannot be what gives the folder away.
         EXPECT_TRUE(QDir(f.Dir().path()).mkdir("folder.png"));
         return f.PathOf("folder.png");
     },
     std::strerror(EISDIR)},
    {"MissingFile", [](PictureFiles& f) { return f.PathOf("missing.png"); }, std::strerror(ENOENT)},
    {"MissingFolder", [](PictureFiles& f) { return f.PathOf("missing/p.png"); }, std::strerror(ENOENT)},
    {"EmptyPath", [](PictureFiles&) { return std::string(); }, std::strerror(EINVAL)},
};

TEST_P(BrokenFileTest, FailsWithoutAPicture)
{
    // The file is made here and not when the table is set up, because the temporary folder exists
    // only while the test runs.
    const std::string path = GetParam().make(*this);
    const Decoded d = DecodeFile(path);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.IsNull());
    // Compares just the beginning, so the decoder may add details after it. The full reason is
    // printed when the comparison fails.
    EXPECT_EQ(d.reason.substr(0, GetParam().reason.size()), GetParam().reason) << d.reason;
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenFileTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFiles, NamedPipeFailsWithoutWaitingForAWriter)
{
    const std::string path = PathOf("pipe.png");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so the decoding runs in a
    // thread of its own and the test can give up waiting.
    auto pending = std::async(std::launch::async, [path] { return DecodeFile(path); });
    const bool finished = pending.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!finished) {
        // Free a reader stuck in opening the pipe: a writer that comes and goes gives it the end of the file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when nobody has the pipe open for reading. In that
        // case there is no reader to free and nothing to close.
        if (fd >= 0)
            ::close(fd);
    }
    // Waits for the thread without a time limit, which is why a stuck reader has to be freed
    // first. Otherwise the whole test program would hang here instead of reporting a failure.
    const Decoded d = pending.get();
    EXPECT_TRUE(finished) << "decoding waited for a writer";
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.IsNull());
    EXPECT_EQ(d.reason, "Not a regular file");
}

TEST_F(PictureFiles, UnreadableFileSaysSoAndSuccessClearsTheReason)
{
    const std::string path = Save(OpaquePicture(4, 4), "small.png");
    // One decoder serves all the calls below, unlike in DecodeFile, because the test is about what
    // an earlier failure leaves behind.
    QtPictureDecoder decoder;
    Raster picture;
    int width = 0, height = 0;
    // For root the permission bits do not prevent reading, so the first step would fail for the
    // wrong reason and is left out.
    if (::geteuid() != 0) {
        // Leaves the owner write permission alone. It is given back below, since the last step has
        // to read the same file.
        ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
        EXPECT_FALSE(decoder.Decode(path, 8, 8, picture, width, height));
        EXPECT_EQ(decoder.FailureReason(), std::strerror(EACCES));
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    }
    EXPECT_FALSE(decoder.Decode(PathOf("missing.png"), 8, 8, picture, width, height));
    EXPECT_EQ(decoder.FailureReason(), std::strerror(ENOENT));
    // Has to follow a failed call: the empty reason afterwards proves something only if there was
    // a reason before.
    EXPECT_TRUE(decoder.Decode(path, 8, 8, picture, width, height));
    EXPECT_EQ(decoder.FailureReason(), "");
}

TEST_F(PictureFiles, NoRoomAskedForFails)
{
    const std::string path = Save(OpaquePicture(4, 4), "small.png");
    EXPECT_FALSE(DecodeFile(path, 0, 4).ok);
    EXPECT_FALSE(DecodeFile(path, 4, 0).ok);
    // The control case: the file itself is fine, and limits equal to its size are enough.
    EXPECT_TRUE(DecodeFile(path, 4, 4).ok);
}

// ---------------------------------------------------------------------------------------
// Headers that claim gigantic pictures: refused by the allocation limit, never allocated.

void AppendLe32(QByteArray& bytes, std::uint32_t value)
{
    // Lowest byte first, as BMP stores its numbers: 54 becomes 36 00 00 00 in hexadecimal.
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 255));
}

void AppendBe32(QByteArray& bytes, std::uint32_t value)
{
    // Highest byte first, as PNG stores its numbers: 13 becomes 00 00 00 0D in hexadecimal.
    for (int i = 3; i >= 0; --i)
        bytes.append(static_cast<char>((value >> (8 * i)) & 255));
}

// A 24-bit BMP claiming width x height, followed by the given pixel bytes.
QByteArray MakeBmp(int width, int height, const QByteArray& pixels)
{
    // The header is 54 bytes long, 14 for the file and 40 for the picture. The file size and the
    // offset of the pixels rely on this sum, so no field may be added or dropped below. The
    // claimed size is not checked against the pixel bytes, which is what the tests with huge
    // headers use.
    QByteArray bmp("BM");
    AppendLe32(bmp, static_cast<std::uint32_t>(54 + pixels.size()));
    AppendLe32(bmp, 0);
    AppendLe32(bmp, 54);
    AppendLe32(bmp, 40);
    AppendLe32(bmp, static_cast<std::uint32_t>(width));
    AppendLe32(bmp, static_cast<std::uint32_t>(height));   // positive: rows bottom-up
    // The number of colour planes, followed by the bits per pixel.
    AppendLe16(bmp, 1);
    AppendLe16(bmp, 24);
    for (int i = 0; i < 6; ++i)
        AppendLe32(bmp, 0);   // no compression, image size, resolution, colours
    bmp.append(pixels);
    return bmp;
}

// The checksum PNG requires after each chunk, worked out bit by bit without a table, which is fast
// enough for these short chunks.
std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be extended
        // with ones and change the upper 24 bits too.
        crc ^= static_cast<std::uint8_t>(c);
        // If the lowest bit is 1, 0 - 1 wraps to a mask of all ones and the polynomial is applied.
        // If it is 0, the mask is 0 and the value is just shifted.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void AppendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    // The length counts the data alone, while the checksum at the end covers the type as well. An
    // empty chunk such as IEND therefore has length 0 but still a checksum over its four letters.
    AppendBe32(png, static_cast<std::uint32_t>(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    AppendBe32(png, Crc32(typed));
}

// An 8-bit RGB PNG claiming width x height, with the given rows (each led by its filter byte).
QByteArray MakePng(int width, int height, const QByteArray& rows)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The fields add up to 4 + 4 + 1 + 1 + 3 = 13 bytes, the fixed length of this chunk.
    QByteArray header;
    AppendBe32(header, static_cast<std::uint32_t>(width));
    AppendBe32(header, static_cast<std::uint32_t>(height));
    header.append('\x08');   // bit depth
    header.append('\x02');   // colour type RGB
    header.append(3, '\0');  // compression, filter, interlace
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", qCompress(rows).mid(4));   // a zlib stream, without Qt's length prefix
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

// Shows that MakeBmp and MakePng produce files the decoder accepts. Without this, the huge headers
// further down might be refused for being malformed and not for their size.
TEST_F(PictureFiles, HandMadeHeadersDescribeRealPictures)
{
    // A blue and a red pixel, each row padded to four bytes; the same pixels as PNG rows.
    const QByteArray bmpPixels("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);
    // BMP stores blue first, so FF 00 00 is a blue pixel. Two pixels take 6 bytes, and 2 more fill
    // the row up to 8.
    const Decoded bmp = DecodeFile(Write("small.bmp", MakeBmp(2, 1, bmpPixels)));
    ASSERT_TRUE(bmp.ok);
    ASSERT_EQ(bmp.picture.Width(), 2);
    EXPECT_EQ(bmp.picture.Pixel(0, 0), PackRgb(0, 0, 255));
    EXPECT_EQ(bmp.picture.Pixel(1, 0), PackRgb(255, 0, 0));

    // The first byte is the filter of the row, 0 for none, then come red, green and blue of each
    // pixel. The length is passed because the data contains zero bytes, at which a plain string
    // would end.
    const QByteArray pngRows("\x00\x00\x00\xFF\xFF\x00\x00", 7);
    const Decoded png = DecodeFile(Write("small.png", MakePng(2, 1, pngRows)));
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.picture.Width(), 2);
    EXPECT_EQ(png.picture.Pixel(0, 0), PackRgb(0, 0, 255));
    EXPECT_EQ(png.picture.Pixel(1, 0), PackRgb(255, 0, 0));
}

struct HugeCase {
    const char* name;
    // Chooses between MakePng and MakeBmp.
    bool png;
    int width;
    int height;
};

void PrintTo(const HugeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HugeHeaderTest : public PictureFiles, public ::testing::WithParamInterface<HugeCase> {};

TEST_P(HugeHeaderTest, FailsWithoutDecoding)
{
    const HugeCase& c = GetParam();
    // Far more than Qt lets an image reader allocate, yet the file holds a few bytes of pixels.
    ASSERT_GT(QImageReader::allocationLimit(), 0);
    // The limit is in megabytes, so the size at 4 bytes per pixel is shifted down by 20 bits:
    // 20000 x 20000 gives 1525 and 4000 x 60000 gives 915. The cast comes first because 100000 *
    // 100000 does not fit an int. The line before rules out a limit of 0, which would mean no
    // limit at all.
    ASSERT_LT(QImageReader::allocationLimit(), static_cast<int>(static_cast<long long>(c.width) * c.height * 4 >> 20));
    // The 64 bytes do not even fill one row, as the narrowest picture already needs 12000 bytes
    // for it.
    const QByteArray content = c.png ? MakePng(c.width, c.height, QByteArray(64, '\0'))
                                     : MakeBmp(c.width, c.height, QByteArray(64, '\x7F'));
    const Decoded d = DecodeFile(Write(c.png ? "huge.png" : "huge.bmp", content));
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.picture.IsNull());
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeHeaderTest,
                         ::testing::Values(HugeCase{"Bmp100000Square", false, 100000, 100000},
                                           HugeCase{"Bmp20000Square", false, 20000, 20000},
                                           HugeCase{"BmpTallStrip", false, 4000, 60000},
                                           HugeCase{"Png100000Square", true, 100000, 100000},
                                           HugeCase{"Png20000Square", true, 20000, 20000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// The input picture over the real decoder.

class RecordedMessages final : public MessageSink {
public:
    // Keeps the text and ignores the icon, so the tests can compare the messages and their order.
    void ShowMessage(const std::string& text, MessageIcon) override { shown.push_back(text); }
    // Answers yes at once, so nothing waits for a user.
    bool AskYesNo(const std::string& text) override
    {
        asked.push_back(text);
        return true;
    }

    std::vector<std::string> shown;
    std::vector<std::string> asked;
};

class InputPictureFiles : public PictureFiles {
protected:
    // The order of these members matters: picture is given pointers to the other two, so it must
    // be constructed after them and destroyed before them.
    RecordedMessages messages;
    QtPictureDecoder decoder;
    InputPicture picture{&messages, &decoder, nullptr};
};

// A colour for every column of a wide picture: the column in red and the top of green, the
// row in blue and the rest of green.
std::uint32_t WideColour(int x, int y)
{
    // Example: column 4500 is 17 * 256 + 148, so red is 148 and the low five bits of green are 17.
    // Row 10 adds (10 & 7) << 5 = 64 to green and puts 10 in blue. Columns stay distinct up to
    // 8191, so a picture that was shifted or scaled instead of cut shows up.
    return PackRgb(x & 255, ((x >> 8) & 31) | ((y & 7) << 5), y & 255);
}

TEST_F(InputPictureFiles, PictureWiderThan4096KeepsItsLeftColumns)
{
    const int width = 5000;
    const int height = 3000;
    std::string path;
    {
        // Lives in a block of its own, so that its 60 million bytes are released before the
        // picture is loaded again.
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            // Writes whole rows through a pointer, as setPixel would check and look up the
            // position anew for each of the 15 million pixels.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xFF000000u | WideColour(x, y);
        }
        path = Save(image, "wide.png", nullptr, 85);   // light compression: quick to write and read
    }

    // Cutting is no failure: the call returns 0 and the user is told by a message. The height of
    // 3000 is below the limit and stays whole.
    EXPECT_EQ(picture.LoadPicture(path, 1), 0);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Maximum resolution for x and y is 4096"});
    EXPECT_EQ(picture.FileName(), path);
    const Raster& raster = picture.Picture();
    ASSERT_EQ(raster.Width(), 4096);
    ASSERT_EQ(raster.Height(), 3000);
    // A plain comparison is used instead of an assertion for each of the 12 million pixels. FAIL
    // leaves the test at the first difference, so one wrong picture does not flood the output.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 4096; ++x)
            if (raster.Pixel(x, y) != WideColour(x, y))
                FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << raster.Pixel(x, y) << ", expected "
                       << WideColour(x, y);
}

// The boundary case: a side equal to the limit is still allowed, so no message may appear.
TEST_F(InputPictureFiles, PictureOfExactly4096IsNotCut)
{
    const std::string path = Save(OpaquePicture(4096, 2), "limit.png");
    EXPECT_EQ(picture.LoadPicture(path, 1), 0);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(picture.Width(), 4096);
    EXPECT_EQ(picture.Height(), 2);
}

TEST_F(InputPictureFiles, FolderInsteadOfPictureIsReportedAndTheFormerPictureKept)
{
    const std::string first = Save(OpaquePicture(8, 8), "first.png");
    // A first picture has to be loaded, because the test is about what remains of it after the
    // failed call.
    ASSERT_EQ(picture.LoadPicture(first, 1), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));
    const std::string folder = PathOf("folder");
    EXPECT_EQ(picture.LoadPicture(folder, 1), -1);
    // The text is compared in full, with the line break at its end, and it must be the only
    // message, so loading the first picture has to be silent.
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Load image " + folder + " failed.\n"});
    EXPECT_EQ(picture.FileName(), first);
    EXPECT_EQ(picture.Width(), 8);
    EXPECT_EQ(picture.Height(), 8);
}

// A job rendering a lone "PIC" node at the picture's own size gives the picture back, each
// channel at most 1 below (the byte goes to -1 ... 1 and back with truncation).
class PictureTreeTest : public InputPictureFiles, public ::testing::WithParamInterface<std::pair<CalcEngine, bool>> {};

TEST_P(PictureTreeTest, ReproducesTheLoadedPicture)
{
    const auto [engine, antialias] = GetParam();
    const int width = 40;
    const int height = 30;
    ASSERT_EQ(picture.LoadPicture(Save(OpaquePicture(width, height), "input.png"), 1), 0);

    // The tree is built by hand instead of from text, so nothing but the one node can influence
    // the result.
    Expression expression;
    ExprNode* root = expression.ResetPool();
    root->kind = K_PIC;
    root->childCount = 0;

    // Filled with a fixed colour, so pixels the job leaves unwritten stand out in the comparison.
    // The size equals the picture's, which makes one target pixel correspond to one input pixel.
    Raster target(width, height, 0x00123456);
    CalcJob job;
    job.m_root = root;
    job.m_target = &target;
    // The job gets the address of the raster held by the fixture's picture, so no other picture
    // may be loaded before the job is done.
    job.m_input = &picture.Picture();
    job.m_antialias = antialias;
    job.m_engine = engine;
    job.m_threads = 1;
    ASSERT_TRUE(job.CalcRaster(root));

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t in = Colour(x, y);
            const std::uint32_t out = target.Pixel(x, y);
            ASSERT_EQ(out >> 24, 0u);
            // Pairs each input channel with its output, input first.
            const int pairs[3][2] = {{RedOf(in), RedOf(out)}, {GreenOf(in), GreenOf(out)}, {BlueOf(in), BlueOf(out)}};
            // An input of 200 may come back as 200 or 199, but not as 201, since truncation can
            // lose a step and never gain one.
            for (const auto& p : pairs)
                ASSERT_TRUE(p[1] == p[0] || p[1] == p[0] - 1)
                    << "channel " << p[0] << " became " << p[1] << " at (" << x << ", " << y << ")";
        }
}

INSTANTIATE_TEST_SUITE_P(Engines, PictureTreeTest,
                         ::testing::Values(std::make_pair(CalcEngine::Fast, false),
                                           std::make_pair(CalcEngine::Fast, true),
                                           std::make_pair(CalcEngine::Reference, false),
                                           std::make_pair(CalcEngine::Reference, true)),
                         [](const auto& info) {
                             // Gives names such as "FastAntialias" and "ReferencePlain". Both
                             // halves are needed, as googletest requires the names within a suite
                             // to differ.
                             return std::string(info.param.first == CalcEngine::Fast ? "Fast" : "Reference") +
                                    (info.param.second ? "Antialias" : "Plain");
                         });

}  // namespace
