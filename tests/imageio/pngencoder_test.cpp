// The PNG encoder: pictures that decode to exactly their pixels, the expression's text in the
// chunk its characters need and read back as written, valid chunks and real compression.
#include "imageformats.h"
#include "pictureexpression.h"
#include "pngencoder.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

Raster Filled(int width, int height, const std::function<std::uint32_t(int, int)>& colour)
{
    Raster raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster.Pixel(x, y) = colour(x, y);
    return raster;
}

Raster Noise(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    return Filled(width, height, [&](int, int) { return static_cast<std::uint32_t>(random()) & 0xffffffu; });
}

QImage Decoded(const std::string& bytes)
{
    return QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "PNG");
}

// The pixels of the image that differ from the raster's, or -1 when the sizes differ.
int CountDifferentPixels(const QImage& image, const Raster& raster)
{
    if (image.width() != raster.Width() || image.height() != raster.Height())
        return -1;
    int different = 0;
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x)
            if (image.pixel(x, y) != (raster.Pixel(x, y) | 0xff000000u))
                ++different;
    return different;
}

// CRC-32 as PNG defines it, bit by bit.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

struct Chunk {
    std::string type;
    std::string data;
    bool crcMatches = false;
};

// The chunks after the signature, each with whether its CRC is right; empty for a file
// without the signature or with a chunk that runs past the end.
std::vector<Chunk> ChunksOf(const std::string& bytes)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {};
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    auto bigEndian = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(bytes[from + i]);
        return value;
    };
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = bigEndian(at);
        if (at + 12 + length > bytes.size())
            return {};
        Chunk chunk{bytes.substr(at + 4, 4), bytes.substr(at + 8, length)};
        chunk.crcMatches = Crc32(bytes.substr(at + 4, length + 4)) == bigEndian(at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return at == bytes.size() ? chunks : std::vector<Chunk>{};
}

} // namespace

// Sizes with rows of every length modulo 16 bytes and one pixel, flat and noisy colours,
// gradients across rows and columns: the decoded picture is the raster, pixel for pixel.
TEST(EncodePng, DecodesToExactlyThePixels)
{
    struct Case {
        const char* name;
        Raster raster;
    };
    const Case cases[] = {
        {"one pixel", Filled(1, 1, [](int, int) { return PackRgb(200, 100, 50); })},
        {"black", Raster(5, 3)},
        {"white", Filled(16, 16, [](int, int) { return PackRgb(255, 255, 255); })},
        {"gradient", Filled(7, 5, [](int x, int y) { return PackRgb(30 * x + 5, 50 * y + 3, (x * 37 + y * 91) % 256); })},
        {"one row", Noise(301, 1, 1)},
        {"one column", Noise(1, 257, 2)},
        {"noise", Noise(131, 67, 3)},
        {"rows that fall", Filled(64, 64, [](int x, int y) { return PackRgb(255 - 4 * y, x ^ y, 3 * x); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes, reason;
        ASSERT_TRUE(EncodePng(c.raster, {}, bytes, reason)) << reason;
        const QImage image = Decoded(bytes);
        ASSERT_FALSE(image.isNull());
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_EQ(CountDifferentPixels(image, c.raster), 0);
    }
}

// Every chunk has its right CRC; the header, the density and the picture's data come in order,
// a flat picture takes far fewer bytes than its pixels, and no text chunk without a text.
TEST(EncodePng, WritesValidChunksAndCompresses)
{
    const Raster flat = Filled(256, 256, [](int, int) { return PackRgb(10, 20, 30); });
    std::string bytes, reason;
    ASSERT_TRUE(EncodePng(flat, {}, bytes, reason)) << reason;
    const std::vector<Chunk> chunks = ChunksOf(bytes);
    ASSERT_GE(chunks.size(), 4u);
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) {
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
        types.push_back(chunk.type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
    EXPECT_LT(bytes.size(), std::size_t{256} * 256 * 3 / 50);
    EXPECT_EQ(Decoded(bytes).dotsPerMeterX(), 3937);
}

// The text comes back exactly, from the chunk that its characters and its length call for:
// printable Latin-1 and line feeds in tEXt (zTXt from 40 bytes on), anything else in iTXt.
TEST(EncodePng, KeepsTheExpressionTextInTheChunkItNeeds)
{
    const std::string longAscii = "plus[X[],times[Y[],RGB[0.500000,-1.000000,0.250000]]]\nsin[X[]]\n";
    struct Case {
        const char* name;
        std::string text;
        const char* chunkType;
    };
    const Case cases[] = {
        {"short", "X[]", "tEXt"},
        {"39 bytes", std::string(39, 'a'), "tEXt"},
        {"40 bytes", std::string(40, 'a'), "zTXt"},
        {"long, two lines", longAscii, "zTXt"},
        {"Latin-1 letters, two spaces", "PIC[caf\xC3\xA9  \xC3\xBF.png]", "tEXt"},
        {"a tab", "PIC[a\tb]", "iTXt"},
        {"a carriage return, long", longAscii + "\r\n" + longAscii, "iTXt"},
        {"beyond Latin-1", "PIC[\xE2\x82\xAC.png]", "iTXt"},
        {"beyond Latin-1, long", longAscii + "PIC[\xE6\xB5\xB7.png]", "iTXt"},
        {"C1 control", "PIC[\xC2\x85]", "iTXt"},
    };
    const Raster raster = Noise(9, 6, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes, reason;
        ASSERT_TRUE(EncodePng(raster, c.text, bytes, reason)) << reason;
        std::vector<std::string> textChunks;
        for (const Chunk& chunk : ChunksOf(bytes)) {
            EXPECT_TRUE(chunk.crcMatches) << chunk.type;
            if (chunk.type == "tEXt" || chunk.type == "zTXt" || chunk.type == "iTXt") {
                textChunks.push_back(chunk.type);
                EXPECT_EQ(chunk.data.substr(0, 5), std::string(kExpressionTextKey) + '\0');
            }
        }
        EXPECT_EQ(textChunks, std::vector<std::string>{c.chunkType});

        PictureExpression picture;
        ASSERT_TRUE(ReadPictureExpressionBytes(bytes, picture));
        EXPECT_EQ(picture.kind, kFormatPng);
        EXPECT_EQ(picture.text, c.text);
        EXPECT_EQ(CountDifferentPixels(Decoded(bytes), raster), 0);
    }
}

TEST(EncodePng, AnEmptyRasterIsNoPicture)
{
    std::string bytes = "left over", reason;
    EXPECT_FALSE(EncodePng(Raster(), "X[]", bytes, reason));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(reason, "there is no picture");
}
