// tesu-cli random: seeded runs are reproducible.
#include "clirunner.h"

#include <gtest/gtest.h>

TEST(RandomCommand, SameSeedSameExpression)
{
    const CliResult a = RunCli({"random", "--seed", "7"});
    const CliResult b = RunCli({"random", "--seed", "7"});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_FALSE(a.out.empty());
}
