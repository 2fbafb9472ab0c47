// A second, deliberately small implementation of the random generator, written from
// the documented algorithm alone, checked against CTesuExpression::Generate for many
// seeds and settings: same tree text, same tables, same number of random draws.
#include "catalogue.h"
#include "random15.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace {

// ------------------------------------------------------------------ the model

// The reference linear congruential generator, kept apart from Random15 on purpose.
class ModelRandom {
public:
    explicit ModelRandom(std::uint32_t seed) : m_state(seed) {}
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 32767u);
    }
    int Index(int n) { return static_cast<int>(static_cast<long long>(Next()) * n / 32768); }
    double Fraction() { return Next() / 32767.0; }

private:
    std::uint32_t m_state;
};

const char* const kModelNames[34] = {
    "BW", "RGB", "X", "Y", "R", "R2", "R2C", "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC",
    "id", "sin", "cos", "exp", "ln", "neg", "curt", "cub",
    "plus", "minus", "times", "div1", "fmod", "min", "maxg", "ming", "max", "cross",
    "rgb", "if", "if3",
};

int ModelArity(int kind)
{
    return kind < 13 ? 0 : kind < 21 ? 1 : kind < 31 ? 2 : 3;
}

std::string Fixed(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

struct GeneratorModel {
    GeneratorModel(const GenerationSettings& s, std::uint32_t seed) : settings(s), random(seed) {}

    const GenerationSettings& settings;
    ModelRandom random;

    int termCount = 0;
    int termKinds[13] = {};
    double termProb[13] = {};
    int funcCount = 0;
    int funcKinds[21] = {};
    double funcProb[21] = {};
    bool usesPicture = false;
    long long nodes = 0;

    static void Normalise(const GenerationSettings& s, const int* kinds, double* prob, int count)
    {
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            prob[i] = s.Prob[kinds[i]];
            sum += prob[i];
        }
        for (int i = 0; i < count; ++i)
            prob[i] = sum > 0 ? prob[i] / sum : 1.0 / count;
    }

    // Cumulative choice: the first kind whose running sum reaches the drawn fraction; -1 if none.
    int Choose(const int* kinds, const double* prob, int count)
    {
        const double f = random.Fraction();
        double running = 0;
        for (int i = 0; i < count; ++i) {
            running += prob[i];
            if (f <= running)
                return kinds[i];
        }
        return -1;
    }

    std::string Generate()
    {
        usesPicture = false;

        if (settings.UseRandConst == 1) {
            const int a = random.Index(11);
            const int b = random.Index(11);
            termCount = (a + b + 7) / 2;
        } else {
            termCount = settings.NumConsts;
        }
        for (int i = 0; i < 13; ++i)
            termKinds[i] = i;
        if (termCount != 13) {
            for (int n = 0; n < 500; ++n) {
                const int j = random.Index(12);
                std::swap(termKinds[j], termKinds[j + 1]);
            }
        }
        if (settings.Prob[12] > 0) {
            bool present = false;
            for (int i = 0; i < termCount; ++i)
                present = present || termKinds[i] == 12;
            if (!present)
                termKinds[termCount - 1] = 12;
        }
        Normalise(settings, termKinds, termProb, termCount);

        funcCount = settings.UseRandFunc == 1 ? random.Index(19) + 3 : settings.NumFuncs;
        for (int i = 0; i < 21; ++i)
            funcKinds[i] = 13 + i;
        if (funcCount != 21) {
            for (int n = 0; n < 250; ++n) {
                const int j = random.Index(20);
                std::swap(funcKinds[j], funcKinds[j + 1]);
            }
        }
        Normalise(settings, funcKinds, funcProb, funcCount);

        return Grow(static_cast<unsigned>(settings.Maxlevel));
    }

    std::string Grow(unsigned level)
    {
        double p[3];
        for (double& v : p)
            v = random.Fraction() * 2 - 1;
        ++nodes;

        bool terminate = false;
        if (static_cast<int>(level) <= settings.Maxlevel - settings.Termlevel)
            terminate = random.Fraction() < settings.Termprob;

        int kind = 0;
        std::string children;
        if (level == 0 || terminate) {
            const int chosen = Choose(termKinds, termProb, termCount);
            if (chosen >= 0)
                kind = chosen;
            if (kind == 12)
                usesPicture = true;
        } else {
            const int chosen = Choose(funcKinds, funcProb, funcCount);
            if (chosen >= 0) {
                kind = chosen;
                for (int c = 0; c < ModelArity(kind); ++c) {
                    if (c > 0)
                        children += ",";
                    children += Grow(level - 1);
                }
            }
        }

        std::string text = std::string(kModelNames[kind]) + "[";
        switch (kind) {
        case 0: text += Fixed(p[0]); break;
        case 1:
        case 11: text += Fixed(p[0]) + "," + Fixed(p[1]) + "," + Fixed(p[2]); break;
        case 6: text += Fixed(p[0]) + "," + Fixed(p[1]) + ","; break;
        case 10: text += Fixed(p[2]); break;
        default: text += children; break;
        }
        return text + "]";
    }
};

// ------------------------------------------------------------------ the comparison

struct SettingsCase {
    const char* name;
    std::function<void(GenerationSettings&)> adjust;
    std::uint32_t seeds;
};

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

TEST_P(GeneratorAgreesWithModel, SameTreeTablesAndDrawsForEverySeed)
{
    const GenerationSettings settings = MakeSettings(GetParam());
    Random15 random;
    CTesuExpression expression(ExprContext{nullptr, nullptr, &settings, &random});

    int failures = 0;
    for (std::uint32_t seed = 0; seed < GetParam().seeds && failures < 5; ++seed) {
        GeneratorModel model(settings, seed);
        const std::string expected = model.Generate();

        random.Seed(seed);
        expression.ResetPool();
        ASSERT_EQ(expression.Generate(), 1);
        expression.m_bPictureFileWritten = 0;
        TextArchiveWriter writer("");
        expression.Write(writer, expression.GetRoot());

        const bool same = writer.Text() == expected;
        EXPECT_TRUE(same) << "seed " << seed << "\n  generator: " << writer.Text().substr(0, 400)
                          << "\n  model:     " << expected.substr(0, 400);
        EXPECT_EQ(expression.m_bUsesPicture, model.usesPicture ? 1 : 0) << "seed " << seed;
        EXPECT_EQ(expression.NodesHandedOut(), model.nodes + 1) << "seed " << seed;
        // The generator has drawn exactly as many numbers as the model.
        EXPECT_EQ(random.Next(), model.random.Next()) << "seed " << seed;

        ASSERT_EQ(expression.m_nTermCount, model.termCount) << "seed " << seed;
        ASSERT_EQ(expression.m_nFuncCount, model.funcCount) << "seed " << seed;
        for (int i = 0; i < model.termCount; ++i) {
            EXPECT_EQ(expression.m_aTermKinds[i], model.termKinds[i]) << "seed " << seed << " entry " << i;
            EXPECT_EQ(expression.m_aTermProb[i], model.termProb[i]) << "seed " << seed << " entry " << i;
        }
        for (int i = 0; i < model.funcCount; ++i) {
            EXPECT_EQ(expression.m_aFuncKinds[i], model.funcKinds[i]) << "seed " << seed << " entry " << i;
            EXPECT_EQ(expression.m_aFuncProb[i], model.funcProb[i]) << "seed " << seed << " entry " << i;
        }
        if (!same || HasFailure())
            ++failures;
    }
}

const SettingsCase kSettingsCases[] = {
    {"Defaults", [](GenerationSettings&) {}, 2001},
    {"FixedAllTerminals",
     [](GenerationSettings& s) {
         s.UseRandConst = 0;
         s.NumConsts = 13;
     },
     2001},
    {"FixedTwentyFunctions",
     [](GenerationSettings& s) {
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
         for (int k = 13; k < 34; ++k)
             s.Prob[k] = 0;
         s.UseRandFunc = 0;
         s.NumFuncs = 21;
     },
     2001},
    {"AllTerminalWeightsZero",
     [](GenerationSettings& s) {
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
         s.Maxlevel = 2;
         s.Termlevel = 0;
         s.Termprob = 0.5;
     },
     2001},
    {"NoEarlyTerminationWhenTermlevelIsMaxlevel",
     [](GenerationSettings& s) {
         s.Maxlevel = 4;
         s.Termlevel = 4;
     },
     2001},
    {"TermprobZero",
     [](GenerationSettings& s) {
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
         s.Maxlevel = 19;
         s.Termlevel = 1;
         s.Termprob = 0.6;
     },
     400},
};

INSTANTIATE_TEST_SUITE_P(Settings, GeneratorAgreesWithModel, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return info.param.name; });

} // namespace
