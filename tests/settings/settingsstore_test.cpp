// The INI settings store and the view settings: round trips, names in the file, bad values,
// damaged and read-only files, the user's store location in test mode.
#include "qtsettingsstore.h"
#include "viewsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Test mode before any test runs, so that no store made here can reach the user's settings.
class StandardPathsTestMode : public ::testing::Environment {
public:
    // googletest calls this inside RUN_ALL_TESTS, before the first test's fixture is built, and
    // the mode then holds for the whole process.
    void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
};

// The variable exists for its initialiser, which registers the environment while statics are set
// up, before main runs. googletest owns the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kTestMode =
    ::testing::AddGlobalTestEnvironment(new StandardPathsTestMode);

// setPermissions replaces the whole set of permissions, so what a constant does not list is taken
// away. Qt keeps separate flags for the owner and the current user, and both are named here.
constexpr QFileDevice::Permissions kReadOnly =
    QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kReadWrite = kReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;
// A folder needs its execute bits to be entered. Without them even reading the file inside would
// fail, and the test would no longer be about writing.
constexpr QFileDevice::Permissions kFolderReadOnly = kReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                                                     QFileDevice::ExeGroup | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kFolderReadWrite = kFolderReadOnly | QFileDevice::WriteOwner | QFileDevice::WriteUser;

// googletest builds a new fixture for each test, so each has its own temporary folder, and using
// the name Tesu.ini again in another test cannot clash. The folder goes with the fixture.
class SettingsFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& name = QStringLiteral("Tesu.ini")) const { return m_dir.filePath(name); }

    // The file closes when the function returns, so the bytes are on disk for whatever opens the
    // path next. A failed ASSERT leaves only this helper: the test is marked as failed but runs
    // on.
    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that cannot be opened gives the same empty array as an empty file. Tests that compare
    // with non-empty content therefore fail in both cases.
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // QSettings shares what it has read of a file among the objects of one process. To see
    // what is really on disk, the file is copied under a name never used before.
    QString FreshCopy(const QString& path)
    {
        // The counter gives fresh1.ini, fresh2.ini and so on. The result of the copy is not
        // checked: if there is no source file, the returned path names no file, and a store on it
        // reads defaults.
        const QString copy = Path(QStringLiteral("fresh%1.ini").arg(++m_copies));
        QFile::copy(path, copy);
        return copy;
    }

    // Sees only what has reached the disk, so call it after the writing store was flushed or
    // destroyed. The caller owns the new store, and writes to it go to the copy, not to the file
    // under test.
    std::unique_ptr<QtSettingsStore> FreshStore(const QString& path)
    {
        return std::make_unique<QtSettingsStore>(FreshCopy(path));
    }

    // Every value that can be read from the file as it is on disk.
    QMap<QString, QVariant> ReadableValues(const QString& path)
    {
        // The file is read with QSettings directly, not through the store, so the result does not
        // depend on how the store converts or rejects values.
        QSettings settings(FreshCopy(path), QSettings::IniFormat);
        QMap<QString, QVariant> values;
        // allKeys returns full names such as "Display/DisplayX". A damaged file can yield an empty
        // name, which QSettings does not look up but warns about.
        for (const QString& key : settings.allKeys())
            if (!key.isEmpty())
                values.insert(key, settings.value(key));
        return values;
    }

    QTemporaryDir m_dir;
    int m_copies = 0;
};

// Each value is read twice: from the store that wrote it, and from a fresh store that knows only
// the file.
TEST_F(SettingsFile, IntegersRoundTrip)
{
    // Covers both ends of the int range, a negative number and a colour-sized value, 0x00FF8040,
    // which is 16744512 in decimal.
    const int values[] = {0, 1, -1, 640, 4096, 0x00FF8040, INT_MAX, INT_MIN};
    QtSettingsStore store(Path());
    for (std::size_t i = 0; i < std::size(values); ++i)
        store.WriteInt("Display", "Value" + std::to_string(i), values[i]);
    // Two writes under one name before a flush: the later one, 2, must be the one that reaches the
    // file.
    store.WriteInt("Display", "Overwritten", 1);
    store.WriteInt("Display", "Overwritten", 2);
    // The fresh store copies the file as it is on disk, so the values must be written out first.
    store.Flush();

    const auto fresh = FreshStore(Path());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const std::string name = "Value" + std::to_string(i);
        // The default 12345 is not among the written values, so a value that was not found cannot
        // pass for one that was.
        EXPECT_EQ(store.ReadInt("Display", name, 12345), values[i]) << name;
        EXPECT_EQ(fresh->ReadInt("Display", name, 12345), values[i]) << name;
    }
    EXPECT_EQ(fresh->ReadInt("Display", "Overwritten", 0), 2);
    EXPECT_EQ(fresh->ReadInt("Display", "Absent", 12345), 12345);
    // Value1 exists, but only under Display, so this shows that the section takes part in the
    // lookup.
    EXPECT_EQ(fresh->ReadInt("Elsewhere", "Value1", 12345), 12345);
}

TEST_F(SettingsFile, StringsRoundTrip)
{
    // Most of these have characters that mean something in an INI file: a bare comma makes a list,
    // a leading @ marks a typed value, a semicolon starts a comment, and outer spaces are trimmed
    // unless quoted. The last literal is split before its "e" because a hex escape takes in all
    // hex digits that follow it.
    const std::string values[] = {
        "",
        "plain",
        "/home/user/Pictures/a picture.png",
        "a, b",
        "comma,separated",
        "@at the start",
        "quote \" inside",
        "back\\slash",
        "semi;colon and #hash",
        "=equals= and [brackets]",
        " padded ",
        "line\nbreak\tand tab",
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC",   // UTF-8
    };
    QtSettingsStore store(Path());
    for (std::size_t i = 0; i < std::size(values); ++i)
        store.WriteString("Recent File List", "File" + std::to_string(i), values[i]);
    store.Flush();

    const auto fresh = FreshStore(Path());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const std::string name = "File" + std::to_string(i);
        // The default differs from the empty string, so an empty value that was stored can be told
        // from one that is missing.
        EXPECT_EQ(store.ReadString("Recent File List", name, "absent"), values[i]) << name;
        EXPECT_EQ(fresh->ReadString("Recent File List", name, "absent"), values[i]) << name;
    }
    EXPECT_EQ(fresh->ReadString("Recent File List", "File99", "absent"), "absent");
}

TEST_F(SettingsFile, FileUsesTheSectionAndValueNames)
{
    {
        // Nothing here calls Flush: the file must be written when the store is destroyed at the
        // end of the block, before the text is read.
        QtSettingsStore store(Path());
        store.WriteInt("Display", "DisplayX", 640);
        store.WriteInt("Tree", "ThumbSize", 48);
        store.WriteInt("Prob", "Sin", 700);
        store.WriteString("Recent File List", "File1", "/home/user/a.tesu");
    }
    const QString text = QString::fromUtf8(ReadFile(Path()));
    // The line break in each expected text pins the end of the value, so 6400 would not pass for
    // 640. The header of the recent files is left out because QSettings writes the spaces in a
    // name as %20.
    for (const char* expected : {"[Display]\n", "DisplayX=640\n", "[Tree]\n", "ThumbSize=48\n", "[Prob]\n",
                                 "Sin=700\n", "File1=/home/user/a.tesu\n"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << " in\n" << text.toStdString();
}

TEST_F(SettingsFile, ReadsAHandWrittenFile)
{
    // Has what a person may type but the store would not write: a comment, spaces around the
    // equals sign, an empty line and plain spaces in a section name.
    WriteFile(Path(), "; written by hand\n"
                      "[Display]\nDisplayX=640\nDisplayY = 480\n\n"
                      "[Misc]\nFilterLoad=3\n"
                      "[Recent File List]\nFile1=/home/user/b.tesu\n");
    QtSettingsStore store(Path());
    EXPECT_EQ(store.ReadInt("Display", "DisplayX", 0), 640);
    EXPECT_EQ(store.ReadInt("Display", "DisplayY", 0), 480);
    EXPECT_EQ(store.ReadInt("Misc", "FilterLoad", 0), 3);
    EXPECT_EQ(store.ReadString("Recent File List", "File1", ""), "/home/user/b.tesu");
    // FilterLoad is in the file, but under Misc, so asking for it under Display must give the
    // default.
    EXPECT_EQ(store.ReadInt("Display", "FilterLoad", 77), 77);
}

TEST_F(SettingsFile, ValuesOfTheWrongTypeReadAsTheDefault)
{
    // Text that is not wholly a decimal int gives the default: "12abc" is not cut down to 12, and
    // 2147483648, one above INT_MAX, neither wraps nor is limited. Outer spaces and quotes belong
    // to the file format and are removed first, so " 42 " gives 42.
    const std::pair<const char*, int> ints[] = {
        {"abc", 77},          {"3.5", 77},          {"12abc", 77},        {"0x10", 77},
        {"", 77},             {"1, 2", 77},         {"99999999999", 77},  {"2147483648", 77},
        {"-2147483649", 77},  {"@Invalid()", 77},   {"true", 77},         {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN}, {"-1", -1},       {" 42 ", 42},         {"\"640\"", 640},
    };
    // A bare comma makes QSettings return a list, which does not count as a string, while quotes
    // keep the comma as text. A doubled @ stands for one literal @.
    const std::pair<const char*, const char*> strings[] = {
        {"a, b", "default"},        // a list, not one string
        {"@Invalid()", "default"},
        {"\"a, b\"", "a, b"},
        {"640", "640"},
        {"@@at", "@at"},
    };
    // The names are built from the position in the table, Int0, Int1 and so on, and the loops
    // below build them again in the same way. A new row needs no other change.
    QByteArray text = "[Display]\n";
    for (std::size_t i = 0; i < std::size(ints); ++i)
        text += "Int" + QByteArray::number(int(i)) + "=" + ints[i].first + "\n";
    text += "[Strings]\n";
    for (std::size_t i = 0; i < std::size(strings); ++i)
        text += "Text" + QByteArray::number(int(i)) + "=" + strings[i].first + "\n";
    WriteFile(Path(), text);

    QtSettingsStore store(Path());
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(store.ReadInt("Display", "Int" + std::to_string(i), 77), ints[i].second) << ints[i].first;
    for (std::size_t i = 0; i < std::size(strings); ++i)
        EXPECT_EQ(store.ReadString("Strings", "Text" + std::to_string(i), "default"), strings[i].second)
            << strings[i].first;

    // The type check must also hold for a value still in memory, not only for one parsed from a
    // file, so it is read from the same store and from a fresh one.
    store.WriteString("Display", "Written", "not a number");
    store.Flush();
    EXPECT_EQ(store.ReadInt("Display", "Written", 77), 77);
    EXPECT_EQ(FreshStore(Path())->ReadInt("Display", "Written", 77), 77);
}

// A fixed seed gives the same bytes on every run with one standard library. The distribution's
// algorithm is left to the implementation, so another library may give other bytes. It draws int
// because the standard does not allow char types there.
QByteArray RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.append(char(byte(engine)));
    return bytes;
}

// The readable values must be found both before and after the store writes to the file. The
// unreadable ones must give the default when first read.
struct DamagedCase {
    const char* title;
    QByteArray bytes;
    std::vector<std::pair<std::string, int>> readable;   // "Section/Name", value
    std::vector<std::string> unreadable;                 // "Section/Name"
};

// Cuts at the first slash: "Display/DisplayX" gives "Display" and "DisplayX". Without a slash,
// npos + 1 wraps to 0 and both parts are the whole key.
std::pair<std::string, std::string> Split(const std::string& key)
{
    const auto slash = key.find('/');
    return {key.substr(0, slash), key.substr(slash + 1)};
}

TEST_F(SettingsFile, DamagedFilesGiveDefaultsAndKeepTheirReadableValuesWhenWritten)
{
    // The length is given because the data begins with a zero byte. Built from the pointer alone,
    // the array would end there and be empty.
    const QByteArray garbage("\x00\x01\x02\xff\xfe\xfd\x7f\x80 garbage \x00[\x00=\x00", 21);
    // The two broken headers differ: "[Display" with a line break after it still opens its
    // section, so DisplayX is found there, while "[Tr" at the end of the file must not pass for
    // Tree. Damage in one section must not cost the values in the sections around it.
    const DamagedCase cases[] = {
        {"empty file", QByteArray(), {}, {"Display/DisplayX"}},
        {"random bytes", RandomBytes(4096, 20240611u), {}, {"Display/DisplayX", "Misc/FilterLoad"}},
        {"only NUL bytes", QByteArray(512, '\0'), {}, {"Display/DisplayX"}},
        {"truncated in a value name",
         "[Display]\nDisplayX=640\nDisplayY=480\n[Tree]\nThumbS",
         {{"Display/DisplayX", 640}, {"Display/DisplayY", 480}},
         {"Tree/ThumbSize"}},
        {"truncated in a section header",
         "[Display]\nDisplayX=640\n[Tr",
         {{"Display/DisplayX", 640}},
         {"Tree/ThumbSize", "Display/DisplayY"}},
        {"unterminated section header",
         "[Misc]\nFilterLoad=3\n[Display\nDisplayX=640\n[Tree]\nThumbSize=48\n",
         {{"Misc/FilterLoad", 3}, {"Display/DisplayX", 640}, {"Tree/ThumbSize", 48}},
         {"Display/DisplayY"}},
        {"binary garbage between values",
         "[Misc]\nFilterLoad=3\n" + garbage + "\n[Tree]\nThumbSize=48\n",
         {{"Misc/FilterLoad", 3}, {"Tree/ThumbSize", 48}},
         {"Display/DisplayX"}},
        {"a line without '='",
         "[Display]\nDisplayX=640\nthis line has no equals sign\nDisplayY=480\n",
         {{"Display/DisplayX", 640}, {"Display/DisplayY", 480}},
         {"Display/Aspect"}},
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        // Each case has its own file name, because QSettings objects in one process share what
        // they have read of a path.
        const QString path = Path(QStringLiteral("damaged%1.ini").arg(++index));
        WriteFile(path, testCase.bytes);
        // Must be taken before the store writes. It also holds values the table does not name,
        // such as anything QSettings makes out of the random bytes.
        const QMap<QString, QVariant> before = ReadableValues(path);

        QtSettingsStore store(path);
        for (const auto& [key, value] : testCase.readable)
            EXPECT_EQ(store.ReadInt(Split(key).first, Split(key).second, -77), value) << key;
        for (const auto& key : testCase.unreadable)
            EXPECT_EQ(store.ReadInt(Split(key).first, Split(key).second, -77), -77) << key;

        // This write makes the store save over the damaged file, the moment at which values it had
        // read could be lost.
        store.WriteInt("Display", "BgColor", 0x123456);
        store.Flush();
        const auto fresh = FreshStore(path);
        EXPECT_EQ(fresh->ReadInt("Display", "BgColor", -77), 0x123456);
        for (const auto& [key, value] : testCase.readable)
            EXPECT_EQ(fresh->ReadInt(Split(key).first, Split(key).second, -77), value) << key;

        // Compares everything that was readable before, not only the values in the table. New keys
        // are allowed.
        const QMap<QString, QVariant> after = ReadableValues(path);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // The test itself has just set this key, so a value the damaged file may have had for
            // it need not survive.
            if (it.key() == QLatin1String("Display/BgColor"))
                continue;
            EXPECT_TRUE(after.contains(it.key())) << "lost " << it.key().toStdString();
            EXPECT_EQ(after.value(it.key()), it.value()) << "changed " << it.key().toStdString();
        }
    }
}

TEST_F(SettingsFile, ReadOnlyFileIsNotChangedByWrites)
{
    const QByteArray original = "[Display]\nDisplayX=640\n";
    WriteFile(Path(), original);
    ASSERT_TRUE(QFile::setPermissions(Path(), kReadOnly));
    // Some users, such as root on Unix, are not held back by permission bits, and then the writes
    // below would succeed. Opening for reading and writing does not truncate, so the probe leaves
    // the content as it was.
    if (QFile probe(Path()); probe.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "this user may write read-only files, so the case cannot be set up";

    {
        // Tries a changed value, a new name and a new section. Leaving the block destroys the
        // store, so its last attempt to save is over before the file is compared.
        QtSettingsStore store(Path());
        store.WriteInt("Display", "DisplayX", 800);
        store.WriteInt("Display", "BgColor", 5);
        store.WriteString("Recent File List", "File1", "/home/user/a.tesu");
    }
    EXPECT_EQ(ReadFile(Path()), original);
    const auto fresh = FreshStore(Path());
    EXPECT_EQ(fresh->ReadInt("Display", "DisplayX", 0), 640);
    EXPECT_EQ(fresh->ReadInt("Display", "BgColor", -77), -77);
    // Some systems refuse to delete a read-only file, so the permission is given back before the
    // temporary folder is removed.
    QFile::setPermissions(Path(), kReadWrite);
}

TEST_F(SettingsFile, FileInAReadOnlyFolderIsNotChangedByWrites)
{
    const QString folder = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Tesu.ini");
    const QByteArray original = "[Display]\nDisplayX=640\n";
    WriteFile(path, original);
    // Only the folder is locked. The file keeps its own write permission, so the test also fails
    // if the store rewrites the file in place when it cannot create another beside it.
    ASSERT_TRUE(QFile::setPermissions(folder, kFolderReadOnly));
    // Unlike the probe for a read-only file, this one creates a file when it succeeds. It has to
    // be removed and the folder unlocked before the test is skipped.
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QFile::setPermissions(folder, kFolderReadWrite);
        GTEST_SKIP() << "this user may write into read-only folders, so the case cannot be set up";
    }

    {
        QtSettingsStore store(path);
        store.WriteInt("Display", "DisplayX", 800);
        store.WriteInt("Display", "BgColor", 5);
    }
    EXPECT_EQ(ReadFile(path), original);
    // Hidden entries are listed too, so a temporary or lock file left beside the settings would
    // show.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Tesu.ini")});
    EXPECT_EQ(FreshStore(path)->ReadInt("Display", "DisplayX", 0), 640);
    // On Unix a file cannot be deleted from a folder without write permission, so the temporary
    // folder could not be cleared. The checks since the lock are EXPECTs, which do not return
    // early, so this line is reached even when they fail.
    QFile::setPermissions(folder, kFolderReadWrite);
}

TEST_F(SettingsFile, UnreadableFileGivesDefaultsAndIsNotOverwritten)
{
    const QByteArray original = "[Display]\nDisplayX=640\n";
    WriteFile(Path(), original);
    // The file can be written but not read. A store that took it for empty and saved would lose
    // DisplayX, which is what the test guards against.
    ASSERT_TRUE(QFile::setPermissions(Path(), QFileDevice::WriteOwner | QFileDevice::WriteUser));
    if (QFile probe(Path()); probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user may read unreadable files, so the case cannot be set up";

    {
        QtSettingsStore store(Path());
        // The default 300 differs from the 640 in the file, so it shows that nothing was read.
        EXPECT_EQ(store.ReadInt("Display", "DisplayX", 300), 300);
        store.WriteInt("Display", "BgColor", 5);
    }
    // Must come before the comparison: ReadFile returns an empty array for a file it cannot open.
    QFile::setPermissions(Path(), kReadWrite);
    EXPECT_EQ(ReadFile(Path()), original);
}

// Reads must give the defaults, and writes must neither replace the folder with a file nor put
// anything into it, hidden entries included.
TEST_F(SettingsFile, PathNamingAFolderGivesDefaultsAndLeavesItAlone)
{
    const QString path = Path(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(path));
    {
        QtSettingsStore store(path);
        EXPECT_EQ(store.ReadInt("Display", "DisplayX", 300), 300);
        EXPECT_EQ(store.ReadString("Recent File List", "File1", "none"), "none");
        store.WriteInt("Display", "DisplayX", 800);
        store.WriteString("Recent File List", "File1", "/home/user/a.tesu");
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(SettingsFile, FirstWriteCreatesTheFileAndItsFolders)
{
    const QString path = Path(QStringLiteral("a/b/Tesu.ini"));
    QtSettingsStore store(path);
    EXPECT_EQ(store.ReadInt("Display", "DisplayX", 300), 300);
    // Making a store and reading from it must not create a file. Only the write and flush that
    // follow may, together with the missing folders a and b.
    EXPECT_FALSE(QFile::exists(path));
    store.WriteInt("Display", "DisplayX", 800);
    store.Flush();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(FreshStore(path)->ReadInt("Display", "DisplayX", 300), 800);
}

// The only test here that builds a store without a path, so the store chooses the place itself. It
// writes nothing there.
TEST(UserSettingsStore, LivesInTheTestModeConfigurationFolder)
{
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    const QString testConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_FALSE(testConfig.isEmpty());
    QtSettingsStore store;
    const QString expected = QDir(testConfig).absoluteFilePath(QStringLiteral("OstrelArtPrograms/Tesu.ini"));
    EXPECT_EQ(QFileInfo(store.FileName()).absoluteFilePath().toStdString(), expected.toStdString());

    // Test mode goes off only to ask for the real folder. It must be back on before anything else
    // runs, so nothing that could return early or create a store may come between these lines.
    QStandardPaths::setTestModeEnabled(false);
    const QString realConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStandardPaths::setTestModeEnabled(true);
    EXPECT_NE(testConfig, realConfig);
    // The slash is added so that only paths inside the real folder match, not those in a neighbour
    // whose name merely begins the same way.
    EXPECT_FALSE(store.FileName().startsWith(realConfig + QLatin1Char('/'))) << store.FileName().toStdString();
}

// View settings, read through a real INI file.

TEST_F(SettingsFile, ViewSettingsOfAnEmptyStoreAreTheDefaults)
{
    QtSettingsStore store(Path());
    ViewSettings view;
    // 17 and 5 are not the default of any field they are put in, so a field that Load leaves alone
    // fails its check below.
    view.DisplayX = view.DisplayY = 17;
    view.DisplayApply = view.AntiAlias = view.Aspect = view.BgColor = view.PictureResolution = 5;
    view.ThumbSize = view.TreeApply = view.ExpandTree = view.FilterLoad = view.FitToWindow = 5;
    view.Load(store);
    EXPECT_EQ(view.DisplayX, 300);
    EXPECT_EQ(view.DisplayY, 300);
    EXPECT_EQ(view.DisplayApply, 0);
    EXPECT_EQ(view.AntiAlias, 0);
    EXPECT_EQ(view.Aspect, 1);
    EXPECT_EQ(view.BgColor, 0);
    EXPECT_EQ(view.PictureResolution, 0);
    EXPECT_EQ(view.ThumbSize, 24);
    EXPECT_EQ(view.TreeApply, 0);
    EXPECT_EQ(view.ExpandTree, 1);
    EXPECT_EQ(view.FilterLoad, 0);
    EXPECT_EQ(view.FitToWindow, 0);
}

TEST_F(SettingsFile, ViewSettingsReadEveryDocumentedValue)
{
    // Two names occur twice: Apply is 2 for the display and 1 for the tree, and FilterLoad must
    // come from Misc as 3, not from Bitmap as 9. The colour 16744512 is 0xFF8040.
    WriteFile(Path(), "[Display]\nDisplayX=640\nDisplayY=480\nApply=2\nAntiAlias=1\nAspect=0\n"
                      "BgColor=16744512\nPictureResolution=1\nFitToWindow=1\n"
                      "[Tree]\nThumbSize=48\nApply=1\nExpandTree=0\n"
                      "[Misc]\nFilterLoad=3\n"
                      "[Bitmap]\nFilterLoad=9\n");
    QtSettingsStore store(Path());
    ViewSettings view;
    view.Load(store);
    EXPECT_EQ(view.DisplayX, 640);
    EXPECT_EQ(view.DisplayY, 480);
    EXPECT_EQ(view.DisplayApply, 2);
    EXPECT_EQ(view.AntiAlias, 1);
    EXPECT_EQ(view.Aspect, 0);
    EXPECT_EQ(view.BgColor, 0xFF8040);
    EXPECT_EQ(view.PictureResolution, 1);
    EXPECT_EQ(view.ThumbSize, 48);
    EXPECT_EQ(view.TreeApply, 1);
    EXPECT_EQ(view.ExpandTree, 0);
    EXPECT_EQ(view.FilterLoad, 3);
    EXPECT_EQ(view.FitToWindow, 1);
}

TEST_F(SettingsFile, ViewSettingsLimitTheDisplaySize)
{
    // The size ends up between 1 and 4096. Zero is raised to 1, but a negative number gives the
    // upper limit, not the lower: -1 becomes 4096. Text that is no number gives the default 300,
    // not a limit.
    const std::pair<const char*, int> cases[] = {
        {"5000", 4096}, {"-1", 4096}, {"4096", 4096}, {"4095", 4095}, {"2147483647", 4096},
        {"-2147483648", 4096}, {"1", 1}, {"0", 1}, {"640", 640}, {"abc", 300},
    };
    int index = 0;
    for (const auto& [text, expected] : cases) {
        const QString path = Path(QStringLiteral("size%1.ini").arg(++index));
        WriteFile(path, QByteArray("[Display]\nDisplayX=") + text + "\nDisplayY=" + text + "\n");
        QtSettingsStore store(path);
        ViewSettings view;
        view.Load(store);
        EXPECT_EQ(view.DisplayX, expected) << text;
        EXPECT_EQ(view.DisplayY, expected) << text;
    }
}

TEST_F(SettingsFile, ViewSettingsLimitTheThumbnailSizeAsTheTreeDisplaySettingsDo)
{
    // Zero is kept here, unlike in the display size. Anything above 64 and any negative number
    // gives 64, and text that is no number gives the default 24.
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"1", 1}, {"64", 64}, {"65", 64}, {"2048", 64}, {"2147483647", 64}, {"-1", 64},
        {"-2147483648", 64}, {"abc", 24},
    };
    int index = 0;
    for (const auto& [text, expected] : cases) {
        const QString path = Path(QStringLiteral("thumb%1.ini").arg(++index));
        WriteFile(path, QByteArray("[Tree]\nThumbSize=") + text + "\n");
        QtSettingsStore store(path);
        ViewSettings view;
        view.Load(store);
        EXPECT_EQ(view.ThumbSize, expected) << text;
    }
}

TEST_F(SettingsFile, ViewSettingsWriteOnlyBackgroundAndLoadFilterAtExit)
{
    WriteFile(Path(), "[Display]\nDisplayX=640\nBgColor=0\n[Misc]\nFilterLoad=0\n");
    {
        QtSettingsStore store(Path());
        ViewSettings view;
        view.Load(store);
        view.BgColor = 0x00FF8040;
        view.FilterLoad = 2;
        // This and the next two changes must stay in memory: DisplayX remains 640 in the file, and
        // ThumbSize and AntiAlias, which it never had, remain absent and read as -77.
        view.DisplayX = 1000;
        view.ThumbSize = 64;
        view.AntiAlias = 1;
        view.SaveOnExit(store);
    }
    const auto fresh = FreshStore(Path());
    EXPECT_EQ(fresh->ReadInt("Display", "BgColor", -77), 0x00FF8040);
    EXPECT_EQ(fresh->ReadInt("Misc", "FilterLoad", -77), 2);
    EXPECT_EQ(fresh->ReadInt("Display", "DisplayX", -77), 640);
    EXPECT_EQ(fresh->ReadInt("Tree", "ThumbSize", -77), -77);
    EXPECT_EQ(fresh->ReadInt("Display", "AntiAlias", -77), -77);
    EXPECT_EQ(fresh->ReadInt("Display", "FilterLoad", -77), -77);
}

// Each group of values is written by the command that changes it, and only that group, with
// the values held in memory.
TEST_F(SettingsFile, ViewSettingsWriteEachGroupAlone)
{
    using Key = std::pair<std::string, std::string>;   // section, value
    using Save = void (ViewSettings::*)(SettingsStore&) const;
    // Pairs a save method with exactly the keys it may write. A key that is not listed must stay
    // out of the file.
    struct Case {
        const char* name;
        Save save;
        std::vector<Key> written;
    };
    const Case cases[] = {
        {"display", &ViewSettings::SaveDisplay,
         {{"Display", "DisplayX"}, {"Display", "DisplayY"}, {"Display", "Apply"}, {"Display", "PictureResolution"},
          {"Display", "Aspect"}}},
        {"antialias", &ViewSettings::SaveAntiAlias, {{"Display", "AntiAlias"}}},
        {"tree", &ViewSettings::SaveTree, {{"Tree", "ThumbSize"}, {"Tree", "Apply"}, {"Tree", "ExpandTree"}}},
        {"fit to window", &ViewSettings::SaveFitToWindow, {{"Display", "FitToWindow"}}},
    };
    // Values unlike every default, so that a value written shows in the file.
    ViewSettings view;
    // Ties each key to the field that holds it, so one table both fills the object and checks the
    // files. BgColor and FilterLoad are in no group above, so they must be missing after each of
    // these saves.
    const std::vector<std::pair<Key, int ViewSettings::*>> members = {
        {{"Display", "DisplayX"}, &ViewSettings::DisplayX},   {{"Display", "DisplayY"}, &ViewSettings::DisplayY},
        {{"Display", "Apply"}, &ViewSettings::DisplayApply},  {{"Display", "AntiAlias"}, &ViewSettings::AntiAlias},
        {{"Display", "Aspect"}, &ViewSettings::Aspect},       {{"Display", "BgColor"}, &ViewSettings::BgColor},
        {{"Display", "PictureResolution"}, &ViewSettings::PictureResolution},
        {{"Display", "FitToWindow"}, &ViewSettings::FitToWindow}, {{"Tree", "ThumbSize"}, &ViewSettings::ThumbSize},
        {{"Tree", "Apply"}, &ViewSettings::TreeApply},        {{"Tree", "ExpandTree"}, &ViewSettings::ExpandTree},
        {{"Misc", "FilterLoad"}, &ViewSettings::FilterLoad}};
    // The fields get 601, 602 and so on up to 612, all different, so a field saved under another's
    // name shows. Some lie outside the limits Load applies, such as ThumbSize with 609, and must
    // be written as held.
    int distinct = 600;
    for (const auto& [key, member] : members)
        view.*member = ++distinct;
    int index = 0;
    for (const Case& c : cases) {
        // Each group starts without a file, so a key found there can only come from the one save
        // method called.
        const QString path = Path(QStringLiteral("group%1.ini").arg(++index));
        {
            QtSettingsStore store(path);
            (view.*c.save)(store);
        }
        const auto fresh = FreshStore(path);
        for (const auto& [key, member] : members) {
            const bool written = std::find(c.written.begin(), c.written.end(), key) != c.written.end();
            EXPECT_EQ(fresh->ReadInt(key.first, key.second, -77), written ? view.*member : -77)
                << c.name << ": " << key.first << "/" << key.second;
        }
    }
}

} // namespace
