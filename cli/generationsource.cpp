// Seeds and generation settings for the commands.
#include "generationsource.h"

#include "generationstore.h"
#include "qtsettingsstore.h"

#include <chrono>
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

void LoadCommandSettings(const std::string& settingsFile, bool defaults, GenerationSettings& settings)
{
    if (defaults) {
        InitCatalogueFromStore(settings, nullptr);
    } else if (!settingsFile.empty()) {
        QtSettingsStore store(QString::fromLocal8Bit(settingsFile.c_str()));
        InitCatalogueFromStore(settings, &store);
    } else {
        QtSettingsStore store;
        InitCatalogueFromStore(settings, &store);
    }
}
