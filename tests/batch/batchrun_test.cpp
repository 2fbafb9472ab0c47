// A batch run as its front ends drive it: its folders and manifest, a run that ends before its first picture, reports held while the engine waits on its front.
#include "batchdriver.h"
#include "batchrun.h"
#include "filetesting.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace batchtesting;
using namespace filetesting;

// A front that records what it is told and answers the overwrite question with Yes.
class TestFront final : public BatchFront {
public:
    std::vector<BatchMessage> messages;
    std::vector<BatchPictureRecord> records;
    std::vector<BatchEnd> ends;
    int feedbackCalls = 0;
    int outputsReady = 0;
    // Called while the overwrite question stands open.
    std::function<void()> onAsk;

    void ShowMessage(const BatchMessage& message) override { messages.push_back(message); }
    OverwriteAnswer AskOverwrite(const std::vector<std::string>&) override
    {
        if (onAsk)
            onAsk();
        return OverwriteAnswer::Yes;
    }
    void FeedbackChanged(const BatchFeedback&) override { ++feedbackCalls; }
    void OutputReady(const BatchOutput&) override { ++outputsReady; }
    void PictureFinished(const BatchPictureRecord& record) override { records.push_back(record); }
    void RunEnded(BatchEnd end) override { ends.push_back(end); }
};

// The run with its own input picture, default generation settings and a seeded generator.
struct RunRig {
    RunRig() { InitCatalogueFromStore(settings, nullptr); }
    SilentMessageSink quiet;
    InputPicture picture{&quiet, nullptr, nullptr};
    GenerationSettings settings;
    Random15 random{5};
    TestFront front;
    BatchRun run{front, {&quiet, &picture, &settings, &random}};

    // Delivers reports until the run has ended, as tesu-cli does; false when it did not end in time.
    bool RunToEnd()
    {
        for (int waited = 0; run.IsRunning(); ++waited) {
            if (waited > 600)
                return false;
            if (run.WaitForReports(std::chrono::milliseconds(100)))
                run.DeliverReports();
        }
        return true;
    }
};

TEST(BatchRun, MakesTheMissingFoldersAndRecordsEveryPictureInTheManifest)
{
    TempFolder root{"tesu-run"};
    const std::string bmp = root.File("pictures/of/today");
    const std::string tesu = root.File("expressions");
    RunRig rig;
    ASSERT_TRUE(rig.run.Start(SmallRun(tesu, bmp, 3), "77"));
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Done);
    EXPECT_EQ(rig.front.ends, std::vector<BatchEnd>{BatchEnd::Done});
    EXPECT_EQ(rig.front.outputsReady, 1);
    EXPECT_TRUE(rig.front.messages.empty());
    EXPECT_EQ(FolderEntries(bmp), (std::vector<std::string>{"TesuPic000001.bmp", "TesuPic000002.bmp",
                                                             "TesuPic000003.bmp", "tesu-manifest.tsv"}));
    EXPECT_EQ(FolderEntries(tesu).size(), 3u);
    const std::vector<std::string> lines = Lines(ReadFile(bmp + "/tesu-manifest.tsv"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0] + "\n", BatchManifest::kHeader);
    for (std::size_t k = 1; k <= 3; ++k) {
        // number, picture, its .tesu file, then the run's seed, size, antialias and margins.
        const std::string start = std::to_string(k) + "\t" + bmp + "/TesuPic00000" + std::to_string(k) + ".bmp\t" +
                                  tesu + "/TesuPic00000" + std::to_string(k) + ".tesu\t77\t16x12\t0\tnormal\t";
        EXPECT_EQ(lines[k].substr(0, start.size()), start);
    }
    EXPECT_FALSE(rig.run.Output().Failed());
}

// A run that ends before its first picture is written leaves nothing that it made: no folder
// (however deep), no manifest. What was there before stays as it was.
TEST(BatchRun, ARunThatEndsBeforeItsFirstPictureTakesBackWhatItMade)
{
    const std::string older = std::string(BatchManifest::kHeader) + "1\tP000001.bmp\t\t\t\t\t\t\t\n";
    struct Case {
        const char* name;
        const char* bmpDir;            // below the root
        bool existing;                 // the folder is there before the run
        bool olderManifest;            // with a manifest of an earlier run in it
    } const cases[] = {
        {"a new folder", "new/and/deeper", false, false},
        {"a folder that was there", "there", true, false},
        {"a folder with an earlier run's manifest", "there", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root{"tesu-run-fails"};
        const std::string bmp = root.File(c.bmpDir);
        if (c.existing)
            fs::create_directories(bmp);
        if (c.olderManifest)
            WriteFile(bmp + "/tesu-manifest.tsv", older);
        RunRig rig;
        // A type that no picture can be written as: the first picture is calculated, and its
        // file cannot be written.
        BatchParameters p = SmallRun(bmp, bmp, 3);
        p.bmpType = "*.svg";
        rig.run.Start(p);
        ASSERT_TRUE(rig.RunToEnd());
        EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Failed);
        ASSERT_EQ(rig.front.messages.size(), 1u);
        EXPECT_EQ(rig.front.messages[0].text, batchtext::CannotSaveBitmap(bmp + "/TesuPic000001.svg"));
        if (!c.existing) {
            EXPECT_FALSE(fs::exists(root.File("new")));
            EXPECT_TRUE(FolderEntries(root.Path()).empty());
        } else if (c.olderManifest) {
            EXPECT_EQ(FolderEntries(bmp), std::vector<std::string>{"tesu-manifest.tsv"});
            EXPECT_TRUE(HoldsBytes(bmp + "/tesu-manifest.tsv", older));
        } else {
            EXPECT_TRUE(fs::is_directory(bmp));
            EXPECT_TRUE(FolderEntries(bmp).empty());
        }
    }
}

// A run stopped after its first picture keeps the folders and the manifest that it made:
// they hold its picture.
TEST(BatchRun, ARunThatWroteAPictureKeepsItsFoldersAndManifest)
{
    TempFolder root{"tesu-run-keeps"};
    const std::string bmp = root.File("pictures");
    const std::string made = root.File("expressions");
    fs::create_directories(bmp + "/TesuPic000002.bmp");   // a folder where picture 2 goes
    RunRig rig;
    BatchParameters p = SmallRun(made, bmp, 3);
    p.overwritePrompt = false;
    rig.run.Start(p);
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Failed);
    EXPECT_TRUE(fs::exists(bmp + "/TesuPic000001.bmp"));
    EXPECT_EQ(FolderEntries(made), std::vector<std::string>{"TesuPic000001.tesu"});
    EXPECT_EQ(Lines(ReadFile(bmp + "/tesu-manifest.tsv")).size(), 2u);
}

// With N pictures in each subfolder, the subfolders are made as the pictures reach them, in
// the picture folder and in the folder of the .tesu files alike; the manifest stays above them.
TEST(BatchRun, SubfoldersAreMadeAsThePicturesReachThem)
{
    TempFolder root{"tesu-run-subfolders"};
    const std::string bmp = root.File("pictures");
    const std::string tesu = root.File("expressions");
    RunRig rig;
    BatchParameters p = SmallRun(tesu, bmp, 5);
    p.perFolder = 2;
    ASSERT_TRUE(rig.run.Start(p, "77"));
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Done);
    EXPECT_TRUE(rig.front.messages.empty());
    EXPECT_EQ(FolderEntries(bmp), (std::vector<std::string>{"00000", "00001", "00002", "tesu-manifest.tsv"}));
    EXPECT_EQ(FolderEntries(tesu), (std::vector<std::string>{"00000", "00001", "00002"}));
    EXPECT_EQ(FolderEntries(bmp + "/00001"), (std::vector<std::string>{"TesuPic000003.bmp", "TesuPic000004.bmp"}));
    EXPECT_EQ(FolderEntries(tesu + "/00002"), std::vector<std::string>{"TesuPic000005.tesu"});
    const std::vector<std::string> lines = Lines(ReadFile(bmp + "/tesu-manifest.tsv"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0] + "\n", BatchManifest::kSubfolderHeader);
    EXPECT_EQ(lines[3].substr(0, lines[3].find("\t77\t")),
              "3\t" + bmp + "/00001/TesuPic000003.bmp\t" + tesu + "/00001/TesuPic000003.tesu");
}

// A subfolder that cannot be made (a file of its name stands there) stops the run with the
// folder and the reason, after the pictures of the subfolders before it. Where that is the
// first picture's, nothing the run made stays, subfolders included.
TEST(BatchRun, ASubfolderThatCannotBeMadeStopsTheRun)
{
    struct Case {
        const char* name;
        const char* blocked;        // below the root
        std::vector<std::string> pictures;   // what the picture folder holds afterwards
    } const cases[] = {
        {"the third picture's", "pictures/00001",
         {"00000", "00001", "tesu-manifest.tsv"}},
        {"the first picture's expression's", "expressions/00000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root{"tesu-run-subfolder-blocked"};
        const std::string bmp = root.File("pictures");
        const std::string tesu = root.File("expressions");
        fs::create_directories(bmp);
        fs::create_directories(tesu);
        WriteFile(root.File(c.blocked), "in the way");
        RunRig rig;
        BatchParameters p = SmallRun(tesu, bmp, 5);
        p.perFolder = 2;
        rig.run.Start(p);
        ASSERT_TRUE(rig.RunToEnd());
        EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Failed);
        ASSERT_EQ(rig.front.messages.size(), 1u);
        EXPECT_EQ(rig.front.messages[0].text, batchtext::CannotMakeFolder(root.File(c.blocked)));
        EXPECT_EQ(rig.front.messages[0].reason, "a file of that name is in its place");
        EXPECT_EQ(FolderEntries(bmp), c.pictures);
        EXPECT_TRUE(HoldsBytes(root.File(c.blocked), "in the way"));
    }
}

// Reports that arrive while the engine waits on its front (an event loop that the overwrite
// question runs delivers them) are handed over once the engine has returned, never into it.
TEST(BatchRun, ReportsWaitWhileTheEngineWaitsOnItsFront)
{
    TempFolder out{"tesu-run-reentry"};
    // Picture 1's calculation starts, and then picture 2, whose file is there, is asked about
    // before its own: picture 1 reports while the question stands open.
    WriteFile(out.File("TesuPic000002.bmp"), "there");
    RunRig rig;
    bool reported = false;
    int deliveredInside = 0;
    rig.front.onAsk = [&] {
        reported = rig.run.WaitForReports(std::chrono::milliseconds(20000));
        const int before = rig.front.feedbackCalls;
        const std::size_t records = rig.front.records.size();
        rig.run.DeliverReports();
        deliveredInside += rig.front.feedbackCalls - before + static_cast<int>(rig.front.records.size() - records);
    };
    BatchParameters p = SmallRun(out.Path().string(), out.Path().string(), 2);
    p.jobs = 2;
    p.threadsPerJob = 1;
    p.askBeforeCalculating = true;
    ASSERT_TRUE(rig.run.Start(p));
    ASSERT_TRUE(rig.RunToEnd());
    EXPECT_EQ(rig.run.LastEnd(), BatchEnd::Done);
    EXPECT_TRUE(reported);
    EXPECT_EQ(deliveredInside, 0);
    ASSERT_EQ(rig.front.records.size(), 2u);
    for (const BatchPictureRecord& record : rig.front.records)
        EXPECT_TRUE(record.pictureWritten);
}

} // namespace
