// The node catalogue: names, arities, lookup and the default weights.
#include "catalogue.h"

#include <gtest/gtest.h>

#include <numeric>

TEST(FindKind, NamesAndAliases)
{
    // Matching depends on case: "RGB" is kind 1, "rgb" is kind 31, and "Sin" is unknown, which
    // gives -1. "Const" is a second name for kind 1.
    const std::pair<const char*, int> cases[] = {
        {"RGB", 1}, {"rgb", 31}, {"Const", 1}, {"+", 21}, {"*", 23}, {"Sin", -1}, {"", -1},
        {"min", 26}, {"maxg", 27}, {"ming", 28}, {"max", 29}, {"PIC", 12}, {"if3", 33}, {"id", 13},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(FindKind(name), kind) << name;
}

TEST(FindKind, EveryCatalogueNameFindsItsKind)
{
    // A name that stood twice in KindName would fail here, as FindKind can return just one of the
    // two kinds.
    for (int kind = 0; kind < kKindCount; ++kind)
        EXPECT_EQ(FindKind(KindName[kind]), kind);
}

TEST(Catalogue, AritiesFollowKindRanges)
{
    for (int kind = 0; kind < kKindCount; ++kind) {
        // Kinds 0 to 12 take no argument, 13 to 20 one, 21 to 30 two and the rest three; "+" is 21
        // and so takes two.
        const int expected = kind < 13 ? 0 : kind < 21 ? 1 : kind < 31 ? 2 : 3;
        EXPECT_EQ(KindArity[kind], expected) << KindName[kind];
    }
}

TEST(GenerationSettings, DefaultWeightsSumToOnePerGroup)
{
    GenerationSettings settings;
    // Index 13 parts the terminals from the functions, and each group has its own sum.
    const double terminals = std::accumulate(settings.Prob.begin(), settings.Prob.begin() + 13, 0.0);
    const double functions = std::accumulate(settings.Prob.begin() + 13, settings.Prob.end(), 0.0);
    EXPECT_NEAR(terminals, 1.0, 1e-12);
    EXPECT_NEAR(functions, 1.0, 1e-12);
    EXPECT_EQ(settings.Prob[12], 0.0);
    EXPECT_EQ(settings.Prob[13], 0.0);
    EXPECT_EQ(settings.Prob[30], 0.0);
    EXPECT_EQ(settings.Maxlevel, 8);
    EXPECT_EQ(settings.Termlevel, 3);
    EXPECT_EQ(settings.Termprob, 0.2);
}

TEST(InitCatalogue, AllZeroTerminalsRestoreEveryDefault)
{
    GenerationSettings settings;
    InitCatalogue(settings, [](GenerationSettings& s) {
        // Weights that are all zero cannot be scaled to a sum of 1.
        s.Prob.fill(0.0);
        s.Prob[20] = 0.5;   // a stored function weight is replaced too
    });
    GenerationSettings defaults;
    EXPECT_EQ(settings.Prob, defaults.Prob);
}

TEST(InitCatalogue, TerminalsSummingToHalfAreDoubled)
{
    GenerationSettings settings;
    InitCatalogue(settings, [](GenerationSettings& s) {
        // The halved terminals sum to 0.5, so scaling them to 1 doubles each one.
        for (int k = 0; k < 13; ++k)
            s.Prob[k] /= 2;
        s.Prob[20] = 0.9;
    });
    GenerationSettings defaults;
    for (int k = 0; k < 13; ++k)
        EXPECT_DOUBLE_EQ(settings.Prob[k], defaults.Prob[k]);
    EXPECT_EQ(settings.Prob[20], 0.9);   // functions are not examined
}
