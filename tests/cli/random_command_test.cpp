// tesu-cli random: seeded runs are reproducible, unseeded runs are not, and the seed can be shown.
#include "clirunner.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

TEST(RandomCommand, SameSeedSameExpression)
{
    const CliResult a = RunCli({"random", "--seed", "7"});
    const CliResult b = RunCli({"random", "--seed", "7"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_FALSE(a.out.empty());
}

TEST(RandomCommand, DifferentSeedsGiveDifferentTrees)
{
    // A set drops duplicates, so its size equals the number of runs only when all the outputs
    // differ.
    std::set<std::string> trees;
    // 65536 would act like 0 if the seed were cut to 16 bits, and 4294967295 is the largest 32-bit
    // unsigned value.
    const char* seeds[] = {"0", "1", "2", "7", "8", "1000", "65536", "4294967295"};
    for (const char* seed : seeds) {
        const CliResult result = RunCli({"random", "--seed", seed, "--default-settings"});
        ASSERT_EQ(result.status, 0) << seed << ": " << result.err;
        trees.insert(result.out);
    }
    EXPECT_EQ(trees.size(), std::size(seeds));
}

TEST(RandomCommand, RunsWithoutSeedDifferEvenWithinOneSecond)
{
    std::set<std::string> trees;
    // Ten short runs can fall within the same second, so a seed taken from a clock of whole
    // seconds would repeat.
    constexpr int kRuns = 10;
    for (int i = 0; i < kRuns; ++i) {
        const CliResult result = RunCli({"random", "--default-settings"});
        ASSERT_EQ(result.status, 0) << result.err;
        trees.insert(result.out);
    }
    EXPECT_EQ(trees.size(), std::size_t(kRuns));
}

TEST(RandomCommand, VerbosePrintsTheSeedThatRepeatsTheRun)
{
    for (const char* flag : {"-v", "--verbose"}) {
        SCOPED_TRACE(flag);
        const CliResult first = RunCli({"random", flag, "--default-settings"});
        ASSERT_EQ(first.status, 0) << first.err;
        std::smatch match;
        // The match refers to the text of first.err, which stays alive until the seed has been
        // taken from group 1.
        ASSERT_TRUE(std::regex_search(first.err, match, std::regex("seed ([0-9]+)\n"))) << first.err;
        const CliResult again = RunCli({"random", "--seed", match[1].str(), "--default-settings"});
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, first.out);
        // Without -v a successful run says nothing on standard error.
        EXPECT_EQ(again.err, "");
    }
    // A given seed is printed as given.
    const CliResult seeded = RunCli({"random", "-v", "--seed", "0042", "--default-settings"});
    // Read as decimal despite the leading zeros; as an octal number 042 would have been 34.
    EXPECT_EQ(seeded.err, "tesu-cli: seed 42\n");
}
