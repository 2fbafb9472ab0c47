// Locale-independent number formatting and parsing.
#include "numbertext.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <system_error>

// Writes numbers with std::to_chars and reads them with a hand scan followed by strtod_l in a
// fixed "C" locale, so a decimal comma in the user's locale changes nothing. StoredNumber chains
// both directions to round a value as a file would. The formatters give "0" when the text does not
// fit their buffer.
std::string FormatFixed(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

double StoredNumber(double value)
{
    // 0.12345678 becomes "0.123457" and comes back as 0.123457.
    return ParseNumberPrefix(FormatFixed(value, 6));
}

std::string FormatExact(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

locale_t CLocale()
{
    // Made on first use and kept for the life of the process, so later parses reuse it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace

double ParseNumberPrefix(std::string_view text, bool skipSpace)
{
    std::size_t pos = 0;
    if (skipSpace)
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    std::size_t digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    // Digits on either side of the point count, so "5." and ".5" are numbers while "-" and "."
    // give 0.
    if (digits == 0)
        return 0.0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t exp = pos + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        // An exponent is taken only when a digit follows: "1e+" ends before the "e" and reads as
        // 1.
        if (exp < text.size() && IsDigit(text[exp])) {
            while (exp < text.size() && IsDigit(text[exp]))
                ++exp;
            pos = exp;
        }
    }
    // The prefix holds only sign, digits, point and exponent, so the "C" conversion
    // reads all of it: overflow gives an infinity, underflow zero or a denormal.
    const std::string prefix(text.substr(start, pos - start));
    return strtod_l(prefix.c_str(), nullptr, CLocale());
}
