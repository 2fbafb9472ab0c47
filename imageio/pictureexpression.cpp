// Reading the expression text of picture files through the image codecs (Qt's image readers),
// and of TIFF files from their description.
#include "pictureexpression.h"

#include "fileio.h"
#include "imagecodecs.h"
#include "tiffdescription.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// The kind and type of the format that the codecs found, with the text they read.
void TakeFormat(const PictureText& read, PictureExpression& picture)
{
    picture = {};
    const std::vector<ImageFormat> formats = FormatsFromNames({read.format});
    if (!formats.empty()) {
        picture.kind = formats.front().kind;
        picture.type = formats.front().description;
    } else {
        std::transform(read.format.begin(), read.format.end(), std::back_inserter(picture.type),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    picture.text = read.text;
}

std::string ExpressionPrefix()
{
    return std::string(kExpressionTextKey) + ": ";
}

// The expression in a TIFF file's description; empty when the file carries none, or when its
// first directory cannot be read (Qt's reader knew it as a TIFF file all the same).
// `tiff`: the file's bytes, or a TiffSource.
template <typename Tiff>
std::string TiffExpressionText(const Tiff& tiff)
{
    std::string description, reason;
    if (!ReadTiffDescription(tiff, ExpressionPrefix().size() + kMaxExpressionFileBytes, description, reason))
        return {};
    return ExpressionFromDescription(description);
}

// A file read piece by piece where the directory points: a picture may be large.
class FileSource final : public TiffSource {
public:
    explicit FileSource(std::ifstream& file) : m_file(file) {}
    bool Read(std::uint64_t offset, std::size_t size, std::string& out) const override
    {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
            return false;
        m_file.clear();
        if (!m_file.seekg(static_cast<std::streamoff>(offset)))
            return false;
        out.resize(size);
        return static_cast<bool>(m_file.read(out.data(), static_cast<std::streamsize>(size)));
    }

private:
    std::ifstream& m_file;
};

// "a PNG", "an SVG", "an Apple Icon": an abbreviation is spoken letter by letter.
std::string WithArticle(const std::string& type)
{
    if (type.empty())
        return "a";
    const bool abbreviation = type.size() > 1 && std::isupper(static_cast<unsigned char>(type[0])) &&
                              std::isupper(static_cast<unsigned char>(type[1]));
    const std::string_view vowelSounds = abbreviation ? "AEFHILMNORSX" : "AEIOUaeiou";
    return (vowelSounds.find(type[0]) != std::string_view::npos ? "an " : "a ") + type;
}

} // namespace

bool KeepsExpressionText(int formatKind)
{
    return formatKind == kFormatPng || formatKind == kFormatJpeg || formatKind == kFormatTiff;
}

bool KeepsExpressionText(const ImageFormat& format)
{
    return KeepsExpressionText(format.kind);
}

bool ReadPictureExpression(const std::string& path, PictureExpression& picture)
{
    // A pipe or a device would be read until it ends, if ever.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        picture = {};
        return false;
    }
    PictureText read;
    if (!Codecs().ReadText(path, kExpressionTextKey, read)) {
        picture = {};
        return false;
    }
    TakeFormat(read, picture);
    if (picture.kind == kFormatTiff) {
        std::ifstream file(path, std::ios::binary);
        picture.text = file ? TiffExpressionText(FileSource(file)) : std::string();
    }
    return true;
}

bool ReadPictureExpressionBytes(std::string_view bytes, PictureExpression& picture)
{
    PictureText read;
    if (!Codecs().ReadTextFromBytes(bytes, kExpressionTextKey, read)) {
        picture = {};
        return false;
    }
    TakeFormat(read, picture);
    if (picture.kind == kFormatTiff)
        picture.text = TiffExpressionText(bytes);
    return true;
}

std::string ExpressionDescription(std::string_view text)
{
    return ExpressionPrefix().append(text);
}

std::string ExpressionFromDescription(std::string_view description)
{
    const std::string prefix = ExpressionPrefix();
    if (!description.starts_with(prefix))
        return {};
    return std::string(description.substr(prefix.size()));
}

std::string DescribeFileContent(std::string_view bytes)
{
    struct Signature {
        std::size_t offset;
        std::string_view magic;
        const char* what;
    };
    using namespace std::string_view_literals;
    static constexpr std::array<Signature, 9> kSignatures{{
        {0, "PK\x03\x04"sv, "a ZIP archive"},
        {0, "PK\x05\x06"sv, "a ZIP archive"},
        {0, "\x1f\x8b"sv, "gzip-compressed data"},
        {0, "BZh"sv, "bzip2-compressed data"},
        {0, "\xFD" "7zXZ\x00"sv, "xz-compressed data"},
        {0, "7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
        {257, "ustar"sv, "a tar archive"},
        {0, "%PDF-"sv, "a PDF document"},
        {0, "\x7F" "ELF"sv, "a program (ELF)"},
    }};
    for (const Signature& s : kSignatures)
        if (bytes.size() >= s.offset + s.magic.size() && bytes.substr(s.offset, s.magic.size()) == s.magic)
            return s.what;
    return {};
}

std::string NoPictureExpressionText(const PictureExpression& picture)
{
    const std::string what = WithArticle(picture.type) + " picture";
    if (!KeepsExpressionText(picture.kind))
        return what + ", a type that carries no Tesu expression";
    return what + " that carries no Tesu expression";
}
