// The batch engine when files cannot be written or read: the message, the stop, and nothing half-written.
#include "batchdriver.h"

#include "filetesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace batchtesting;
using namespace filetesting;

// Fixture for runs that must fail. Each test hands the engine a folder or a source file it can't
// use, lets the run end, then reads LastEnd and the messages the host collected. GoogleTest builds
// a new fixture for each test, so the messages start out empty.
class BatchFaults : public ::testing::Test {
protected:
    TempFolder dir{"tesu-batch-faults"};
    Rig rig{99};

    // A folder that cannot exist: its parent is a regular file (root may write anywhere else).
    std::string Impossible(const std::string& name)
    {
        // Opening a path below a regular file fails with ENOTDIR, the "Not a directory" reason
        // expected by the first test. Removing a folder's permissions wouldn't do, since root gets
        // past them.
        WriteFile(dir.File("plain"), "a file, not a folder");
        return dir.File("plain") + "/" + name;
    }
    // Create's result isn't looked at, because the tests judge by LastEnd and the messages. A
    // failing ASSERT leaves only this helper, and the calling test goes on to its own checks.
    void RunOnce(const BatchParameters& p)
    {
        rig.engine.Create(p);
        ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    }
};

// Three pictures are asked for, yet one message and one failure are expected: the first error ends
// the run instead of being repeated for pictures 2 and 3.
TEST_F(BatchFaults, PictureFolderThatCannotBeWrittenStopsAtTheFirstPicture)
{
    TempFolder tesu{"tesu-batch-faults-tesu"};
    const std::string bmp = Impossible("pictures");
    RunOnce(SmallRun(tesu.Path().string(), bmp, 3));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Failed);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Can not save bitmap \"" + bmp + "/TesuPic000001.bmp\"");
    EXPECT_EQ(rig.host.messages[0].caption, "TESU");
    EXPECT_EQ(rig.host.messages[0].reason, "Not a directory");
    // The picture is lost, and its ".tesu" file is not written either.
    EXPECT_TRUE(FolderEntries(tesu.Path()).empty());
    EXPECT_EQ(rig.engine.FailedCount(), 1u);
    // The feedback must be unlocked after a failure too, as it is after a normal end.
    EXPECT_FALSE(rig.engine.Feedback().locked);
}

// The bitmap is written before its ".tesu" file, so the bitmap of picture 1 is already there when
// the second write fails. It stays, and picture 2 is never written.
TEST_F(BatchFaults, TesuFolderThatCannotBeWrittenStopsAfterThePicture)
{
    const std::string tesu = Impossible("expressions");
    TempFolder bmp{"tesu-batch-faults-bmp"};
    RunOnce(SmallRun(tesu, bmp.Path().string(), 3));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Failed);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Can not open tesu file \"" + tesu + "/TesuPic000001.tesu\" for writing");
    EXPECT_EQ(rig.host.messages[0].caption, "TESU");
    EXPECT_EQ(FolderEntries(bmp.Path()), std::vector<std::string>{"TesuPic000001.bmp"});
}

// One way to make a listed source unusable. The "%s" in the message is replaced by hand in the
// test, not by printf.
struct UnreadableCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    const char* message;   // with %s for the path
};

TEST_F(BatchFaults, ListedFileThatCannotBeReadEndsTheRunNamingIt)
{
    // Opening a pipe for reading normally blocks until a writer appears, so that case also checks
    // that the run doesn't hang. The third file opens but can't be parsed, hence the other
    // message: it has a space before a comma, while spaces after commas are accepted elsewhere in
    // these tests.
    const UnreadableCase cases[] = {
        {"a link to nothing", [](const std::string& p) { ASSERT_EQ(::symlink("/nonexistent-tesu", p.c_str()), 0); },
         "Can not open tesu file \"%s\" for reading"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "Can not open tesu file \"%s\" for reading"},
        {"not an expression", [](const std::string& p) { WriteFile(p, "rgb[X[] ,Y[],BW[0]]"); },
         "Error loading file \"%s\""},
    };
    for (const UnreadableCase& c : cases) {
        TempFolder tesu{"tesu-batch-faults-read"};
        TempFolder bmp{"tesu-batch-faults-out"};
        WriteFile(tesu.File("a-first.tesu"), "X[]");
        const std::string bad = tesu.File("b-second.tesu");
        c.make(bad);
        WriteFile(tesu.File("c-third.tesu"), "Y[]");
        // Oldest first: a, then the bad one, then c.
        const std::time_t base = 1700000000;
        const std::pair<std::string, int> order[] = {{tesu.File("a-first.tesu"), 0}, {bad, 1}, {tesu.File("c-third.tesu"), 2}};
        for (const auto& [path, step] : order) {
            // Access and modification time are both set, one second apart per file. With
            // AT_SYMLINK_NOFOLLOW the link's own time is set; following it to a target that
            // doesn't exist would fail, and the link would keep its present time, later than the
            // other two.
            const timespec times[2] = {{base + step, 0}, {base + step, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
        // The count of 0 plays no part in mode 1, where the number of pictures comes from the
        // files found.
        BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
        p.createMode = 1;
        // The rig serves all three cases, so messages of the previous case would spoil the count
        // of one below.
        rig.host.messages.clear();
        RunOnce(p);
        EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Failed) << c.what;
        ASSERT_EQ(rig.host.messages.size(), 1u) << c.what;
        std::string expected = c.message;
        expected.replace(expected.find("%s"), 2, bad);
        EXPECT_EQ(rig.host.messages[0].text, expected) << c.what;
        EXPECT_EQ(rig.host.messages[0].caption, "TESU");
        EXPECT_FALSE(rig.host.messages[0].reason.empty()) << c.what;
        // Exactly the picture of the first file is there: what was finished before the error
        // stays, and the third file is not reached.
        EXPECT_EQ(FolderEntries(bmp.Path()), std::vector<std::string>{"TesuPic000001.bmp"}) << c.what;
    }
}

// The text is well formed but lacks an argument. It must be refused while reading, with the reason
// naming the operator, so no picture is calculated from it.
TEST_F(BatchFaults, TreeThatCannotBeCalculatedIsRefusedWhenRead)
{
    TempFolder tesu{"tesu-batch-faults-eval"};
    TempFolder bmp{"tesu-batch-faults-evalout"};
    WriteFile(tesu.File("broken.tesu"), "plus[X[]]");   // plus needs two arguments
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
    p.createMode = 1;
    RunOnce(p);
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Failed);
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "Error loading file \"" + tesu.File("broken.tesu") + "\"");
    EXPECT_EQ(rig.host.messages[0].reason, "plus needs 2 arguments");
    EXPECT_TRUE(FolderEntries(bmp.Path()).empty());
}

TEST_F(BatchFaults, PictureAFileNamesThatCannotBeLoadedStopsTheRunWhenAskedTo)
{
    // The rig's picture has no decoder: every picture fails to load.
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stops" : "goes on");
        TempFolder tesu{"tesu-batch-faults-picture"};
        TempFolder bmp{"tesu-batch-faults-pictureout"};
        // The C++ escape leaves a single backslash in the file. The name is looked up in the
        // folder of the ".tesu" file, as the path in the expected reason shows.
        WriteFile(tesu.File("named.tesu"), "rgb[PIC[\\missing.png],X[],Y[]]");
        BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
        p.createMode = 1;
        p.stopOnMissingPicture = stop;
        // Each pass has a rig of its own, so the failure of the first pass can't show up in the
        // messages or the end state of the second.
        Rig own{7};
        own.engine.Create(p);
        ASSERT_TRUE(own.host.RunToEnd(own.engine));
        if (stop) {
            EXPECT_EQ(own.engine.LastEnd(), BatchEnd::Failed);
            ASSERT_EQ(own.host.messages.size(), 1u);
            EXPECT_EQ(own.host.messages[0].text, "Error loading file \"" + tesu.File("named.tesu") + "\"");
            EXPECT_EQ(own.host.messages[0].reason,
                      "the picture it names, \"" + tesu.File("missing.png") + "\", cannot be loaded");
            EXPECT_TRUE(FolderEntries(bmp.Path()).empty());
        } else {
            // Without the stop option the same file still gives a picture, and the run counts as
            // done.
            EXPECT_EQ(own.engine.LastEnd(), BatchEnd::Done);
            EXPECT_EQ(FolderEntries(bmp.Path()), std::vector<std::string>{"TesuPic000001.bmp"});
        }
    }
}

TEST_F(BatchFaults, FullDiskLeavesTheFormerFileIntactAndNothingHalfWritten)
{
    // The former picture is small; the new one, at 300 x 300, needs far more than the limit.
    const std::string former = "former picture bytes";
    WriteFile(dir.File("TesuPic000001.bmp"), former);
    // Even at three bytes per pixel, 300 x 300 pixels take 270000 bytes, against a limit of 65536.
    // The body reports by number: 10 means the run did not end, 11 a wrong end or message count,
    // 12 a wrong text, 13 an empty reason and 0 success.
    const int status = RunWithFileSizeLimit(64 * 1024, [&] {
        Rig child{5};
        BatchParameters p = SmallRun(dir.Path().string(), dir.Path().string(), 2);
        p.x = p.y = 300;
        // The file of picture 1 already exists. With the prompt off the engine goes straight to
        // replacing it, which is the step that has to fail here.
        p.overwritePrompt = false;
        child.engine.Create(p);
        if (!child.host.RunToEnd(child.engine))
            return 10;
        if (child.engine.LastEnd() != BatchEnd::Failed || child.host.messages.size() != 1)
            return 11;
        if (child.host.messages[0].text != "Can not save bitmap \"" + dir.File("TesuPic000001.bmp") + "\"")
            return 12;
        return child.host.messages[0].reason.empty() ? 13 : 0;
    });
    EXPECT_EQ(status, 0);
    // The old bytes survive only if the new picture is not written directly over the old file.
    EXPECT_TRUE(HoldsBytes(dir.File("TesuPic000001.bmp"), former));
    // No temporary file, no ".tesu" file of the lost picture, no second picture.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"TesuPic000001.bmp"});
}

} // namespace
