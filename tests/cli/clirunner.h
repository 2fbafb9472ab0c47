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
