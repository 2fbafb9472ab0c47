// tesu-cli random starts its generation settings as the program does: with nothing stored,
// and with --default-settings, each group of default weights is divided by the sum of its
// fractions, which is not exactly 1; the trees are those of the independent model.
#include "clirunner.h"
#include "filetesting.h"
#include "generatormodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using filetesting::TempFolder;
using filetesting::WriteFile;
using generatormodel::ModelTree;

const char* const kTerminalNames[13] = {"BW",  "RGB", "X",   "Y",    "R",    "R2",   "R2C",
                                        "PHI", "XYM", "CIR", "SPIR", "SPIRC", "PIC"};
const char* const kFunctionNames[20] = {"Sin",  "Cos",  "Exp", "Ln",   "Neg",  "Curt",  "Cub",
                                        "Plus", "Minus", "Times", "Div1", "Fmod", "Min", "Maxg",
                                        "Ming", "Max",  "Cross", "Rgbf", "If",   "If3"};

// A settings file that holds every default weight as a value, as saving the defaults writes it.
std::string DefaultsWrittenOut()
{
    std::string text = "[Prob]\n";
    for (int kind = 0; kind < 13; ++kind)
        text += std::string(kTerminalNames[kind]) + "=" + std::to_string(generatormodel::kDefaultHundredths[kind]) + "\n";
    for (int kind = 14; kind < 34; ++kind)
        text += std::string(kFunctionNames[kind - 14]) + "=" +
                std::to_string(generatormodel::kDefaultHundredths[kind]) + "\n";
    return text;
}

// The seeds up to 2000 whose trees differ between the divided and the undivided defaults,
// and a few whose trees do not.
std::vector<std::uint32_t> SeedsToRun(const GenerationSettings& divided, const GenerationSettings& undivided)
{
    std::vector<std::uint32_t> seeds = {0, 7, 4294967295u};
    for (std::uint32_t seed = 0; seed <= 2000; ++seed)
        if (ModelTree(divided, seed) != ModelTree(undivided, seed))
            seeds.push_back(seed);
    return seeds;
}

TEST(RandomStartUpWeights, NothingStoredGrowsTheTreesOfTheDefaultsDividedByTheirSums)
{
    ASSERT_FALSE(fs::exists(fs::path(CliConfigHome()) / "OstrelArtPrograms" / "Tesu.ini"));
    TempFolder folder;
    const std::string emptyFile = folder.File("empty.ini");
    WriteFile(emptyFile, "");
    const std::string sectionOnly = folder.File("section.ini");
    WriteFile(sectionOnly, "[Prob]\nunknown=1\n");
    const std::string defaults = folder.File("defaults.ini");
    WriteFile(defaults, DefaultsWrittenOut());
    // With every terminal weight 0 the start restores the defaults as written, undivided.
    const std::string zeroTerminals = folder.File("zero.ini");
    std::string zeroText = "[Prob]\n";
    for (const char* name : kTerminalNames)
        zeroText += std::string(name) + "=0\n";
    WriteFile(zeroTerminals, zeroText);

    const GenerationSettings divided = generatormodel::NothingStoredSettings();
    const GenerationSettings undivided = generatormodel::UndividedDefaultSettings();
    const std::vector<std::uint32_t> seeds = SeedsToRun(divided, undivided);
    ASSERT_NE(std::find(seeds.begin(), seeds.end(), 120u), seeds.end()) << "seed 120 grows the same tree either way";

    struct Route {
        const char* title;
        std::vector<std::string> options;
        const GenerationSettings& settings;
    };
    const Route routes[] = {
        {"no settings file", {}, divided},
        {"--default-settings", {"--default-settings"}, divided},
        {"an empty settings file", {"--settings", emptyFile}, divided},
        {"a section without weights", {"--settings", sectionOnly}, divided},
        {"the defaults written out", {"--settings", defaults}, divided},
        {"all terminal weights 0", {"--settings", zeroTerminals}, undivided},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.title);
        for (const std::uint32_t seed : seeds) {
            std::vector<std::string> args = {"random", "--seed", std::to_string(seed)};
            args.insert(args.end(), route.options.begin(), route.options.end());
            const CliResult result = RunCli(args);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, ModelTree(route.settings, seed) + "\n") << "seed " << seed;
        }
    }
}

} // namespace
