// The stored form of the generation settings: section "Prob", weights in hundredths of a percent.
#include "generationstore.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

const std::string kSection = "Prob";

// One unit of weight is kept as 10000 (hundredths of a percent).
constexpr int kScale = 10000;

constexpr int kMaxMaxlevel = 19;                              // the dialog shows 1 to 20
constexpr int kTerminalKinds = kFirstFunction;                // 13
constexpr int kFunctionKinds = kKindCount - kFirstFunction;   // 21, "id" included

// Value name of each kind's weight. "id" has none: it is never stored.
constexpr std::array<const char*, kKindCount> kStoredName = {
    "BW", "RGB", "X", "Y", "R", "R2", "R2C", "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC",
    nullptr, "Sin", "Cos", "Exp", "Ln", "Neg", "Curt", "Cub",
    "Plus", "Minus", "Times", "Div1", "Fmod", "Min", "Maxg", "Ming", "Max", "Cross",
    "Rgbf", "If", "If3",
};

// A fraction as stored: truncate(fraction * 10000 + 0.5). The program only holds fractions
// in [0, 1]; anything else (NaN included) is first brought into that range so the
// conversion to int stays defined.
int ToStored(double fraction)
{
    if (!(fraction > 0.0))
        return 0;
    if (fraction >= 1.0)
        return kScale;
    return static_cast<int>(fraction * kScale + 0.5);
}

// Brings the weights of kinds [first, last), already read as fractions, to a sum of 1.
// Returns false, leaving them as read, when they sum to 0.
// The sum is that of the fractions, added in kind order, and only a sum of exactly 1
// leaves them alone: stored values that add up to 10000 need not give fractions that add
// up to 1 (the defaults of both groups come to 1 + 2^-52, since 0.05, 0.1 and 0.2 have no
// exact binary form), and the generator's cumulative draws see the difference: some seeds
// grow other trees from the undivided defaults.
bool NormaliseGroup(GenerationSettings& settings, NodeKind first, NodeKind last)
{
    double sum = 0.0;
    for (NodeKind kind = first; kind < last; ++kind)
        sum += settings.Prob[kind];
    if (!(sum > 0.0))
        return false;
    if (sum != 1.0)
        for (NodeKind kind = first; kind < last; ++kind)
            settings.Prob[kind] /= sum;
    return true;
}

// A store that holds nothing: every value reads as its default.
class NothingStored : public SettingsStore {
public:
    int ReadInt(const std::string&, const std::string&, int defaultValue) override { return defaultValue; }
    std::string ReadString(const std::string&, const std::string&, const std::string& defaultValue) override
    {
        return defaultValue;
    }
    void WriteInt(const std::string&, const std::string&, int) override {}
    void WriteString(const std::string&, const std::string&, const std::string&) override {}
};

} // namespace

// Stored values are limited to what the function creation dialog lets the user enter,
// so that a hand-edited or damaged store still gives the generator usable settings:
// weights 0 to 10000, Maxlevel 0 to 19, Termlevel 0 to Maxlevel, Termprob 0 to 1,
// the two flags 0 or 1 (any non-zero value is 1), NumConsts 1 to 13, NumFuncs 1 to 21.
void LoadGenerationSettings(SettingsStore& store, GenerationSettings& settings)
{
    std::array<double, kKindCount> defaults{};
    SetDefaultProbabilities(defaults);

    for (NodeKind kind = 0; kind < kKindCount; ++kind) {
        if (kStoredName[kind] == nullptr)
            continue;
        const int stored = std::clamp(store.ReadInt(kSection, kStoredName[kind], ToStored(defaults[kind])), 0, kScale);
        settings.Prob[kind] = static_cast<double>(stored) / kScale;
    }
    settings.Prob[kKindId] = 0.0;

    // All-zero terminals: nothing more is read; the start-up step restores every default.
    if (!NormaliseGroup(settings, 0, kFirstFunction))
        return;
    // All-zero functions: they stay 0 and nothing more is read.
    if (!NormaliseGroup(settings, kKindId + 1, kKindCount))
        return;

    settings.Maxlevel = std::clamp(store.ReadInt(kSection, "Maxlevel", settings.Maxlevel), 0, kMaxMaxlevel);
    settings.Termlevel = std::clamp(store.ReadInt(kSection, "Termlevel", settings.Termlevel), 0, settings.Maxlevel);
    settings.Termprob =
        static_cast<double>(std::clamp(store.ReadInt(kSection, "Termprob", ToStored(settings.Termprob)), 0, kScale)) /
        kScale;
    settings.UseRandConst = store.ReadInt(kSection, "UseRandConst", settings.UseRandConst) != 0 ? 1 : 0;
    settings.UseRandFunc = store.ReadInt(kSection, "UseRandFunc", settings.UseRandFunc) != 0 ? 1 : 0;
    settings.NumConsts = std::clamp(store.ReadInt(kSection, "NumConsts", settings.NumConsts), 1, kTerminalKinds);
    settings.NumFuncs = std::clamp(store.ReadInt(kSection, "NumFuncs", settings.NumFuncs), 1, kFunctionKinds);
}

void SaveGenerationSettings(SettingsStore& store, const GenerationSettings& settings)
{
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (kStoredName[kind] != nullptr)
            store.WriteInt(kSection, kStoredName[kind], ToStored(settings.Prob[kind]));
    store.WriteInt(kSection, "Maxlevel", settings.Maxlevel);
    store.WriteInt(kSection, "Termlevel", settings.Termlevel);
    store.WriteInt(kSection, "Termprob", ToStored(settings.Termprob));
    store.WriteInt(kSection, "UseRandConst", settings.UseRandConst);
    store.WriteInt(kSection, "UseRandFunc", settings.UseRandFunc);
    store.WriteInt(kSection, "NumConsts", settings.NumConsts);
    store.WriteInt(kSection, "NumFuncs", settings.NumFuncs);
    store.WriteInt(kSection, "SkipDull", settings.SkipDull ? 1 : 0);
}

void InitCatalogueFromStore(GenerationSettings& settings, SettingsStore* store)
{
    NothingStored nothing;
    SettingsStore& source = store != nullptr ? *store : nothing;
    InitCatalogue(settings, [&source](GenerationSettings& loaded) { LoadGenerationSettings(source, loaded); });
    // Read whatever the weights hold: it is no part of the tree's shape.
    settings.SkipDull = source.ReadInt(kSection, "SkipDull", 0) != 0;
}
