// Whole-file reading and safe whole-file writing for the command line and the batch job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The largest ".tesu" file that is read. A tree that a person makes, or that the generator
// grows, takes a few kilobytes; 4 MiB leaves room for any of them while a stray large file
// (a picture, a log, a device) is refused before it is read.
inline constexpr std::size_t kMaxExpressionFileBytes = std::size_t(4) << 20;

// Why a text longer than `maxBytes` is refused: "File too large (more than 4 MiB)".
std::string TooLargeText(std::size_t maxBytes = kMaxExpressionFileBytes);

// Reads a regular file of at most `maxBytes` bytes into `bytes`. Folders, devices and pipes
// are refused, and so is a larger file, before any of it is read. False with a reason in
// `error`; never throws.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes = kMaxExpressionFileBytes);

// Reads an open descriptor (standard input) to its end; fails once more than `maxBytes`
// bytes have arrived, without reading further. Never throws.
bool ReadWholeStream(int fd, std::string& bytes, std::string& error,
                     std::size_t maxBytes = kMaxExpressionFileBytes);

// Writes every byte to an open descriptor (standard output); false with a reason.
bool WriteWholeStream(int fd, std::string_view bytes, std::string& error);

// The step of WriteFileAtomically that failed.
enum class WriteStep {
    None,      // nothing failed
    Create,    // the target cannot be written or the temporary file cannot be made
    Write,     // writing or flushing the bytes failed (a full disk)
    Replace,   // the complete file could not take the place of the target
};

// Writes `bytes` to a temporary file beside the file that `path` names, flushes it to disk
// and renames it over that file, so a failed write never leaves a half-written file or
// harms the old one. A symbolic link is followed: its target is written, in the target's
// folder, and the link stays. An existing target that the user may not write, or that is
// not a regular file, is refused. `failedStep` receives the step that failed.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error,
                         WriteStep* failedStep = nullptr);

// The file that a write to `path` changes: `path` itself, or the end of the chain of
// symbolic links that starts there (which need not exist). False with a reason when the
// chain is too long.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error);

// The folder part of a path ("." for a bare name, "/" for a file at the root) and its last part.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);

// The absolute, lexically normal form of `path` (no file system access besides the working folder).
std::string AbsolutePath(const std::string& path);
