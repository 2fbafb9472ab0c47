// A second, deliberately small implementation of the random generator and of the weights
// a start with nothing stored gives, written from the documented algorithms alone. Tests
// compare the program with it; they never take expected trees from the program itself.
#pragma once

#include "catalogue.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace generatormodel {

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

inline constexpr const char* kModelNames[34] = {
    "BW", "RGB", "X", "Y", "R", "R2", "R2C", "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC",
    "id", "sin", "cos", "exp", "ln", "neg", "curt", "cub",
    "plus", "minus", "times", "div1", "fmod", "min", "maxg", "ming", "max", "cross",
    "rgb", "if", "if3",
};

// The default weight of every kind in hundredths of a percent, as the store holds it
// ("id" is never stored and counts as 0).
inline constexpr int kDefaultHundredths[34] = {
    500, 1000, 2000, 2000, 500, 1000, 500, 500, 500, 500, 500, 500, 0,
    0,   700,  700,  500,  500, 300,  400, 400,
    400, 400,  400,  700,  500, 500,  500, 500, 500, 0,
    700, 700,  700,
};

inline int ModelArity(int kind)
{
    return kind < 13 ? 0 : kind < 21 ? 1 : kind < 31 ? 2 : 3;
}

inline std::string Fixed(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// The fractions of a group of stored weights [first, last) added up in kind order.
inline double FractionSum(const int* hundredths, int first, int last)
{
    double sum = 0;
    for (int kind = first; kind < last; ++kind)
        sum += hundredths[kind] / 10000.0;
    return sum;
}

// The weights after start-up from a store without values: each default read as a fraction,
// each group divided by the sum of its fractions unless that sum is exactly 1. The sums
// are returned in `sums` (terminals, functions).
inline std::array<double, 34> NothingStoredWeights(std::pair<double, double>* sums = nullptr)
{
    const double terminals = FractionSum(kDefaultHundredths, 0, 13);
    const double functions = FractionSum(kDefaultHundredths, 14, 34);
    if (sums)
        *sums = {terminals, functions};
    std::array<double, 34> weights{};
    for (int kind = 0; kind < 34; ++kind) {
        const double sum = kind < 13 ? terminals : functions;
        weights[kind] = kDefaultHundredths[kind] / 10000.0;
        if (sum != 1)
            weights[kind] /= sum;
    }
    weights[13] = 0;
    return weights;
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

    // The tree as ".tesu" text without a picture file name.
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

// The tree that `settings` and `seed` grow, as ".tesu" text.
inline std::string ModelTree(const GenerationSettings& settings, std::uint32_t seed)
{
    GeneratorModel model(settings, seed);
    return model.Generate();
}

// Settings with the weights of a start from an empty store and every other value at its default.
inline GenerationSettings NothingStoredSettings()
{
    GenerationSettings settings;
    settings.Prob = NothingStoredWeights();
    return settings;
}

// Settings with the default weights exactly as written (0.05, 0.1, ...), not divided by any sum.
inline GenerationSettings UndividedDefaultSettings()
{
    GenerationSettings settings;
    for (int kind = 0; kind < 34; ++kind)
        settings.Prob[kind] = kDefaultHundredths[kind] / 10000.0;
    return settings;
}

} // namespace generatormodel
