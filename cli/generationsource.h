// Where the commands that generate expressions get their seed and generation settings.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

struct GenerationSettings;

// The largest seed: seeds are unsigned 32-bit numbers.
inline constexpr std::uint64_t kMaxSeed = 4294967295u;

// A seed that differs from run to run, also between runs in the same second.
std::uint32_t FreshSeed();

// The generation settings: the built-in ones with `defaults`, else those of `settingsFile`,
// else the user's (the settings that Tesu keeps). False, after saying why on standard error,
// when `settingsFile` cannot be read or is no settings file at all (binary data).
bool LoadCommandSettings(const std::string& settingsFile, bool defaults, GenerationSettings& settings);

// --skip-dull and --no-skip-dull: whether a new random expression whose picture is dull is
// drawn again, instead of what the generation settings say.
struct SkipDullChoice {
    bool skip = false;
    bool keep = false;
};

// Adds the two flags (which exclude each other) to a command that generates expressions.
void AddSkipDullOptions(CLI::App& cmd, SkipDullChoice& choice);

// Sets the settings' SkipDull when one of the flags was given.
void ApplySkipDull(const SkipDullChoice& choice, GenerationSettings& settings);
