// Runs the tesu-cli binary with arguments and collects its output and exit status.
#pragma once

#include <string>
#include <vector>

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tesu-cli with `args`; `input` is fed to standard input.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {});

// The same with standard output sent to the file or device `outputPath` (such as /dev/full)
// instead of being collected.
CliResult RunCliWithOutputTo(const std::vector<std::string>& args, const std::string& outputPath,
                             const std::string& input = {});

// The configuration folder (XDG_CONFIG_HOME) every run of tesu-cli gets: a temporary folder
// made once per test program and removed when it ends, so that no test ever reads or
// writes the user's settings.
const std::string& CliConfigHome();
