// A PNG writer of its own: the batch writes thousands of pictures, and libdeflate with one
// cheap filter makes a file in a fraction of the time zlib takes over libpng's adaptive
// filters, for files about 5 % larger.
#include "pngencoder.h"

#include "pictureexpression.h"

#include <libdeflate.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The compression level and the filter were chosen together, by the size and time of a batch
// of random pictures: level 3 with the Up filter on every row (each byte less the one above
// it) is about 2.5 times as fast as level 6 with adaptive filters, for 5 % more bytes.
constexpr int kCompressionLevel = 3;
constexpr unsigned char kFilterNone = 0;
constexpr unsigned char kFilterUp = 2;
// Text chunks from this length on are compressed.
constexpr std::size_t kCompressTextFrom = 40;
// 100 dots per inch, in dots per metre.
constexpr std::uint32_t kDotsPerMetre = 3937;
// IDAT chunks are cut at this size (any cut is valid; a chunk may hold at most 2^31 - 1 bytes).
constexpr std::size_t kMaxChunkData = std::size_t{1} << 30;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// One compressor a thread, made at its first picture: making one allocates its tables.
libdeflate_compressor* Compressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    return compressor.get();
}

void AppendBigEndian(std::string& out, std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    out.append(bytes, 4);
}

// A chunk: its length, its type, its data and the CRC of type and data.
void AppendChunk(std::string& out, const char (&type)[5], std::string_view data)
{
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    out.append(data);
    AppendBigEndian(out, libdeflate_crc32(0, out.data() + typeAt, 4 + data.size()));
}

// `data` as a zlib stream, appended to `out`; false when the compressor could not be made.
bool AppendCompressed(std::string& out, const void* data, std::size_t size)
{
    libdeflate_compressor* compressor = Compressor();
    if (compressor == nullptr)
        return false;
    const std::size_t start = out.size();
    out.resize(start + libdeflate_zlib_compress_bound(compressor, size));
    const std::size_t written = libdeflate_zlib_compress(compressor, data, size, out.data() + start, out.size() - start);
    out.resize(start + written);
    return written != 0;
}

// The text in Latin-1 when it is UTF-8 of printable Latin-1 characters and line feeds, the
// characters a tEXt or zTXt chunk holds; false otherwise.
bool ToPrintableLatin1(std::string_view text, std::string& latin1)
{
    latin1.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        unsigned code = byte;
        if (byte >= 0x80) {
            // Two-byte sequences C2 80 to C3 BF are U+0080 to U+00FF.
            if ((byte != 0xC2 && byte != 0xC3) || i + 1 == text.size())
                return false;
            const auto next = static_cast<unsigned char>(text[++i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = ((byte & 0x1Fu) << 6) | (next & 0x3Fu);
        }
        const bool printable = code == '\n' || (code >= 0x20 && code <= 0x7E) || code >= 0xA0;
        if (!printable)
            return false;
        latin1 += static_cast<char>(code);
    }
    return true;
}

// The chunk that holds the expression's text under kExpressionTextKey.
bool AppendTextChunk(std::string& out, std::string_view text)
{
    std::string data(kExpressionTextKey);
    data += '\0';
    std::string latin1;
    const bool compressed = text.size() >= kCompressTextFrom;
    if (ToPrintableLatin1(text, latin1)) {
        if (!compressed) {
            AppendChunk(out, "tEXt", data + latin1);
            return true;
        }
        data += '\0';   // compression method: deflate
        if (!AppendCompressed(data, latin1.data(), latin1.size()))
            return false;
        AppendChunk(out, "zTXt", data);
        return true;
    }
    // Flag and method of compression, then an empty language tag and translated key.
    data += compressed ? '\1' : '\0';
    data += '\0';
    data += '\0';
    data += '\0';
    if (!compressed)
        data += text;
    else if (!AppendCompressed(data, text.data(), text.size()))
        return false;
    AppendChunk(out, "iTXt", data);
    return true;
}

// The rows as PNG filters them: each row a filter byte and its RGB bytes, the first row as it
// is, every other one less the row above.
std::vector<unsigned char> FilteredRows(const Raster& raster)
{
    const std::size_t width = static_cast<std::size_t>(raster.Width());
    const std::size_t stride = width * 3;
    std::vector<unsigned char> filtered((stride + 1) * static_cast<std::size_t>(raster.Height()));
    std::vector<unsigned char> above(stride), current(stride);
    for (int y = 0; y < raster.Height(); ++y) {
        const std::uint32_t* pixels = raster.Row(y);
        for (std::size_t x = 0; x < width; ++x) {
            current[3 * x] = static_cast<unsigned char>(pixels[x] >> 16);
            current[3 * x + 1] = static_cast<unsigned char>(pixels[x] >> 8);
            current[3 * x + 2] = static_cast<unsigned char>(pixels[x]);
        }
        unsigned char* row = filtered.data() + static_cast<std::size_t>(y) * (stride + 1);
        if (y == 0) {
            row[0] = kFilterNone;
            std::memcpy(row + 1, current.data(), stride);
        } else {
            row[0] = kFilterUp;
            for (std::size_t i = 0; i < stride; ++i)
                row[1 + i] = static_cast<unsigned char>(current[i] - above[i]);
        }
        above.swap(current);
    }
    return filtered;
}

} // namespace

bool EncodePng(const Raster& raster, std::string_view expressionText, std::string& bytes, std::string& reason)
{
    bytes.clear();
    if (raster.IsNull()) {
        reason = "there is no picture";
        return false;
    }
    try {
        bytes.append("\x89PNG\r\n\x1a\n", 8);

        std::string header;
        AppendBigEndian(header, static_cast<std::uint32_t>(raster.Width()));
        AppendBigEndian(header, static_cast<std::uint32_t>(raster.Height()));
        // 8 bits a sample, colour type 2 (RGB), deflate, adaptive filtering, no interlacing.
        header.append("\x08\x02\x00\x00\x00", 5);
        AppendChunk(bytes, "IHDR", header);

        std::string density;
        AppendBigEndian(density, kDotsPerMetre);
        AppendBigEndian(density, kDotsPerMetre);
        density += '\1';   // the unit is the metre
        AppendChunk(bytes, "pHYs", density);

        if (!expressionText.empty() && !AppendTextChunk(bytes, expressionText)) {
            reason = std::strerror(ENOMEM);
            return false;
        }

        std::string compressed;
        {
            const std::vector<unsigned char> filtered = FilteredRows(raster);
            if (!AppendCompressed(compressed, filtered.data(), filtered.size())) {
                reason = std::strerror(ENOMEM);
                return false;
            }
        }
        bytes.reserve(bytes.size() + compressed.size() + 64);
        for (std::size_t at = 0; at < compressed.size(); at += kMaxChunkData)
            AppendChunk(bytes, "IDAT", std::string_view(compressed).substr(at, kMaxChunkData));
        AppendChunk(bytes, "IEND", {});
    } catch (const std::bad_alloc&) {
        bytes.clear();
        reason = std::strerror(ENOMEM);
        return false;
    }
    return true;
}
