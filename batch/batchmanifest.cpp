// The batch manifest file.
#include "batchmanifest.h"

#include "batchengine.h"
#include "fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tabs and line breaks would break the columns; names with them are rare, so they become spaces.
std::string Cell(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Makes the manifest with its header in a private file, then links it into place: the name
// appears only with the header in it, and a link fails when another process was first.
bool CreateWithHeader(const std::string& path, std::string& error)
{
    const auto slash = path.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/.tesu-manifest-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string writeError;
    bool written = WriteWholeStream(fd, BatchManifest::kHeader, writeError);
    if (written && ::fsync(fd) != 0) {
        written = false;
        writeError = std::strerror(errno);
    }
    ::fchmod(fd, 0644);
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        error = writeError;
        return false;
    }
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (!linked)
        error = std::strerror(linkErrno);
    return linked;
}

} // namespace

BatchManifest::~BatchManifest()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BatchManifest::Open(const std::string& path, std::string& error)
{
    m_path = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && !CreateWithHeader(path, error))
        return false;
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void BatchManifest::SetRun(std::string seed, std::string size, bool antialias, std::string margins)
{
    m_seed = std::move(seed);
    m_size = std::move(size);
    m_antialias = antialias;
    m_margins = std::move(margins);
}

bool BatchManifest::Append(const BatchPictureRecord& record, std::string& error)
{
    if (m_fd < 0) {
        error = "the manifest is not open";
        return false;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", record.seconds);
    const std::string tesu = !record.tesuPath.empty() ? record.tesuPath : record.sourcePath;
    const std::string line = std::to_string(record.number) + '\t' + Cell(record.picturePath) + '\t' + Cell(tesu) +
                             '\t' + m_seed + '\t' + m_size + '\t' + (m_antialias ? "1" : "0") + '\t' + m_margins +
                             '\t' + seconds + '\n';
    // One write of a whole line to a file opened for appending: the kernel puts it at the end
    // in one piece, whatever the other processes of the run append.
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n != static_cast<ssize_t>(line.size())) {
        error = n < 0 ? std::strerror(errno) : "the line was written only in part";
        return false;
    }
    return true;
}
