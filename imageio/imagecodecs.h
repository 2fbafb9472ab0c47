// Qt's image readers and writers behind a plain interface, in a module of their own that is
// loaded the first time a picture is read or written: a command that handles no picture loads
// nothing of Qt's GUI module, and through it nothing of the window system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Space for a decoded picture of width x height pixels, rows top-down and exactly width pixels
// apart; null when memory is refused.
using PixelAllocator = std::function<std::uint32_t*(int width, int height)>;

// A picture file's format as the image library names it ("png", "jpeg"; empty when it knows
// none) and the text stored under a key, exactly as written.
struct PictureText {
    std::string format;
    std::string text;
};

class ImageCodecs {
public:
    virtual ~ImageCodecs() = default;

    // The image library's names of the formats it reads and writes ("png", "jpg", "jpeg", ...).
    virtual std::vector<std::string> ReadableNames() const = 0;
    virtual std::vector<std::string> WritableNames() const = 0;

    // The picture (`pixels`: 0x..RRGGBB words, `width` to a row) encoded by the writer of
    // `codec` at its default settings, appended to `bytes`; a non-empty `text` is stored under
    // `key` where the writer keeps text. False with the writer's reason.
    virtual bool Encode(const std::uint32_t* pixels, int width, int height, const std::string& codec,
                        const std::string& key, const std::string& text, std::string& bytes,
                        std::string& reason) const = 0;

    // The format of the file at `path`, or of the bytes, found from their content, and the text
    // under `key`. False when no reader knows them.
    virtual bool ReadText(const std::string& path, const std::string& key, PictureText& picture) const = 0;
    virtual bool ReadTextFromBytes(std::string_view bytes, const std::string& key, PictureText& picture) const = 0;

    // The top-left `maxWidth` x `maxHeight` pixels of the picture file at `path` (a regular
    // file), never scaled, as opaque 0x00RRGGBB words in space from `allocate`, transparent
    // pixels laid over black; `fullWidth` and `fullHeight` receive the whole picture's size.
    // False with a reason when it cannot be read or decoded.
    virtual bool Decode(const std::string& path, int maxWidth, int maxHeight, const PixelAllocator& allocate,
                        int& fullWidth, int& fullHeight, std::string& reason) const = 0;
};

// The codecs, loaded at the first call from the module beside the program (installed) or in the
// build tree. When it cannot be loaded they know no format, and their failures say why.
const ImageCodecs& Codecs();

// The codecs' libraries keep their warnings (a damaged picture's) to themselves, for a program
// that says what went wrong in its own words; only a fatal message is printed. Takes effect when
// the codecs are loaded: call it before the first picture is read or written.
void QuietImageCodecs();

// The function of the module that makes its codecs, which belong to the caller.
inline constexpr const char* kCreateImageCodecsSymbol = "TesuCreateImageCodecs";
using CreateImageCodecsFunction = ImageCodecs* (*)();
// The function of the module that keeps its libraries' messages quiet (see QuietImageCodecs).
inline constexpr const char* kQuietImageCodecsSymbol = "TesuQuietImageCodecs";
using QuietImageCodecsFunction = void (*)();
