// File reading and atomic writing on POSIX.
#include "fileio.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

std::string SizeText(std::size_t bytes)
{
    constexpr std::size_t mib = std::size_t(1) << 20;
    if (bytes >= mib && bytes % mib == 0)
        return std::to_string(bytes / mib) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string TooLargeText(std::size_t maxBytes)
{
    return "File too large (more than " + SizeText(maxBytes) + ")";
}

namespace {

// Closes the descriptor when the scope ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads to the end of the stream; never more than maxBytes + 1 bytes are taken in.
bool ReadAll(int fd, std::string& bytes, std::string& error, std::size_t maxBytes)
{
    char buffer[65536];
    for (;;) {
        const std::size_t room = maxBytes - bytes.size() + 1;
        const ssize_t n = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            return false;
        }
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = TooLargeText(maxBytes);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error, std::size_t maxBytes)
{
    bytes.clear();
    // Not blocking, so that opening a pipe that nobody writes returns at once; it is refused below.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        error = ErrnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        error = ErrnoText(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = ErrnoText(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "Not a regular file";
        return false;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = TooLargeText(maxBytes);
        return false;
    }
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    try {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
        if (!ReadAll(fd.Get(), bytes, error, maxBytes)) {
            bytes.clear();
            return false;
        }
    } catch (const std::bad_alloc&) {
        bytes.clear();
        bytes.shrink_to_fit();
        error = ErrnoText(ENOMEM);
        return false;
    }
    return true;
}

bool ReadWholeStream(int fd, std::string& bytes, std::string& error, std::size_t maxBytes)
{
    bytes.clear();
    try {
        if (ReadAll(fd, bytes, error, maxBytes))
            return true;
    } catch (const std::bad_alloc&) {
        error = ErrnoText(ENOMEM);
    }
    bytes.clear();
    bytes.shrink_to_fit();
    return false;
}

bool WriteWholeStream(int fd, std::string_view bytes, std::string& error)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = ErrnoText(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error)
{
    target = path;
    // The limit the kernel applies to links followed in one path.
    for (int links = 0; links <= 40; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            error = ErrnoText(errno);
            return false;
        }
        const std::string link(buffer, static_cast<std::size_t>(n));
        // A relative link is relative to the folder that holds the link.
        target = (link.front() == '/' || target.find('/') == std::string::npos)
                     ? link
                     : target.substr(0, target.rfind('/') + 1) + link;
    }
    error = ErrnoText(ELOOP);
    return false;
}

namespace {

// The file mode creation mask. umask can only be read by setting it, and setting it while
// another thread creates a file gives that file the wrong mode (two threads at once can even
// leave the mask at 0 for good); batch runs save several pictures at once. Linux shows the
// mask in /proc/self/status; without that it is read once, the old way.
mode_t ProcessUmask()
{
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &value) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(value);
    }
    static const mode_t once = [] {
        const mode_t value = ::umask(0);
        ::umask(value);
        return value;
    }();
    return once;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error, WriteStep* failedStep)
{
    WriteStep unused = WriteStep::None;
    WriteStep& step = failedStep ? *failedStep : unused;
    step = WriteStep::Create;
    auto refuse = [&](const std::string& reason) {
        error = reason;
        return false;
    };

    std::string target;
    if (!ResolveWriteTarget(path, target, error))
        return false;
    // An existing target keeps its permissions, and one the user may not write stays as it
    // is, even though the folder would allow replacing it.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode))
            return refuse(ErrnoText(EISDIR));
        if (!S_ISREG(existing.st_mode))
            return refuse("Not a regular file");
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse(ErrnoText(errno));
    }

    std::string temp = FolderOf(target) + "/.tesu-save-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return refuse(ErrnoText(errno));
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return refuse(ErrnoText(err));
    };
    step = WriteStep::Write;
    std::string writeError;
    if (!WriteWholeStream(fd, bytes, writeError)) {
        ::close(fd);
        ::unlink(temp.c_str());
        return refuse(writeError);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    mode_t mode = 0666;
    if (exists)
        mode = existing.st_mode & 07777;
    else {
        mode &= ~ProcessUmask();
    }
    ::fchmod(fd, mode);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return refuse(ErrnoText(err));
    }
    step = WriteStep::Replace;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return refuse(ErrnoText(err));
    }
    step = WriteStep::None;
    return true;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    return absolute.lexically_normal().string();
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
