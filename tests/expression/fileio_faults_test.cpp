// WriteFileAtomically under real write failures: a full disk (file size limit), read-only folders and bad paths.
#include "fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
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

// A ".tesu" text of `depth` nested "sin" nodes around a constant, as the writer writes it.
std::string NestedTesuText(int depth)
{
    // The length is 5 * depth + 12 bytes: four for each "sin[", one for each closing bracket and
    // twelve for the constant. The limits in the tests build on this; depth 2000 gives 10012
    // bytes.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "sin[";
    text += "BW[0.500000]";
    text.append(static_cast<std::size_t>(depth), ']');
    return text;
}

// Used as the former content of files; it differs from any nested text, so a file that was
// replaced by mistake shows.
constexpr const char* kDefaultExpression = "rgb[X[],Y[],BW[-1.000000]]";

// What the child that calls WriteFileAtomically reports through its exit status.
enum ChildResult : int {
    kWritten = 0,           // returned true
    kFailedFileTooLarge = 1, // returned false with the text of EFBIG
    kFailedOtherText = 2,   // returned false with another text
    kFailedNoText = 3,      // returned false without a text
    kChildSetupFailed = 4,  // the limit could not be set
};

// Turns the child's result into words for a failed expectation, where the bare number would say
// little.
std::string DescribeChild(int status)
{
    switch (status) {
    case kWritten: return "written";
    case kFailedFileTooLarge: return "failed with \"File too large\"";
    case kFailedOtherText: return "failed with another error text";
    case kFailedNoText: return "failed without an error text";
    case kChildSetupFailed: return "the file size limit could not be set";
    case -1: return "the child did not end normally (killed by a signal?)";
    default: return "unexpected exit status " + std::to_string(status);
    }
}

// WriteFileAtomically(path, text) in a child under the limit; the outcome as a ChildResult.
int WriteUnderLimit(rlim_t limit, const std::string& path, const std::string& text)
{
    // A file size limit holds for a whole process, so a child takes it and the test program itself
    // can go on writing. Only a number comes back from the child, which is why the error text is
    // compared in there and reduced to a ChildResult.
    return RunWithFileSizeLimit(limit, [&] {
        std::string error;
        if (WriteFileAtomically(path, text, error))
            return int(kWritten);
        if (error.empty())
            return int(kFailedNoText);
        return int(error == std::strerror(EFBIG) ? kFailedFileTooLarge : kFailedOtherText);
    });
}

} // namespace

// Each case writes a text that cannot fit under its limit, then checks that the folder looks just
// as it did before: same content, same entries.
TEST(WriteFileAtomicallyFullDisk, FailureKeepsTheFormerFileAndLeavesNoTemporaryFile)
{
    struct Case {
        const char* what;
        // Kept apart from an empty string: nullopt means that there was no file, and then none may
        // appear.
        std::optional<std::string> former;   // the file's content before, or none
        std::string text;
        rlim_t limit;
    };
    const std::string big = NestedTesuText(2000);
    // The cases vary how far the write gets before it fails, from no byte at all to all but the
    // last of 10012, and what stood there before. The former file of equal length is there because
    // a comparison of sizes alone would miss a replacement.
    const Case cases[] = {
        {"text far beyond the limit over a default expression", std::string(kDefaultExpression), big, 4096},
        {"text one byte beyond the limit", std::string(kDefaultExpression), big, big.size() - 1},
        {"former file larger than the limit", NestedTesuText(3000), big, 4096},
        {"former file of the same length", std::string(big.size(), 'x'), big, 1000},
        {"empty former file", std::string(), big, 100},
        {"no former file", std::nullopt, big, 4096},
        {"megabytes of text, written in several pieces", std::string(kDefaultExpression), NestedTesuText(200000),
         65536},
        {"limit of zero bytes", std::string(kDefaultExpression), NestedTesuText(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the table itself: a text that fits under its limit would be written, and the case
        // would test nothing.
        ASSERT_GT(c.text.size(), c.limit);
        TempFolder folder{"tesu-fileio-faults"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("picture.tesu");
        if (c.former)
            WriteFile(path, *c.former);
        // Listed after the former file is in place, so the later comparison finds a lost file as
        // well as a temporary one left behind.
        const std::vector<std::string> before = FolderEntries(folder.Path());

        const int result = WriteUnderLimit(c.limit, path, c.text);
        EXPECT_EQ(result, kFailedFileTooLarge) << DescribeChild(result);
        if (c.former)
            EXPECT_EQ(ReadFile(path), *c.former);
        else
            EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(FolderEntries(folder.Path()), before);
    }
}

TEST(WriteFileAtomicallyFullDisk, TextWithinTheLimitIsWritten)
{
    struct Case {
        const char* what;
        std::string text;
        rlim_t limit;
    };
    const std::string text = NestedTesuText(500);
    // A limit equal to the length must be enough: depth 500 gives 2512 bytes, tried under 2512 and
    // 2513. Empty text writes no byte, so even a limit of zero does not stop it.
    const Case cases[] = {
        {"empty text under a limit of zero", std::string(), 0},
        {"text of exactly the limit", text, text.size()},
        {"text one byte under the limit", text, text.size() + 1},
        {"default expression under a limit of its length", kDefaultExpression, std::strlen(kDefaultExpression)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder{"tesu-fileio-faults"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("picture.tesu");
        // The former file is longer than the new text, so a truncated or merged file shows.
        WriteFile(path, NestedTesuText(900));

        const int result = WriteUnderLimit(c.limit, path, c.text);
        EXPECT_EQ(result, kWritten) << DescribeChild(result);
        EXPECT_EQ(ReadFile(path), c.text);
        // The target is the one entry left, so the temporary file is gone after a success too.
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"picture.tesu"});
    }
}

TEST(WriteFileAtomicallyFullDisk, TheLastByteDecides)
{
    // The same write under a limit of its length and of one byte less: only the limit differs.
    const std::string text = NestedTesuText(123);
    const std::string former = kDefaultExpression;
    struct Case {
        rlim_t limit;
        int expected;
        // A reference to text or former below, both of which outlive the table.
        const std::string& content;
    };
    // Depth 123 gives 627 bytes. Under 626 the last byte is refused and the former content stays;
    // under 627 the whole text is there.
    const Case cases[] = {
        {text.size() - 1, kFailedFileTooLarge, former},
        {text.size(), kWritten, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " for " + std::to_string(text.size()) + " bytes");
        TempFolder folder{"tesu-fileio-faults"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("a.tesu");
        WriteFile(path, former);
        const int result = WriteUnderLimit(c.limit, path, text);
        EXPECT_EQ(result, c.expected) << DescribeChild(result);
        EXPECT_EQ(ReadFile(path), c.content);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.tesu"});
    }
}

TEST(WriteFileAtomicallyUnwritable, ReadOnlyFolderKeepsEverything)
{
    // The superuser may write to a read-only folder, so the failure expected here would not occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::optional<std::string> formers[] = {std::string(kDefaultExpression), std::nullopt};
    for (const auto& former : formers) {
        SCOPED_TRACE(former ? "over an existing file" : "as a new file");
        TempFolder folder{"tesu-fileio-faults"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("a.tesu");
        if (former)
            WriteFile(path, *former);
        const std::vector<std::string> before = FolderEntries(folder.Path());
        std::string error;
        {
            // The inner block ends this object before the checks that follow and before TempFolder
            // cleans up, which needs a writable folder to remove the entries.
            ReadOnlyFolder readOnly(folder.Path());
            ASSERT_TRUE(readOnly.Done());
            // The existing file is not itself made read-only; the write fails because the folder
            // takes no new entry, and the text goes through a temporary file first.
            EXPECT_FALSE(WriteFileAtomically(path, NestedTesuText(10), error));
            EXPECT_EQ(FolderEntries(folder.Path()), before);
        }
        EXPECT_EQ(error, std::strerror(EACCES));
        if (former)
            EXPECT_EQ(ReadFile(path), *former);
        else
            EXPECT_FALSE(fs::exists(path));
    }
}

TEST(WriteFileAtomicallyUnwritable, ParentThatIsAFileFails)
{
    TempFolder folder{"tesu-fileio-faults"};
    ASSERT_FALSE(folder.Path().empty());
    WriteFile(folder.File("plain.tesu"), kDefaultExpression);
    // Each name uses a plain file as if it were a folder: directly, two levels deep, and with
    // nothing after the slash.
    const char* names[] = {"plain.tesu/a.tesu", "plain.tesu/sub/a.tesu", "plain.tesu/"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(folder.File(name), NestedTesuText(3), error));
        EXPECT_EQ(error, std::strerror(ENOTDIR));
        // The file standing in the way must keep its content, whatever was tried beneath it.
        EXPECT_EQ(ReadFile(folder.File("plain.tesu")), kDefaultExpression);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"plain.tesu"});
    }
}

TEST(WriteFileAtomicallyUnwritable, NameLongerThanTheFileSystemAllows)
{
    TempFolder folder{"tesu-fileio-faults"};
    ASSERT_FALSE(folder.Path().empty());
    // pathconf gives -1 when it has no limit to report or fails, and then the constant from the
    // system headers is used.
    long nameMax = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    WriteFile(folder.File("kept.tesu"), kDefaultExpression);
    // The temporary file has a short name of its own and is made; only the rename fails.
    struct Case {
        // The length of the whole name, ending included.
        long length;
        bool written;
    };
    const Case cases[] = {{nameMax + 1, false}, {nameMax + 40, false}, {nameMax, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("name of " + std::to_string(c.length) + " characters");
        // Five characters go to ".tesu". With a limit of 255, the longest name allowed is 250
        // times "n" plus the ending, and one more "n" is too many.
        const std::string name = std::string(static_cast<std::size_t>(c.length) - 5, 'n') + ".tesu";
        const std::string text = NestedTesuText(4);
        std::string error;
        const bool written = WriteFileAtomically(folder.File(name), text, error);
        EXPECT_EQ(written, c.written) << error;
        std::vector<std::string> expected{"kept.tesu"};
        if (c.written) {
            EXPECT_EQ(ReadFile(folder.File(name)), text);
            expected.push_back(name);
            // The lists are compared element by element, so the expected names are put in sorted
            // order first.
            std::sort(expected.begin(), expected.end());
        } else {
            EXPECT_EQ(error, std::strerror(ENAMETOOLONG));
        }
        EXPECT_EQ(FolderEntries(folder.Path()), expected);
        EXPECT_EQ(ReadFile(folder.File("kept.tesu")), kDefaultExpression);
        // The overload with an error code does not throw, which matters for the names that are too
        // long to exist. Removing the file leaves just kept.tesu for the next round.
        std::error_code ec;
        fs::remove(folder.File(name), ec);
    }
}
