// The evaluator's constants.
#include "calcjob.h"

#include <gtest/gtest.h>

// Checks the constants of a fresh CalcJob: pi, e and eInv exactly, s to within 1e-16.
TEST(EvalConstants, MatchTheirDefinitions)
{
    CalcJob job;
    EXPECT_EQ(job.Constants().pi, 3.141592653589793);
    EXPECT_EQ(job.Constants().e, 2.718281828459045);
    EXPECT_EQ(job.Constants().eInv, 0.36787944117144233);
    EXPECT_NEAR(job.Constants().s, 0.16143936157119557, 1e-16);
}
