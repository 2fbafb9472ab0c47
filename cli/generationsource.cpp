// Seeds and generation settings for the commands.
#include "generationsource.h"

#include "catalogue.h"
#include "fileio.h"
#include "generationstore.h"
#include "loadexpression.h"
#include "printabletext.h"
#include "inisettingsreader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <unistd.h>

std::uint32_t FreshSeed()
{
    try {
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    } catch (const std::exception&) {
        // No source of entropy: the clock's finest ticks and the process number.
        const auto ticks = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
        return static_cast<std::uint32_t>(ticks ^ (ticks >> 32) ^ (static_cast<std::uint64_t>(::getpid()) << 16));
    }
}

namespace {

// Settings files hold a few hundred bytes; anything near this is no settings file.
constexpr std::size_t kMaxSettingsFileBytes = std::size_t(1) << 20;

// A settings file is text (an INI file); the reader would take any bytes and find no values in
// them, as if the file were an empty settings file.
bool IsSettingsText(const std::string& settingsFile)
{
    std::string bytes, error;
    if (!ReadWholeFile(settingsFile, bytes, error, kMaxSettingsFileBytes)) {
        std::fprintf(stderr, "tesu-cli: cannot read the settings file \"%s\": %s\n", settingsFile.c_str(), error.c_str());
        return false;
    }
    const auto binary = std::find_if(bytes.begin(), bytes.end(),
                                     [](char c) { return IsBinaryByte(static_cast<unsigned char>(c)); });
    if (binary == bytes.end())
        return true;
    const auto offset = static_cast<std::size_t>(binary - bytes.begin());
    std::fprintf(stderr, "tesu-cli: \"%s\" is not a settings file: %s: binary data, not text (byte 0x%02X)\n",
                 settingsFile.c_str(), TextPlace(settingsFile, bytes, offset).c_str(),
                 static_cast<unsigned>(static_cast<unsigned char>(*binary)));
    return false;
}

} // namespace

bool LoadCommandSettings(const std::string& settingsFile, bool defaults, GenerationSettings& settings)
{
    if (defaults) {
        InitCatalogueFromStore(settings, nullptr);
    } else if (!settingsFile.empty()) {
        if (!IsSettingsText(settingsFile))
            return false;
        IniSettingsReader store(settingsFile);
        InitCatalogueFromStore(settings, &store);
    } else {
        IniSettingsReader store(IniSettingsReader::UserSettingsPath());
        InitCatalogueFromStore(settings, &store);
    }
    return true;
}

void AddSkipDullOptions(CLI::App& cmd, SkipDullChoice& choice)
{
    CLI::Option* skip = cmd.add_flag("--skip-dull", choice.skip,
                                     "Draw again (at most 20 times) while the new expression's picture is dull: one "
                                     "colour over almost all of it, or next to no detail (default: the generation "
                                     "settings' \"Skip dull pictures\", off unless set)");
    cmd.add_flag("--no-skip-dull", choice.keep, "Take every draw as it comes, whatever the generation settings say")
        ->excludes(skip);
}

void ApplySkipDull(const SkipDullChoice& choice, GenerationSettings& settings)
{
    if (choice.skip)
        settings.SkipDull = true;
    else if (choice.keep)
        settings.SkipDull = false;
}
