// A small TIFF file written byte by byte, in either byte order, and the tags of its first
// directory read back, for tests of the description that do not depend on Qt's writer.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace handmadetiff {

// The picture the file holds: 2 x 2 pixels, 8 bits of red, green and blue each.
inline const std::vector<QRgb> kPixels = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30)};
inline constexpr int kSide = 2;

// Where the pixels lie: right after the header.
inline constexpr std::size_t kPixelsOffset = 8;
inline constexpr std::size_t kPixelsBytes = 12;

enum : std::uint16_t { kShort = 3, kLong = 4, kAscii = 2 };

class Writer {
public:
    explicit Writer(bool little) : m_little(little) {}

    void U16(std::uint16_t value)
    {
        const char low = static_cast<char>(value & 0xFF), high = static_cast<char>(value >> 8);
        m_bytes += m_little ? low : high;
        m_bytes += m_little ? high : low;
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(m_little ? value & 0xFFFF : value >> 16));
        U16(static_cast<std::uint16_t>(m_little ? value >> 16 : value & 0xFFFF));
    }
    // An entry whose value is a SHORT held in the entry, left-justified, or a LONG or an offset.
    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        if (type == kShort && count == 1) {
            U16(static_cast<std::uint16_t>(value));
            U16(0);
        } else {
            U32(value);
        }
    }
    void Raw(const std::string& bytes) { m_bytes += bytes; }
    void Even()
    {
        if (m_bytes.size() % 2 != 0)
            m_bytes += '\0';
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    bool m_little;
    std::string m_bytes;
};

// The tags of the file's first directory, as written, before the description is touched.
inline const std::vector<std::uint16_t> kTags = {256, 257, 258, 259, 262, 273, 277, 278, 279, 284};

// An uncompressed RGB TIFF file of the pixels above, whose bits per sample lie at an offset;
// with a description when one is given.
inline std::string Tiff(bool little, const std::optional<std::string>& description = std::nullopt)
{
    Writer w(little);
    w.Raw(little ? "II" : "MM");
    w.U16(42);
    const std::size_t directoryAt = w.Size();
    w.U32(0);
    for (const QRgb pixel : kPixels)
        for (const int channel : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
            w.Raw(std::string(1, static_cast<char>(channel)));
    const std::size_t bitsAt = w.Size();
    for (int i = 0; i < 3; ++i)
        w.U16(8);
    const std::size_t descriptionAt = w.Size();
    if (description) {
        w.Raw(*description);
        w.Raw(std::string(1, '\0'));
        w.Even();
    }
    const std::size_t directory = w.Size();
    w.U16(static_cast<std::uint16_t>(kTags.size() + (description ? 1 : 0)));
    w.Entry(256, kShort, 1, kSide);
    w.Entry(257, kShort, 1, kSide);
    w.Entry(258, kShort, 3, static_cast<std::uint32_t>(bitsAt));
    w.Entry(259, kShort, 1, 1);   // no compression
    w.Entry(262, kShort, 1, 2);   // RGB
    if (description)
        w.Entry(270, kAscii, static_cast<std::uint32_t>(description->size() + 1),
                static_cast<std::uint32_t>(descriptionAt));
    w.Entry(273, kLong, 1, static_cast<std::uint32_t>(kPixelsOffset));
    w.Entry(277, kShort, 1, 3);
    w.Entry(278, kShort, 1, kSide);
    w.Entry(279, kLong, 1, static_cast<std::uint32_t>(kPixelsBytes));
    w.Entry(284, kShort, 1, 1);   // samples side by side
    w.U32(0);
    std::string bytes = w.Bytes();
    Writer offset(little);
    offset.U32(static_cast<std::uint32_t>(directory));
    bytes.replace(directoryAt, 4, offset.Bytes());
    return bytes;
}

// Reads a number of the file's byte order.
inline std::uint32_t Number(const std::string& bytes, std::size_t at, int size)
{
    const bool little = bytes.compare(0, 2, "II") == 0;
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(at + (little ? size - 1 - i : i)));
        value = value << 8 | byte;
    }
    return value;
}

inline std::uint32_t FirstDirectory(const std::string& bytes)
{
    return Number(bytes, 4, 4);
}

// The tags of the first directory in the order they are written.
inline std::vector<std::uint16_t> TagsOf(const std::string& bytes)
{
    const std::uint32_t directory = FirstDirectory(bytes);
    std::vector<std::uint16_t> tags;
    const std::uint32_t count = Number(bytes, directory, 2);
    for (std::uint32_t i = 0; i < count; ++i)
        tags.push_back(static_cast<std::uint16_t>(Number(bytes, directory + 2 + 12 * i, 2)));
    return tags;
}

// The pixels Qt's reader decodes from the bytes, row by row; empty when it reads none.
inline std::vector<QRgb> Decoded(const std::string& bytes)
{
    const QImage image = QImage::fromData(QByteArray::fromStdString(bytes)).convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels.push_back(image.pixel(x, y));
    return pixels;
}

} // namespace handmadetiff
