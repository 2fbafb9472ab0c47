// tesu-cli vary: a seeded round is the round the core draws, its files and pictures agree with
// render and show, and faulty options or files write nothing.
#include "clirunner.h"

#include "catalogue.h"
#include "edittree.h"
#include "expression.h"
#include "filetesting.h"
#include "textarchive.h"
#include "variationround.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace filetesting;

// Reads the file in this process, without the program. A text that is no expression gives null,
// which the caller has to check; otherwise the tree belongs to the caller, while the expression it
// was made from ends with this call.
std::unique_ptr<EditNode> TreeOfFile(const std::string& path)
{
    const std::string text = ReadFile(path);
    Expression expression;
    TextArchiveReader reader(text, path);
    if (!expression.Read(reader, expression.ResetPool()))
        return nullptr;
    return ToEditTree(expression.GetRoot());
}

// The texts of the round that the core draws for the parent and graft files.
std::vector<std::string> RoundTexts(const std::string& parentFile, std::uint32_t seed, int count, double strength,
                                    const std::string& graftFile = {})
{
    // Default settings, to match the --default-settings that the fixture passes to each of its
    // runs.
    const GenerationSettings settings;
    // The request below holds only raw pointers to the settings and the two trees, so these owners
    // have to live until the round is made.
    const std::unique_ptr<EditNode> parent = TreeOfFile(parentFile);
    const std::unique_ptr<EditNode> graft = graftFile.empty() ? nullptr : TreeOfFile(graftFile);
    RoundRequest request;
    request.parent = parent.get();
    request.settings = &settings;
    request.seed = seed;
    request.count = count;
    request.strength = strength;
    // Null when no graft file is named, which asks for a round without grafting.
    request.graft = graft.get();
    std::vector<std::string> texts;
    // Stands before MakeRound, so a null parent never gets there. The single error text then
    // differs from the printed lines and shows the cause in the failed comparison.
    if (!parent)
        return {"error: cannot read " + parentFile};
    for (const Variation& variation : MakeRound(request)) {
        Expression built;
        std::string text, error;
        // A variation without a tree, or one that cannot be built, still takes its place in the
        // list. Entry k therefore stays variation k + 1, and a failure appears in the comparison
        // as text.
        texts.push_back(variation.tree && BuildVariation(*variation.tree, built, text, error) ? text : "error: " + error);
    }
    return texts;
}

// A folder holding the parents a.tesu and b.tesu, two default random expressions.
class VaryCommand : public ::testing::Test {
protected:
    // Fixed seeds give the same two parents in each run. When one cannot be made, the fatal
    // failure here keeps the test body from running.
    void SetUp() override
    {
        for (const auto& [name, seed] : {std::pair{"a.tesu", "7"}, std::pair{"b.tesu", "8"}}) {
            const CliResult made = RunCli({"random", "--seed", seed, "--default-settings", "-o", m_folder.File(name)});
            ASSERT_EQ(made.status, 0) << made.err;
        }
    }

    // Puts the command, the parent a.tesu and --default-settings before the given options. The
    // round then depends on those options and not on settings stored on the machine, which is what
    // makes it comparable with RoundTexts.
    CliResult Vary(std::vector<std::string> more) const
    {
        std::vector<std::string> args{"vary", m_folder.File("a.tesu"), "--default-settings"};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    }

    // The fixture is built anew for each test, so files written by one test are not seen by the
    // next.
    TempFolder m_folder{"tesu-cli-vary"};
};

TEST_F(VaryCommand, ASeededRoundIsTheRoundOfTheCoreEveryTime)
{
    const CliResult printed = Vary({"--seed", "11", "--count", "5"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.err, "");
    // Strength 0.5 is named here but not on the command line, so the comparison also pins the
    // program's default.
    const std::vector<std::string> expected = RoundTexts(m_folder.File("a.tesu"), 11, 5, 0.5);
    ASSERT_EQ(expected.size(), 5u);
    // One variation stands on each line, in the order of the round.
    EXPECT_EQ(Lines(printed.out), expected);

    for (const char* folder : {"first", "second"}) {
        const CliResult written = Vary({"--seed", "11", "--count", "5", "-o", m_folder.File(folder)});
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "");
        // File numbers start at 1 while the index starts at 0: expected[0] belongs to a-v1.tesu
        // and expected[4] to a-v5.tesu. The expected texts have no line end, so the files must not
        // have one either.
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_TRUE(HoldsBytes(m_folder.File(std::string(folder) + "/a-v" + std::to_string(k + 1) + ".tesu"),
                                   expected[k]));
    }
    // The loop looks only at the five expected names; comparing the listings also catches a file
    // that just one of the runs left.
    EXPECT_EQ(FolderEntries(m_folder.File("first")), FolderEntries(m_folder.File("second")));
}

TEST_F(VaryCommand, WithoutASeedAFreshOneIsPrintedThatRepeatsTheRound)
{
    const CliResult first = Vary({"--count", "3"});
    ASSERT_EQ(first.status, 0) << first.err;
    std::smatch match;
    // The pattern has to match the whole of standard error, so the seed line is the only thing
    // written there. Its digits are captured for the second run.
    ASSERT_TRUE(std::regex_match(first.err, match, std::regex("tesu-cli: seed ([0-9]+)\n"))) << first.err;
    const CliResult again = Vary({"--count", "3", "--seed", match[1].str()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
}

TEST_F(VaryCommand, CountStrengthAndGraftShapeTheRound)
{
    // `options` is what the program gets after --seed 5; the other fields are what the core is
    // told for the same round.
    struct Case {
        std::vector<std::string> options;
        int count;
        double strength;
        bool graft;
    };
    // The first case gives no options and so pins the defaults, 8 variations at strength 0.5. 1
    // and 35 are the ends of the count's range, 0 and 1 those of the strength, and .8 shows that
    // the leading zero may be left out.
    const Case cases[] = {
        {{}, 8, 0.5, false},
        {{"--count", "1"}, 1, 0.5, false},
        {{"--count", "35"}, 35, 0.5, false},
        {{"--strength", "0"}, 8, 0.0, false},
        {{"--strength", "1"}, 8, 1.0, false},
        {{"--strength", ".8", "--count", "6"}, 6, 0.8, false},
        {{"--strength", "0.8", "--graft", m_folder.File("b.tesu")}, 8, 0.8, true},
    };
    std::vector<std::string> rounds;
    for (const Case& c : cases) {
        std::vector<std::string> options{"--seed", "5"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const CliResult result = Vary(options);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::string> lines = Lines(result.out);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.count)) << c.options.size();
        EXPECT_EQ(lines, RoundTexts(m_folder.File("a.tesu"), 5, c.count, c.strength, c.graft ? m_folder.File("b.tesu") : ""));
        // Kept in the order of the table, because the loop below relies on index 0 being the
        // default round and on the changed strengths and the graft starting at index 3.
        rounds.push_back(result.out);
    }
    // Mild, wild and grafted rounds are not the default one.
    for (std::size_t i = 3; i < rounds.size(); ++i)
        EXPECT_NE(rounds[i], rounds[0]) << i;
}

TEST_F(VaryCommand, FilesAreNamedAfterTheParentInAFolderMadeWhenMissing)
{
    // Neither "out" nor "vars" exists yet, so the program has to make both levels. The slash added
    // to the option must not change the names.
    const std::string folder = m_folder.File("out/vars");
    const CliResult result = Vary({"--seed", "3", "--count", "3", "-o", folder + "/"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"a-v1.tesu", "a-v2.tesu", "a-v3.tesu"}));
}

TEST_F(VaryCommand, RenderedPicturesCarryTheirVariationAndMatchRenderOfItsFile)
{
    const std::string folder = m_folder.File("vars");
    const CliResult result =
        Vary({"--seed", "9", "--count", "3", "-o", folder, "--render", "--size", "48x32", "--type", "png", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each variation gives a pair of files with the same stem; without --render the expression
    // alone is written.
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"a-v1.png", "a-v1.tesu", "a-v2.png", "a-v2.tesu",
                                                               "a-v3.png", "a-v3.tesu"}));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string stem = folder + "/a-v" + std::to_string(k);
        const CliResult shown = RunCli({"show", stem + ".png"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        // `show` takes the expression out of the picture itself. Comparing lines leaves aside the
        // line end that is printed but not stored in the file.
        EXPECT_EQ(Lines(shown.out), Lines(ReadFile(stem + ".tesu")));

        // Rendered at the same 48x32 as the round's own pictures, since another size would give
        // other pixels.
        const CliResult rendered = RunCli({"render", stem + ".tesu", "-o", stem + "-again.png", "--size", "48x32", "-q"});
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        const QImage picture(QString::fromStdString(stem + ".png"));
        const QImage again(QString::fromStdString(stem + "-again.png"));
        // Also stops the test when a picture could not be loaded, because a null QImage has the
        // size 0x0.
        ASSERT_EQ(picture.size(), QSize(48, 32));
        // Both are brought to one pixel format first, so that a difference in how the pixels are
        // stored does not count as a different picture.
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), again.convertToFormat(QImage::Format_RGB32));
    }
    // Another type by --type.
    const CliResult jpeg = Vary({"--seed", "9", "--count", "1", "-o", m_folder.File("jpeg"), "--render", "--type",
                                 "jpg", "--size", "16x16", "-q"});
    ASSERT_EQ(jpeg.status, 0) << jpeg.err;
    // The extension follows --type, while the expression beside it keeps its own.
    EXPECT_EQ(FolderEntries(m_folder.File("jpeg")), (std::vector<std::string>{"a-v1.jpg", "a-v1.tesu"}));
}

// Covers faults in the options and faults in the files with one table. The folder `out` must not
// come into being in any case, so the program has to find the fault before it makes the folder.
TEST_F(VaryCommand, FaultsAreToldAndWriteNothing)
{
    const std::string out = m_folder.File("out");
    // Serves twice: as a parent that is no expression, and as a path where no folder can be made
    // because a plain file is there.
    WriteFile(m_folder.File("file"), "not a folder");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Faults in the command line end with status 2; files and folders that cannot be read or made
    // end with 1.
    const Case cases[] = {
        {{"vary", m_folder.File("a.tesu"), "--strength", "1.5", "-o", out}, 2, "--strength: a number from 0 to 1"},
        {{"vary", m_folder.File("a.tesu"), "--strength", "-0.1", "-o", out}, 2, "--strength"},
        {{"vary", m_folder.File("a.tesu"), "--count", "0", "-o", out}, 2, "--count: a whole number from 1 to 35"},
        {{"vary", m_folder.File("a.tesu"), "--count", "36", "-o", out}, 2, "--count"},
        {{"vary", m_folder.File("a.tesu"), "--seed", "4294967296", "-o", out}, 2, "--seed"},
        {{"vary", m_folder.File("a.tesu"), "--render"}, 2, "give the folder with -o DIR"},
        {{"vary", m_folder.File("a.tesu"), "-o", out, "--render", "--type", "nothing"}, 2, "no image type"},
        {{"vary", m_folder.File("a.tesu"), "-o", out, "--render", "--size", "0x10"}, 2, "at least 1 pixel"},
        {{"vary", m_folder.File("missing.tesu"), "-o", out}, 1, "cannot read \"" + m_folder.File("missing.tesu") + "\""},
        {{"vary", m_folder.File("file"), "-o", out}, 1, "Error loading TESU function"},
        {{"vary", m_folder.File("a.tesu"), "--graft", m_folder.File("missing.tesu"), "-o", out}, 1, "missing.tesu"},
        {{"vary", m_folder.File("a.tesu"), "-o", m_folder.File("file")}, 1, "cannot make the folder"},
        {{"vary", m_folder.File("a.tesu"), "-o", m_folder.File("file") + "/vars"}, 1, "cannot make the folder"},
        {{"vary"}, 2, "parent is required"},
    };
    for (const Case& c : cases) {
        // In the longer cases the third word tells them apart, such as "--strength"; shorter ones
        // have no third word, so their last word is used.
        SCOPED_TRACE(c.args.size() > 2 ? c.args[2] : c.args.back());
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // The folder is shared by all cases and never removed, so one that is made by mistake
        // fails the later cases too.
        EXPECT_FALSE(fs::exists(out));
    }
    // The same message as render gives for the parent.
    const CliResult render = RunCli({"render", m_folder.File("missing.tesu"), "-o", m_folder.File("x.png")});
    const CliResult vary = RunCli({"vary", m_folder.File("missing.tesu")});
    // Compares the whole of standard error, not a fragment, so the two commands cannot drift apart
    // in wording or in extra lines.
    EXPECT_EQ(vary.err, render.err);
}

TEST_F(VaryCommand, AFileThatCannotBeWrittenStopsTheRun)
{
    // A folder in the place of the first variation's file.
    const std::string folder = m_folder.File("vars");
    // A folder of that name cannot be opened or replaced as a file, so the very first write fails
    // whatever the user's rights are.
    fs::create_directories(folder + "/a-v1.tesu");
    const CliResult result = Vary({"--seed", "1", "-o", folder});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot write \"" + folder + "/a-v1.tesu\""), std::string::npos) << result.err;
    // The default round has eight variations. Finding only the folder shows that the run stopped
    // at the first failure, wrote none of the other seven and left no temporary file.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"a-v1.tesu"});
}

} // namespace
