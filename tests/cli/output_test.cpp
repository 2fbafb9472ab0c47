// Where tesu-cli writes: standard output and input, symbolic links, read-only files, failed
// writes to standard output, and nothing written before every option is checked.
#include "clirunner.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// No PIC node appears in this tree, so rendering it needs no picture file besides the expression
// itself.
constexpr const char* kTree = "rgb[sin[times[X[],BW[0.900000]]],cos[plus[Y[],R[]]],exp[times[X[],Y[]]]]";
// Put into a file before a save, so that comparing the whole contents afterwards tells a replaced
// file from an untouched one.
constexpr const char* kFormer = "the former contents";

// The separator depends on whether text is still empty, so no blank leads: {"show", "-"} gives
// "show -". Words are not quoted, because the result serves as a trace label and is not run as a
// command.
std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// No format is passed, so Qt recognises the type from the bytes themselves. Bytes that cannot be
// decoded leave a null image, whose size then fails the caller's comparison.
QImage Decode(const std::string& bytes)
{
    QImage image;
    image.loadFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The two commands that save files, writing `file` through the same option.
struct Saver {
    const char* what;
    // A plain function pointer is enough because the lambdas in kSavers capture nothing. The
    // random entry ignores `tree`, since that command makes its own expression.
    std::vector<std::string> (*args)(const std::string& tree, const std::string& file);
    // Includes the dot. For render it also selects the image type, so a name built without it
    // would fail for another reason than the one under test.
    const char* extension;
    // Ends just after the colon and blank; the tests append the system's reason and a newline to
    // get the complete line expected on standard error.
    std::string (*failure)(const std::string& file);   // the message of a refused save
};

const Saver kSavers[] = {
    {"random -o", [](const std::string&, const std::string& file) {
         // The fixed seed and default settings make separate runs write the same bytes, which the
         // link test needs when it compares a save through a link with a direct one.
         return std::vector<std::string>{"random", "--seed", "5", "--default-settings", "-o", file};
     },
     ".tesu", [](const std::string& file) { return "cannot write \"" + file + "\": "; }},
    {"render -o", [](const std::string& tree, const std::string& file) {
         // With -q no progress can reach standard error, which the failure tests compare as a
         // whole.
         return std::vector<std::string>{"render", tree, "-o", file, "--size", "8x8", "-q"};
     },
     ".png", [](const std::string& file) { return "Can not save bitmap \"" + file + "\": "; }},
};

} // namespace

// Four rounds: two commands, each writing through a link whose target exists and through one that
// dangles. In both cases the target must receive the data while the link stays a link.
TEST(SavedFiles, LinksAreFollowedToTheirTargetsByBothSaves)
{
    // The input tree lives in a folder of its own, so the listings of the output folder show
    // nothing but the link, the target and whatever a save leaves behind.
    TempFolder trees{"tesu-cli-output"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    for (const Saver& saver : kSavers) {
        for (const bool targetExists : {true, false}) {
            SCOPED_TRACE(std::string(saver.what) + (targetExists ? ", over a file" : ", link to a new file"));
            TempFolder folder{"tesu-cli-output"};
            ASSERT_FALSE(folder.Path().empty());
            fs::create_directory(folder.Path() / "real");
            const std::string target = folder.File(std::string("real/target") + saver.extension);
            const std::string link = folder.File(std::string("link") + saver.extension);
            if (targetExists) {
                WriteFile(target, kFormer);
                // With the common umask 022 a new file would get 0644, so 0640 reveals a save that
                // puts a fresh file in place of the target without carrying its mode over.
                ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
            }
            // The link text is relative and counts from the folder that holds the link, not from
            // the working directory of the program. A save that resolves it wrongly would miss
            // real/target.
            ASSERT_EQ(::symlink(("real/target" + std::string(saver.extension)).c_str(), link.c_str()), 0);

            const CliResult result = RunCli(saver.args(tree, link));
            ASSERT_EQ(result.status, 0) << result.err;
            // Renaming a finished file onto the given name would turn the link into a regular
            // file; this catches it.
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_NE(ReadFile(target), kFormer);
            EXPECT_FALSE(ReadFile(target).empty());
            // The same as writing the target itself.
            const std::string direct = folder.File(std::string("direct") + saver.extension);
            // A second run with the same arguments but a plain file name gives the bytes that the
            // target is measured against.
            ASSERT_EQ(RunCli(saver.args(tree, direct)).status, 0);
            EXPECT_TRUE(HoldsBytes(target, ReadFile(direct)));
            // Has to go before the listings below, which name the exact contents of the folder.
            fs::remove(direct);
            // The mode of a newly created target depends on the umask of whoever runs the test, so
            // it is checked only where the test set it.
            if (targetExists) {
                EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
            // An exact listing of both folders also shows that no temporary file remains beside
            // the link or beside the target.
            EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link" + std::string(saver.extension), "real"}));
            EXPECT_EQ(FolderEntries(folder.Path() / "real"), std::vector<std::string>{"target" + std::string(saver.extension)});
        }
    }
}

TEST(SavedFiles, ReadOnlyFilesAreRefusedWithTheReasonByBothSaves)
{
    // The effective user id is asked for because access checks go by it, not by the real one.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder trees{"tesu-cli-output"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.what);
        TempFolder folder{"tesu-cli-output"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string locked = folder.File(std::string("locked") + saver.extension);
        const std::string link = folder.File(std::string("link") + saver.extension);
        WriteFile(locked, kFormer);
        // The folder itself stays writable, so replacing the file by a rename would still be
        // possible. The refusal therefore has to come from the mode of the file.
        ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
        ASSERT_EQ(::symlink(locked.c_str(), link.c_str()), 0);
        // Taken once the file and the link exist, so both failed saves can be held against the
        // same listing.
        const std::vector<std::string> before = FolderEntries(folder.Path());
        for (const std::string& name : {locked, link}) {
            SCOPED_TRACE(name);
            const CliResult result = RunCli(saver.args(tree, name));
            EXPECT_EQ(result.status, 1);
            // The message must repeat the name as given: for the link that is the link's own path,
            // not the path of the locked file. The reason comes from strerror, so its wording
            // follows the C library in use.
            EXPECT_EQ(result.err, "tesu-cli: " + saver.failure(name) + std::strerror(EACCES) + "\n");
            EXPECT_EQ(ReadFile(locked), kFormer);
            EXPECT_EQ(FolderEntries(folder.Path()), before);
        }
    }
}

TEST(SavedFiles, MissingFolderAndOtherPlacesSayWhy)
{
    TempFolder trees{"tesu-cli-output"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.what);
        TempFolder folder{"tesu-cli-output"};
        ASSERT_FALSE(folder.Path().empty());
        // A regular file that one case below uses as if it were a folder.
        WriteFile(folder.File("plain"), kFormer);
        // The folder's name carries the right extension, so the save is not turned down for its
        // type and gets as far as finding a folder there.
        fs::create_directory(folder.Path() / (std::string("folder") + saver.extension));
        struct Case {
            std::string file;
            std::string reason;
        };
        // A parent that does not exist gives ENOENT, a parent that is a regular file ENOTDIR, and
        // a folder in the place of the file EISDIR. Each strerror text is copied into a string at
        // once, as a later call may reuse its buffer.
        const Case cases[] = {
            {folder.File(std::string("missing/a") + saver.extension), std::strerror(ENOENT)},
            {folder.File(std::string("plain/a") + saver.extension), std::strerror(ENOTDIR)},
            {folder.File(std::string("folder") + saver.extension), std::strerror(EISDIR)},
        };
        const std::vector<std::string> before = FolderEntries(folder.Path());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const CliResult result = RunCli(saver.args(tree, c.file));
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "tesu-cli: " + saver.failure(c.file) + c.reason + "\n");
            // The missing parent folder must not be created on the way to the failure.
            EXPECT_EQ(FolderEntries(folder.Path()), before);
        }
    }
}

// Three comparisons: `-o -` with no -o for an expression, a piped picture with the same picture in
// a file, and `random --render -` with a later render of the expression it saved.
TEST(StandardStreams, ExpressionAndPictureGoToStandardOutput)
{
    TempFolder folder{"tesu-cli-output"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, kTree);

    // The expression: -o - prints what no -o prints.
    const CliResult plain = RunCli({"random", "--seed", "9", "--default-settings"});
    // Both runs need the same seed, or two different random expressions would be compared.
    const CliResult dash = RunCli({"random", "--seed", "9", "--default-settings", "-o", "-"});
    ASSERT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, plain.out);

    // The picture: the same bytes as the file, in the type --type names (PNG without it).
    struct Case {
        std::vector<std::string> extra;
        // On the file side the extension alone picks the type, so it has to agree with what
        // `extra` asks for on the piped side.
        const char* file;
        // Measured with strlen, so it must not contain a zero byte.
        const char* magic;
    };
    // "BMP" in capitals shows that the letter case of a --type name does not matter.
    const Case cases[] = {
        {{}, "same.png", "\x89PNG"},
        {{"--type", "jpg"}, "same.jpg", "\xff\xd8\xff"},
        {{"--type", "BMP"}, "same.bmp", "BM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> toStdout{"render", tree, "-o", "-", "--size", "12x7", "-q"};
        toStdout.insert(toStdout.end(), c.extra.begin(), c.extra.end());
        const CliResult piped = RunCli(toStdout);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(piped.out.substr(0, std::strlen(c.magic)), c.magic);
        const std::string file = folder.File(c.file);
        ASSERT_EQ(RunCli({"render", tree, "-o", file, "--size", "12x7", "-q"}).status, 0);
        // Equality of the complete files, not of the pixels alone: a newline or message mixed into
        // the piped picture would show here.
        EXPECT_EQ(piped.out, ReadFile(file));
    }

    // random --render -: the picture of the expression written to the file.
    const std::string saved = folder.File("new.tesu");
    // The expression goes to the file, which leaves standard output to the picture alone.
    const CliResult random =
        RunCli({"random", "--seed", "4", "--default-settings", "-o", saved, "--render", "-", "--size", "9x9", "-q"});
    ASSERT_EQ(random.status, 0) << random.err;
    const CliResult again = RunCli({"render", saved, "-o", "-", "--size", "9x9", "-q"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(random.out, again.out);
    // Two empty outputs would also be equal; decoding proves that a 9 by 9 picture really arrived.
    EXPECT_EQ(Decode(random.out).size(), QSize(9, 9));
}

TEST(StandardStreams, ShowAndRenderReadStandardInput)
{
    TempFolder folder{"tesu-cli-output"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, kTree);

    // Tabs, blanks and line breaks are skipped even inside a number: "0 . 5" is read as 0.5 and
    // comes back as 0.500000. The input is printed in its compact form, with one newline at the
    // end.
    const CliResult shown = RunCli({"show", "-"}, "\t rgb [X[],\n Y[],BW[ 0 . 5 ]]\n");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "rgb[X[],Y[],BW[0.500000]]\n");
    // With --tree each node gets a line, indented by two blanks per level, and without brackets.
    const CliResult listed = RunCli({"show", "-", "--tree"}, "sin[X[]]");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "sin\n  X\n");

    const CliResult piped = RunCli({"render", "-", "-o", "-", "--size", "10x6", "-q"}, kTree);
    ASSERT_EQ(piped.status, 0) << piped.err;
    const CliResult fromFile = RunCli({"render", tree, "-o", "-", "--size", "10x6", "-q"});
    EXPECT_EQ(piped.out, fromFile.out);

    // Failures name standard input, and where in it the fault lies.
    const CliResult bad = RunCli({"show", "-"}, "rgb[X[],\nY[] ,BW[0]]");
    EXPECT_EQ(bad.status, 1);
    // Position 2:4 counts from one. The second line begins `Y[] ,`, so columns 1 to 3 hold `Y[]`
    // and column 4 is the blank where a comma or bracket was due.
    EXPECT_EQ(bad.err, "tesu-cli: Error loading TESU function: standard input:2:4: \"]\" must be followed by \",\" "
                       "or \"]\"\n");
    EXPECT_EQ(bad.out, "");
}

TEST(StandardStreams, FailedWriteToStandardOutputIsReported)
{
    // Linux offers this device to test failing writes: opening it works and writing to it fails
    // with ENOSPC. Elsewhere the test is skipped.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    TempFolder folder{"tesu-cli-output"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, kTree);
    // Covers the expression, the picture, the plain and the tree form of show, and the list of
    // formats. In the second case the expression goes to a file, so the picture is what meets the
    // full device.
    const std::vector<std::string> cases[] = {
        {"random", "--default-settings"},
        {"random", "--default-settings", "-o", folder.File("a.tesu"), "--render", "-", "--size", "4x4", "-q"},
        {"show", tree},
        {"show", tree, "--tree"},
        {"render", tree, "-o", "-", "--size", "4x4", "-q"},
        {"formats"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(Join(args));
        // Output this short can wait in a buffer until it is flushed, so a program that checks its
        // single writes but not the final flush could still report success.
        const CliResult result = RunCliWithOutputTo(args, "/dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, std::string("tesu-cli: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n");
    }
}

// The -o name is good in all the cases and the fault lies in a later option. A program that wrote
// the expression before looking at the rest would leave g.tesu behind.
TEST(CheckedFirst, NothingIsWrittenWhenAnOptionIsAtFault)
{
    TempFolder folder{"tesu-cli-output"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tesu = folder.File("g.tesu");
    const std::string png = folder.File("g.png");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 goes with a malformed size and a --type that contradicts the extension; status 1
    // with a name of no writable type and a picture that is not there.
    const Case cases[] = {
        {{"random", "-o", tesu, "--render", folder.File("bad.gif")}, 1},
        {{"random", "-o", tesu, "--render", folder.File("noextension")}, 1},
        {{"random", "-o", tesu, "--render", png, "--size", "10"}, 2},
        {{"random", "-o", tesu, "--render", png, "--picture", folder.File("missing.jpg")}, 1},
        {{"random", "-o", tesu, "--render", png, "--type", "jpg"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.args));
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(FolderEntries(folder.Path()).empty());
    }
}
