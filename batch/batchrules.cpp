// Names and numbers, preview sizes, the time estimate and the file list of batch runs.
#include "batchrules.h"

#include "fileio.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

// Turns batch parameters and a picture number into file names, subfolders and shards, and supplies
// a run's folder creation, file listing and message texts. A path is first built flat, from the
// number or the source's name, and Placed then inserts the subfolder, so the picture and the tesu
// file of one k get the same subfolder name. Picture numbers count from 1, which the subfolder and
// shard arithmetic relies on. The functions keep no state between calls; results leave through
// return values and reference parameters.
std::string BatchNumberText(std::uint64_t k, std::uint32_t offset)
{
    char text[32];
    // Six digits are a minimum, not a limit: k = 12 with offset 100 gives "000112", while 1234567
    // keeps its seven digits.
    std::snprintf(text, sizeof text, "%06llu", static_cast<unsigned long long>(k + offset));
    return text;
}

std::string BatchExtension(const std::string& bmpType)
{
    // Drops the first character, so "*.bmp" would give ".bmp"; substr(1) throws on an empty
    // string, hence the test.
    return bmpType.empty() ? std::string() : bmpType.substr(1);
}

std::string JoinPath(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

namespace {

// The path of a file of picture k as the run places it: in its subfolder when there is one.
std::string Placed(const BatchParameters& p, std::uint64_t k, const std::string& path)
{
    // An empty path means that no file is wanted and must stay empty; a subfolder put before it
    // would look like a real path.
    if (p.perFolder == 0 || path.empty())
        return path;
    const auto slash = path.rfind('/');
    const std::string subfolder = BatchSubfolderName(k, p.perFolder);
    if (slash == std::string::npos)
        return subfolder + "/" + path;
    // The tail starts at the slash itself, so "out/000007.bmp" in subfolder "00001" becomes
    // "out/00001/000007.bmp".
    return path.substr(0, slash + 1) + subfolder + path.substr(slash);
}

std::string NumberedName(const BatchParameters& p, std::uint64_t k, const std::string& extension)
{
    return p.prefix + BatchNumberText(k, p.offset) + extension;
}

bool EndsWithTesu(const std::string& name)
{
    static const char kSuffix[] = ".tesu";
    if (name.size() < 5)
        return false;
    // Letter case is ignored, so "A.TESU" matches too. The cast is needed because tolower is
    // undefined for negative char values, which bytes above 127 can be.
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - 5 + i])) != kSuffix[i])
            return false;
    return true;
}

} // namespace

std::string BatchSubfolderName(std::uint64_t k, std::uint32_t perFolder)
{
    char text[32];
    // With perFolder 1000, pictures 1 to 1000 get "00000" and picture 1001 gets "00001". A zero in
    // either argument gives index 0, which avoids a division by zero and the wrap-around of k - 1.
    const std::uint64_t index = perFolder == 0 || k == 0 ? 0 : (k - 1) / perFolder;
    std::snprintf(text, sizeof text, "%05llu", static_cast<unsigned long long>(index));
    return text;
}

namespace {

std::string FlatPictureFile(const BatchParameters& p, std::uint64_t k, const std::string& source)
{
    const std::string extension = BatchExtension(p.bmpType);
    // Cuts five characters, the length of ".tesu", and keeps the source's folder: "in/a.tesu" with
    // extension ".png" gives "in/a.png".
    if (p.createMode == 1 && p.sameName)
        return source.substr(0, source.size() >= 5 ? source.size() - 5 : 0) + extension;
    return JoinPath(p.bmpDir, NumberedName(p, k, extension));
}

std::string FlatTesuFile(const BatchParameters& p, std::uint64_t k, const std::string& source)
{
    // Mode 0 has a tesu file whatever saveCopy says; the flag only moves it from tesuDir to the
    // pictures' folder. In the other modes the flag decides whether there is a file at all, and an
    // empty result means none.
    if (p.createMode == 0)
        return JoinPath(p.saveCopy ? p.bmpDir : p.tesuDir, NumberedName(p, k, ".tesu"));
    if (!p.saveCopy)
        return std::string();
    if (p.sameName)
        return JoinPath(p.bmpDir, FileNameOf(source));
    return JoinPath(p.bmpDir, NumberedName(p, k, ".tesu"));
}

} // namespace

std::string BatchPictureFile(const BatchParameters& p, std::uint64_t k, const std::string& source)
{
    return Placed(p, k, FlatPictureFile(p, k, source));
}

std::string BatchTesuFile(const BatchParameters& p, std::uint64_t k, const std::string& source)
{
    return Placed(p, k, FlatTesuFile(p, k, source));
}

bool UsesBitmapFolder(const BatchParameters& p)
{
    return !(p.createMode == 1 && p.sameName && !p.saveCopy);
}

std::string BatchPictureFolder(const BatchParameters& p)
{
    // Has to agree with the choice in FlatPictureFile, since the manifest is placed in this
    // folder. Numbered subfolders are not part of it.
    return p.createMode == 1 && p.sameName ? p.tesuDir : p.bmpDir;
}

bool MakeBatchFolders(const BatchParameters& p, std::vector<std::string>& made, std::string& folder,
                      std::string& reason)
{
    std::vector<std::string> folders;
    // Named after their sources, pictures go beside them, and only copies into the bitmap directory.
    if (UsesBitmapFolder(p))
        folders.push_back(p.bmpDir);
    if (p.createMode == 0 && !p.saveCopy)
        folders.push_back(p.tesuDir);
    for (const std::string& wanted : folders) {
        // An absolute path lets the walk below end at the root, and normalizing removes "." and
        // ".." so that each parent is a real level. An empty name stands for the current
        // directory.
        std::filesystem::path path = std::filesystem::absolute(wanted.empty() ? std::string(".") : wanted).lexically_normal();
        if (!path.has_filename())
            path = path.parent_path();   // "a/b/" is "a/b"
        // The folders that are missing now, outermost first, are those this call makes.
        std::vector<std::string> missing;
        std::error_code ec;
        // Stops at the first folder that exists or cannot be examined. For "/a/b/c" with only "/a"
        // present, c and then b are put at the front, which gives b, c.
        for (std::filesystem::path at = path; at != at.parent_path(); at = at.parent_path()) {
            if (std::filesystem::exists(at, ec) || ec)
                break;
            missing.insert(missing.begin(), at.string());
        }
        std::filesystem::create_directories(path, ec);
        // An error is ignored when the directory is there after all, for instance because another
        // process made it meanwhile.
        if (ec && !std::filesystem::is_directory(path)) {
            folder = wanted;
            reason = ec.message();
            return false;
        }
        // The second wanted folder is examined only after the first was made, so a parent they
        // share is listed once.
        for (const std::string& one : missing)
            if (std::filesystem::is_directory(one))
                made.push_back(one);
    }
    return true;
}

bool MakeBatchSubfolder(const std::string& folder, bool& made, std::string& reason)
{
    // mkdir is tried without looking first: when several processes want the same folder, one of
    // them gets made = true, and the others find it in place and do not count it as theirs.
    made = ::mkdir(folder.c_str(), 0777) == 0;
    if (made)
        return true;
    // Saved at once, because the stat below may overwrite errno.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    reason = error == EEXIST ? "a file of that name is in its place" : std::strerror(error);
    return false;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the directories themselves, so a link or another spelling of one folder still
    // counts as the same.
    const bool same = std::filesystem::equivalent(a.empty() ? "." : a, b.empty() ? "." : b, ec);
    if (!ec)
        return same;
    // One of them does not exist yet: the same folder only if the names are.
    const auto normal = [](const std::string& path) {
        std::error_code error;
        // Links are resolved in the part of the path that exists, and the rest is normalized by
        // its text alone.
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path.empty() ? "." : path, error), error)
            .lexically_normal();
    };
    return normal(a) == normal(b);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {}, y {};
    // Equal device and inode numbers mean one file, whether it is reached by a hard link, a
    // symbolic link or another path. If either cannot be examined, the answer is false.
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool CopiesIntoTheFolderRead(const BatchParameters& p)
{
    // In this case the numbered copies become .tesu files in the very folder the sources are
    // listed from, so a later listing would find them as well. IsCopyName can recognize them by
    // name.
    return p.createMode == 1 && p.saveCopy && !p.sameName && SameFolder(p.bmpDir, p.tesuDir);
}

bool IsCopyName(const BatchParameters& p, const std::string& name)
{
    static const std::string kSuffix = ".tesu";
    // A name must be longer than prefix and suffix together, which leaves room for digits and
    // keeps the length subtraction below from wrapping.
    if (name.size() <= p.prefix.size() + kSuffix.size() || name.compare(0, p.prefix.size(), p.prefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    const std::string digits = name.substr(p.prefix.size(), name.size() - p.prefix.size() - kSuffix.size());
    // Any number of 19 digits fits in 64 bits, so stoull below cannot throw for overflow.
    if (digits.size() < 6 || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The number text as the run writes it: six digits at least, no other leading zeros.
    const std::uint64_t number = std::stoull(digits);
    // Since k starts at 1, the number must exceed the offset, which also keeps the subtraction
    // from wrapping. With offset 100, "000101" is picture 1, "000100" is no copy, and "0000101"
    // fails because it would be written as "000101".
    return number > p.offset && BatchNumberText(number - p.offset, p.offset) == digits;
}

bool InShard(const BatchParameters& p, std::uint64_t k)
{
    if (p.shardCount <= 1)
        return true;
    // Pictures are dealt out in turn, with shardIndex counting from 1: of 3 shards, the second
    // takes pictures 2, 5, 8 and so on.
    return (k - 1) % p.shardCount == p.shardIndex - 1;
}

std::uint64_t ShardPictureCount(const BatchParameters& p, std::uint64_t n)
{
    if (p.shardCount <= 1)
        return n;
    const std::uint64_t first = p.shardIndex;   // the shard's first picture number
    // For n = 10 and 3 shards, the first gets 9 / 3 + 1 = 4 pictures (1, 4, 7, 10) and the second
    // 8 / 3 + 1 = 3. The comparison keeps n - first from wrapping when the shard has none.
    return n < first ? 0 : (n - first) / p.shardCount + 1;
}

void PreviewSize(int marginMode, int& width, int& height)
{
    static constexpr int kSizes[5][2] = {{100, 100}, {100, 150}, {100, 133}, {150, 100}, {133, 100}};
    // A mode outside the table falls back to the square size instead of reading past the array.
    const int mode = marginMode >= 0 && marginMode < 5 ? marginMode : 0;
    width = kSizes[mode][0];
    height = kSizes[mode][1];
}

namespace {

// A count and its noun, in the singular for one: "1 picture", "2 pictures", "0 seconds".
std::string Counted(std::uint64_t count, const char* singular)
{
    return std::to_string(count) + " " + singular + (count == 1 ? "" : "s");
}

std::string MinutesAndSeconds(std::uint64_t seconds)
{
    return Counted(seconds / 60, "minute") + " " + Counted(seconds % 60, "second");
}

} // namespace

std::string TimeEstimateText(std::uint64_t n, std::uint64_t k, std::uint32_t elapsedMs, std::uint32_t totalMs)
{
    // (n - k) * elapsed fits in 64 bits for every count of pictures a run can hold.
    const std::uint64_t remaining = k == 0 ? 0 : (n - k) * static_cast<std::uint64_t>(elapsedMs) / (k * 1000);
    // The average time per picture is applied to those left, in whole seconds: n = 100, k = 20 and
    // 30000 ms give 80 * 30000 / 20000 = 120. The result is also 0 when less than a second is
    // left. k must not exceed n, or n - k would wrap.
    if (remaining == 0)
        return "done in " + MinutesAndSeconds(totalMs / 1000);
    // Exactly 60 is still given in seconds; 61 becomes "1 minute 1 second remaining".
    if (remaining <= 60)
        return Counted(remaining, "second") + " remaining";
    return MinutesAndSeconds(remaining) + " remaining";
}

std::string EndedText(const char* how, std::uint32_t totalMs)
{
    return std::string(how) + " after " + MinutesAndSeconds(totalMs / 1000);
}

std::string ReadyText()
{
    return "0 pictures ready";
}

std::string ReadyOfText(std::uint64_t done, std::uint64_t n)
{
    // The division rounds down, so 999 of 1000 shows 99% and 100% appears only once all are done.
    // An empty run counts as complete.
    const std::uint64_t percent = n == 0 ? 100 : done * 100 / n;
    return Counted(done, "picture") + " of " + std::to_string(n) + " ready (" + std::to_string(percent) + "%)";
}

bool ListTesuFiles(const std::string& directory, std::vector<TesuFileEntry>& files, std::string& reason)
{
    // Cleared before the folder is opened, so a failure leaves an empty list rather than that of
    // an earlier call.
    files.clear();
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!EndsWithTesu(name))
            continue;
        const std::string path = JoinPath(directory, name);
        struct stat info {};
        // A link counts as what it names; one that names nothing is listed, and its reading fails.
        if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            continue;
        // Entries come in the order readdir gives them, which is not sorted; OrderByWriteTime puts
        // them in order by the time stored here.
        files.push_back({path, static_cast<std::int64_t>(info.st_mtime)});
    }
    ::closedir(dir);
    return true;
}

void OrderByWriteTime(std::vector<TesuFileEntry>& files)
{
    // Times are in whole seconds, so files written close together often tie; the stable sort keeps
    // those in their listed order.
    std::stable_sort(files.begin(), files.end(),
                     [](const TesuFileEntry& a, const TesuFileEntry& b) { return a.writeTime < b.writeTime; });
}

namespace batchtext {

std::string MaximumResolution()
{
    return "Maximum resolution for x and y is " + std::to_string(kBatchMaxSide);
}
std::string MinimumResolution()
{
    return "Minimum resolution for x and y is 1";
}
std::string NoTypeSelected()
{
    return "No bitmap type selected: choose the type of the pictures";
}
std::string CannotCreateRandom()
{
    return "Can not create random expression";
}
std::string NoTesuFiles()
{
    return "No Tesu files in directory";
}
std::string ErrorLoading(const std::string& path)
{
    return "Error loading file \"" + path + "\"";
}
std::string CannotOpenForReading(const std::string& path)
{
    return "Can not open tesu file \"" + path + "\" for reading";
}
std::string CannotSaveBitmap(const std::string& path)
{
    return "Can not save bitmap \"" + path + "\"";
}
std::string CannotOpenForWriting(const std::string& path)
{
    return "Can not open tesu file \"" + path + "\" for writing";
}
std::string CannotCalculate(const std::string& path)
{
    return "Can not calculate bitmap \"" + path + "\"";
}

std::string CannotMakeFolder(const std::string& path)
{
    return "Can not make the folder \"" + path + "\"";
}
std::string CannotWriteManifest(const std::string& path)
{
    return "Can not write the manifest \"" + path + "\"";
}
std::string SkippedDull(std::uint64_t count)
{
    return "Skipped " + std::to_string(count) + (count == 1 ? " dull picture" : " dull pictures");
}

} // namespace batchtext
