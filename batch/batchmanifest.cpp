// The batch manifest files.
#include "batchmanifest.h"

#include "batchengine.h"
#include "fileio.h"
#include "mathsfingerprint.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kPrefix = "tesu-manifest";
// A manifest grows by a line of about a hundred bytes a picture, millions of lines in all: it
// is read in pieces of this size. A longer line (two paths of a few thousand bytes at most
// make one) is no line of a manifest and is passed over.
constexpr std::size_t kReadPiece = 64 * 1024;

// Tabs and line breaks would break the columns; names with them are rare, so they become spaces.
std::string Cell(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return cells;
        start = tab + 1;
    }
}

// Makes the manifest with its header in a private file, then links it into place: the name
// appears only with the header in it, and a link fails when another process was first.
bool CreateWithHeader(const std::string& path, const std::string& header, bool& created, std::string& error)
{
    created = false;
    std::string temp = FolderOf(path) + "/.tesu-manifest-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string writeError;
    bool written = WriteWholeStream(fd, header, writeError);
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
    created = ::link(temp.c_str(), path.c_str()) == 0;
    const bool linked = created || errno == EEXIST;
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (!linked)
        error = std::strerror(linkErrno);
    return linked;
}

// Up to `size` bytes from the start of an open file.
std::string ReadStart(int fd, std::size_t size)
{
    std::string start(size, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const ssize_t n = ::pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    start.resize(got);
    return start;
}

std::vector<std::string> ManifestNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (BatchManifest::IsManifestName(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// How the pictures of a manifest are placed, from its header and first line: false when it
// has no complete line yet, or columns of neither layout.
bool PlacementOf(const std::string& path, std::uint32_t& perFolder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A line is about a hundred bytes, its paths at most a few thousand.
    const std::string start = ReadStart(fd, 64 * 1024);
    ::close(fd);
    const auto headerEnd = start.find('\n');
    if (headerEnd == std::string::npos)
        return false;
    const auto lineEnd = start.find('\n', headerEnd + 1);
    if (lineEnd == std::string::npos)
        return false;
    const std::string header = start.substr(0, headerEnd + 1);
    if (header == BatchManifest::kHeader) {
        perFolder = 0;
        return true;
    }
    if (header != BatchManifest::kSubfolderHeader)
        return false;
    const std::vector<std::string> cells = Split(start.substr(headerEnd + 1, lineEnd - headerEnd - 1));
    std::uint64_t value = 0;
    if (cells.size() < 10 || !AllDigits(cells[9]) || cells[9].size() > 10 || (value = std::stoull(cells[9])) == 0 ||
        value > UINT32_MAX)
        return false;
    perFolder = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

std::string BatchManifest::FileNameFor(std::uint32_t shardIndex, std::uint32_t shardCount)
{
    if (shardCount <= 1)
        return kFileName;
    return std::string(kPrefix) + "-" + std::to_string(shardIndex) + "-of-" + std::to_string(shardCount) + ".tsv";
}

bool BatchManifest::IsManifestName(const std::string& name)
{
    if (name == kFileName)
        return true;
    // tesu-manifest-I-of-N.tsv
    const std::string start = std::string(kPrefix) + "-", end = ".tsv";
    if (name.size() <= start.size() + end.size() || name.compare(0, start.size(), start) != 0 ||
        name.compare(name.size() - end.size(), end.size(), end) != 0)
        return false;
    const std::string middle = name.substr(start.size(), name.size() - start.size() - end.size());
    const auto of = middle.find("-of-");
    return of != std::string::npos && AllDigits(middle.substr(0, of)) && AllDigits(middle.substr(of + 4));
}

void BatchManifest::ForEachLine(const std::string& folder, const std::function<void(const BatchManifestLine&)>& take)
{
    std::vector<char> piece(kReadPiece);
    for (const std::string& name : ManifestNames(folder)) {
        const int fd = ::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string pending;        // the start of a line whose end is still to be read
        bool overlong = false;      // passing over a line too long to be one
        for (;;) {
            const ssize_t n = ::read(fd, piece.data(), piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            const char* at = piece.data();
            const char* const end = at + n;
            while (at < end) {
                const char* const newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
                if (newline == nullptr) {
                    if (!overlong)
                        pending.append(at, end);
                    if (pending.size() > kReadPiece) {
                        pending.clear();
                        overlong = true;
                    }
                    break;
                }
                if (!overlong) {
                    pending.append(at, newline);
                    const std::vector<std::string> cells = Split(pending);
                    if (cells.size() >= 8 && AllDigits(cells[0]))
                        take({cells[1], cells.size() > 8 ? cells[8] : std::string()});
                }
                pending.clear();
                overlong = false;
                at = newline + 1;
            }
        }
        // A last line without its end is a line being written: it is not read.
        ::close(fd);
    }
}

std::vector<BatchManifestLine> BatchManifest::ReadFolder(const std::string& folder)
{
    std::vector<BatchManifestLine> lines;
    ForEachLine(folder, [&](const BatchManifestLine& line) { lines.push_back(line); });
    return lines;
}

bool BatchManifest::FindOtherPlacement(const std::string& folder, std::uint32_t perFolder, std::string& name,
                                       std::uint32_t& theirs)
{
    for (const std::string& one : ManifestNames(folder)) {
        std::uint32_t placed = 0;
        if (PlacementOf(folder + "/" + one, placed) && placed != perFolder) {
            name = one;
            theirs = placed;
            return true;
        }
    }
    return false;
}

BatchManifest::~BatchManifest()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool BatchManifest::Open(const std::string& path, std::uint32_t perFolder, std::string& error)
{
    m_path = path;
    m_folder = FolderOf(path);
    m_perFolder = perFolder;
    m_header = HeaderFor(perFolder);
    m_created = false;
    m_lines = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 && !CreateWithHeader(path, m_header, m_created, error))
        return false;
    m_fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // Only the header is read: the lines below it may be millions.
    const std::string& header = m_header;
    const std::string other = HeaderFor(perFolder > 0 ? 0 : 1);
    const std::string start = ReadStart(m_fd, std::max(header.size(), other.size()));
    if (start.compare(0, header.size(), header) != 0) {
        ::close(m_fd);
        m_fd = -1;
        if (start.compare(0, other.size(), other) == 0)
            error = perFolder > 0 ? "it lists pictures without subfolders; resume that run without --per-folder, "
                                    "or move it aside"
                                  : "it lists pictures in numbered subfolders; resume that run with its --per-folder, "
                                    "or move it aside";
        else
            error = "it has other columns than \"" + header.substr(0, header.size() - 1) +
                    "\" (an older tesu-cli's?); move it aside";
        return false;
    }
    m_named.clear();
    m_namedRead = false;
    return true;
}

bool BatchManifest::RemoveIfUnused()
{
    if (!m_created || m_lines > 0 || m_fd < 0)
        return false;
    // Another process may have appended to it meanwhile: only a file of the header alone goes.
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || info.st_size != static_cast<off_t>(m_header.size()))
        return false;
    ::close(m_fd);
    m_fd = -1;
    return ::unlink(m_path.c_str()) == 0;
}

void BatchManifest::SetRun(std::string seed, std::string size, bool antialias, std::string margins,
                           bool reproducible)
{
    m_seed = std::move(seed);
    m_size = std::move(size);
    m_antialias = antialias;
    m_margins = std::move(margins);
    m_reproducible = reproducible;
}

bool BatchManifest::Record(const BatchPictureRecord& record, std::string& error)
{
    if (record.pictureWritten)
        return Append(record, true, error);
    if (!record.pictureKept || !Exists(record.picturePath))
        return true;
    // The folder's manifests are read when a picture is first found in place, not before:
    // most runs find none.
    if (!m_namedRead) {
        ForEachLine(m_folder, [this](const BatchManifestLine& line) { m_named.insert(FileNameOf(line.picture)); });
        m_namedRead = true;
    }
    if (!m_named.count(FileNameOf(record.picturePath)))
        return Append(record, false, error);
    return true;
}

bool BatchManifest::Append(const BatchPictureRecord& record, bool written, std::string& error)
{
    if (m_fd < 0) {
        error = "the manifest is not open";
        return false;
    }
    char seconds[32] = "";
    if (written)
        std::snprintf(seconds, sizeof seconds, "%.3f", record.seconds);
    std::string tesu = !record.tesuPath.empty() ? record.tesuPath : record.sourcePath;
    // A picture found in place names only what is there with it, and the run's columns only
    // where the run makes that very picture (otherwise it may come from any other run).
    if (!written && !Exists(tesu))
        tesu.clear();
    const bool ours = written || m_reproducible;
    const std::string run = ours ? m_seed + '\t' + m_size + '\t' + (m_antialias ? "1" : "0") + '\t' + m_margins
                                 : std::string("\t\t\t");
    const std::string maths = written ? MathsFingerprint() : std::string();
    // With subfolders, every line says how many pictures each holds, as the header promises.
    const std::string placement = m_perFolder > 0 ? '\t' + std::to_string(m_perFolder) : std::string();
    const std::string line = std::to_string(record.number) + '\t' + Cell(record.picturePath) + '\t' + Cell(tesu) +
                             '\t' + run + '\t' + seconds + '\t' + maths + placement + '\n';
    // One write of a whole line to a file opened for appending: the kernel puts it at the end
    // in one piece, whatever other processes of this machine append.
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n != static_cast<ssize_t>(line.size())) {
        error = n < 0 ? std::strerror(errno) : "the line was written only in part";
        return false;
    }
    // Until a picture is found in place the names are not needed: when they are, they are
    // read from the files, this line included. So a run that finds none holds no name, however
    // many pictures it makes.
    if (m_namedRead)
        m_named.insert(FileNameOf(record.picturePath));
    ++m_lines;
    return true;
}

std::map<std::string, std::uint64_t> BatchManifest::OtherFingerprints() const
{
    std::map<std::string, std::uint64_t> others;
    const std::string ours = MathsFingerprint();
    ForEachLine(m_folder, [&](const BatchManifestLine& line) {
        if (!line.maths.empty() && line.maths != ours)
            ++others[line.maths];
    });
    return others;
}
