// The subcommands of tesu-cli.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>

// Adds the subcommands to the application; each sets `run` to its action when chosen.
void AddRandomCommand(CLI::App& app, std::function<int()>& run);
void AddShowCommand(CLI::App& app, std::function<int()>& run);
void AddRenderCommand(CLI::App& app, std::function<int()>& run);
void AddFormatsCommand(CLI::App& app, std::function<int()>& run);
void AddBatchCommand(CLI::App& app, std::function<int()>& run);
void AddVaryCommand(CLI::App& app, std::function<int()>& run);
