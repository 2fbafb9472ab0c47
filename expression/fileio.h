// Whole-file reading and safe whole-file writing for the command line and the batch job.
#pragma once

#include <cstddef>
#include <string>

// Reads at most `maxBytes` of the file into `bytes`; false with a reason in `error`.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes = std::size_t(1) << 30);

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it
// over `path`, so a failed write never leaves a half-written file or harms the old one.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// The absolute, lexically normal form of `path` (no file system access besides the working folder).
std::string AbsolutePath(const std::string& path);
