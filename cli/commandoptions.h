// What the commands share: decimal number options and writing results to standard output.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// The name that stands for standard input or standard output in place of a file.
inline constexpr const char* kStandardStream = "-";

// Exit statuses besides 0 (success) and 1 (the work failed).
inline constexpr int kExitUsage = 2;

// Reads `text` as a decimal whole number from 0 to `max`: digits only, no sign, no base prefix
// ("010" is ten, "0x10" is refused). False for anything else.
bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value);

// Reads a picture size "WxH" (or "WXH"): two decimal whole numbers, digits only. A side of
// more than nine digits reads as 1000000000, so that a caller refuses it as too large. False
// for anything else.
bool ParseSize(const std::string& text, std::int64_t& width, std::int64_t& height);

// A validator for an option that must be such a number; `what` is what the user is told,
// such as "a whole number from 0 to 4294967295".
CLI::Validator DecimalOption(std::uint64_t max, const std::string& what);

// Writes the bytes to standard output; on failure tells why on standard error and returns false.
bool WriteStandardOutput(std::string_view bytes);
