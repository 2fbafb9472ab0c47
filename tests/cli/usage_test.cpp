// tesu-cli's usage: exit statuses of usage errors, decimal seeds and numbers, and the help texts.
#include "clirunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// An empty `part` is found in every text, so a case needs a non-empty message to check something.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Puts one space between words: "random", "--seed" and "1" give "random --seed 1". The separator
// depends on the text built so far, so an empty first word adds nothing and an empty list gives an
// empty text.
std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The example lines of a help text: those that begin with "  tesu-cli ".
std::vector<std::string> ExampleLines(const std::string& help)
{
    // Searching backwards from position 0 can only match at the start of the line, so a mention of
    // the program further along in a sentence is not taken for an example.
    std::vector<std::string> lines;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  tesu-cli ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Shared by the table of usage errors and the bad seed test, so both expect the same wording. The
// upper end is the largest 32-bit unsigned number, 2^32 - 1.
constexpr const char* kSeedRange = "a whole number from 0 to 4294967295";

} // namespace

// Each case runs against a folder that holds in.tesu alone. The output paths in the table point
// into that folder, so a file written in spite of the error shows up in its listing.
TEST(CommandLineUsage, UsageErrorsExitWithTwoAndWriteNothing)
{
    TempFolder folder{"tesu-cli-usage"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    // The input exists, so the render cases that name it fail because of their options and not
    // because of a missing file.
    WriteFile(tree, "X[]");
    const std::string png = folder.File("out.png"), tesu = folder.File("out.tesu");
    struct Case {
        std::vector<std::string> args;
        std::string message;   // a part of standard error
    };
    // Several values sit just past an edge: seed 4294967296 is one above the largest, and 65
    // threads one above 64. Signs, hexadecimal forms and an empty word are refused for seeds as
    // well. The messages are fragments, so the text around them may change.
    const Case cases[] = {
        {{}, "Usage: tesu-cli"},
        {{"paint"}, "unknown command \"paint\""},
        {{"rnadom", "--seed", "1"}, "unknown command \"rnadom\""},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"-"}, "unknown command \"-\""},
        {{"random", "--bogus"}, "--bogus"},
        {{"render", tree}, "--output"},
        {{"render", "-o", png}, "file is required"},
        {{"show"}, "file is required"},
        {{"render", tree, "-o", png, "extra"}, "extra"},
        {{"random", "--settings", folder.File("missing.ini")}, "missing.ini"},
        {{"random", "--seed", "abc", "-o", tesu}, kSeedRange},
        {{"random", "--seed", "-1", "-o", tesu}, kSeedRange},
        {{"random", "--seed", "0x10", "-o", tesu}, kSeedRange},
        {{"random", "--seed", "4294967296", "-o", tesu}, kSeedRange},
        {{"random", "--seed", "+5", "-o", tesu}, kSeedRange},
        {{"random", "--seed", "", "-o", tesu}, kSeedRange},
        {{"render", tree, "-o", png, "--threads", "65"}, "a whole number from 0 to 64"},
        {{"render", tree, "-o", png, "--threads", "-2"}, "a whole number from 0 to 64"},
        {{"render", tree, "-o", png, "--threads", "0x4"}, "a whole number from 0 to 64"},
        {{"render", tree, "-o", png, "--size", "0x5"}, "at least 1 pixel"},
        {{"render", tree, "-o", png, "--size", "5000x5"}, "4096"},
        {{"render", tree, "-o", png, "--margins", "square"}, "--margins"},
        {{"render", tree, "-o", png, "--type", "jpg"}, "--type is for pictures written to standard output"},
        {{"render", tree, "-o", "-", "--type", "tesu"}, "no image type is called \"tesu\""},
        {{"random", "-o", tesu, "--render", png, "--size", "1x0"}, "at least 1 pixel"},
        {{"random", "-o", tesu, "--render", png, "--threads", "100"}, "a whole number from 0 to 64"},
        {{"random", "--render", "-"}, "standard output can take the expression or the picture, not both"},
        {{"random", "-o", "-", "--render", "-"}, "standard output can take the expression or the picture, not both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Join(c.args));
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        // Every error is in one form, the parser's too; without a command the usage follows.
        const std::vector<std::string> lines = Lines(result.err);
        ASSERT_FALSE(lines.empty());
        // Without arguments only the first line is an error line, since the usage text follows it.
        // In the other cases each line has to carry the program's name.
        for (std::size_t i = 0; i < (c.args.empty() ? 1 : lines.size()); ++i)
            EXPECT_EQ(lines[i].rfind("tesu-cli: ", 0), 0u) << lines[i];
        EXPECT_EQ(result.out, "");
        // Compared after each case and never cleaned in between, so a stray file also fails the
        // cases that follow.
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"in.tesu"});
    }
}

// Help and version are answers and not errors: they go to standard output with status 0, also when
// a command stands before --help.
TEST(CommandLineUsage, HelpAndVersionSucceed)
{
    const std::vector<std::string> cases[] = {
        {"--help"}, {"-h"}, {"--version"}, {"random", "--help"}, {"show", "--help"}, {"render", "--help"}, {"formats", "--help"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(Join(args));
        const CliResult result = RunCli(args);
        // Not fatal, so one failing form does not hide the results of the others.
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(result.out.empty());
    }
}

TEST(CommandLineUsage, EachCommandHelpShowsItsOwnExamples)
{
    // Equal texts fall together in a set, so a size of 4 at the end proves that no two commands
    // print the same help.
    std::set<std::string> helps;
    for (const std::string command : {"random", "show", "render", "formats"}) {
        SCOPED_TRACE(command);
        const CliResult result = RunCli({command, "--help"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> examples = ExampleLines(result.out);
        // Needed before the loop, which would pass without checking anything if there were no
        // example lines.
        EXPECT_FALSE(examples.empty()) << result.out;
        // The space after the command is part of the match, so a longer command name that merely
        // begins with this one does not count.
        for (const std::string& line : examples)
            EXPECT_TRUE(Contains(line, "tesu-cli " + command + " ")) << line;
        helps.insert(result.out);
    }
    EXPECT_EQ(helps.size(), 4u);
}

// The fragments are looked for anywhere in the help, so its order and wording can change as long
// as these facts stay in it.
TEST(CommandLineUsage, HelpDocumentsStatusesSettingsSeedsAndTheSizeBound)
{
    const CliResult main = RunCli({"--help"});
    ASSERT_EQ(main.status, 0) << main.err;
    for (const char* part : {"Exit status", "usage error", "130", "143", "Tesu.ini", "4 MiB", "--default-settings"})
        EXPECT_TRUE(Contains(main.out, part)) << part << " missing from:\n" << main.out;
    // Held to its own list: a fact that stands only in the main help does not satisfy the check
    // for this command.
    const CliResult random = RunCli({"random", "--help"});
    ASSERT_EQ(random.status, 0) << random.err;
    for (const char* part : {"--verbose", "4294967295", "Tesu.ini", "same settings", "--default-settings"})
        EXPECT_TRUE(Contains(random.out, part)) << part << " missing from:\n" << random.out;
}

// The runs are given --default-settings so that the seed is the only thing that can make two
// outputs differ.
TEST(RandomSeeds, AreDecimal)
{
    // Leading zeros change nothing; other bases do not exist.
    const std::pair<const char*, const char*> sameSeeds[] = {{"010", "10"}, {"08", "8"}, {"0009", "9"}, {"00", "0"}};
    // Reading a leading zero as octal would turn 010 into 8, and would fail on 08 and 0009, whose
    // digits do not exist in octal.
    for (const auto& [written, plain] : sameSeeds) {
        SCOPED_TRACE(std::string(written) + " and " + plain);
        const CliResult a = RunCli({"random", "--seed", written, "--default-settings"});
        const CliResult b = RunCli({"random", "--seed", plain, "--default-settings"});
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(a.out, b.out);
    }
    // 010 is not 8, and the largest seed is taken.
    const CliResult ten = RunCli({"random", "--seed", "010", "--default-settings"});
    const CliResult eight = RunCli({"random", "--seed", "8", "--default-settings"});
    // If 010 were read as octal, both runs would grow the tree of seed 8 and print the same text.
    EXPECT_NE(ten.out, eight.out);
    // The accepted neighbour of 4294967296, which the tests of bad seeds refuse.
    const CliResult largest = RunCli({"random", "--seed", "4294967295", "--default-settings"});
    EXPECT_EQ(largest.status, 0) << largest.err;
    EXPECT_FALSE(largest.out.empty());
}

TEST(RandomSeeds, BadSeedSaysWhatASeedIs)
{
    // The values go wrong in different ways: a sign, no digits, a form that only a floating-point
    // reader takes, one past the range, and a number too large even for 64 bits. All have to end
    // in the same message.
    for (const char* seed : {"-1", "abc", "1e3", "4294967296", "99999999999999999999999"}) {
        SCOPED_TRACE(seed);
        const CliResult result = RunCli({"random", "--seed", seed});
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(Contains(result.err, std::string("--seed: ") + kSeedRange)) << result.err;
        // One short line, not the range of a floating-point type.
        EXPECT_LT(result.err.size(), 200u) << result.err;
    }
}
