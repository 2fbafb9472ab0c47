// The description of a TIFF file's first image, written into and read from its bytes: both byte
// orders, a former description replaced, the picture untouched, and broken files refused.
#include "handmadetiff.h"
#include "tiffdescription.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace handmadetiff;

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::vector<std::uint16_t> TagsWithDescription()
{
    std::vector<std::uint16_t> tags = kTags;
    tags.insert(tags.begin() + 5, 270);
    return tags;
}

std::string Described(const std::string& tiff)
{
    std::string description, reason;
    EXPECT_TRUE(ReadTiffDescription(tiff, kNoLimit, description, reason)) << reason;
    return description;
}

// Descriptions by offset of even and odd length, one short enough to sit in its entry, and an
// empty one; into files of either byte order and of even and odd size, with and without a former
// description. The former bytes stay where they were (but for the header's offset of the first
// directory), the picture reads as before, and the directory holds one description among its
// tags in ascending order.
TEST(TiffDescription, EitherByteOrderTakesItWithTheOtherEntriesKept)
{
    const std::string descriptions[] = {"Tesu: plus[X[],Y[]]", "Tesu: X[],", "abc", ""};
    const std::optional<std::string> formers[] = {std::nullopt, "Scanned by another program", "A scan"};
    for (const bool little : {true, false}) {
        for (const std::optional<std::string>& former : formers) {
            for (const std::string tail : {"", "\x55"}) {
                // Bytes after the directory that belong to nothing, as some writers leave.
                const std::string original = Tiff(little, former) + tail;
                ASSERT_EQ(Decoded(original), kPixels) << "the hand-made file itself";
                for (const std::string& description : descriptions) {
                    SCOPED_TRACE((little ? "II, " : "MM, ") + former.value_or("no former description") + ", " +
                                 std::to_string(original.size()) + " bytes, \"" + description + "\"");
                    std::string tiff = original;
                    std::string reason;
                    ASSERT_TRUE(SetTiffDescription(tiff, description, reason)) << reason;
                    EXPECT_EQ(Described(tiff), description);
                    EXPECT_EQ(TagsOf(tiff), TagsWithDescription());
                    EXPECT_EQ(FirstDirectory(tiff) % 2, 0u);
                    EXPECT_GE(FirstDirectory(tiff), original.size());
                    EXPECT_EQ(tiff.substr(0, 4), original.substr(0, 4));
                    EXPECT_EQ(tiff.substr(8, original.size() - 8), original.substr(8));
                    EXPECT_EQ(Decoded(tiff), kPixels);

                    // Described again: the description is replaced, not added.
                    ASSERT_TRUE(SetTiffDescription(tiff, "Tesu: again", reason)) << reason;
                    EXPECT_EQ(Described(tiff), "Tesu: again");
                    EXPECT_EQ(TagsOf(tiff), TagsWithDescription());
                    EXPECT_EQ(Decoded(tiff), kPixels);
                }
            }
        }
    }
}

// The text is read up to its first NUL, within the limit given.
TEST(TiffDescription, TheReaderKeepsToItsLimit)
{
    const std::string tiff = Tiff(false, "Tesu: X[]");
    struct Case {
        std::size_t maxBytes;
        bool read;
    };
    const Case cases[] = {{9, true}, {8, false}, {0, false}, {kNoLimit, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        std::string description, reason;
        EXPECT_EQ(ReadTiffDescription(tiff, c.maxBytes, description, reason), c.read);
        EXPECT_EQ(description, c.read ? "Tesu: X[]" : "");
        EXPECT_EQ(reason, c.read ? "" : "the description is longer than " + std::to_string(c.maxBytes) + " bytes");
    }
    std::string description, reason;
    EXPECT_TRUE(ReadTiffDescription(Tiff(true), 100, description, reason)) << reason;
    EXPECT_EQ(description, "");
    // A second string after a NUL, as the type allows, is no part of the description.
    EXPECT_TRUE(ReadTiffDescription(Tiff(true, std::string("Tesu: X[]\0Y[]", 13)), 100, description, reason));
    EXPECT_EQ(description, "Tesu: X[]");
}

// Bytes changed at `at` to the value of the file's byte order.
std::string Patched(std::string bytes, std::size_t at, std::uint32_t value, int size)
{
    const bool little = bytes.compare(0, 2, "II") == 0;
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (little ? i : size - 1 - i);
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>(value >> shift & 0xFF);
    }
    return bytes;
}

// Files that are no TIFF, or whose first directory runs out of the file, are refused by the
// writer, which leaves them as they were, and by the reader.
TEST(TiffDescription, BrokenFilesAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    for (const bool little : {true, false}) {
        const std::string tiff = Tiff(little);
        const std::uint32_t directory = FirstDirectory(tiff);
        const Case cases[] = {
            {"empty", "", "the TIFF header is cut short"},
            {"header cut short", tiff.substr(0, 7), "the TIFF header is cut short"},
            {"no byte order mark", "XY" + tiff.substr(2), "the bytes are no TIFF file (no byte order mark)"},
            {"mixed byte order mark", "IM" + tiff.substr(2), "the bytes are no TIFF file (no byte order mark)"},
            {"another number", Patched(tiff, 2, 41, 2), "the bytes are no TIFF file (the header's number is not 42)"},
            {"BigTIFF", Patched(tiff, 2, 43, 2), "the file is a BigTIFF file, whose directories are not read here"},
            {"directory in the header", Patched(tiff, 4, 4, 4), "the first directory's offset lies outside the file"},
            {"directory at the end", Patched(tiff, 4, static_cast<std::uint32_t>(tiff.size()), 4),
             "the first directory's offset lies outside the file"},
            {"directory far past the end", Patched(tiff, 4, 0xFFFFFFFFu, 4),
             "the first directory's offset lies outside the file"},
            {"directory's count cut off", Patched(tiff, 4, static_cast<std::uint32_t>(tiff.size() - 1), 4),
             "the first directory's offset lies outside the file"},
            {"entries running past the end", Patched(tiff, directory, 0xFFFF, 2),
             "the first directory runs past the end of the file"},
            {"next offset cut off", tiff.substr(0, tiff.size() - 1), "the first directory runs past the end of the file"},
            {"entries cut off", tiff.substr(0, directory + 20), "the first directory runs past the end of the file"},
            {"no entries", Patched(tiff, directory, 0, 2), "the first directory is empty"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(little ? "II, " : "MM, ") + c.name);
            std::string bytes = c.bytes;
            std::string reason;
            EXPECT_FALSE(SetTiffDescription(bytes, "Tesu: X[]", reason));
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(bytes, c.bytes);
            std::string description = "left over";
            reason.clear();
            EXPECT_FALSE(ReadTiffDescription(c.bytes, kNoLimit, description, reason));
            EXPECT_EQ(reason, c.reason);
            EXPECT_EQ(description, "");
        }
    }
}

// A description entry that points outside the file, or that is no text, is refused by the
// reader; the writer replaces it.
TEST(TiffDescription, BrokenDescriptionsAreRefusedByTheReaderAndReplacedByTheWriter)
{
    for (const bool little : {true, false}) {
        const std::string tiff = Tiff(little, "Tesu: plus[X[],Y[]]");
        // The entry of the description, the sixth of the directory.
        const std::size_t entry = FirstDirectory(tiff) + 2 + 5 * 12;
        ASSERT_EQ(Number(tiff, entry, 2), 270u);
        const std::uint32_t size = static_cast<std::uint32_t>(tiff.size());
        struct Case {
            const char* name;
            std::string bytes;
            std::string reason;
        };
        const Case cases[] = {
            {"offset past the end", Patched(tiff, entry + 8, size, 4), "the description runs past the end of the file"},
            {"offset at the top of the range", Patched(tiff, entry + 8, 0xFFFFFFF0u, 4),
             "the description runs past the end of the file"},
            {"count past the end", Patched(tiff, entry + 4, size, 4), "the description runs past the end of the file"},
            {"largest count", Patched(tiff, entry + 4, 0xFFFFFFFFu, 4), "the description runs past the end of the file"},
            {"last byte cut off", Patched(tiff, entry + 4, size - Number(tiff, entry + 8, 4) + 1, 4),
             "the description runs past the end of the file"},
            {"numbers instead of text", Patched(tiff, entry + 2, kShort, 2), "the description is no ASCII text"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(little ? "II, " : "MM, ") + c.name);
            std::string description, reason;
            EXPECT_FALSE(ReadTiffDescription(c.bytes, kNoLimit, description, reason));
            EXPECT_EQ(reason, c.reason);
            std::string bytes = c.bytes;
            ASSERT_TRUE(SetTiffDescription(bytes, "Tesu: X[]", reason)) << reason;
            EXPECT_EQ(Described(bytes), "Tesu: X[]");
            EXPECT_EQ(TagsOf(bytes), TagsWithDescription());
        }
    }
}

TEST(TiffDescription, ATextWithANulIsRefused)
{
    std::string tiff = Tiff(true);
    const std::string original = tiff;
    std::string reason;
    EXPECT_FALSE(SetTiffDescription(tiff, std::string("Tesu: X[]\0Y[]", 13), reason));
    EXPECT_EQ(reason, "the description holds a NUL character");
    EXPECT_EQ(tiff, original);
}

// Every shorter piece of a described file is refused (its directory is at the end), and every
// change of one byte is read within the file: what the writer takes it reads back, and a change
// among the pixels leaves the description as it was.
TEST(TiffDescription, DamagedFilesAreReadWithinTheirBytes)
{
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "II" : "MM");
        std::string tiff = Tiff(little);
        std::string reason;
        ASSERT_TRUE(SetTiffDescription(tiff, "Tesu: plus[X[],Y[]]", reason)) << reason;
        for (std::size_t size = 0; size < tiff.size(); ++size) {
            std::string description;
            EXPECT_FALSE(ReadTiffDescription(std::string_view(tiff).substr(0, size), kNoLimit, description, reason))
                << size;
        }
        for (std::size_t at = 0; at < tiff.size(); ++at) {
            for (const int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                std::string damaged = tiff;
                damaged[at] = static_cast<char>(value);
                std::string description;
                const bool read = ReadTiffDescription(damaged, kNoLimit, description, reason);
                if (at >= kPixelsOffset && at < kPixelsOffset + kPixelsBytes) {
                    EXPECT_TRUE(read) << at;
                    EXPECT_EQ(description, "Tesu: plus[X[],Y[]]") << at;
                }
                if (SetTiffDescription(damaged, "Tesu: again", reason)) {
                    EXPECT_EQ(Described(damaged), "Tesu: again") << at << " " << value;
                }
            }
        }
    }
}

} // namespace
