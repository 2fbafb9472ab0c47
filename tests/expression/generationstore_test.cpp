// The "Prob" section: names, hundredths of a percent, normalisation, early stops and limits.
#include "generationstore.h"
#include "memorystore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks how the "Prob" section of a store turns into GenerationSettings and back. Weights are
// stored in hundredths of a percent, so 10000 means 1.0, and they form two groups, terminals
// (kinds below 13) and functions (the rest), each divided by its own sum. The kWeights table
// drives most checks: the fixture's helpers fill the store from it, Started() loads settings, and
// the store's record of reads and writes shows the order of access. A group whose weights are all
// zero ends the reading before the tree shape, though SkipDull is still read.
struct StoredWeight {
    int kind;
    const char* name;
    int defaultHundredths;
};

// Every stored weight in the order of the section, with its default when absent.
const std::vector<StoredWeight> kWeights = {
    {0, "BW", 500},     {1, "RGB", 1000},   {2, "X", 2000},     {3, "Y", 2000},     {4, "R", 500},
    {5, "R2", 1000},    {6, "R2C", 500},    {7, "PHI", 500},    {8, "XYM", 500},    {9, "CIR", 500},
    {10, "SPIR", 500},  {11, "SPIRC", 500}, {12, "PIC", 0},     {14, "Sin", 700},   {15, "Cos", 700},
    {16, "Exp", 500},   {17, "Ln", 500},    {18, "Neg", 300},   {19, "Curt", 400},  {20, "Cub", 400},
    {21, "Plus", 400},  {22, "Minus", 400}, {23, "Times", 400}, {24, "Div1", 700},  {25, "Fmod", 500},
    {26, "Min", 500},   {27, "Maxg", 500},  {28, "Ming", 500},  {29, "Max", 500},   {30, "Cross", 0},
    {31, "Rgbf", 700},  {32, "If", 700},    {33, "If3", 700},
};

// Gives the keys expected after an early stop: the 33 weights, then SkipDull, with none of the
// shape names between them.
std::vector<std::string> WithSkipDull(std::vector<std::string> names)
{
    names.push_back("SkipDull");
    return names;
}

// The order matters, because the tests compare it with the recorded sequence of reads and writes.
const std::vector<std::string> kShapeNames = {"Maxlevel",     "Termlevel", "Termprob", "UseRandConst",
                                              "UseRandFunc", "NumConsts", "NumFuncs"};

class GenerationStore : public ::testing::Test {
protected:
    // Gives all terminals the same text. Tests call it with "0" first and then put the few weights
    // they need, since a later Put under the same name takes the place of the earlier one.
    void PutAllTerminals(const std::string& text)
    {
        for (const auto& weight : kWeights)
            if (weight.kind < 13)
                store.Put("Prob", weight.name, text);
    }
    // Kind 13 has no row in kWeights, so this fills kinds 14 to 33 and leaves "id" absent.
    void PutAllFunctions(const std::string& text)
    {
        for (const auto& weight : kWeights)
            if (weight.kind >= 13)
                store.Put("Prob", weight.name, text);
    }
    // Loads into fresh settings, so the result depends on the store alone. The load also adds to
    // the store's record of reads, which several tests check afterwards.
    GenerationSettings Started()
    {
        GenerationSettings settings;
        InitCatalogueFromStore(settings, &store);
        return settings;
    }
    // Keeps the order of the names, so comparing the result with Reads() or Writes() checks the
    // sequence as well as the set of keys.
    std::vector<MemoryStore::Key> ProbKeys(const std::vector<std::string>& names) const
    {
        std::vector<MemoryStore::Key> keys;
        for (const auto& name : names)
            keys.emplace_back("Prob", name);
        return keys;
    }
    std::vector<std::string> WeightNames() const
    {
        std::vector<std::string> names;
        for (const auto& weight : kWeights)
            names.push_back(weight.name);
        return names;
    }

    MemoryStore store;
};

void ExpectBuiltInDefaults(const GenerationSettings& settings)
{
    // EXPECT_DOUBLE_EQ allows a difference of a few last bits. That is needed because the default
    // fractions add up to just above 1 and are divided by that sum, while other paths keep them
    // undivided.
    for (const auto& weight : kWeights)
        EXPECT_DOUBLE_EQ(settings.Prob[weight.kind], weight.defaultHundredths / 10000.0) << weight.name;
    // Kind 13 is not in kWeights, so the loop above does not cover it.
    EXPECT_EQ(settings.Prob[13], 0.0);
    EXPECT_EQ(settings.Maxlevel, 8);
    EXPECT_EQ(settings.Termlevel, 3);
    EXPECT_DOUBLE_EQ(settings.Termprob, 0.2);
    EXPECT_EQ(settings.UseRandConst, 1);
    EXPECT_EQ(settings.UseRandFunc, 1);
    EXPECT_EQ(settings.NumConsts, 13);
    EXPECT_EQ(settings.NumFuncs, 20);
}

TEST_F(GenerationStore, EmptyStoreGivesTheDefaults)
{
    ExpectBuiltInDefaults(Started());
}

TEST_F(GenerationStore, NoStoreStartsAsAnEmptyOne)
{
    GenerationSettings settings;
    // Values other than the defaults are set first, to show that starting without a store resets
    // them instead of keeping what the caller had.
    settings.Maxlevel = 15;
    settings.Prob[2] = 0.9;
    InitCatalogueFromStore(settings, nullptr);
    ExpectBuiltInDefaults(settings);
    // This comparison is exact, so a null store has to go through the same division as an empty
    // one, down to the last bit.
    EXPECT_EQ(settings.Prob, Started().Prob);
}

TEST_F(GenerationStore, ReadsTheWeightsThenTheTreeShape)
{
    // Called only for the reads it leaves in the store's record; the settings are dropped.
    Started();
    std::vector<std::string> expected = WeightNames();
    expected.insert(expected.end(), kShapeNames.begin(), kShapeNames.end());
    expected.push_back("SkipDull");
    EXPECT_EQ(store.Reads(), ProbKeys(expected));
}

TEST_F(GenerationStore, SavingTheDefaultsStoresTheDocumentedValues)
{
    GenerationSettings settings;
    InitCatalogue(settings);
    SaveGenerationSettings(store, settings);

    std::vector<std::string> expectedOrder = WeightNames();
    expectedOrder.insert(expectedOrder.end(), kShapeNames.begin(), kShapeNames.end());
    expectedOrder.push_back("SkipDull");
    EXPECT_EQ(store.Writes(), ProbKeys(expectedOrder));   // "id" is never written
    // The stored text is a plain integer: a default of 0.05 has to appear as "500".
    for (const auto& weight : kWeights)
        EXPECT_EQ(store.Text("Prob", weight.name), std::to_string(weight.defaultHundredths)) << weight.name;
    // Only Termprob is scaled like the weights, 0.2 becoming "2000"; the levels, counts and
    // switches are written as they are.
    const std::pair<const char*, const char*> shape[] = {
        {"Maxlevel", "8"},    {"Termlevel", "3"}, {"Termprob", "2000"}, {"UseRandConst", "1"},
        {"UseRandFunc", "1"}, {"NumConsts", "13"}, {"NumFuncs", "20"}, {"SkipDull", "0"},
    };
    for (const auto& [name, text] : shape)
        EXPECT_EQ(store.Text("Prob", name), text) << name;
    // 33 weights, 7 shape values and SkipDull make 41, so no further key was stored.
    EXPECT_EQ(store.Values().size(), 41u);
}

TEST_F(GenerationStore, SavingRoundsToTheNearestHundredthOfAPercent)
{
    // 0.12346 is 1234.6 hundredths and must give 1235, where cutting off the decimals would give
    // 1234. In the same way 0.00006 becomes 1 and 0.00004 becomes 0.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},          {1.0, "10000"},      {0.05, "500"},       {0.12344, "1234"},
        {0.12346, "1235"},   {0.00004, "0"},      {0.00006, "1"},      {1.0 / 3.0, "3333"},
        {2.0 / 3.0, "6667"}, {0.99996, "10000"},  {0.07, "700"},
    };
    for (const auto& [fraction, text] : cases) {
        GenerationSettings settings;
        // One terminal, one function and Termprob take the same fraction, so all three must round
        // alike. Saving does not normalise: R at 1.0 is stored as 10000 although the other
        // terminals still hold their defaults.
        settings.Prob[4] = fraction;
        settings.Prob[29] = fraction;
        settings.Termprob = fraction;
        SaveGenerationSettings(store, settings);
        EXPECT_EQ(store.Text("Prob", "R"), text) << fraction;
        EXPECT_EQ(store.Text("Prob", "Max"), text) << fraction;
        EXPECT_EQ(store.Text("Prob", "Termprob"), text) << fraction;
    }
}

TEST_F(GenerationStore, SaveThenLoadGivesTheSameSettings)
{
    GenerationSettings saved;
    // Clears the defaults, so that only the weights set below count towards the sums.
    saved.Prob.fill(0.0);
    // Terminals: 0.1 + 0.25 + 0.3 + 0.05 + 0.0001 + 0.2999 = 1
    saved.Prob[0] = 0.1;
    saved.Prob[2] = 0.25;
    saved.Prob[6] = 0.3;
    saved.Prob[10] = 0.05;
    // The smallest share that can be stored, written as "1"; anything that rounds below it would
    // be lost.
    saved.Prob[12] = 0.0001;
    saved.Prob[11] = 0.2999;
    // Functions: 0.5 + 0.125 + 0.375 = 1
    saved.Prob[14] = 0.5;
    saved.Prob[30] = 0.125;
    saved.Prob[33] = 0.375;
    // The shape values differ from the defaults, except UseRandFunc, and lie within the limits
    // applied on loading. Termlevel, for one, must not exceed Maxlevel, or it would come back
    // smaller.
    saved.Maxlevel = 12;
    saved.Termlevel = 5;
    saved.Termprob = 0.35;
    saved.UseRandConst = 0;
    saved.UseRandFunc = 1;
    saved.NumConsts = 7;
    saved.NumFuncs = 15;
    saved.SkipDull = true;
    SaveGenerationSettings(store, saved);

    const GenerationSettings loaded = Started();
    for (int kind = 0; kind < kKindCount; ++kind)
        EXPECT_DOUBLE_EQ(loaded.Prob[kind], saved.Prob[kind]) << KindName[kind];
    EXPECT_EQ(loaded.Maxlevel, 12);
    EXPECT_EQ(loaded.Termlevel, 5);
    EXPECT_DOUBLE_EQ(loaded.Termprob, 0.35);
    EXPECT_EQ(loaded.UseRandConst, 0);
    EXPECT_EQ(loaded.UseRandFunc, 1);
    EXPECT_EQ(loaded.NumConsts, 7);
    EXPECT_EQ(loaded.NumFuncs, 15);
    EXPECT_TRUE(loaded.SkipDull);

    // This copy is taken before the second save. Division on loading may change a last bit, but
    // rounding to whole hundredths removes it, so repeated loading and saving does not drift.
    const auto firstValues = store.Values();
    SaveGenerationSettings(store, loaded);
    EXPECT_EQ(store.Values(), firstValues);
}

TEST_F(GenerationStore, AllZeroTerminalsGiveEveryDefaultAndStopReading)
{
    PutAllTerminals("0");
    PutAllFunctions("0");
    // The functions now have a usable sum of 10000, all of it in Sin. The defaults are expected
    // for them too, so zero terminals discard both groups.
    store.Put("Prob", "Sin", "10000");
    store.Put("Prob", "Maxlevel", "12");
    store.Put("Prob", "Termlevel", "6");
    store.Put("Prob", "Termprob", "5000");
    store.Put("Prob", "UseRandConst", "0");
    store.Put("Prob", "NumConsts", "4");

    const GenerationSettings settings = Started();
    ExpectBuiltInDefaults(settings);
    // The restored defaults are taken as written, not divided by their sum as an empty store's are.
    EXPECT_EQ(settings.Prob, GenerationSettings().Prob);
    // The function weights are read even though the terminals are all zero, so the stop comes
    // after both groups and before Maxlevel.
    EXPECT_EQ(store.Reads(), ProbKeys(WithSkipDull(WeightNames())));
}

TEST_F(GenerationStore, LoadAloneLeavesAllZeroTerminalsAndTheShapeUntouched)
{
    PutAllTerminals("0");
    store.Put("Prob", "Maxlevel", "12");
    GenerationSettings settings;
    // 5 is neither the default 8 nor the stored 12, so the check below can tell an untouched field
    // from a reset or a loaded one.
    settings.Maxlevel = 5;
    // Called directly, this leaves the zero terminals in place; putting the defaults back is done
    // by InitCatalogueFromStore.
    LoadGenerationSettings(store, settings);
    for (int kind = 0; kind < 13; ++kind)
        EXPECT_EQ(settings.Prob[kind], 0.0) << KindName[kind];
    EXPECT_DOUBLE_EQ(settings.Prob[14], 0.07);
    EXPECT_EQ(settings.Maxlevel, 5);
}

TEST_F(GenerationStore, AllZeroFunctionsStayZeroAndStopReading)
{
    PutAllFunctions("0");
    store.Put("Prob", "Maxlevel", "12");
    store.Put("Prob", "NumFuncs", "3");

    const GenerationSettings settings = Started();
    for (const auto& weight : kWeights) {
        // Unlike zero terminals, zero functions are kept as they are, and the terminals keep their
        // own defaults.
        const double expected = weight.kind < 13 ? weight.defaultHundredths / 10000.0 : 0.0;
        EXPECT_DOUBLE_EQ(settings.Prob[weight.kind], expected) << weight.name;
    }
    // The stored 12 is not taken up, because reading stopped before the shape.
    EXPECT_EQ(settings.Maxlevel, 8);
    EXPECT_EQ(settings.NumFuncs, 20);
    EXPECT_EQ(store.Reads(), ProbKeys(WithSkipDull(WeightNames())));
}

struct NormalisationCase {
    const char* title;
    std::vector<std::pair<const char*, int>> stored;   // all other weights of the group are 0
    std::vector<std::pair<int, double>> expected;      // kind, weight after loading
};

TEST_F(GenerationStore, WeightsNotSummingToOneAreDividedBySum)
{
    // In the first case X is 2000 of 5000, so 0.2 / 0.5 gives 0.4. The sum covers one group only;
    // in the last terminal case three weights of 1 come to 3, and each becomes a third.
    const NormalisationCase cases[] = {
        {"terminals summing to 5000 are doubled",
         {{"X", 2000}, {"Y", 2000}, {"R2", 1000}},
         {{2, 0.4}, {3, 0.4}, {5, 0.2}, {0, 0.0}, {12, 0.0}}},
        {"terminals summing to 20000 are halved",
         {{"BW", 10000}, {"PIC", 10000}},
         {{0, 0.5}, {12, 0.5}, {2, 0.0}}},
        {"three equal terminals share a third each",
         {{"R", 1}, {"PHI", 1}, {"CIR", 1}},
         {{4, 1.0 / 3.0}, {7, 1.0 / 3.0}, {9, 1.0 / 3.0}}},
        {"functions summing to 2500 are multiplied by four",
         {{"Sin", 1000}, {"If3", 1500}},
         {{14, 0.4}, {33, 0.6}, {15, 0.0}}},
        {"one function alone gets everything",
         {{"Cross", 7}},
         {{30, 1.0}, {31, 0.0}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        // A new store drops the recorded reads together with the values; otherwise the count of 41
        // below would grow from case to case.
        store = MemoryStore();
        // The first expected kind decides which group is under test, so a case must not mix
        // terminals and functions.
        const bool terminals = testCase.expected.front().first < 13;
        if (terminals)
            PutAllTerminals("0");
        else
            PutAllFunctions("0");
        for (const auto& [name, value] : testCase.stored)
            store.Put("Prob", name, std::to_string(value));

        const GenerationSettings settings = Started();
        for (const auto& [kind, weight] : testCase.expected)
            EXPECT_DOUBLE_EQ(settings.Prob[kind], weight) << KindName[kind];
        // The other group keeps its defaults, and the shape is still read.
        EXPECT_DOUBLE_EQ(settings.Prob[terminals ? 24 : 1], terminals ? 0.07 : 0.1);
        // All 41 keys are read, so a sum other than 1 does not end the reading the way a zero sum
        // does.
        EXPECT_EQ(store.Reads().size(), 41u);
    }
}

// Stored weights of one group; nullptr leaves the group's values absent.
using GroupValues = const std::vector<std::pair<const char*, int>>*;

struct ExactSumCase {
    const char* title;
    GroupValues terminals;   // every terminal not listed is stored as 0
    GroupValues functions;   // every function not listed is stored as 0
    double terminalSum;      // the fractions' sum in kind order that every terminal is divided by
    double functionSum;
};

// The stored value of `weight` in a case: the listed value, 0 when the group is listed
// without it, the default when the group is absent.
int StoredValue(const StoredWeight& weight, GroupValues group)
{
    if (group == nullptr)
        return weight.defaultHundredths;
    // The names are compared as strings, since two equal literals need not share an address. A
    // name missing from the list falls through to 0, matching the zeros put in the store
    // beforehand.
    for (const auto& [name, value] : *group)
        if (std::string(name) == weight.name)
            return value;
    return 0;
}

TEST_F(GenerationStore, FractionsAreSummedInKindOrderAndOnlyExactlyOneIsLeftAlone)
{
    // Near 1, doubles lie 2^-52 apart above and 2^-53 apart below, so these are the smallest
    // possible misses on either side.
    constexpr double above = 1.0000000000000002;
    constexpr double below = 0.9999999999999999;
    static_assert(above == 1 + 0x1p-52 && below == 1 - 0x1p-53, "the doubles next to 1");

    // The same numbers as the built-in defaults. PIC is left out because its default is 0 anyway,
    // so storing these must give the same sum as storing nothing.
    const std::vector<std::pair<const char*, int>> defaultTerminals = {
        {"BW", 500},  {"RGB", 1000}, {"X", 2000},   {"Y", 2000},     {"R", 500}, {"R2", 1000}, {"R2C", 500},
        {"PHI", 500}, {"XYM", 500},  {"CIR", 500},  {"SPIR", 500},   {"SPIRC", 500},
    };
    const std::vector<std::pair<const char*, int>> blackAndWhiteTerminals = {
        {"BW", 1000},  {"X", 2000},    {"Y", 2000},    {"R", 500},
        {"R2", 500},   {"R2C", 1000},  {"PHI", 1000},  {"SPIR", 1000}, {"SPIRC", 1000},
    };
    const std::vector<std::pair<const char*, int>> blackAndWhiteFunctions = {
        {"Sin", 500},  {"Cos", 500},   {"Exp", 500},   {"Ln", 500},  {"Neg", 500}, {"Curt", 1000}, {"Cub", 1000},
        {"Plus", 500}, {"Minus", 500}, {"Times", 500}, {"Div1", 500}, {"Fmod", 500}, {"Min", 1000}, {"Max", 1000},
        {"If", 1000},
    };
    // Each of these adds up to 10000; the sums of their fractions depend on the order of
    // adding (the kind order gives the sum shown, backwards gives the other side of 1).
    const std::vector<std::pair<const char*, int>> terminalsExactInKindOrder = {
        {"Y", 178}, {"R2", 1073}, {"R2C", 591}, {"PHI", 5228}, {"SPIRC", 2930}};
    const std::vector<std::pair<const char*, int>> terminalsBelowInKindOrder = {
        {"RGB", 4848}, {"R", 1170}, {"PHI", 3645}, {"XYM", 337}};
    const std::vector<std::pair<const char*, int>> functionsExactInKindOrder = {
        {"Sin", 2348}, {"Times", 2345}, {"Div1", 3122}, {"Max", 2185}};
    const std::vector<std::pair<const char*, int>> functionsBelowInKindOrder = {
        {"Cos", 2536}, {"Minus", 1850}, {"Max", 3645}, {"If3", 1969}};
    // 0.5 is exact in binary, so this sum is 1 in whatever order it is added.
    const std::vector<std::pair<const char*, int>> halves = {{"X", 5000}, {"Y", 5000}};

    // Across the cases each group meets a sum just above 1, exactly 1 and just below 1, and the
    // two groups often differ, so dividing one by the other's sum would show.
    const ExactSumCase cases[] = {
        {"nothing stored: both default groups come to just above 1", nullptr, nullptr, above, above},
        {"the default terminals stored as values", &defaultTerminals, nullptr, above, above},
        {"Black and White: both groups exactly 1", &blackAndWhiteTerminals, &blackAndWhiteFunctions, 1.0, 1.0},
        {"two halves", &halves, nullptr, 1.0, above},
        {"terminals exactly 1 in kind order", &terminalsExactInKindOrder, nullptr, 1.0, above},
        {"terminals just below 1 in kind order", &terminalsBelowInKindOrder, &blackAndWhiteFunctions, below, 1.0},
        {"functions exactly 1 in kind order", &blackAndWhiteTerminals, &functionsExactInKindOrder, 1.0, 1.0},
        {"functions just below 1 in kind order", nullptr, &functionsBelowInKindOrder, above, below},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.title);
        store = MemoryStore();
        if (testCase.terminals != nullptr)
            PutAllTerminals("0");
        if (testCase.functions != nullptr)
            PutAllFunctions("0");
        // The zeros have to be in the store before this loop, or they would overwrite the listed
        // weights.
        for (GroupValues group : {testCase.terminals, testCase.functions})
            if (group != nullptr)
                for (const auto& [name, value] : *group)
                    store.Put("Prob", name, std::to_string(value));

        const GenerationSettings settings = Started();
        for (const auto& weight : kWeights) {
            const bool terminal = weight.kind < 13;
            // The same division as on loading, value by 10000.0, so that the result can be
            // compared bit for bit.
            const double fraction = StoredValue(weight, terminal ? testCase.terminals : testCase.functions) / 10000.0;
            // The comparison below is exact on purpose: the tolerance of EXPECT_DOUBLE_EQ would
            // accept a sum added in another order.
            const double sum = terminal ? testCase.terminalSum : testCase.functionSum;
            // A sum of exactly 1 leaves the fraction as read; dividing by it would too.
            EXPECT_EQ(settings.Prob[weight.kind], fraction / sum) << weight.name;
        }
        EXPECT_EQ(settings.Prob[13], 0.0);
        EXPECT_EQ(store.Reads().size(), 41u);
    }
}

TEST_F(GenerationStore, IdIsZeroWhateverIsStored)
{
    store.Put("Prob", "id", "5000");
    store.Put("Prob", "Id", "5000");
    GenerationSettings settings;
    // Loading must overwrite this with 0, not merely skip the field.
    settings.Prob[13] = 0.3;
    LoadGenerationSettings(store, settings);
    EXPECT_EQ(settings.Prob[13], 0.0);
    // A stored "id" takes no share from the other functions.
    EXPECT_DOUBLE_EQ(settings.Prob[14], 0.07);
    EXPECT_EQ(Started().Prob[13], 0.0);
}

struct LimitCase {
    std::vector<std::pair<const char*, const char*>> stored;
    // Picks the field to check as a double, so one table can hold both whole numbers and
    // fractions.
    std::function<double(const GenerationSettings&)> field;
    double expected;
};

TEST_F(GenerationStore, OutOfRangeValuesAreLimited)
{
    const auto maxlevel = [](const GenerationSettings& s) { return double(s.Maxlevel); };
    const auto termlevel = [](const GenerationSettings& s) { return double(s.Termlevel); };
    const auto termprob = [](const GenerationSettings& s) { return s.Termprob; };
    const auto randConst = [](const GenerationSettings& s) { return double(s.UseRandConst); };
    const auto randFunc = [](const GenerationSettings& s) { return double(s.UseRandFunc); };
    const auto numConsts = [](const GenerationSettings& s) { return double(s.NumConsts); };
    const auto numFuncs = [](const GenerationSettings& s) { return double(s.NumFuncs); };
    // Weights are seen after normalisation, so the expected values are quotients by the limited
    // sum and not the limited values themselves.
    const auto weightX = [](const GenerationSettings& s) { return s.Prob[2]; };
    const auto weightY = [](const GenerationSettings& s) { return s.Prob[3]; };
    const auto weightPlus = [](const GenerationSettings& s) { return s.Prob[21]; };

    // Termlevel is bounded by Maxlevel after Maxlevel itself has been limited: 30 becomes 19, and
    // a Termlevel of 25 then becomes 19 too. The switches turn any value other than 0 into 1, even
    // -1. The counts stay at 1 or more, up to 13 for NumConsts and 21 for NumFuncs.
    const LimitCase cases[] = {
        // A weight above 10000 counts as 10000: the terminals then sum to 18000.
        {{{"X", "20000"}}, weightX, 10000.0 / 18000.0},
        {{{"X", "20000"}}, weightY, 2000.0 / 18000.0},
        // A negative weight counts as 0: the terminals sum to 8000.
        {{{"X", "-5000"}}, weightX, 0.0},
        {{{"X", "-5000"}}, weightY, 0.25},
        {{{"Plus", "-1"}}, weightPlus, 0.0},
        {{{"Maxlevel", "25"}}, maxlevel, 19},
        {{{"Maxlevel", "19"}}, maxlevel, 19},
        {{{"Maxlevel", "-3"}}, maxlevel, 0},
        {{{"Maxlevel", "0"}}, maxlevel, 0},
        {{{"Maxlevel", "10"}, {"Termlevel", "15"}}, termlevel, 10},
        {{{"Maxlevel", "10"}, {"Termlevel", "10"}}, termlevel, 10},
        {{{"Maxlevel", "30"}, {"Termlevel", "25"}}, termlevel, 19},
        {{{"Termlevel", "9"}}, termlevel, 8},   // the default Maxlevel bounds it
        {{{"Termlevel", "-1"}}, termlevel, 0},
        {{{"Termprob", "12000"}}, termprob, 1.0},
        {{{"Termprob", "10000"}}, termprob, 1.0},
        {{{"Termprob", "-1"}}, termprob, 0.0},
        {{{"Termprob", "0"}}, termprob, 0.0},
        {{{"UseRandConst", "5"}}, randConst, 1},
        {{{"UseRandConst", "-1"}}, randConst, 1},
        {{{"UseRandConst", "0"}}, randConst, 0},
        {{{"UseRandFunc", "2"}}, randFunc, 1},
        {{{"UseRandFunc", "0"}}, randFunc, 0},
        {{{"NumConsts", "0"}}, numConsts, 1},
        {{{"NumConsts", "40"}}, numConsts, 13},
        {{{"NumConsts", "13"}}, numConsts, 13},
        {{{"NumFuncs", "0"}}, numFuncs, 1},
        {{{"NumFuncs", "-7"}}, numFuncs, 1},
        {{{"NumFuncs", "22"}}, numFuncs, 21},
        {{{"NumFuncs", "21"}}, numFuncs, 21},
    };
    for (const auto& testCase : cases) {
        // Starts each case from an empty store, so a Maxlevel left by an earlier case cannot bound
        // a later Termlevel.
        store = MemoryStore();
        std::string description;
        for (const auto& [name, text] : testCase.stored) {
            store.Put("Prob", name, text);
            description += std::string(name) + "=" + text + " ";
        }
        EXPECT_DOUBLE_EQ(testCase.field(Started()), testCase.expected) << description;
    }
}

} // namespace

TEST(GenerationStoreSkipDull, IsOffUnlessStoredAndReadWhateverTheWeightsHold)
{
    // Any number other than 0 switches it on, as 7 shows, while text that is not a number counts
    // as off. The case with zero terminals shows that it is read even when the shape is not.
    const struct {
        const char* stored;   // null: absent
        bool allZeroTerminals;
        bool expected;
    } cases[] = {
        {nullptr, false, false}, {"0", false, false}, {"1", false, true},
        {"7", false, true},      {"1", true, true},   {"not a number", false, false},
    };
    for (const auto& c : cases) {
        MemoryStore store;
        if (c.stored)
            store.Put("Prob", "SkipDull", c.stored);
        if (c.allZeroTerminals)
            for (const char* name : {"BW", "RGB", "X", "Y", "R", "R2", "R2C", "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC"})
                store.Put("Prob", name, "0");
        GenerationSettings settings;
        InitCatalogueFromStore(settings, &store);
        EXPECT_EQ(settings.SkipDull, c.expected) << (c.stored ? c.stored : "absent");
    }
    // Without a store there is nothing to read, and the flag must still end up off.
    GenerationSettings fresh;
    InitCatalogueFromStore(fresh, nullptr);
    EXPECT_FALSE(fresh.SkipDull);
}
