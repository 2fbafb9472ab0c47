// Decimal options and standard output for the commands.
#include "commandoptions.h"

#include "fileio.h"

#include <cstdio>
#include <unistd.h>

// Turns option text into numbers and sends results to standard output. ParseDecimal carries the
// rules; ParseSize and the DecimalOption validator build on it, and commands call it again on text
// already checked. Outputs are set only on success.
bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    std::uint64_t result = 0;
    for (const char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests result * 10 + digit against max without overflowing. With max 35, "36" fails at
        // its second digit, as 3 > (35 - 6) / 10 = 2. Checking digit first keeps the subtraction
        // from wrapping.
        if (digit > max || result > (max - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

bool ParseSize(const std::string& text, std::int64_t& width, std::int64_t& height)
{
    constexpr std::uint64_t kLargest = 999999999;
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    std::int64_t sides[2] = {};
    const std::string parts[2] = {text.substr(0, x), text.substr(x + 1)};
    for (int i = 0; i < 2; ++i) {
        std::uint64_t value = 0;
        // Checked here too, so that a false from ParseDecimal below can only mean too large.
        // "1x2x3" fails on its second part, "2x3".
        if (parts[i].empty() || parts[i].find_first_not_of("0123456789") != std::string::npos)
            return false;
        sides[i] = ParseDecimal(parts[i], kLargest, value) ? static_cast<std::int64_t>(value)
                                                           : static_cast<std::int64_t>(kLargest + 1);
    }
    width = sides[0];
    height = sides[1];
    return true;
}

CLI::Validator DecimalOption(std::uint64_t max, const std::string& what)
{
    // Captures copies, since the validator outlives this call.
    return CLI::Validator(
        [max, what](std::string& text) {
            std::uint64_t value = 0;
            return ParseDecimal(text, max, value) ? std::string() : what + ", not \"" + text + "\"";
        },
        "N");
}

bool WriteStandardOutput(std::string_view bytes)
{
    std::string error;
    if (WriteWholeStream(STDOUT_FILENO, bytes, error))
        return true;
    std::fprintf(stderr, "tesu-cli: cannot write to standard output: %s\n", error.c_str());
    return false;
}
