// The node catalogue tables, name lookup and the default generation weights.
#include "catalogue.h"

#include <cmath>

// Describes the node kinds in parallel tables indexed by kind, and supplies the weights for random
// generation. Names, argument counts and default weights must keep the same order, so a new kind
// needs an entry at the same place in each. New settings start from the defaults.
const std::array<std::string_view, kKindCount> KindName = {
    "BW", "RGB", "X", "Y", "R", "R2", "R2C", "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC",
    "id", "sin", "cos", "exp", "ln", "neg", "curt", "cub",
    "plus", "minus", "times", "div1", "fmod", "min", "maxg", "ming", "max", "cross",
    "rgb", "if", "if3",
};

const std::array<int, kKindCount> KindArity = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3,
};

// Aliases are tried before the table. Matching is case-sensitive, since "RGB" and "rgb" are
// different kinds. An unknown name gives -1, which must not be used as an index.
NodeKind FindKind(std::string_view name)
{
    if (name == "Const")
        return K_RGB;
    if (name == "+")
        return K_PLUS;
    if (name == "*")
        return K_TIMES;
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (KindName[kind] == name)
            return kind;
    return -1;
}

void SetDefaultProbabilities(std::array<double, kKindCount>& prob)
{
    static constexpr std::array<double, kKindCount> defaults = {
        0.05, 0.10, 0.20, 0.20, 0.05, 0.10, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.0,
        0.0, 0.07, 0.07, 0.05, 0.05, 0.03, 0.04, 0.04,
        0.04, 0.04, 0.04, 0.07, 0.05, 0.05, 0.05, 0.05, 0.05, 0.0,
        0.07, 0.07, 0.07,
    };
    prob = defaults;
}

GenerationSettings::GenerationSettings()
{
    SetDefaultProbabilities(Prob);
}

// Scales only the kinds below kFirstFunction: with a sum of 2.0, a weight of 0.20 becomes 0.10.
void NormaliseTerminalProbabilities(GenerationSettings& settings)
{
    double sum = 0.0;
    for (NodeKind kind = 0; kind < kFirstFunction; ++kind)
        sum += settings.Prob[kind];
    if (std::fabs(sum - 1.0) <= 0.001)
        return;
    // Nothing to scale, and dividing would fail, so all weights return to their defaults, the
    // functions' included.
    if (sum == 0.0) {
        SetDefaultProbabilities(settings.Prob);
        return;
    }
    for (NodeKind kind = 0; kind < kFirstFunction; ++kind)
        settings.Prob[kind] /= sum;
}
