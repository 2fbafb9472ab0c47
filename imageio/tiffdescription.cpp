// The ImageDescription tag of a TIFF file's first directory, on the file's bytes.
#include "tiffdescription.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint16_t kDescriptionTag = 270;
constexpr std::uint16_t kAsciiType = 2;
constexpr std::uint16_t kClassicMagic = 42;
constexpr std::uint16_t kBigTiffMagic = 43;
// Two bytes of byte order mark, the magic number at 2 and the first directory's offset at 4.
constexpr std::size_t kHeaderSize = 8;
// Tag at 0, type at 2, value count at 4, and at 8 the value itself or its offset.
constexpr std::size_t kEntrySize = 12;
// A value of up to four bytes sits in its entry instead of at an offset.
constexpr std::size_t kInlineBytes = 4;
constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFu;

// The file's byte order: "II" little-endian, "MM" big-endian.
struct ByteOrder {
    bool little = true;

    // Reads without a bounds check, so the caller must have at + 1 inside `bytes`. The bytes 01 0E
    // give 270 in an "MM" file and 3585 in an "II" file.
    std::uint16_t U16(std::string_view bytes, std::size_t at) const
    {
        const auto b0 = static_cast<unsigned char>(bytes[at]);
        const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint16_t>(little ? b0 | b1 << 8 : b1 | b0 << 8);
    }

    std::uint32_t U32(std::string_view bytes, std::size_t at) const
    {
        // The byte order also decides which 16-bit half comes first, so `at` moves by two for one
        // of them.
        const std::uint32_t low = U16(bytes, little ? at : at + 2);
        const std::uint32_t high = U16(bytes, little ? at + 2 : at);
        return low | high << 16;
    }

    void Put16(std::string& out, std::uint16_t value) const
    {
        const char low = static_cast<char>(value & 0xFF);
        const char high = static_cast<char>(value >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }

    void Put32(std::string& out, std::uint32_t value) const
    {
        Put16(out, static_cast<std::uint16_t>(little ? value & 0xFFFF : value >> 16));
        Put16(out, static_cast<std::uint16_t>(little ? value >> 16 : value & 0xFFFF));
    }
};

// The first image's directory: its entries (12 bytes each) and the offset of the next.
struct Directory {
    ByteOrder order;
    // Raw bytes in the file's own order, a multiple of 12 long. Entry returns views into this
    // string, so they last only as long as it stays unchanged.
    std::string entries;
    std::uint32_t next = 0;

    std::size_t Count() const { return entries.size() / kEntrySize; }
    std::string_view Entry(std::size_t index) const
    {
        return std::string_view(entries).substr(index * kEntrySize, kEntrySize);
    }
    std::uint16_t Tag(std::size_t index) const { return order.U16(Entry(index), 0); }
};

// Bytes held in memory.
class MemorySource final : public TiffSource {
public:
    explicit MemorySource(std::string_view bytes) : m_bytes(bytes) {}
    bool Read(std::uint64_t offset, std::size_t size, std::string& out) const override
    {
        // The offset is compared first, so that the subtraction cannot wrap; adding offset and
        // size instead could overflow.
        if (offset > m_bytes.size() || size > m_bytes.size() - offset)
            return false;
        out.assign(m_bytes.substr(static_cast<std::size_t>(offset), size));
        return true;
    }

private:
    std::string_view m_bytes;
};

// Follows the header to the directory in three reads: the header, the entry count, then the
// entries together with the next offset. After a failure `directory` may be partly filled.
bool ReadFirstDirectory(const TiffSource& tiff, Directory& directory, std::string& reason)
{
    std::string header;
    if (!tiff.Read(0, kHeaderSize, header)) {
        reason = "the TIFF header is cut short";
        return false;
    }
    if (header.compare(0, 2, "II") == 0) {
        directory.order.little = true;
    } else if (header.compare(0, 2, "MM") == 0) {
        directory.order.little = false;
    } else {
        reason = "the bytes are no TIFF file (no byte order mark)";
        return false;
    }
    const std::uint16_t magic = directory.order.U16(header, 2);
    if (magic == kBigTiffMagic) {
        reason = "the file is a BigTIFF file, whose directories are not read here";
        return false;
    }
    if (magic != kClassicMagic) {
        reason = "the bytes are no TIFF file (the header's number is not 42)";
        return false;
    }
    const std::uint64_t offset = directory.order.U32(header, 4);
    std::string countBytes;
    // An offset below 8 would point into the header itself; 0 is caught here too.
    if (offset < kHeaderSize || !tiff.Read(offset, 2, countBytes)) {
        reason = "the first directory's offset lies outside the file";
        return false;
    }
    const std::uint64_t count = directory.order.U16(countBytes, 0);
    if (count == 0) {
        reason = "the first directory is empty";
        return false;
    }
    std::string rest;
    // The count is a 16-bit number, so this asks for at most 65535 * 12 + 4 bytes. Ten entries
    // make 124 bytes, of which the last four are the next directory's offset.
    if (!tiff.Read(offset + 2, static_cast<std::size_t>(count * kEntrySize + 4), rest)) {
        reason = "the first directory runs past the end of the file";
        return false;
    }
    directory.next = directory.order.U32(rest, rest.size() - 4);
    rest.resize(rest.size() - 4);
    directory.entries = std::move(rest);
    return true;
}

} // namespace

// Plans the change without moving a byte of the file, so the offsets stored in it stay valid: a
// new copy of the directory goes at the end, and the header's offset is to point there. `edit`
// stays empty on failure.
bool PlanTiffDescription(std::string_view tiff, std::string_view description, TiffDescriptionEdit& edit,
                         std::string& reason)
{
    edit = {};
    Directory directory;
    if (!ReadFirstDirectory(MemorySource(tiff), directory, reason))
        return false;
    // ReadTiffDescription stops at the first NUL and would lose the rest of such a text.
    if (description.find('\0') != std::string_view::npos) {
        reason = "the description holds a NUL character";
        return false;
    }
    const ByteOrder order = directory.order;
    // The count holds the closing NUL.
    const std::uint64_t valueBytes = std::uint64_t(description.size()) + 1;

    // The kept entries and the new one, in ascending order of their tags (sorted stably below,
    // so that entries of one tag keep their order).
    std::vector<std::string_view> entries;
    entries.reserve(directory.Count() + 1);
    // Every old description entry is dropped, so the new directory holds exactly one. The views
    // point into `directory`, which must stay as it is until they are written out.
    for (std::size_t i = 0; i < directory.Count(); ++i)
        if (directory.Tag(i) != kDescriptionTag)
            entries.push_back(directory.Entry(i));
    if (entries.size() + 1 > 0xFFFF) {
        reason = "the first directory has no room for another entry";
        return false;
    }

    // Words start at even offsets: a pad byte after an odd-sized file and after an odd text.
    const std::uint64_t start = tiff.size() + tiff.size() % 2;
    // For a file of 1001 bytes, a text of 10 characters and 9 kept entries: start is 1002,
    // valueBytes 11, textBytes 12, the directory lies at 1014 and the end at 1014 + 2 + 120 + 4 =
    // 1140.
    const bool inlineValue = valueBytes <= kInlineBytes;
    const std::uint64_t textBytes = inlineValue ? 0 : valueBytes + valueBytes % 2;
    const std::uint64_t directoryOffset = start + textBytes;
    const std::uint64_t end = directoryOffset + 2 + (entries.size() + 1) * kEntrySize + 4;
    // Past this check the casts of offsets and sizes to 32 bits lose nothing.
    if (end > kMaxOffset) {
        reason = "the file would grow beyond the 4 GB that TIFF offsets reach";
        return false;
    }

    std::string entry;
    order.Put16(entry, kDescriptionTag);
    order.Put16(entry, kAsciiType);
    order.Put32(entry, static_cast<std::uint32_t>(valueBytes));
    if (inlineValue) {
        // At most three characters land at byte 8, and the zeros that fill the entry up to 12
        // bytes supply the closing NUL.
        entry.append(description);
        entry.resize(kEntrySize, '\0');
    } else {
        order.Put32(entry, static_cast<std::uint32_t>(start));
    }
    // The list holds a view of `entry`, which must not change from here on.
    entries.push_back(entry);
    // TIFF wants the entries of a directory in ascending order of tag.
    std::stable_sort(entries.begin(), entries.end(),
                     [&](std::string_view x, std::string_view y) { return order.U16(x, 0) < order.U16(y, 0); });

    std::string& out = edit.appended;
    out.reserve(static_cast<std::size_t>(end - tiff.size()));
    out.assign(static_cast<std::size_t>(start - tiff.size()), '\0');
    if (!inlineValue) {
        out.append(description);
        // The closing NUL and, after an odd valueBytes, the pad byte: two NULs for a text of 10
        // characters.
        out.append(static_cast<std::size_t>(textBytes - description.size()), '\0');
    }
    order.Put16(out, static_cast<std::uint16_t>(entries.size()));
    for (std::string_view e : entries)
        out.append(e);
    // Keeps the link to the file's further pages, which the new directory would otherwise cut off.
    order.Put32(out, directory.next);

    std::string header;
    order.Put32(header, static_cast<std::uint32_t>(directoryOffset));
    std::copy(header.begin(), header.end(), edit.firstDirectory.begin());
    return true;
}

// Applies the plan in memory; `tiff` is untouched when planning fails. The bytes are appended
// before the header is changed, so that the header never points at a directory that is not there
// yet.
bool SetTiffDescription(std::string& tiff, std::string_view description, std::string& reason)
{
    TiffDescriptionEdit edit;
    if (!PlanTiffDescription(tiff, description, edit, reason))
        return false;
    tiff.append(edit.appended);
    std::copy(edit.firstDirectory.begin(), edit.firstDirectory.end(), tiff.begin() + 4);
    return true;
}

// Takes the first description entry and ignores later ones. A directory without one gives true and
// an empty text; false means that the file or the entry could not be read.
bool ReadTiffDescription(const TiffSource& tiff, std::size_t maxBytes, std::string& description,
                         std::string& reason)
{
    description.clear();
    Directory directory;
    if (!ReadFirstDirectory(tiff, directory, reason))
        return false;
    const ByteOrder order = directory.order;
    for (std::size_t i = 0; i < directory.Count(); ++i) {
        if (directory.Tag(i) != kDescriptionTag)
            continue;
        const std::string_view entry = directory.Entry(i);
        if (order.U16(entry, 2) != kAsciiType) {
            reason = "the description is no ASCII text";
            return false;
        }
        // The limit is checked before the value is read, so a huge count in a damaged file does
        // not lead to a huge read. A count of 0 is let through first, as 0 - 1 would wrap.
        const std::uint64_t count = order.U32(entry, 4);
        // The count holds the closing NUL.
        if (count > 0 && count - 1 > maxBytes) {
            reason = "the description is longer than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
        std::string value;
        if (count <= kInlineBytes) {
            // Inline text starts at byte 8 in either byte order, so it needs no swapping.
            value.assign(entry.substr(8, static_cast<std::size_t>(count)));
        } else if (!tiff.Read(order.U32(entry, 8), static_cast<std::size_t>(count), value)) {
            reason = "the description runs past the end of the file";
            return false;
        }
        // Without a NUL, find gives npos and the whole value is kept.
        description.assign(value.substr(0, value.find('\0')));
        return true;
    }
    return true;
}

bool ReadTiffDescription(std::string_view tiff, std::size_t maxBytes, std::string& description, std::string& reason)
{
    return ReadTiffDescription(MemorySource(tiff), maxBytes, description, reason);
}
