// --skip-dull of tesu-cli random and batch: a seed whose draw is dull gives a lively expression,
// the same every time, and the batch's shards still draw what the whole run draws.
#include "clirunner.h"

#include "batchmanifest.h"
#include "catalogue.h"
#include "edittree.h"
#include "expression.h"
#include "filetesting.h"
#include "flatness.h"
#include "random15.h"
#include "skipdull.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace filetesting;

// The order of the checks matters: the tree has to be read before its root can be rendered into
// the probe, and the probe has to be filled before its flatness is measured. Text that cannot be
// read, or a tree whose probe cannot be rendered, counts as not dull.
bool IsDullText(const std::string& text)
{
    Expression expression;
    TextArchiveReader reader(text, std::string());
    Raster probe;
    return expression.Read(reader, expression.ResetPool()) && RenderProbe(expression.GetRoot(), nullptr, probe) &&
           IsDull(MeasureFlatness(probe));
}

// Whether any of the first `draws` default expressions after seeding is dull.
bool DrawsADullOne(std::uint32_t seed, int draws)
{
    // `expression` is given pointers to the settings and the generator, so both are declared
    // before it and outlive it.
    const GenerationSettings settings;
    Random15 random(seed);
    Expression expression({nullptr, nullptr, &settings, &random});
    for (int i = 0; i < draws; ++i) {
        // All draws share one generator, so draw i starts from the state that the draws before it
        // left behind. Reseeding inside the loop would repeat the first draw.
        const RandomDraw draw = GenerateSkippingDull(expression, std::string(), false, nullptr);
        if (draw.made && IsDullText(draw.text))
            return true;
    }
    return false;
}

// The first seed from 1 whose first `draws` default expressions hold a dull one.
std::uint32_t SeedWithADullDraw(int draws)
{
    // Seeds 1 to 999 are tried. 0 is left out so that it can stand for "none found", which the
    // callers assert against before they use the seed.
    for (std::uint32_t seed = 1; seed < 1000; ++seed)
        if (DrawsADullOne(seed, draws))
            return seed;
    return 0;
}

TEST(SkipDullCommand, RandomPassesOverADullDrawTheSameWayEveryTime)
{
    // One draw is enough here, because the test looks at the single expression that `random`
    // prints.
    const std::uint32_t seed = SeedWithADullDraw(1);
    ASSERT_NE(seed, 0u) << "default trees are dull now and then";
    const std::string s = std::to_string(seed);
    const CliResult plain = RunCli({"random", "--seed", s, "--default-settings"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Ties the program to the search above: the program's own draw for this seed has to be the
    // dull one, or the comparisons below would show nothing about skipping.
    ASSERT_TRUE(IsDullText(Lines(plain.out).at(0)));

    const CliResult skipping = RunCli({"random", "--seed", s, "--default-settings", "--skip-dull", "-v"});
    ASSERT_EQ(skipping.status, 0) << skipping.err;
    EXPECT_NE(skipping.out, plain.out);
    EXPECT_FALSE(IsDullText(Lines(skipping.out).at(0)));
    // With -v the skip line has to follow the seed line directly. For seed 5 standard error holds
    // "tesu-cli: seed 5", a line end and "tesu-cli: skipped ".
    EXPECT_NE(skipping.err.find("tesu-cli: seed " + s + "\ntesu-cli: skipped "), std::string::npos) << skipping.err;
    EXPECT_NE(skipping.err.find(" dull picture"), std::string::npos) << skipping.err;

    const CliResult again = RunCli({"random", "--seed", s, "--default-settings", "--skip-dull"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, skipping.out);
    // Without -v neither the seed nor the skipping is told, though the same draws were passed
    // over.
    EXPECT_EQ(again.err, "");
}

TEST(SkipDullCommand, TheFlagsOverrideTheStoredSetting)
{
    // A dull first draw makes the setting visible in the output; for a lively one, skipping and
    // not skipping would print the same text.
    const std::uint32_t seed = SeedWithADullDraw(1);
    ASSERT_NE(seed, 0u);
    const std::string s = std::to_string(seed);
    TempFolder folder{"tesu-cli-skipdull"};
    const std::string on = folder.File("on.ini"), off = folder.File("off.ini");
    // The two files differ in SkipDull alone, so a difference between their outputs can only come
    // from that setting.
    WriteFile(on, "[Prob]\nSkipDull=1\n");
    WriteFile(off, "[Prob]\nSkipDull=0\n");
    // EXPECT is used for the status because the ASSERT macros return without a value and cannot
    // stand in a lambda that returns the output.
    const auto expression = [&](std::vector<std::string> more) {
        std::vector<std::string> args{"random", "--seed", s};
        args.insert(args.end(), more.begin(), more.end());
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    const std::string plain = expression({"--settings", off});
    const std::string skipping = expression({"--settings", off, "--skip-dull"});
    // Has to stop the test when it fails: with two equal texts, the comparisons below would pass
    // whichever side won.
    ASSERT_NE(plain, skipping);
    EXPECT_EQ(expression({"--settings", on}), skipping);
    EXPECT_EQ(expression({"--settings", on, "--no-skip-dull"}), plain);
    EXPECT_EQ(expression({"--default-settings"}), plain);

    const CliResult both = RunCli({"random", "--skip-dull", "--no-skip-dull"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("excludes"), std::string::npos) << both.err;
}

// The .tesu files of a folder and their texts.
std::map<std::string, std::string> Expressions(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    // The batch puts pictures and expressions into one folder, so the pictures are passed over
    // here. The length check comes first because `size() - 5` would wrap around for a shorter
    // name.
    for (const std::string& name : FolderEntries(folder))
        if (name.size() > 5 && name.substr(name.size() - 5) == ".tesu")
            files[name] = ReadFile((folder / name).string());
    return files;
}

TEST(SkipDullCommand, BatchDrawsAreReproducibleAndShardsAgreeWithTheWholeRun)
{
    constexpr int kCount = 9;
    // A dull draw has to lie somewhere within the nine, or the run with --skip-dull would have
    // nothing to skip and would write the same files as the plain one.
    const std::uint32_t seed = SeedWithADullDraw(kCount);
    ASSERT_NE(seed, 0u);
    // Each whole run gets its own folder so that the file sets can be compared; the three shards
    // share the last one.
    TempFolder plain{"tesu-cli-dull-plain"}, whole{"tesu-cli-dull-whole"}, again{"tesu-cli-dull-again"},
        shards{"tesu-cli-dull-shards"};
    const auto batch = [&](const TempFolder& out, std::vector<std::string> more) {
        std::vector<std::string> args{"batch", "--seed", std::to_string(seed), "--default-settings", "--count",
                                      std::to_string(kCount), "--bitmap-dir", out.Path().string(), "--tesu-dir",
                                      out.Path().string(), "--size", "8x8", "--jobs", "2", "-q"};
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    };
    const CliResult plainRun = batch(plain, {});
    ASSERT_EQ(plainRun.status, 0) << plainRun.err;
    EXPECT_EQ(plainRun.err.find("dull"), std::string::npos) << plainRun.err;

    const CliResult wholeRun = batch(whole, {"--skip-dull"});
    ASSERT_EQ(wholeRun.status, 0) << wholeRun.err;
    // Expected although the run is given -q.
    EXPECT_NE(wholeRun.err.find("tesu-cli: Skipped "), std::string::npos) << wholeRun.err;
    const std::map<std::string, std::string> expected = Expressions(whole.Path());
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kCount));
    // The maps compare names as well as texts, so one changed expression among the nine is enough
    // to make them differ.
    EXPECT_NE(expected, Expressions(plain.Path()));
    for (const auto& [name, text] : expected)
        EXPECT_FALSE(IsDullText(text)) << name;

    ASSERT_EQ(batch(again, {"--skip-dull"}).status, 0);
    EXPECT_EQ(Expressions(again.Path()), expected);

    // Shards 1/3, 2/3 and 3/3 write into the same folder. Its contents equal the whole run's only
    // if together they produce all nine names with the same texts, so a missing, extra or
    // differently drawn expression shows up.
    for (int i = 1; i <= 3; ++i) {
        const CliResult shard = batch(shards, {"--skip-dull", "--shard", std::to_string(i) + "/3"});
        ASSERT_EQ(shard.status, 0) << shard.err;
    }
    EXPECT_EQ(Expressions(shards.Path()), expected);
}

} // namespace
