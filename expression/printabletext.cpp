// Printable excerpts of bytes for messages.
#include "printabletext.h"

#include <cstdio>

namespace {

// The length of the UTF-8 character that begins at `i`: 2 to 4, or 0 when none begins there
// (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t Utf8Length(std::string_view bytes, std::size_t i)
{
    const auto at = [&bytes](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    unsigned minSecond = 0x80, maxSecond = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            minSecond = 0xA0;
        else if (lead == 0xED)
            maxSecond = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            minSecond = 0x90;
        else if (lead == 0xF4)
            maxSecond = 0x8F;
    } else {
        return 0;
    }
    if (i + length > bytes.size() || at(i + 1) < minSecond || at(i + 1) > maxSecond)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

bool IsBinaryByte(int byte)
{
    // Tab, line feed, vertical tab, form feed and carriage return are white space.
    return (byte >= 0 && byte < 0x20 && (byte < '\t' || byte > '\r')) || byte == 0x7F;
}

std::string PrintableExcerpt(std::string_view bytes, std::size_t maxChars)
{
    std::string text;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < bytes.size(); ++chars) {
        if (chars == maxChars)
            return text + "...";
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (const std::size_t length = c >= 0x80 ? Utf8Length(bytes, i) : 0) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
        text += escaped;
        ++i;
    }
    return text;
}
