// The command line's settings reader against the program's settings store: for every file,
// tidy, hand-edited or damaged, both read every value alike.
#include "inisettingsreader.h"
#include "qtsettingsstore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The keys compared: the generation settings' and a few of other sections, in several cases.
const std::vector<std::pair<std::string, std::string>>& Keys()
{
    // Names that differ only in case, such as Prob and prob, show whether both readers tell them
    // apart in the same way. Most files lack some of these keys, so falling back to the default is
    // compared as well.
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"Prob", "Maxlevel"}, {"Prob", "Termlevel"}, {"Prob", "maxlevel"}, {"Prob", "sin"}, {"Prob", "X"},
        {"Prob", "SkipDull"}, {"Display", "DisplayX"}, {"Display", "DisplayY"}, {"Tree", "ThumbSize"},
        {"Recent File List", "File1"}, {"prob", "Maxlevel"}, {"Misc", "FilterLoad"},
    };
    return keys;
}

// Writes `text` as a file and reads every key with both readers: the differences, one a line.
std::string Differences(const QByteArray& text)
{
    // Each call has a folder of its own, deleted on return, so no file is left for the next text
    // to meet.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tesu.ini"));
    QFile file(path);
    // The text returned on failure is not empty, so a caller expecting "" fails instead of passing
    // without a comparison. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return "cannot write the file";
    // Closing flushes the buffered bytes; before that the readers could find an incomplete file.
    file.close();
    QtSettingsStore store(path);
    IniSettingsReader reader(path.toStdString());
    std::string differences;
    for (const auto& [section, name] : Keys()) {
        // No file in the table holds -77, so there this result means that a reader fell back to
        // the default. A key that both readers miss gives -77 twice and counts as equal.
        const int expectedInt = store.ReadInt(section, name, -77), gotInt = reader.ReadInt(section, name, -77);
        if (expectedInt != gotInt)
            differences += section + "/" + name + ": int " + std::to_string(gotInt) + ", the store reads " +
                           std::to_string(expectedInt) + "\n";
        // Strings show what the integers hide: two different texts that are not numbers both read
        // as -77 above, and only here do they differ.
        const std::string expected = store.ReadString(section, name, "<none>");
        const std::string got = reader.ReadString(section, name, "<none>");
        if (expected != got)
            differences += section + "/" + name + ": \"" + got + "\", the store reads \"" + expected + "\"\n";
    }
    return differences;
}

} // namespace

TEST(IniSettingsReader, ReadsWhatTheSettingsStoreReads)
{
    struct Case {
        const char* what;
        QByteArray text;
    };
    // The length is given because the bytes contain NULs, and a QByteArray made from the bare
    // literal would end at the first one.
    const QByteArray garbage("\x00\x01\x02\xff\xfe\xfd\x7f\x80 garbage \x00[\x00=\x00", 21);
    // No expected values are listed, since the settings store's reading is the standard. In the
    // escaped case %50 is P and %4D is M, so the lines spell Prob and Maxlevel. Among the numbers,
    // -2147483648 is the smallest 32-bit int and 2147483648 is one more than the largest.
    const Case cases[] = {
        {"a tidy file", "[Prob]\nMaxlevel=12\nTermlevel=3\nsin=250\nX=40\nSkipDull=1\n[Display]\nDisplayX=640\n"},
        {"spaces, tabs and CRLF", "  [Prob]  \r\n\tMaxlevel \t=\t 12  \r\nTermlevel= 3\r\n"},
        {"a section named twice: the last value wins", "[Prob]\nMaxlevel=4\n[Display]\nDisplayX=1\n[Prob]\nMaxlevel=9\n"},
        {"a key named twice", "[Prob]\nMaxlevel=4\nMaxlevel=5\n"},
        {"keys differing in case", "[Prob]\nmaxlevel=4\nMaxlevel=5\n[prob]\nMaxlevel=6\n"},
        {"escaped keys and sections", "[%50rob]\n%4Daxlevel=7\n[Recent%20File%20List]\nFile1=/home/a b.tesu\n"},
        {"comments", "; a comment\n[Prob]\nMaxlevel=8 ; trailing\n;Termlevel=2\nsin=3;4\n"},
        {"quoted values", "[Prob]\nMaxlevel=\" 12 \"\nTermlevel=\"3\"\nsin=\"a;b=c\"\n"},
        {"lists", "[Prob]\nMaxlevel=1, 2\nTermlevel=\"1, 2\"\nsin=,\n[Recent File List]\nFile1=a,b\n"},
        {"escapes", "[Prob]\nMaxlevel=1\\x32\nTermlevel=\\061\\062\nsin=\\q5\nX=5\\\n6\n"},
        {"a line break in quotes", "[Prob]\nMaxlevel=\"1\n2\"\nTermlevel=4\n"},
        {"numbers that are not ints", "[Prob]\nMaxlevel=3.5\nTermlevel=0x10\nsin=99999999999\nX=-2147483648\n"
                                      "SkipDull=+1\n[Display]\nDisplayX=2147483648\nDisplayY=  \n"},
        {"stored types", "[Prob]\nMaxlevel=@Invalid()\nTermlevel=@String(42)\nsin=@ByteArray(7)\nX=@@5\n"
                         "SkipDull=@Size(1 2)\n[Recent File List]\nFile1=@ByteArray(/a.tesu)\n"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF[Prob]\nMaxlevel=11\n"},
        {"a general section", "Maxlevel=1\n[General]\nMaxlevel=2\n[Prob]\nMaxlevel=3\n"},
        {"unterminated section header", "[Misc]\nFilterLoad=3\n[Display\nDisplayX=640\n[Tree]\nThumbSize=48\n"},
        {"truncated in a section header", "[Display]\nDisplayX=640\n[Tr"},
        {"truncated in a value name", "[Display]\nDisplayX=640\nDisplayY=480\n[Tree]\nThumbS"},
        {"binary garbage between values", "[Misc]\nFilterLoad=3\n" + garbage + "\n[Tree]\nThumbSize=48\n"},
        {"a line without '='", "[Display]\nDisplayX=640\nthis line has no equals sign\nDisplayY=480\n"},
        {"only NUL bytes", QByteArray(512, '\0')},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Differences(c.text), "") << c.what;

    // The values themselves, for a file of each kind.
    IniSettingsReader tidy = IniSettingsReader::FromText("[Prob]\nMaxlevel=12\n[Recent%20File%20List]\nFile1=\"a, b\"\n");
    // Differences proves only that the readers agree, which they would also do if both always
    // returned the default. These checks pin actual values: %20 in the section name must match a
    // space, and the quotes must keep "a, b" one string.
    EXPECT_EQ(tidy.ReadInt("Prob", "Maxlevel", -1), 12);
    EXPECT_EQ(tidy.ReadString("Recent File List", "File1", ""), "a, b");
    IniSettingsReader damaged = IniSettingsReader::FromText("[Prob]\nMaxlevel=1, 2\nTermlevel=@Invalid()\n");
    // An unquoted comma makes a list and @Invalid() holds no value, so neither is an integer and
    // the default of -1 comes back.
    EXPECT_EQ(damaged.ReadInt("Prob", "Maxlevel", -1), -1);
    EXPECT_EQ(damaged.ReadInt("Prob", "Termlevel", -1), -1);
}

// Files put together at random from the pieces an INI file is made of, and from the
// characters that end or escape them.
TEST(IniSettingsReader, ReadsRandomFilesAsTheSettingsStoreDoes)
{
    // The equals sign and the line feed are listed twice to be drawn twice as often. The last
    // piece needs the count constructor, because a string made from the literal "\0" would be
    // empty.
    const std::vector<std::string> pieces = {
        "[Prob]", "[Display]", "[prob]", "[Tree", "]", "Maxlevel", "maxlevel", "sin", "X", "DisplayX", "ThumbSize",
        "=", "=", "\n", "\n", "\r\n", " ", "\t", "\"", "\\", ",", ";", "%4D", "%", "12", "-3", "7", "+", "x",
        "@String(", ")", "@@", "\\x41", "\\n", "\xC3\xA9", std::string(1, '\0'),
    };
    // The seed is fixed and the draws use a plain remainder, so every run builds the same 300
    // files and a reported file number can be found again.
    std::mt19937 random(20261218u);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int k = 0; k < count; ++k)
            text += pieces[random() % pieces.size()];
        // Passing the size keeps NUL pieces and what follows them in the file.
        EXPECT_EQ(Differences(QByteArray(text.data(), static_cast<qsizetype>(text.size()))), "")
            << "file " << round << ": " << text;
    }
}

// The user's file: under $XDG_CONFIG_HOME when it is set, else under ~/.config.
TEST(IniSettingsReader, UserFileFollowsTheConfigurationFolder)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Copied before the variable is changed, because setenv may invalidate the pointer from
    // getenv. Later the pointer is only tested for null, which tells an unset variable from an
    // empty one.
    const std::string savedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(IniSettingsReader::UserSettingsPath(), "/somewhere/config/OstrelArtPrograms/Tesu.ini");
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(IniSettingsReader::UserSettingsPath(),
              std::string(home ? home : "") + "/.config/OstrelArtPrograms/Tesu.ini");
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state. The checks use EXPECT and not ASSERT, so a failed one does not return before this
    // line.
    if (config)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}
