// Reading files and streams within the size bound, and writing through symbolic links.
#include "fileio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// Checks that reading a whole file or stream stops at a byte bound, that saving replaces a file's
// contents while the links to it survive, and that refusals carry an exact error text. Tests that
// touch files work in a TempFolder of their own and look at what is left there afterwards. File
// reads that might never end run in a child process, and the stream reads use pipes filled
// beforehand. kFormer and kNew are the contents before and after a save, so comparing a file with
// them tells whether the write took place.
constexpr const char* kFormer = "rgb[X[],Y[],BW[-1.000000]]";
constexpr const char* kNew = "sin[BW[0.500000]]";

// A file of `size` bytes that takes no room on the disk (all zero bytes).
bool MakeSparseFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    // Extending the empty file leaves a hole that reads as zeros, which is why even 8 GiB needs no
    // space. The result is kept so that the descriptor is closed on failure too.
    const bool done = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return done;
}

// ReadWholeFile in a child that is killed after two seconds, so that a read that blocks or
// runs on fails the test instead of hanging it. The child's status: 0 refused with `reason`,
// 1 refused with another reason, 2 accepted, -1 killed.
int RefusalInChild(const std::string& path, const std::string& reason)
{
    return RunWithFileSizeLimit(RLIM_INFINITY, [&] {
        ::alarm(2);
        std::string bytes, error;
        // SIGALRM ends a process by default, even one blocked in a read, so a hanging call never
        // reaches a return value.
        if (ReadWholeFile(path, bytes, error))
            return 2;
        // A refusal that leaves bytes behind also counts as 1, even when the reason matches.
        return error == reason && bytes.empty() ? 0 : 1;
    });
}

} // namespace

TEST(PathParts, FolderAndFileName)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // A bare name gives "." and a file in the root gives "/", so the folder is never empty; a
    // trailing slash gives an empty name.
    const Case cases[] = {
        {"out/00001/TesuPic000011.bmp", "out/00001", "TesuPic000011.bmp"},
        {"TesuPic000011.bmp", ".", "TesuPic000011.bmp"},
        {"/TesuPic000011.bmp", "/", "TesuPic000011.bmp"},
        {"a/b/", "a/b", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    }
}

TEST(ReadWholeFile, ReadsAFileUpToTheBound)
{
    TempFolder folder{"tesu-fileio"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("a.tesu");
    // 65536 and 65537 lie on both sides of 64 KiB, and 200000 equals the bound passed below, which
    // shows that the bound itself is still accepted.
    const std::size_t sizes[] = {0, 1, 65536, 65537, 200000};
    for (const std::size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string text(size, 'x');
        // The letters repeat every 26 bytes, which does not divide 65536 (remainder 16, the letter
        // 'q'), so a lost or repeated 64 KiB block would change the text.
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>('a' + i % 26);
        WriteFile(path, text);
        std::string bytes, error;
        ASSERT_TRUE(ReadWholeFile(path, bytes, error, 200000)) << error;
        EXPECT_EQ(bytes, text);
    }
}

TEST(ReadWholeFile, LargerFilesAreRefusedBeforeReading)
{
    static_assert(kMaxExpressionFileBytes == 4u << 20, "the bound that the documentation names");
    TempFolder folder{"tesu-fileio"};
    ASSERT_FALSE(folder.Path().empty());
    struct Case {
        off_t size;
        bool accepted;
    };
    const off_t bound = static_cast<off_t>(kMaxExpressionFileBytes);
    // The cast comes before the shift because 8 << 30 is 8589934592, too large for a 32-bit int.
    const Case cases[] = {{bound, true}, {bound + 1, false}, {off_t(400) << 20, false}, {off_t(8) << 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = folder.File("big.tesu");
        ASSERT_TRUE(MakeSparseFile(path, c.size));
        // The clock starts once the file exists, so making it does not count towards the 200 ms.
        const auto start = std::chrono::steady_clock::now();
        std::string bytes, error;
        const bool read = ReadWholeFile(path, bytes, error);
        EXPECT_EQ(read, c.accepted) << error;
        if (c.accepted) {
            EXPECT_EQ(bytes.size(), static_cast<std::size_t>(c.size));
        } else {
            EXPECT_EQ(error, "File too large (more than 4 MiB)");
            EXPECT_TRUE(bytes.empty());
            // Refused from its size alone: reading gigabytes of zeros would take seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        }
    }
}

TEST(ReadWholeFile, OnlyRegularFilesAreRead)
{
    TempFolder folder{"tesu-fileio"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder.File("pipe.tesu");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder.File("missing.tesu");
    // Directories and missing paths are expected to give the system's own message, other things
    // that are not regular files a fixed sentence.
    struct Case {
        std::string path;
        std::string reason;
    };
    // A pipe that nobody writes would block the read; /dev/zero would never end.
    const Case cases[] = {
        {fifo, "Not a regular file"},
        {"/dev/zero", "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {folder.Path().string(), std::strerror(EISDIR)},
        {missing, std::strerror(ENOENT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // /dev/null ends at once, so reading it by mistake would show as 2 (accepted), not as a
        // killed child.
        EXPECT_EQ(RefusalInChild(c.path, c.reason), 0);
    }
}

TEST(ReadWholeStream, StopsOncePastTheBound)
{
    struct Case {
        std::size_t written;
        std::size_t bound;
        bool accepted;
    };
    const Case cases[] = {{0, 100, true}, {100, 100, true}, {101, 100, false}, {1000, 100, false}, {40000, 65536, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.written) + " bytes, bound " + std::to_string(c.bound));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string text(c.written, 'q');
        std::string error;
        // Nothing reads the pipe yet, so the whole text must fit in its buffer or this write
        // blocks for good. The largest case, 40000 bytes, fits the usual 65536 on Linux.
        ASSERT_TRUE(WriteWholeStream(fds[1], text, error)) << error;
        ::close(fds[1]);
        std::string bytes;
        // The write end is already closed here; while it stayed open, a read within the bound
        // would wait for more bytes instead of meeting the end.
        EXPECT_EQ(ReadWholeStream(fds[0], bytes, error, c.bound), c.accepted) << error;
        if (c.accepted) {
            EXPECT_EQ(bytes, text);
        } else {
            EXPECT_EQ(error, "File too large (more than " + std::to_string(c.bound) + " bytes)");
            EXPECT_TRUE(bytes.empty());
            // No more than one byte past the bound was taken from the stream.
            char rest[2000];
            // With 1000 bytes written and a bound of 100, 101 were taken and 899 remain; with 101
            // written the read returns 0, the end of the stream.
            const ssize_t left = ::read(fds[0], rest, sizeof rest);
            EXPECT_EQ(left, static_cast<ssize_t>(c.written - c.bound - 1));
        }
        ::close(fds[0]);
    }
}

TEST(WriteWholeStream, FullDeviceIsReported)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    std::string error;
    EXPECT_FALSE(WriteWholeStream(fd, kNew, error));
    EXPECT_EQ(error, std::strerror(ENOSPC));
    ::close(fd);
}

TEST(WriteFileAtomically, WritesThroughSymbolicLinks)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;   // link name, what it points to
        std::string target;                                       // written file, relative to the folder
        bool targetExists;
    };
    const Case cases[] = {
        {"relative link", {{"a.tesu", "real.tesu"}}, "real.tesu", true},
        {"link into another folder", {{"a.tesu", "sub/real.tesu"}}, "sub/real.tesu", true},
        {"link to a parent folder", {{"sub/a.tesu", "../real.tesu"}}, "real.tesu", true},
        {"chain of two links", {{"a.tesu", "b.tesu"}, {"b.tesu", "sub/real.tesu"}}, "sub/real.tesu", true},
        {"link whose target does not exist yet", {{"a.tesu", "sub/new.tesu"}}, "sub/new.tesu", false},
        {"absolute link", {{"a.tesu", "@/sub/real.tesu"}}, "sub/real.tesu", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder{"tesu-fileio"};
        ASSERT_FALSE(folder.Path().empty());
        fs::create_directory(folder.Path() / "sub");
        const std::string target = folder.File(c.target);
        if (c.targetExists) {
            WriteFile(target, kFormer);
            // Setting the mode explicitly makes it independent of the umask, for the check below
            // that the replacement keeps it.
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }
        for (const auto& [name, pointee] : c.links) {
            // '@' stands for the test folder, whose path is known only at run time:
            // "@/sub/real.tesu" becomes that path followed by "/sub/real.tesu".
            const std::string to = pointee[0] == '@' ? folder.Path().string() + pointee.substr(1) : pointee;
            // A relative target is resolved from the link's own folder, so "../real.tesu" inside
            // sub means real.tesu one level up.
            ASSERT_EQ(::symlink(to.c_str(), folder.File(name).c_str()), 0);
        }
        const std::string path = folder.File(c.links.front().first);
        std::string error;
        ASSERT_TRUE(WriteFileAtomically(path, kNew, error)) << error;
        EXPECT_EQ(ReadFile(target), kNew);
        // Renaming the new file onto the link's name would turn the link into a regular file.
        for (const auto& link : c.links)
            EXPECT_TRUE(fs::is_symlink(folder.File(link.first))) << link.first;
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        if (c.targetExists) {
            EXPECT_EQ(info.st_mode & 0777, 0640u);
        }
        // The temporary file was made beside the target and is gone.
        for (const fs::path& place : {folder.Path(), folder.Path() / "sub"})
            for (const std::string& name : FolderEntries(place))
                EXPECT_EQ(name.find(".tesu-save"), std::string::npos) << place << "/" << name;
    }
}

TEST(WriteFileAtomically, RefusesWhatMayNotBeReplaced)
{
    TempFolder folder{"tesu-fileio"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string fifo = folder.File("pipe.tesu");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder.Path() / "dir.tesu");
    ASSERT_EQ(::symlink("loop2.tesu", folder.File("loop1.tesu").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.tesu", folder.File("loop2.tesu").c_str()), 0);
    ASSERT_EQ(::symlink("dir.tesu", folder.File("to-dir.tesu").c_str()), 0);
    // Taken after all the setup, so any entry a refused write adds or removes shows as a
    // difference.
    const std::vector<std::string> before = FolderEntries(folder.Path());
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {fifo, "Not a regular file"},
        {folder.File("dir.tesu"), std::strerror(EISDIR)},
        {folder.File("to-dir.tesu"), std::strerror(EISDIR)},
        {folder.File("loop1.tesu"), std::strerror(ELOOP)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // Starting from None proves that the call itself reported Create.
        WriteStep step = WriteStep::None;
        EXPECT_FALSE(WriteFileAtomically(c.path, kNew, error, &step));
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(step, WriteStep::Create);
        EXPECT_EQ(FolderEntries(folder.Path()), before);
    }
    struct stat info {};
    // lstat looks at the entry itself, to show that the pipe was not replaced by a file.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(WriteFileAtomically, RefusesAReadOnlyFileAndItsLink)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder folder{"tesu-fileio"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.File("locked.tesu");
    WriteFile(file, kFormer);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(::symlink("locked.tesu", folder.File("link.tesu").c_str()), 0);
    for (const std::string& path : {file, folder.File("link.tesu")}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(path, kNew, error));
        // Renaming over a file needs write permission on the folder, not on the file, so the 0444
        // mode must be respected separately.
        EXPECT_EQ(error, std::strerror(EACCES));
        EXPECT_EQ(ReadFile(file), kFormer);
        EXPECT_TRUE(fs::is_symlink(folder.File("link.tesu")));
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.tesu", "locked.tesu"}));
    }
}
