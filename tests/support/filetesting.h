// Helpers of the tests that write files: temporary folders, file contents, and a child
// process whose files may not grow past a limit (a full disk, as a write sees it).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace filetesting {

namespace fs = std::filesystem;

// A fresh folder below the test framework's temporary folder, removed afterwards.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "tesu-test")
    {
        std::string pattern = (fs::path(testing::TempDir()) / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Takes the write permission away from a folder and gives it back at the end of the scope.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& folder) : m_folder(folder) { m_done = ::chmod(folder.c_str(), 0555) == 0; }
    ~ReadOnlyFolder() { ::chmod(m_folder.c_str(), 0700); }
    bool Done() const { return m_done; }

private:
    fs::path m_folder;
    bool m_done = false;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(unreadable)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file holds exactly `expected`; tells the sizes and the first differing byte otherwise.
inline ::testing::AssertionResult HoldsBytes(const std::string& path, const std::string& expected)
{
    const std::string actual = ReadFile(path);
    if (actual == expected)
        return ::testing::AssertionSuccess();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, expected "
                                         << expected.size() << "; first difference at byte "
                                         << (diff.first - actual.begin());
}

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline constexpr int kChildSetupFailed = 100;

// Runs `work` in a child process whose files may grow to at most `limit` bytes, where a write
// past the limit fails with EFBIG instead of killing the process. Returns the child's exit
// status, or -1 when it did not exit normally.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& work)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        const rlimit lowered{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
            ::_exit(kChildSetupFailed);
        ::_exit(work());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace filetesting
