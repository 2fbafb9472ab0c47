// tesu-cli show, random -o and --version, run as a separate process on files in a temporary folder.
#include "clirunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;


} // namespace

// Runs tesu-cli on small files in a temporary folder and compares its exit status, output and
// error text, mostly to the last character. The show tests cover the canonical text, the tree
// listing and the refusal of malformed, binary, oversized and non-regular input. The random tests
// write a file and read it back with show, so they rely on show printing canonical text. Each test
// except the version one makes its own TempFolder and first asserts that it has a path.
TEST(ShowCommand, WritesCanonicalText)
{
    // The pairs fix how input is normalised. Blanks go, even inside a number: "0 . 5" becomes
    // 0.500000. Const, + and * become RGB, plus and times. SPIR with three numbers keeps the last,
    // and SPIRC with one number repeats it three times. R2C keeps a comma after its second number,
    // negative zero keeps its sign, and text after the root is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"\t rgb [X[],\r\n  Y[],\n  BW[ 0 . 5 ]]\n", "rgb[X[],Y[],BW[0.500000]]"},
        {"Const[1,0,-1]", "RGB[1.000000,0.000000,-1.000000]"},
        {"+[*[X[],Y[]],R2C[0.5,-0.25]]", "plus[times[X[],Y[]],R2C[0.500000,-0.250000,]]"},
        {"SPIR[0.1,0.2,-0.75]", "SPIR[-0.750000]"},
        {"cos[SPIRC[-0.0]]\nanything after the root", "cos[SPIRC[-0.000000,-0.000000,-0.000000]]"},
        // A picture beside the expression file keeps its relative name.
        {"if[PIC[\\sub\\p.jpg],X[],PIC[]]", "if[PIC[\\sub\\p.jpg],X[],PIC[]]"},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const auto& [text, canonical] : cases) {
        SCOPED_TRACE(text);
        const std::string file = folder.File("hand.tesu");
        WriteFile(file, text);
        const CliResult result = RunCli({"show", file});
        EXPECT_EQ(result.status, 0) << result.err;
        // The newline belongs to the printed output and not to the canonical text.
        EXPECT_EQ(result.out, std::string(canonical) + "\n");
        // Showing leaves the file as it was.
        EXPECT_EQ(ReadFile(file), text);
    }
}

TEST(ShowCommand, TreeListsIndentedLabels)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.File("tree.tesu");
    // Covers each label form: the tree shows three decimals where the canonical text has six, SPIR
    // shows only its last number, 0.3, and PIC without a name stands alone.
    WriteFile(file, "rgb[BW[0.5],RGB[-1,1,0],sin[plus[SPIR[0.1,0.2,0.3],PIC[]]]]");

    const CliResult result = RunCli({"show", file, "--tree"});
    ASSERT_EQ(result.status, 0) << result.err;

    // Each node on its own line in pre-order, indented by its depth.
    const std::pair<int, std::string> expected[] = {
        {0, "rgb"}, {1, "BW(0.500)"}, {1, "RGB(-1.000, 1.000, 0.000)"}, {1, "sin"},
        {2, "plus"}, {3, "SPIR(0.300)"}, {3, "PIC"},
    };
    const std::vector<std::string> lines = Lines(result.out);
    // Must hold before lines[1] is read below.
    ASSERT_EQ(lines.size(), std::size(expected)) << result.out;
    // The second line is the first node of depth 1, so its indent is the step for one level. With
    // a step of 2, a node of depth 3 has to start after 6 blanks.
    const std::size_t unit = lines[1].find_first_not_of(' ');
    // With a step of 0, a listing without any indentation would pass the comparison in the loop.
    ASSERT_GT(unit, 0u) << result.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::size_t indent = lines[i].find_first_not_of(' ');
        EXPECT_EQ(indent, unit * static_cast<std::size_t>(expected[i].first));
        // A blank line gives npos, and substr would throw on it; starting at 0 instead turns such
        // a line into an ordinary mismatch.
        EXPECT_EQ(lines[i].substr(indent == std::string::npos ? 0 : indent), expected[i].second);
    }
}

TEST(ShowCommand, FailuresGiveNonZeroStatus)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());

    // In order: a blank between a node and the following comma, a number out of range, a name in
    // the wrong case, a missing last bracket and an empty file. Blanks after a comma are accepted,
    // as the canonical text test shows.
    const char* malformed[] = {"rgb[X[] ,Y[],BW[0]]", "BW[1.5]", "Sin[X[]]", "rgb[X[],Y[]", ""};
    for (const char* text : malformed) {
        SCOPED_TRACE(text);
        const std::string file = folder.File("bad.tesu");
        WriteFile(file, text);
        const CliResult result = RunCli({"show", file});
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.err.find("Error loading TESU function"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }

    const std::string missing = folder.File("missing.tesu");
    const CliResult result = RunCli({"show", missing});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.err;
    // A file that cannot be read is reported by its name, without the words used for text that
    // cannot be parsed.
    EXPECT_EQ(result.err.find("Error loading TESU function"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST(RandomCommand, OutputFileReadsBackUnchanged)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.File("new.tesu");

    const CliResult written = RunCli({"random", "--seed", "11", "-o", file});
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find('\n'), std::string::npos);   // one line, no trailing newline

    // The file holds what the same seed prints.
    const CliResult printed = RunCli({"random", "--seed", "11"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out, bytes + "\n");

    const CliResult shown = RunCli({"show", file});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Since show prints canonical text, equality means that random writes it in that form already.
    EXPECT_EQ(shown.out, bytes + "\n");

    // Overwriting an existing file works the same way.
    const CliResult again = RunCli({"random", "--seed", "12", "-o", file});
    ASSERT_EQ(again.status, 0) << again.err;
    // show drops what follows the tree, so a remainder of a longer old file would make the file
    // differ from the printed text.
    EXPECT_EQ(RunCli({"show", file}).out, ReadFile(file) + "\n");

    // Nothing but the file is left in the folder.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"new.tesu"});
}

TEST(RandomCommand, OutputIntoMissingFolderFails)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const fs::path missing = folder.Path() / "no-such-folder";
    const std::string file = (missing / "new.tesu").string();

    const CliResult result = RunCli({"random", "--seed", "3", "-o", file});
    EXPECT_NE(result.status, 0);
    EXPECT_FALSE(result.err.empty());
    // The command has to fail without creating the missing folder.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

TEST(CliVersion, PrintsTheProjectVersion)
{
    // The version is the one the project declares in its top-level build file.
    const std::string project = ReadFile((fs::path(TESU_SOURCE_DIR) / "CMakeLists.txt").string());
    // The match refers to characters inside project, so that string has to stay alive and
    // unchanged until the version is copied out.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(project, match, std::regex(R"(project\(\s*Tesu\s+VERSION\s+([0-9.]+))")));
    const std::string version = match[1];

    const CliResult result = RunCli({"--version"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Searched for and not compared, because the line may hold more than the number.
    EXPECT_NE(result.out.find(version), std::string::npos) << result.out;
    EXPECT_EQ(Lines(result.out).size(), 1u) << result.out;
}

TEST(ShowCommand, PictureNameWithoutSeparatorLiesInTheFilesFolder)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.File("hand.tesu");
    // Written by hand without the leading backslash: the picture beside the file, kept relative.
    const std::pair<const char*, const char*> cases[] = {
        {"PIC[photo.png]", "PIC[\\photo.png]"},
        {"PIC[sub\\photo.png]", "PIC[\\sub\\photo.png]"},
        {"PIC[\\photo.png]", "PIC[\\photo.png]"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        WriteFile(file, text);
        const CliResult result = RunCli({"show", file});
        // No picture is written in this test, so success also shows that show does not need the
        // named picture to exist.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string(shown) + "\n");
    }
}

TEST(ShowCommand, FailuresSayWhereAndWhy)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.File("bad.tesu");
    struct Case {
        const char* text;
        std::string place;   // line:column
        std::string reason;
    };
    // Lines and columns count from 1. In the second case the third line is "  BW[1.5]", where the
    // number starts at column 6. The third text has 11 characters, so its end is reported at
    // column 12, and an empty file ends at 1:1.
    const Case cases[] = {
        {"Sin[X[]]", "1:1", "unknown node name \"Sin\""},
        {"rgb[X[],\n  Y[],\n  BW[1.5]]", "3:6", "the number 1.5 lies outside -1 to 1"},
        {"rgb[X[],Y[]", "1:12", "the text ends before the tree is complete"},
        {"", "1:1", "the text ends before the tree is complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(file, c.text);
        const CliResult result = RunCli({"show", file});
        EXPECT_EQ(result.status, 1);
        // Full equality also rules out any further message.
        EXPECT_EQ(result.err, "tesu-cli: Error loading TESU function: " + file + ":" + c.place + ": " + c.reason + "\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST(ShowCommand, FilesThatAreNoTextSayWhatTheyAreAndTheirBytesAreNotPrinted)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    struct Case {
        // A std::string and not a C string, because most of the cases contain NUL bytes; they are
        // built with an explicit length for the same reason.
        std::string bytes;
        std::string message;   // after "Error loading TESU function: "
    };
    // Declared before the cases, as their expected messages contain this path.
    const std::string file = folder.File("picture.tesu");
    // The first TIFF header points to offset 8 in a file of 8 bytes, which is just past its end;
    // the second points far beyond it. In the last case 0xE9 would have to be followed by
    // continuation bytes, but "[" follows, so the message shows it as the four characters \xE9.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "\"" + file + "\" is a PNG picture that carries no Tesu expression"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "\"" + file + "\" is a JPEG picture that carries no Tesu expression"},
        // TIFF headers whose first directory lies beyond the end of the file.
        {std::string("II*\0\x08\0\0\0", 8), "\"" + file + "\" is a TIFF picture that carries no Tesu expression"},
        {std::string("MM\0*\xFF\xFF\xFF\xF0", 8), "\"" + file + "\" is a TIFF picture that carries no Tesu expression"},
        {std::string("\x01\x02\x1a\x00", 4),
         "\"" + file + "\" is binary data, not a Tesu expression file: it holds no expression"},
        // Text with a byte of no UTF-8 character: the byte is escaped.
        {"caf\xE9[X[]]", file + ":1:1: unknown node name \"caf\\xE9\""},
    };
    for (const Case& c : cases) {
        // Traces the message and not the bytes, which keeps binary data out of the test log.
        SCOPED_TRACE(c.message);
        WriteFile(file, c.bytes);
        // show and render have to refuse the same file with the same words.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"show", file}, std::vector<std::string>{"render", file, "-o", folder.File("a.png")}}) {
            const CliResult result = RunCli(args);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "tesu-cli: Error loading TESU function: " + c.message + "\n");
            EXPECT_EQ(result.out, "");
        }
    }
    // From standard input, it is named so.
    const CliResult piped = RunCli({"show", "-"}, std::string("\x89PNG\r\n\x1a\n", 8));
    // The 8 bytes of the signature are enough to recognise the type. The source is named without
    // quotes here, unlike a file.
    EXPECT_EQ(piped.err, "tesu-cli: Error loading TESU function: standard input is a PNG picture that carries no Tesu "
                         "expression\n");
}

TEST(ShowCommand, LargeFilesAndNonRegularFilesAreRefusedAtOnce)
{
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    // A tree followed by padding: loadable text, but larger than the bound.
    const std::string big = folder.File("big.tesu");
    // The bound is 4 MiB, 4194304 bytes. The tree takes 3 bytes, so this file has 3 + 4194302 =
    // 4194305 bytes, one too many.
    WriteFile(big, "X[]" + std::string((std::size_t(4) << 20) - 2, ' '));
    const std::string fits = folder.File("fits.tesu");
    // One blank fewer gives exactly 4194304 bytes, the largest size that is still accepted.
    WriteFile(fits, "X[]" + std::string((std::size_t(4) << 20) - 3, ' '));
    const std::string fifo = folder.File("pipe.tesu");
    // Opening a pipe for reading normally waits for a writer, and there is none here; the command
    // has to recognise the kind of file without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const CliResult accepted = RunCli({"show", fits});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(accepted.out, "X[]\n");

    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message;
    };
    // Covers the size bound for a named file and for standard input, then sources whose reading
    // might never end: /dev/zero delivers bytes without limit and the pipe delivers none. A folder
    // has its own message.
    const Case cases[] = {
        {{"show", big}, "", "tesu-cli: cannot read \"" + big + "\": File too large (more than 4 MiB)\n"},
        {{"render", big, "-o", folder.File("a.png")}, "", "tesu-cli: cannot read \"" + big + "\": File too large (more than 4 MiB)\n"},
        {{"show", "-"}, ReadFile(big), "tesu-cli: cannot read \"standard input\": File too large (more than 4 MiB)\n"},
        {{"show", "/dev/zero"}, "", "tesu-cli: cannot read \"/dev/zero\": Not a regular file\n"},
        {{"show", fifo}, "", "tesu-cli: cannot read \"" + fifo + "\": Not a regular file\n"},
        {{"show", folder.Path().string()}, "", "tesu-cli: cannot read \"" + folder.Path().string() + "\": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // The steady clock is not affected by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        const CliResult result = RunCli(c.args, c.input);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    // The pipe is still there and a.png is not, so the refused render wrote nothing.
    EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"big.tesu", "fits.tesu", "pipe.tesu"}));
}
