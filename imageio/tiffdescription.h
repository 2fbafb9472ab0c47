// The description of a TIFF file's first image, its ImageDescription tag (270), read from and
// written into the file's bytes without a TIFF library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a description adds to a TIFF file: the bytes to append at its end (the text and a copy
// of the first image's directory that holds the tag), and the new offset of that directory for
// bytes 4 to 7 of the header, in the file's byte order. Everything else stays where it is, so
// every offset in the file stays valid.
struct TiffDescriptionEdit {
    std::string appended;
    std::array<char, 4> firstDirectory{};
};

// Plans the description of the TIFF file's first image: a former one is replaced, the other
// entries are kept, in ascending order of their tags. False with a reason for bytes that are no
// TIFF file of either byte order, a directory that runs past the end, a text that holds a NUL,
// or a file that would grow beyond the 4 GB that TIFF offsets reach.
bool PlanTiffDescription(std::string_view tiff, std::string_view description, TiffDescriptionEdit& edit,
                         std::string& reason);

// Applies the plan above to the bytes; on failure they stay as they were.
bool SetTiffDescription(std::string& tiff, std::string_view description, std::string& reason);

// The bytes of a TIFF file, read piece by piece: a file need not be read or mapped whole, and a
// file that shrinks while it is read gives a short piece, never a fault.
class TiffSource {
public:
    virtual ~TiffSource() = default;
    // The `size` bytes at `offset` into `out`; false when they are not all there.
    virtual bool Read(std::uint64_t offset, std::size_t size, std::string& out) const = 0;
};

// Reads the description of the TIFF file's first image, up to its first NUL; empty when there is
// none. False with a reason for bytes that are no TIFF file, a directory or a description that
// runs past the end, a description that is no ASCII text or that is longer than `maxBytes`.
// Only the first directory is read, and nothing beyond the bytes given.
bool ReadTiffDescription(const TiffSource& tiff, std::size_t maxBytes, std::string& description,
                         std::string& reason);
bool ReadTiffDescription(std::string_view tiff, std::size_t maxBytes, std::string& description, std::string& reason);
