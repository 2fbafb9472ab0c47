// Reading an INI settings file the way the program's settings store reads it: lines, sections,
// keys with %-escapes, values with quotes, escapes and comma-separated lists, ";" comments.
#include "inisettingsreader.h"

#include "fileio.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Settings files hold a few hundred bytes; a larger file is read no further than this.
constexpr std::size_t kMaxSettingsBytes = std::size_t(16) << 20;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// A digit's value in any base up to 16; 16 for anything else.
int DigitValue(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
}

// The white space that a number's text and a section's name are trimmed of.
bool IsTrimmedSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The next logical line from `pos`: where it starts, its length and the place of its first "="
// outside quotes (npos when none). A line goes on past a line break inside quotes or after a
// backslash; an unquoted ";" ends it, and a ";" that starts a line makes it a comment.
bool ReadLine(std::string_view data, std::size_t& pos, std::size_t& lineStart, std::size_t& lineLen,
              std::size_t& equalsPos)
{
    const std::size_t dataLen = data.size();
    bool inQuotes = false;
    equalsPos = std::string_view::npos;
    lineStart = pos;
    while (lineStart < dataLen && IsSpace(data[lineStart]))
        ++lineStart;
    std::size_t i = lineStart;
    while (i < dataLen) {
        char ch = data[i];
        while (!IsSpecial(ch)) {
            if (++i == dataLen)
                goto done;
            ch = data[i];
        }
        // From here i is one past the special character, so i - 1 is its place and i == lineStart
        // + 1 means that it opens the line.
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == std::string_view::npos)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                // The break stays unread; the next call skips it as leading white space.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // The escaped character is taken together with the backslash, so an escaped quote does
            // not switch inQuotes and an escaped ";" does not end the line. A two-character line
            // break counts as one.
            if (i < dataLen) {
                const char escaped = data[i++];
                if (i < dataLen) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {   // ';'
            if (i == lineStart + 1) {
                while (i < dataLen && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < dataLen && IsSpace(data[i]))
                    ++i;
                // The line begins anew after the comment, so one call passes over several comment
                // lines and still returns a line with text.
                lineStart = i;
            } else if (!inQuotes) {
                // The ";" is left for the next call, where it opens the line and is skipped as a
                // comment. From "a=1 ; note" this call returns "a=1 ".
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    lineLen = i - lineStart;
    // Blank lines and comments have been skipped, so an empty line here means the end of the data.
    return lineLen > 0;
}

// A UTF-16 code unit as UTF-8 (a lone surrogate as the three bytes of its value).
void AppendUnit(std::string& out, unsigned unit)
{
    // Takes values up to 0xFFFF. 0xE9 gives the two bytes 0xC3 0xA9.
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// A key or section name with its escapes undone: "%XX" and "%UXXXX" are characters, "\" is "/".
std::string UnescapedKey(std::string_view key)
{
    std::string result;
    std::size_t i = 0;
    const std::size_t to = key.size();
    while (i < to) {
        const char ch = key[i];
        if (ch == '\\') {
            result += '/';
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += ch;
            ++i;
            continue;
        }
        std::size_t digits = 2;
        std::size_t first = i + 1;
        if (key[i + 1] == 'U') {
            ++first;
            digits = 4;
        }
        unsigned value = 0;
        bool ok = first + digits <= to;
        for (std::size_t d = 0; ok && d < digits; ++d) {
            const int v = DigitValue(key[first + d]);
            ok = v < 16;
            value = value * 16 + static_cast<unsigned>(ok ? v : 0);
        }
        // With too few or wrong digits only the "%" is copied and the rest is read again as plain
        // text: "a%20b" becomes "a b", but "5%zz" stays.
        if (!ok) {
            result += '%';
            ++i;
            continue;
        }
        AppendUnit(result, value);
        i = first + digits;
    }
    return result;
}

// Stops at `limit`, so that spaces or tabs written as escapes, which lie before it, are kept.
void ChopTrailingSpaces(std::string& text, std::size_t limit)
{
    while (text.size() > limit && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
}

// A value's text: quotes, backslash escapes, spaces around it dropped; commas outside quotes
// make it a list, whose last item `text` then holds.
bool UnescapedValue(std::string_view str, std::string& text)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                      {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // The locals are declared ahead of the labels because C++ allows no jump forward past an
    // initialisation in the same scope.
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    unsigned escapeValue = 0;
    int escapeBase = 16;
    std::size_t i = 0;
    const std::size_t to = str.size();
    std::size_t chopLimit = 0;
    char ch = 0;

skipSpaces:
    while (i < to && ((ch = str[i]) == ' ' || ch == '\t'))
        ++i;
normal:
    // Whatever an escape has put into the text lies below this limit: in "a\t  " the tab from "\t"
    // stays and the two spaces after it go.
    chopLimit = text.size();
    while (i < to) {
        switch (str[i]) {
        case '\\': {
            ++i;
            if (i >= to)
                goto end;
            ch = str[i++];
            for (const auto& escape : escapes)
                if (ch == escape[0]) {
                    text += escape[1];
                    goto normal;
                }
            if (ch == 'x') {
                escapeValue = 0;
                escapeBase = 16;
                if (i >= to)
                    goto end;
                if (DigitValue(str[i]) < 16)
                    goto numberEscape;
            } else if (ch >= '0' && ch <= '7') {
                escapeValue = static_cast<unsigned>(ch - '0');
                escapeBase = 8;
                goto numberEscape;
            } else if (ch == '\n' || ch == '\r') {
                if (i < to) {
                    const char next = str[i];
                    if ((next == '\n' || next == '\r') && next != ch)
                        ++i;
                }
            }
            // any other escaped character is passed over
            chopLimit = text.size();
            break;
        }
        case '"':
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // Spaces after a closing quote are dropped and text that follows is joined on, so a
            // quoted a, a space and a bare b give "ab".
            if (!inQuotes)
                goto skipSpaces;
            break;
        case ',':
            if (!inQuotes) {
                if (!quoted)
                    ChopTrailingSpaces(text, chopLimit);
                isList = true;
                // Each comma outside quotes starts a fresh item, with its own `quoted`; the items
                // before it are not kept.
                text.clear();
                quoted = false;
                ++i;
                goto skipSpaces;
            }
            [[fallthrough]];
        default: {
            // The character at i is copied unseen and the search starts behind it, which lets a
            // comma inside quotes through.
            std::size_t j = i + 1;
            while (j < to && str[j] != '\\' && str[j] != '"' && str[j] != ',')
                ++j;
            text.append(str.substr(i, j - i));
            i = j;
        }
        }
    }
    if (!quoted)
        ChopTrailingSpaces(text, chopLimit);
    goto end;

numberEscape:
    // The digits of "\x41" (base 16) or "\101" (base 8) as far as they go, then the character.
    while (i < to && DigitValue(str[i]) < escapeBase) {
        // Digits are taken as long as they fit the base, so "\x41b" is the one value 0x41B. Too
        // long a number wraps without changing its low 16 bits, the only ones used.
        escapeValue = escapeValue * static_cast<unsigned>(escapeBase) + static_cast<unsigned>(DigitValue(str[i]));
        ++i;
    }
    AppendUnit(text, escapeValue & 0xFFFF);
    if (i >= to)
        goto end;
    goto normal;

end:
    return isList;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The whole text as a decimal number in the 32-bit range, spaces around it allowed.
bool DecimalInt(const std::string& text, int& value)
{
    std::size_t first = 0, last = text.size();
    while (first < last && IsTrimmedSpace(text[first]))
        ++first;
    while (last > first && IsTrimmedSpace(text[last - 1]))
        --last;
    std::size_t at = first;
    if (at < last && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at == last)
        return false;
    long long number = 0;
    for (std::size_t k = at; k < last; ++k) {
        if (text[k] < '0' || text[k] > '9')
            return false;
        number = number * 10 + (text[k] - '0');
        // One past INT_MAX is let through because "-2147483648" needs it before the sign is
        // applied. Testing after each digit also keeps `number` from overflowing on long input.
        if (number > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (text[first] == '-')
        number = -number;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

IniSettingsReader::IniSettingsReader(const std::string& path)
{
    std::string bytes, error;
    // A file that cannot be read leaves no values, so each read gives its default; the reason in
    // `error` is dropped.
    if (ReadWholeFile(path, bytes, error, kMaxSettingsBytes))
        Parse(bytes);
}

IniSettingsReader IniSettingsReader::FromText(std::string_view text)
{
    IniSettingsReader reader;
    reader.Parse(text);
    return reader;
}

std::string IniSettingsReader::UserSettingsPath()
{
    std::string folder;
    // An empty variable counts as unset. The path is only built here; whether the file exists is
    // not looked at.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : "") + "/.config";
    }
    return folder + "/OstrelArtPrograms/Tesu.ini";
}

void IniSettingsReader::Parse(std::string_view data)
{
    // Lines before any section header belong to no section; sections of one name are read
    // as one, in the order of the file, so the last value of a key is the one kept.
    std::map<std::string, std::string> sections;
    // The map sorts by name, so the order of first appearance is kept apart. It matters when
    // sections meet in one full key: "b\c" under [a] and "c" under [a/b] are both "a/b/c".
    std::vector<std::string> order;
    std::string current;
    std::size_t sectionStart = 0;
    // A UTF-8 byte order mark would otherwise hide a "[" at the start of the file.
    std::size_t pos = StartsWith(data, "\xEF\xBB\xBF") ? 3 : 0;
    sectionStart = pos;
    std::size_t lineStart = 0, lineLen = 0, equalsPos = 0;
    const auto flush = [&](std::size_t end) {
        auto [found, added] = sections.try_emplace(current);
        if (added)
            order.push_back(current);
        // The pieces are parted by a line break, or the last line of one could run into the first
        // of the next.
        if (!found->second.empty())
            found->second += '\n';
        found->second.append(data.substr(sectionStart, end - sectionStart));
    };
    while (ReadLine(data, pos, lineStart, lineLen, equalsPos)) {
        // Going by logical lines keeps a "[" within a quoted value of several lines from passing
        // as a header.
        if (data[lineStart] != '[')
            continue;
        // Must come before `current` changes: the text up to this header belongs to the previous
        // section.
        flush(lineStart);
        const std::size_t close = data.find(']', lineStart);
        // A "]" missing from this line, even if a later line has one, makes the rest of the line
        // the name.
        std::string_view name = close == std::string_view::npos || close >= lineStart + lineLen
                                    ? data.substr(lineStart + 1, lineLen - 1)
                                    : data.substr(lineStart + 1, close - lineStart - 1);
        while (!name.empty() && IsTrimmedSpace(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && IsTrimmedSpace(name.back()))
            name.remove_suffix(1);
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // [General] gives its keys no prefix, so "Prob\X" in it is found as "Prob/X". [%General]
        // is how a section really named General is written: it loses the "%" and gives "General/".
        if (lower == "general")
            current.clear();
        else if (lower == "%general")
            current = std::string(name.substr(1)) + '/';
        else
            current = UnescapedKey(name) + '/';
        sectionStart = pos;
    }
    flush(data.size());
    for (const std::string& section : order)
        ParseSection(section, sections[section]);
}

void IniSettingsReader::ParseSection(const std::string& section, std::string_view data)
{
    std::size_t pos = 0, lineStart = 0, lineLen = 0, equalsPos = 0;
    while (ReadLine(data, pos, lineStart, lineLen, equalsPos)) {
        if (equalsPos == std::string_view::npos)
            continue;
        std::size_t keyEnd = equalsPos;
        while (keyEnd > lineStart && (data[keyEnd - 1] == ' ' || data[keyEnd - 1] == '\t'))
            --keyEnd;
        Value value;
        // Lists are tested first: an unquoted comma makes "@Size(1, 2)" a list whose text is "2)",
        // not a stored type.
        if (UnescapedValue(data.substr(equalsPos + 1, lineStart + lineLen - equalsPos - 1), value.text))
            value.kind = Value::Kind::List;
        else if (StartsWith(value.text, "@"))
            value = Stored(std::move(value.text));
        m_values[section + UnescapedKey(data.substr(lineStart, keyEnd - lineStart))] = std::move(value);
    }
}

IniSettingsReader::Value IniSettingsReader::Stored(std::string text)
{
    // Values of other types are stored as "@Type(...)"; "@@" stands for one "@".
    Value value;
    value.kind = Value::Kind::Other;
    const bool closed = text.size() > 1 && text.back() == ')';
    if (closed && StartsWith(text, "@ByteArray(")) {
        value.kind = Value::Kind::Bytes;
        // 11 is the length of "@ByteArray(" and 12 counts the ")" as well: "@ByteArray(ab)" has 14
        // characters and gives the 2 of "ab".
        value.text = text.substr(11, text.size() - 12);
    } else if (closed && StartsWith(text, "@String(")) {
        value.kind = Value::Kind::Text;
        value.text = text.substr(8, text.size() - 9);
    } else if (closed && (StartsWith(text, "@Variant(") || StartsWith(text, "@DateTime(") || StartsWith(text, "@Rect(") ||
                          StartsWith(text, "@Size(") || StartsWith(text, "@Point(") || text == "@Invalid()")) {
        // These types keep Kind::Other, which both ReadInt and ReadString answer with the default.
        value.text = std::move(text);
    } else {
        // An "@" with no known type around it is plain text; "@@x" becomes "@x".
        value.kind = Value::Kind::Text;
        value.text = StartsWith(text, "@@") ? text.substr(1) : std::move(text);
    }
    return value;
}

int IniSettingsReader::ReadInt(const std::string& section, const std::string& name, int defaultValue)
{
    const auto found = m_values.find(section + '/' + name);
    int value = 0;
    // The default stands in for a missing name, a list, another type, and text such as "1.5" or
    // "12 %" that is not wholly a number.
    if (found == m_values.end() || found->second.kind != Value::Kind::Text || !DecimalInt(found->second.text, value))
        return defaultValue;
    return value;
}

std::string IniSettingsReader::ReadString(const std::string& section, const std::string& name,
                                          const std::string& defaultValue)
{
    const auto found = m_values.find(section + '/' + name);
    if (found == m_values.end())
        return defaultValue;
    const Value& value = found->second;
    // Bytes count as a string here, while ReadInt takes only Text.
    return value.kind == Value::Kind::Text || value.kind == Value::Kind::Bytes ? value.text : defaultValue;
}
