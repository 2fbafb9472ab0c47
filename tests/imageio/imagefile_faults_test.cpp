// SaveImageFile under real write failures: a full disk (file size limit), read-only folders and bad paths.
#include "imagefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// A picture of pseudo-random pixels, which no encoder can make much smaller.
Raster NoisePicture(int width, int height, std::uint32_t seed)
{
    Raster raster(width, height);
    std::uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same pixels on each run.
            // The tests rely on this when they measure a picture first and save it afterwards.
            state = state * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after very short periods, so the lowest
            // eight are dropped. What is left is a 24-bit colour whose top byte is zero.
            raster.Pixel(x, y) = state >> 8;
        }
    return raster;
}

// The bytes SaveImageFile writes for the picture under the name's extension, made without any
// limit in a folder of their own; empty when the save fails.
std::string EncodedBytes(const Raster& picture, const std::string& extension)
{
    TempFolder scratch{"tesu-imagefile-faults"};
    const std::string path = scratch.File("measure" + extension);
    if (scratch.Path().empty() || SaveImageFile(picture, path) != kSaveOk)
        return std::string();
    return ReadFile(path);
}

// Puts a status into words for failure messages. The order of the tests matters: success first,
// then the positive codes below kChildSetupFailed, which come from the save itself, then the
// failed setup. Whatever is left over counts as an abnormal end.
std::string DescribeChild(int status)
{
    if (status == kSaveOk)
        return "saved";
    if (status > 0 && status < kChildSetupFailed)
        return "failed with code " + std::to_string(status);
    if (status == kChildSetupFailed)
        return "the file size limit could not be set";
    return "the child did not end normally (killed by a signal?)";
}

// SaveImageFile(picture, path) in a child under the limit; its status, or what went wrong.
int SaveUnderLimit(rlim_t limit, const Raster& picture, const std::string& path)
{
    // The limit applies to a whole process, so it is lowered in a child; the test itself can go on
    // writing files and comparing them without being bound by it.
    return RunWithFileSizeLimit(limit, [&] { return SaveImageFile(picture, path); });
}

::testing::AssertionResult IsFailureCode(int status)
{
    // Three codes count alike, because the callers ask that the save fails in an orderly way and
    // not at which step. Success, a missing format, an empty raster and a child that died are
    // rejected, with the status described in the message.
    if (status == kSaveEncodeFailed || status == kSaveCannotCreate || status == kSaveCannotReplace)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << DescribeChild(status);
}

const char* const kExtensions[] = {".bmp", ".png", ".jpg", ".ppm"};

} // namespace

TEST(SaveImageFileFullDisk, FailureKeepsTheFormerPictureAndLeavesNoTemporaryFile)
{
    const Raster picture = NoisePicture(160, 160, 7);
    // The limit lies between the two pictures: the 3 x 2 one fits, while the pixels of the 160 x
    // 160 one take 160 * 160 * 3 = 76800 bytes as a bitmap even at three bytes a pixel. Noise
    // keeps the compressed types large as well.
    const rlim_t limit = 4096;
    for (const char* extension : kExtensions) {
        SCOPED_TRACE(extension);
        // The former picture is a real one of the same type, smaller than the limit.
        const std::string former = EncodedBytes(NoisePicture(3, 2, 11), extension);
        ASSERT_FALSE(former.empty());
        // Checks the premise of the test by asking for more than 8192 bytes. Without it, an
        // encoder that squeezed the picture below the limit would look like a fault in how the
        // save handles errors.
        ASSERT_GT(EncodedBytes(picture, extension).size(), 2 * limit) << "the picture must not fit under the limit";
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(existing ? "over an existing picture" : "as a new file");
            TempFolder folder{"tesu-imagefile-faults"};
            ASSERT_FALSE(folder.Path().empty());
            const std::string path = folder.File(std::string("picture") + extension);
            if (existing)
                WriteFile(path, former);
            // Taken after the former picture is in place, so an equal listing after the save means
            // that its entry is still there and that nothing was added. For a new file the listing
            // is empty both times.
            const std::vector<std::string> before = FolderEntries(folder.Path());

            EXPECT_TRUE(IsFailureCode(SaveUnderLimit(limit, picture, path)));
            if (existing)
                EXPECT_TRUE(HoldsBytes(path, former));
            else
                EXPECT_FALSE(fs::exists(path));
            EXPECT_EQ(FolderEntries(folder.Path()), before);
        }
    }
}

TEST(SaveImageFileFullDisk, TheLastByteDecides)
{
    // Each picture under a limit of exactly its encoded length is saved; one byte less fails.
    struct Case {
        const char* what;
        Raster picture;
    };
    const Case cases[] = {
        {"1x1 picture", Raster(1, 1, PackRgb(200, 100, 50))},
        {"96x96 picture", NoisePicture(96, 96, 3)},
    };
    for (const Case& c : cases) {
        for (const char* extension : kExtensions) {
            SCOPED_TRACE(std::string(c.what) + " as " + extension);
            const std::string bytes = EncodedBytes(c.picture, extension);
            ASSERT_FALSE(bytes.empty());
            const std::string former = "an earlier picture";
            // RLIMIT_FSIZE is the largest size a file may reach. If the encoded picture has 100
            // bytes, a limit of 100 lets it through and a limit of 99 stops it at the last byte.
            // The test therefore needs an encoder that gives the same bytes on each run.
            for (const rlim_t limit : {rlim_t(bytes.size()) - 1, rlim_t(bytes.size())}) {
                const bool fits = limit == bytes.size();
                SCOPED_TRACE("limit " + std::to_string(limit) + " for " + std::to_string(bytes.size()) + " bytes");
                TempFolder folder{"tesu-imagefile-faults"};
                ASSERT_FALSE(folder.Path().empty());
                const std::string name = std::string("picture") + extension;
                const std::string path = folder.File(name);
                WriteFile(path, former);

                const int status = SaveUnderLimit(limit, c.picture, path);
                if (fits) {
                    EXPECT_EQ(status, kSaveOk) << DescribeChild(status);
                    EXPECT_TRUE(HoldsBytes(path, bytes));
                } else {
                    EXPECT_TRUE(IsFailureCode(status));
                    EXPECT_TRUE(HoldsBytes(path, former));
                }
                // The same listing is right for both outcomes: the one file was either replaced or
                // kept, and no temporary file lies beside it.
                EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{name});
            }
        }
    }
}

TEST(SaveImageFileUnwritable, ReadOnlyFolderKeepsEverything)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const Raster picture = NoisePicture(5, 4, 1);
    for (const char* extension : kExtensions) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(extension) + (existing ? " over an existing picture" : " as a new file"));
            TempFolder folder{"tesu-imagefile-faults"};
            ASSERT_FALSE(folder.Path().empty());
            const std::string path = folder.File(std::string("picture") + extension);
            const std::string former = EncodedBytes(NoisePicture(2, 2, 9), extension);
            if (existing)
                WriteFile(path, former);
            const std::vector<std::string> before = FolderEntries(folder.Path());
            // Declared outside the block so that the result outlives readOnly, whose scope covers
            // just the save and the listing.
            int status = kSaveOk;
            {
                ReadOnlyFolder readOnly(folder.Path());
                ASSERT_TRUE(readOnly.Done());
                // An existing picture is itself still writable here, so writing straight into it
                // would succeed. The test demands a failure all the same: the save must not fall
                // back to overwriting the former picture in place when the folder takes no new
                // entry.
                status = SaveImageFile(picture, path);
                EXPECT_EQ(FolderEntries(folder.Path()), before);
            }
            EXPECT_TRUE(IsFailureCode(status));
            if (existing)
                EXPECT_TRUE(HoldsBytes(path, former));
            else
                EXPECT_FALSE(fs::exists(path));
        }
    }
}

TEST(SaveImageFileUnwritable, ParentThatIsAFileFails)
{
    TempFolder folder{"tesu-imagefile-faults"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string plain = EncodedBytes(NoisePicture(2, 2, 5), ".bmp");
    ASSERT_FALSE(plain.empty());
    WriteFile(folder.File("plain.bmp"), plain);
    // Each name uses the regular file plain.bmp as a folder. The second goes one level deeper, and
    // in the third the file name consists of nothing but an extension, which is still enough to
    // choose an image type.
    const char* names[] = {"plain.bmp/picture.bmp", "plain.bmp/sub/picture.png", "plain.bmp/.jpg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SaveImageFile(NoisePicture(4, 4, 2), folder.File(name)), kSaveCannotCreate);
        EXPECT_TRUE(HoldsBytes(folder.File("plain.bmp"), plain));
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"plain.bmp"});
    }
}

TEST(SaveImageFileUnwritable, NameLongerThanTheFileSystemAllows)
{
    TempFolder folder{"tesu-imagefile-faults"};
    ASSERT_FALSE(folder.Path().empty());
    long nameMax = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both for an error and for a file system without a fixed limit; NAME_MAX
    // then serves as the length to exceed.
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const std::string kept = EncodedBytes(NoisePicture(2, 2, 4), ".png");
    ASSERT_FALSE(kept.empty());
    WriteFile(folder.File("kept.png"), kept);
    for (const char* extension : kExtensions) {
        for (const long length : {nameMax + 1, nameMax + 30}) {
            SCOPED_TRACE(std::string(extension) + ", name of " + std::to_string(length) + " characters");
            // The length includes the extension. With a limit of 255 and ".png", the first name is
            // 252 letters and 4 characters of extension, 256 in all, just one too long.
            const std::string name =
                std::string(static_cast<std::size_t>(length) - std::string(extension).size(), 'n') + extension;
            EXPECT_TRUE(IsFailureCode(SaveImageFile(NoisePicture(4, 4, 8), folder.File(name))));
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"kept.png"});
            EXPECT_TRUE(HoldsBytes(folder.File("kept.png"), kept));
        }
    }
}

TEST(SaveImageFileLinks, WritesTheTargetAndKeepsTheLink)
{
    const Raster picture = NoisePicture(6, 5, 12);
    const std::string bytes = EncodedBytes(picture, ".png");
    ASSERT_FALSE(bytes.empty());
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over an existing picture" : "link to a picture not yet made");
        TempFolder folder{"tesu-imagefile-faults"};
        ASSERT_FALSE(folder.Path().empty());
        fs::create_directory(folder.Path() / "real");
        const std::string target = folder.File("real/picture.png");
        if (existing)
            WriteFile(target, "an earlier picture");
        // The link text is relative, so it is resolved from the folder that holds the link and not
        // from the working directory. When no picture exists yet the link dangles, and the save
        // has to create the file it points to.
        ASSERT_EQ(::symlink("real/picture.png", folder.File("link.png").c_str()), 0);

        std::string reason;
        EXPECT_EQ(SaveImageFile(picture, folder.File("link.png"), WritableImageFormats(), reason), kSaveOk) << reason;
        // A rename onto the name of the link would put a regular file in its place; this check and
        // the next one tell that apart from a save that follows the link.
        EXPECT_TRUE(fs::is_symlink(folder.File("link.png")));
        EXPECT_TRUE(HoldsBytes(target, bytes));
        // Both folders are listed because a temporary file could be left beside the link as well
        // as beside the target.
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.png", "real"}));
        EXPECT_EQ(FolderEntries(folder.Path() / "real"), std::vector<std::string>{"picture.png"});
    }
}

TEST(SaveImageFileUnwritable, ReadOnlyPictureIsRefusedWithTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder folder{"tesu-imagefile-faults"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("locked.bmp");
    WriteFile(path, "an earlier picture");
    // Only the file is locked while its folder stays writable, so a rename over it would succeed
    // in spite of mode 0444. The refusal expected below therefore has to come from regarding the
    // permission of the file itself.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::symlink("locked.bmp", folder.File("link.bmp").c_str()), 0);
    for (const std::string& name : {path, folder.File("link.bmp")}) {
        SCOPED_TRACE(name);
        std::string reason;
        EXPECT_EQ(SaveImageFile(NoisePicture(3, 3, 1), name, WritableImageFormats(), reason), kSaveCannotCreate);
        // The expected text is taken from strerror because its wording belongs to the C library
        // and can differ between systems.
        EXPECT_EQ(reason, std::strerror(EACCES));
        EXPECT_TRUE(HoldsBytes(path, "an earlier picture"));
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"link.bmp", "locked.bmp"}));
    }
}

TEST(SaveImageFileUnwritable, ReasonsNameTheCause)
{
    TempFolder folder{"tesu-imagefile-faults"};
    ASSERT_FALSE(folder.Path().empty());
    WriteFile(folder.File("plain"), "a file");
    fs::create_directory(folder.Path() / "taken.png");
    const std::string fifo = folder.File("pipe.bmp");
    // Opening a FIFO for writing waits for a reader, and none comes here. A save that opened it in
    // the ordinary way would hang instead of returning a reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string name;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {folder.File("missing/picture.bmp"), kSaveCannotCreate, std::strerror(ENOENT)},
        {folder.File("plain/picture.bmp"), kSaveCannotCreate, std::strerror(ENOTDIR)},
        {folder.File("taken.png"), kSaveCannotCreate, std::strerror(EISDIR)},
        {fifo, kSaveCannotCreate, "Not a regular file"},
        {folder.File("picture.foo"), kSaveNoFormat, "no image type has the extension \".foo\""},
        {folder.File("picture"), kSaveNoFormat, "the name has no extension to choose an image type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_EQ(SaveImageFile(NoisePicture(3, 3, 1), c.name, WritableImageFormats(), reason), c.status);
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(SaveImageFileFullDisk, ReasonIsTheWriteError)
{
    // The pixels take 64 * 64 * 3 = 12288 bytes even at three bytes each, far more than the limit
    // of 1000, so the write has to break off.
    const Raster picture = NoisePicture(64, 64, 5);
    TempFolder folder{"tesu-imagefile-faults"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.File("picture.bmp");
    // The child reports whether the reason was the text of EFBIG.
    const int status = RunWithFileSizeLimit(1000, [&] {
        std::string reason;
        const int saved = SaveImageFile(picture, path, WritableImageFormats(), reason);
        // The comparison is made in the child because the reason lives in its memory; only a small
        // status number comes back to the test.
        return saved == kSaveEncodeFailed && reason == std::strerror(EFBIG) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // No picture was there before, so the folder must end up empty, with neither a partial picture
    // nor a temporary file.
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}
