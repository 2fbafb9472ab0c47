// The independent model of the generator checked against Expression::Generate for
// many seeds and settings: same tree text, same tables, same number of random draws.
#include "catalogue.h"
#include "generationstore.h"
#include "generatormodel.h"
#include "memorystore.h"
#include "random15.h"
#include "expression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using generatormodel::GeneratorModel;

// ------------------------------------------------------------------ the comparison

struct SettingsCase {
    // The name ends up in the generated test name, so it must be unique in the table and hold
    // letters, digits or underscores only.
    const char* name;
    // Receives default settings and changes just what the case is about; the rest keeps its
    // default.
    std::function<void(GenerationSettings&)> adjust;
    // Exclusive upper bound of the seeds, so 2001 runs seeds 0 to 2000. It must be at least 1,
    // since PrintTo subtracts 1 from an unsigned value.
    std::uint32_t seeds;
};

// GoogleTest finds this overload by argument lookup and prints it for the parameter, so it has to
// stay in the same namespace as SettingsCase.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name << " (seeds 0 to " << c.seeds - 1 << ")";
}

GenerationSettings MakeSettings(const SettingsCase& c)
{
    GenerationSettings settings;
    c.adjust(settings);
    return settings;
}

class GeneratorAgreesWithModel : public ::testing::TestWithParam<SettingsCase> {};

// One Expression serves all the seeds while the model is built anew for each, so state that leaks
// from one tree into the next shows up as a difference.
TEST_P(GeneratorAgreesWithModel, SameTreeTablesAndDrawsForEverySeed)
{
    const GenerationSettings settings = MakeSettings(GetParam());
    Random15 random;
    // The context holds pointers, so the settings and the random source are declared first and
    // outlive the expression.
    Expression expression(ExprContext{nullptr, nullptr, &settings, &random});

    int failures = 0;
    // HasFailure() stays true once a check has failed, so the loop runs at most four more seeds
    // after the first bad one and the log stays short.
    for (std::uint32_t seed = 0; seed < GetParam().seeds && failures < 5; ++seed) {
        GeneratorModel model(settings, seed);
        const std::string expected = model.Generate();

        // Both sides start from the same seed. The source is seeded before Generate because the
        // table draws and the tree draws come from one stream.
        random.Seed(seed);
        expression.ResetPool();
        ASSERT_EQ(expression.Generate(), 1);
        // The object is reused, so the flag is put back to let each Write start from the same
        // state.
        expression.m_pictureFileWritten = false;
        TextArchiveWriter writer("");
        expression.Write(writer, expression.GetRoot());

        // The texts are compared whole, but a failure prints only the first 400 characters of
        // each.
        const bool same = writer.Text() == expected;
        EXPECT_TRUE(same) << "seed " << seed << "\n  generator: " << writer.Text().substr(0, 400)
                          << "\n  model:     " << expected.substr(0, 400);
        EXPECT_EQ(expression.m_usesPicture, model.usesPicture ? 1 : 0) << "seed " << seed;
        // The generator hands out one spare node beyond the tree, which the model does not count.
        EXPECT_EQ(expression.NodesHandedOut(), model.nodes + 1) << "seed " << seed;
        // The generator has drawn exactly as many numbers as the model.
        EXPECT_EQ(random.Next(), model.random.Next()) << "seed " << seed;

        // A fatal check, because the model's counts bound the loops over the generator's tables
        // below.
        ASSERT_EQ(expression.m_termCount, model.termCount) << "seed " << seed;
        ASSERT_EQ(expression.m_funcCount, model.funcCount) << "seed " << seed;
        for (int i = 0; i < model.termCount; ++i) {
            EXPECT_EQ(expression.m_termKinds[i], model.termKinds[i]) << "seed " << seed << " entry " << i;
            // Exact comparison of doubles: the model has to add and divide the weights in the same
            // order as the generator.
            EXPECT_EQ(expression.m_termProb[i], model.termProb[i]) << "seed " << seed << " entry " << i;
        }
        for (int i = 0; i < model.funcCount; ++i) {
            EXPECT_EQ(expression.m_funcKinds[i], model.funcKinds[i]) << "seed " << seed << " entry " << i;
            EXPECT_EQ(expression.m_funcProb[i], model.funcProb[i]) << "seed " << seed << " entry " << i;
        }
        if (!same || HasFailure())
            ++failures;
    }
}

const SettingsCase kSettingsCases[] = {
    {"Defaults", [](GenerationSettings&) {}, 2001},
    {"FixedAllTerminals",
     [](GenerationSettings& s) {
         // With a fixed count of all 13 terminals there is neither a count draw nor a terminal
         // shuffle.
         s.UseRandConst = 0;
         s.NumConsts = 13;
     },
     2001},
    {"FixedTwentyFunctions",
     [](GenerationSettings& s) {
         // One function short of the full 21, the smallest step that brings the function shuffle
         // back.
         s.UseRandFunc = 0;
         s.NumFuncs = 20;
     },
     2001},
    {"FixedAllFunctions",
     [](GenerationSettings& s) {
         s.UseRandFunc = 0;
         s.NumFuncs = 21;
     },
     2001},
    {"AllFunctionWeightsZero",
     [](GenerationSettings& s) {
         // Kinds 13 to 33 are the functions. Their sum is 0, so each of the 21 must get the weight
         // 1/21 instead of a division by zero.
         for (int k = 13; k < 34; ++k)
             s.Prob[k] = 0;
         s.UseRandFunc = 0;
         s.NumFuncs = 21;
     },
     2001},
    {"AllTerminalWeightsZero",
     [](GenerationSettings& s) {
         // Kinds 0 to 12 are the terminals; the number in use stays random here, so the uniform
         // weight changes with the seed.
         for (int k = 0; k < 13; ++k)
             s.Prob[k] = 0;
     },
     2001},
    {"PictureAmongThreeTerminals",
     [](GenerationSettings& s) {
         s.Prob[12] = 0.01;
         s.UseRandConst = 0;
         s.NumConsts = 3;
     },
     2001},
    {"PictureWithRandomTerminalCount", [](GenerationSettings& s) { s.Prob[12] = 0.2; }, 2001},
    {"SingleTerminal",
     [](GenerationSettings& s) {
         s.Maxlevel = 0;
         s.Termlevel = 0;
     },
     2001},
    {"RootMayTerminate",
     [](GenerationSettings& s) {
         // Termlevel 0 lets even the root try to end, so trees of a single node turn up beside
         // full ones.
         s.Maxlevel = 2;
         s.Termlevel = 0;
         s.Termprob = 0.5;
     },
     2001},
    {"NoEarlyTerminationWhenTermlevelIsMaxlevel",
     [](GenerationSettings& s) {
         // Termination is tried where the remaining level is at most Maxlevel - Termlevel, here 4
         // - 4 = 0. Those nodes are terminals anyway, but the draw still counts.
         s.Maxlevel = 4;
         s.Termlevel = 4;
     },
     2001},
    {"TermprobZero",
     [](GenerationSettings& s) {
         // The termination draws are made from depth 1 on, yet none of them may end a node.
         s.Termprob = 0;
         s.Termlevel = 1;
     },
     2001},
    {"TermprobOne",
     [](GenerationSettings& s) {
         s.Termprob = 1;
         s.Termlevel = 1;
     },
     2001},
    {"DeepTreesEndingEarly",
     [](GenerationSettings& s) {
         // Up to 20 levels of nodes can make a single tree large, hence the smaller number of
         // seeds.
         s.Maxlevel = 19;
         s.Termlevel = 1;
         s.Termprob = 0.6;
     },
     400},
};

INSTANTIATE_TEST_SUITE_P(Settings, GeneratorAgreesWithModel, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

// ------------------------------------------------------------------ after start-up

std::string ProgramTree(const GenerationSettings& settings, std::uint32_t seed)
{
    // A new source and a new expression for each call, so a tree depends on nothing but the
    // settings and the seed.
    Random15 random;
    random.Seed(seed);
    Expression expression(ExprContext{nullptr, nullptr, &settings, &random});
    expression.ResetPool();
    expression.Generate();
    expression.m_pictureFileWritten = false;
    TextArchiveWriter writer("");
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}

TEST(GeneratorAfterStartUp, NothingStoredGrowsTheTreesOfTheDefaultsDividedByTheirSums)
{
    // 0.05, 0.1 and 0.2 have no exact binary form: the fractions of both default groups,
    // added in kind order, come to one unit in the last place above 1.
    std::pair<double, double> sums;
    generatormodel::NothingStoredWeights(&sums);
    // Fatal, because with sums of exactly 1 the division would change no weight and the comparison
    // below would show nothing.
    ASSERT_EQ(sums.first, 1.0000000000000002);
    ASSERT_EQ(sums.second, 1.0000000000000002);

    const GenerationSettings model = generatormodel::NothingStoredSettings();
    const GenerationSettings undivided = generatormodel::UndividedDefaultSettings();
    MemoryStore emptyStore;
    GenerationSettings fromEmptyStore;
    // An empty store and a null store take the same defaults through start-up, and both must give
    // the model's trees.
    InitCatalogueFromStore(fromEmptyStore, &emptyStore);
    GenerationSettings withoutStore;
    InitCatalogueFromStore(withoutStore, nullptr);

    // Seeds whose model tree differs with and without the division; they show that the comparison
    // can tell the two apart.
    std::vector<std::uint32_t> changedByDivision;
    int failures = 0;
    // If five seeds fail before seed 120 is reached, the last check of this test fails too, merely
    // as a consequence.
    for (std::uint32_t seed = 0; seed <= 2000 && failures < 5; ++seed) {
        const std::string expected = generatormodel::ModelTree(model, seed);
        if (expected != generatormodel::ModelTree(undivided, seed))
            changedByDivision.push_back(seed);
        const std::string stored = ProgramTree(fromEmptyStore, seed);
        const std::string unstored = ProgramTree(withoutStore, seed);
        EXPECT_TRUE(stored == expected && unstored == expected)
            << "seed " << seed << "\n  empty store: " << stored.substr(0, 300)
            << "\n  no store:    " << unstored.substr(0, 300) << "\n  model:       " << expected.substr(0, 300);
        if (stored != expected || unstored != expected)
            ++failures;
    }
    // Without the division some seeds, 120 among them, grow other trees.
    EXPECT_NE(std::find(changedByDivision.begin(), changedByDivision.end(), 120u), changedByDivision.end());
}

} // namespace
