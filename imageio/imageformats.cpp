// The image formats on offer, taken from the image codecs (Qt's image readers and writers).
#include "imageformats.h"

#include "imagecodecs.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace {

// Formats the program knows by name: the kinds of the exclusion mask in mask order, then
// display names for other formats. Aliases of one format share an entry, patterns in this order.
struct KnownFormat {
    // Doubles as the bit number that IsExcluded tests in a mask. Entries may share a kind, as Icon
    // and Cursor do, and are then excluded together.
    int kind;
    const char* description;
    // Lower case, since FormatsFromNames compares them with lowered names. The first one the
    // codecs offer becomes the format's codec.
    std::vector<const char*> names;
};

const std::vector<KnownFormat>& KnownFormats()
{
    // Built at the first call and kept, so the references handed out stay valid.
    static const std::vector<KnownFormat> known = {
        {kFormatGif, "GIF", {"gif"}},
        {kFormatBmp, "BMP", {"bmp"}},
        {kFormatEmf, "EMF", {"emf"}},
        {kFormatWmf, "WMF", {"wmf"}},
        {kFormatJpeg, "JPEG", {"jpg", "jpeg"}},
        {kFormatPng, "PNG", {"png"}},
        {kFormatTiff, "TIFF", {"tif", "tiff"}},
        {kFormatIcon, "Icon", {"ico"}},
        {kFormatIcon, "Cursor", {"cur"}},
        {kFormatOther, "Apple Icon", {"icns"}},
        {kFormatOther, "AVIF", {"avif"}},
        {kFormatOther, "Compressed SVG", {"svgz"}},
        {kFormatOther, "DirectDraw Surface", {"dds"}},
        {kFormatOther, "HEIF", {"heic", "heif"}},
        {kFormatOther, "JPEG 2000", {"jp2"}},
        {kFormatOther, "JPEG XL", {"jxl"}},
        {kFormatOther, "MNG", {"mng"}},
        {kFormatOther, "OpenEXR", {"exr"}},
        {kFormatOther, "PCX", {"pcx"}},
        {kFormatOther, "Photoshop", {"psd"}},
        {kFormatOther, "Portable Bitmap", {"pbm"}},
        {kFormatOther, "Portable Graymap", {"pgm"}},
        {kFormatOther, "Portable Pixmap", {"ppm"}},
        {kFormatOther, "QOI", {"qoi"}},
        {kFormatOther, "Radiance HDR", {"hdr"}},
        {kFormatOther, "Sun Raster", {"ras"}},
        {kFormatOther, "SVG", {"svg"}},
        {kFormatOther, "Targa", {"tga"}},
        {kFormatOther, "WebP", {"webp"}},
        {kFormatOther, "Wireless Bitmap", {"wbmp"}},
        {kFormatOther, "X11 Bitmap", {"xbm"}},
        {kFormatOther, "X11 Pixmap", {"xpm"}},
    };
    return known;
}

std::string LowerCase(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string UpperCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Splits at the separator, dropping empty pieces.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // start may equal the size after a trailing separator; find then returns npos, the empty piece
    // is dropped and start moves past the end, ending the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace

// Matches names against the table, ignoring case and duplicates. Known kinds come first in table
// order, then all others sorted by codec.
std::vector<ImageFormat> FormatsFromNames(const std::vector<std::string>& names)
{
    std::set<std::string> remaining;
    for (const std::string& name : names)
        if (!name.empty())
            remaining.insert(LowerCase(name));

    std::vector<ImageFormat> known;
    std::vector<ImageFormat> others;
    for (const KnownFormat& entry : KnownFormats()) {
        ImageFormat format;
        for (const char* name : entry.names) {
            // Erasing tests for the name and consumes it, so what is left after the table is
            // unknown to it.
            if (remaining.erase(name) == 0)
                continue;
            // With "jpeg" and "jpg" offered, the codec is "jpg" and the patterns are
            // "*.jpg;*.jpeg"; with "jpeg" alone, both use "jpeg".
            if (format.codec.empty())
                format.codec = name;
            else
                format.patterns += ';';
            format.patterns += std::string("*.") + name;
        }
        if (format.codec.empty())
            continue;
        format.kind = entry.kind;
        format.description = entry.description;
        (entry.kind == kFormatOther ? others : known).push_back(std::move(format));
    }
    // A name outside the table, say "abc", becomes description "ABC", pattern "*.abc" and codec
    // "abc".
    for (const std::string& name : remaining)
        others.push_back({kFormatOther, UpperCase(name), "*." + name, name});

    std::sort(others.begin(), others.end(),
              [](const ImageFormat& x, const ImageFormat& y) { return x.codec < y.codec; });
    known.insert(known.end(), others.begin(), others.end());
    return known;
}

std::vector<ImageFormat> ReadableImageFormats()
{
    return FormatsFromNames(Codecs().ReadableNames());
}

std::vector<ImageFormat> WritableImageFormats()
{
    return FormatsFromNames(Codecs().WritableNames());
}

std::vector<ImageFormat> OwnWritableFormats()
{
    // Does not call Codecs(), so asking for these formats never loads the module.
    return FormatsFromNames({"png"});
}

bool IsExcluded(const ImageFormat& format, unsigned mask)
{
    // Kinds outside 0 to 31 use the bit of kFormatOther, which also keeps the shift within the
    // width of a 32-bit mask.
    const int bit = format.kind >= 0 && format.kind < 32 ? format.kind : kFormatOther;
    return ((mask >> bit) & 1u) != 0;
}

std::vector<std::string> SplitPatterns(const std::string& patterns)
{
    return Split(patterns, ';');
}

std::string BuildImageTypeFilter(unsigned mask)
{
    return BuildImageTypeFilter(mask, ReadableImageFormats());
}

std::string BuildImageTypeFilter(unsigned mask, const std::vector<ImageFormat>& readable)
{
    std::string filter;
    for (const ImageFormat& format : readable) {
        if (IsExcluded(format, mask))
            continue;
        // PNG alone gives "PNG (*.png)|*.png|", and the final "|" added below makes the ending
        // "||".
        filter += format.description + " (" + format.patterns + ")|" + format.patterns + "|";
    }
    if (filter.empty())
        return "||";
    return filter + "|";
}

// "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg||" yields "*.jpeg" and "*.jpg". Split drops the empty pieces
// at the end, so the filter "||" yields an empty list. The pairing relies on descriptions without
// a "|".
std::vector<std::string> BatchTypeList(const std::string& filter)
{
    const std::vector<std::string> items = Split(filter, '|');
    std::vector<std::string> entries;
    // Items come in pairs: a display text, then its pattern list.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2)
        for (const std::string& pattern : SplitPatterns(items[i + 1]))
            entries.push_back(LowerCase(pattern));
    // Sorted by pattern across all formats, so the order of the filter is lost; equal patterns are
    // kept.
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::string> WritableBatchTypeList()
{
    return BatchTypeList(BuildImageTypeFilter(kSaveTypesMask, WritableImageFormats()));
}

std::string BatchTypeExtension(const std::string& entry)
{
    // Drops the leading "*": "*.png" becomes ".png", the form FileExtension returns.
    return entry.empty() ? std::string() : entry.substr(1);
}
