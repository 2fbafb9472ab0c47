// The catalogue of the 34 node kinds and the settings that shape random trees.
#pragma once

#include <array>
#include <string_view>

using NodeKind = int;

inline constexpr int kKindCount = 34;
inline constexpr NodeKind kFirstFunction = 13;   // kinds below are terminals
inline constexpr NodeKind kKindPic = 12;
inline constexpr NodeKind kKindId = 13;
inline constexpr NodeKind kFailedRoot = -1;      // root of an expression whose file failed to load

enum Kind : NodeKind {
    K_BW = 0, K_RGB, K_X, K_Y, K_R, K_R2, K_R2C, K_PHI, K_XYM, K_CIR, K_SPIR, K_SPIRC, K_PIC,
    K_ID, K_SIN, K_COS, K_EXP, K_LN, K_NEG, K_CURT, K_CUB,
    K_PLUS, K_MINUS, K_TIMES, K_DIV1, K_FMOD, K_MIN, K_MAXG, K_MING, K_MAX, K_CROSS,
    K_RGB3, K_IF, K_IF3
};

extern const std::array<std::string_view, kKindCount> KindName;
extern const std::array<int, kKindCount> KindArity;

inline constexpr bool IsTerminal(NodeKind kind) { return kind < kFirstFunction; }

// Maps a node name (or one of the aliases "Const", "+", "*") to its kind; -1 when unknown.
NodeKind FindKind(std::string_view name);

struct GenerationSettings {
    std::array<double, kKindCount> Prob{};
    int Maxlevel = 8;
    int Termlevel = 3;
    double Termprob = 0.2;
    int UseRandConst = 1;
    int UseRandFunc = 1;
    int NumConsts = 13;
    int NumFuncs = 20;
    // Draw again while a new random picture is dull (one colour, next to no detail). Off, the
    // generator gives exactly the expression of its seed.
    bool SkipDull = false;

    GenerationSettings();
};

// Writes the default weight of every kind ("PIC", "id" and "cross" get 0).
void SetDefaultProbabilities(std::array<double, kKindCount>& prob);

// Brings the terminal weights back to a sum of 1: all-zero terminals give the
// defaults for every kind, any other sum off by more than 0.001 is divided out.
void NormaliseTerminalProbabilities(GenerationSettings& settings);

// Start-up: the shape defaults, then `loadStored` (may be empty) fills in what
// the store holds, then the terminal weights are normalised.
template <typename Loader>
void InitCatalogue(GenerationSettings& settings, Loader&& loadStored)
{
    settings.Maxlevel = 8;
    settings.Termlevel = 3;
    settings.Termprob = 0.2;
    SetDefaultProbabilities(settings.Prob);
    loadStored(settings);
    NormaliseTerminalProbabilities(settings);
}

// The start-up with nothing loaded: the default weights exactly as written. A start
// from an empty store differs from it, since the loader divides each group by its sum.
inline void InitCatalogue(GenerationSettings& settings)
{
    InitCatalogue(settings, [](GenerationSettings&) {});
}
