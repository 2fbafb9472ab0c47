// Image format lists, the type filter text and the batch type list.
#include "imageformats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A format list of the kind the image I/O layer gives, written out by hand.
std::vector<ImageFormat> FakeReadable()
{
    // Each entry gives kind, description, patterns joined by semicolons, and codec name. Spelling
    // the list out keeps the expected filter strings below the same on every machine, whichever
    // codecs are installed there.
    return {
        {kFormatGif, "GIF", "*.gif", "gif"},
        {kFormatBmp, "BMP", "*.bmp;*.dib", "bmp"},
        {kFormatEmf, "EMF", "*.emf", "emf"},
        {kFormatWmf, "WMF", "*.wmf", "wmf"},
        {kFormatJpeg, "JPEG", "*.jpg;*.jpeg", "jpeg"},
        {kFormatPng, "PNG", "*.png", "png"},
        {kFormatIcon, "Icon", "*.ico", "ico"},
        {kFormatOther, "WebP", "*.webp", "webp"},
    };
}

// Kind and pattern have to match within the same entry. The patterns are split first so that a
// whole pattern is compared, not a piece of the joined text.
bool HasFormat(const std::vector<ImageFormat>& formats, int kind, const std::string& pattern)
{
    return std::any_of(formats.begin(), formats.end(), [&](const ImageFormat& f) {
        const std::vector<std::string> patterns = SplitPatterns(f.patterns);
        return f.kind == kind && std::find(patterns.begin(), patterns.end(), pattern) != patterns.end();
    });
}

} // namespace

// The input is shuffled on purpose, so the expected order can't come from the order of the names.
// Known kinds come first in a fixed order, and the rest follow sorted by description.
TEST(FormatsFromNames, GroupsAliasesAndOrdersKnownKindsFirst)
{
    const std::vector<std::string> names = {"png", "xpm", "jpeg", "tiff", "bmp", "jpg", "zzz", "webp",
                                            "tif", "cur", "ico", "gif", "ICNS"};
    // Aliases share one entry, and its codec is the first pattern's name: "jpeg" precedes "jpg" in
    // the input, yet the codec is "jpg". "ico" and "cur" share a kind but stay separate entries.
    // The unknown "zzz" gets its upper-case name as description, while "ICNS" gets a lower-case
    // pattern and codec.
    const std::vector<ImageFormat> expected = {
        {kFormatGif, "GIF", "*.gif", "gif"},
        {kFormatBmp, "BMP", "*.bmp", "bmp"},
        {kFormatJpeg, "JPEG", "*.jpg;*.jpeg", "jpg"},
        {kFormatPng, "PNG", "*.png", "png"},
        {kFormatTiff, "TIFF", "*.tif;*.tiff", "tif"},
        {kFormatIcon, "Icon", "*.ico", "ico"},
        {kFormatIcon, "Cursor", "*.cur", "cur"},
        {kFormatOther, "Apple Icon", "*.icns", "icns"},
        {kFormatOther, "WebP", "*.webp", "webp"},
        {kFormatOther, "X11 Pixmap", "*.xpm", "xpm"},
        {kFormatOther, "ZZZ", "*.zzz", "zzz"},
    };
    EXPECT_EQ(FormatsFromNames(names), expected);
}

TEST(FormatsFromNames, PartialAliasGroupsAndRepeatedNames)
{
    // An alias group lists just the names that were given, so "jpeg" alone yields neither "*.jpg"
    // nor the codec "jpg". Repeats that differ only in case collapse into one entry.
    struct {
        std::vector<std::string> names;
        std::vector<ImageFormat> expected;
    } const cases[] = {
        {{"jpeg"}, {{kFormatJpeg, "JPEG", "*.jpeg", "jpeg"}}},
        {{"tiff"}, {{kFormatTiff, "TIFF", "*.tiff", "tiff"}}},
        {{"png", "PNG", "png"}, {{kFormatPng, "PNG", "*.png", "png"}}},
        {{"wmf", "emf"}, {{kFormatEmf, "EMF", "*.emf", "emf"}, {kFormatWmf, "WMF", "*.wmf", "wmf"}}},
        {{"ppm", "pbm", "pgm"},
         {{kFormatOther, "Portable Bitmap", "*.pbm", "pbm"},
          {kFormatOther, "Portable Graymap", "*.pgm", "pgm"},
          {kFormatOther, "Portable Pixmap", "*.ppm", "ppm"}}},
        {{}, {}},
    };
    // The message needs the empty check because front() on an empty vector is undefined, and the
    // last case has no names.
    for (const auto& c : cases)
        EXPECT_EQ(FormatsFromNames(c.names), c.expected) << (c.names.empty() ? "(none)" : c.names.front());
}

TEST(ImageFormatLists, OfferBmpAndJpegForReadingAndWriting)
{
    // These lists depend on the platform's codecs, so the test asks for particular entries instead
    // of comparing whole lists.
    for (const std::vector<ImageFormat>& formats : {ReadableImageFormats(), WritableImageFormats()}) {
        EXPECT_TRUE(HasFormat(formats, kFormatBmp, "*.bmp"));
        EXPECT_TRUE(HasFormat(formats, kFormatJpeg, "*.jpg"));
        EXPECT_TRUE(HasFormat(formats, kFormatJpeg, "*.jpeg"));
        EXPECT_TRUE(HasFormat(formats, kFormatPng, "*.png"));
        for (const ImageFormat& format : formats) {
            EXPECT_FALSE(format.description.empty()) << format.codec;
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            for (const std::string& pattern : SplitPatterns(format.patterns))
                EXPECT_EQ(pattern.rfind("*.", 0), 0u) << pattern;
        }
    }
}

TEST(IsExcluded, FollowsTheKindsBit)
{
    // The kind picks one bit of the mask, and a set bit excludes it. 0x8C has three bits set,
    // which cover EMF, WMF and icons, so BMP and JPEG pass. Formats of kind kFormatOther all share
    // the top bit, 0x80000000.
    struct {
        int kind;
        unsigned mask;
        bool excluded;
    } const cases[] = {
        {kFormatGif, 0x01, true},       {kFormatGif, 0x02, false},   {kFormatBmp, 0x8C, false},
        {kFormatEmf, 0x8C, true},       {kFormatWmf, 0x8C, true},    {kFormatIcon, 0x8C, true},
        {kFormatJpeg, 0x8C, false},     {kFormatTiff, 0x40, true},   {kFormatOther, 0x8C, false},
        {kFormatOther, 0x80000000, true}, {kFormatPng, 0x80000000, false}, {kFormatPng, 0, false},
    };
    // A failure prints the mask in decimal, so 0x8C shows up as 140.
    for (const auto& c : cases) {
        const ImageFormat format{c.kind, "X", "*.x", "x"};
        EXPECT_EQ(IsExcluded(format, c.mask), c.excluded) << "kind " << c.kind << " mask " << c.mask;
    }
}

TEST(BuildImageTypeFilter, ListsTheFormatsTheMaskKeeps)
{
    // Each kept format adds "description (patterns)|patterns"; single bars join the formats and
    // two bars end the text. In 0x8000008F the low byte removes GIF, BMP, EMF, WMF and icons and
    // the top bit removes WebP, leaving JPEG and PNG. 0x800000DF removes JPEG as well.
    struct {
        unsigned mask;
        std::string filter;
    } const cases[] = {
        {kSaveTypesMask,
         "GIF (*.gif)|*.gif|BMP (*.bmp;*.dib)|*.bmp;*.dib|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
         "PNG (*.png)|*.png|WebP (*.webp)|*.webp||"},
        {kAllTypesMask,
         "GIF (*.gif)|*.gif|BMP (*.bmp;*.dib)|*.bmp;*.dib|EMF (*.emf)|*.emf|WMF (*.wmf)|*.wmf|"
         "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|Icon (*.ico)|*.ico|WebP (*.webp)|*.webp||"},
        {0x8000008F, "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png||"},
        {0x800000DF, "PNG (*.png)|*.png||"},
        {0xFFFFFFFF, "||"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildImageTypeFilter(c.mask, FakeReadable()), c.filter) << "mask " << c.mask;
}

TEST(BuildImageTypeFilter, NoReadableFormatGivesTwoSeparators)
{
    // With nothing to join, only the closing pair of bars remains, whatever the mask.
    EXPECT_EQ(BuildImageTypeFilter(kAllTypesMask, {}), "||");
    EXPECT_EQ(BuildImageTypeFilter(kSaveTypesMask, {}), "||");
}

TEST(BuildImageTypeFilter, RealListLeavesOutIconsForSaving)
{
    // Running the filter through BatchTypeList turns it into single patterns, so the checks don't
    // depend on the descriptions or on which other formats are installed.
    const std::vector<std::string> forSaving = BatchTypeList(BuildImageTypeFilter(kSaveTypesMask));
    const std::vector<std::string> forOpening = BatchTypeList(BuildImageTypeFilter(kAllTypesMask));
    const auto has = [](const std::vector<std::string>& list, const char* entry) {
        return std::find(list.begin(), list.end(), entry) != list.end();
    };
    EXPECT_TRUE(has(forSaving, "*.bmp"));
    EXPECT_TRUE(has(forSaving, "*.jpg"));
    EXPECT_FALSE(has(forSaving, "*.ico"));
    EXPECT_FALSE(has(forSaving, "*.cur"));
    EXPECT_TRUE(has(forOpening, "*.ico"));
    EXPECT_TRUE(has(forOpening, "*.bmp"));
    // Strictly greater, since the opening list has at least "*.ico" beyond what the saving list
    // holds.
    EXPECT_GT(forOpening.size(), forSaving.size());
}

TEST(BatchTypeList, TakesEveryPatternInLowerCaseSorted)
{
    // Empty items are dropped before display texts and patterns are paired, so in the third case
    // "*.a" still belongs to "A (*.a)" despite the extra bars. A display text with no patterns
    // after it adds nothing. Sorting puts "*.jpeg" before "*.jpg", the reverse of their order in
    // the filter.
    struct {
        std::string filter;
        std::vector<std::string> entries;
    } const cases[] = {
        {"PNG (*.PNG)|*.PNG|BMP (*.bmp;*.Dib)|*.bmp;*.Dib|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg||",
         {"*.bmp", "*.dib", "*.jpeg", "*.jpg", "*.png"}},
        {"TIFF (*.tif;*.tiff)|*.tif;*.tiff||", {"*.tif", "*.tiff"}},
        {"A (*.a)||*.a|||B (*.b)|*.b;;*.c|", {"*.a", "*.b", "*.c"}},   // empty items are skipped
        {"Lonely display text|", {}},
        {"||", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatchTypeList(c.filter), c.entries) << c.filter;
}

TEST(BatchTypeExtension, DropsTheFirstCharacter)
{
    // The first character goes without a check that it is a star. The empty entry is a case of its
    // own, because substr(1) on an empty string would throw.
    const std::pair<std::string, std::string> cases[] = {
        {"*.bmp", ".bmp"}, {"*.jpeg", ".jpeg"}, {"*.tif", ".tif"}, {"*", ""}, {"", ""},
    };
    for (const auto& [entry, extension] : cases)
        EXPECT_EQ(BatchTypeExtension(entry), extension) << entry;
}
