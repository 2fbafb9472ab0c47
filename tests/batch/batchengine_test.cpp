// The batch engine driven without widgets: files and numbers, margins and preview, progress and time lines, overwrite answers, abort.
#include "batchdriver.h"

#include "calcjob.h"
#include "filetesting.h"
#include "expression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace batchtesting;
using namespace filetesting;

// The picture a file holds, as 0xRRGGBB words.
Raster Decoded(const std::string& path)
{
    // Format_RGB32 keeps 0xff in the top byte of each pixel. The mask in the loop removes it, so
    // 0xff102030 becomes 0x102030 and can be compared with the words of a calculated raster.
    const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    Raster raster;
    // A file that can't be decoded gives back a raster that was never created, so the size checks
    // in the tests fail instead of the helper crashing.
    if (image.isNull() || !raster.Create(image.width(), image.height()))
        return raster;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            raster.Pixel(x, y) = image.pixel(x, y) & 0xffffffu;
    return raster;
}

// Renders a ".tesu" text with a job of its own, as a check of what the engine wrote.
Raster RenderText(const std::string& text, int width, int height, bool antialias = false)
{
    // The text is read into a fresh expression and calculated in this thread. The path given to
    // the reader is only a label for the text, which comes from memory.
    Expression expression;
    TextArchiveReader reader(text, "/nowhere/x.tesu");
    Raster raster;
    // Read fills the tree that ResetPool prepares, so the reset has to come first. Text that can't
    // be read gives an empty raster.
    if (!expression.Read(reader, expression.ResetPool()) || !raster.Create(width, height))
        return Raster();
    // The job keeps plain pointers to the tree and the raster. Both are locals declared before it,
    // so they outlive it, and the raster is filled when CalcRaster returns.
    CalcJob job;
    job.m_root = expression.GetRoot();
    job.m_target = &raster;
    job.m_antialias = antialias;
    job.CalcRaster(job.m_root);
    return raster;
}

// Sorts the expected names so that a test may list them in any order and still compare them with a
// folder listing.
std::vector<std::string> Names(std::initializer_list<std::string> names)
{
    std::vector<std::string> sorted(names);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Fixture for runs that should work. Sources and bitmaps have separate folders, so a test can tell
// which of the two a file went to. The fixed seed makes the generated expressions repeatable: the
// first test rebuilds one from the same number.
class BatchEngineTest : public ::testing::Test {
protected:
    TempFolder tesu{"tesu-batch-tesu"};
    TempFolder bmp{"tesu-batch-bmp"};
    Rig rig{12345};
};

// Follows a plain run from end to end: file names, records, picture contents, generator order and
// the state of the feedback afterwards.
TEST_F(BatchEngineTest, ModeZeroWritesNumberedPicturesAndTheirExpressions)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 3);
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_EQ(FolderEntries(bmp.Path()), Names({"TesuPic000001.bmp", "TesuPic000002.bmp", "TesuPic000003.bmp"}));
    EXPECT_EQ(FolderEntries(tesu.Path()), Names({"TesuPic000001.tesu", "TesuPic000002.tesu", "TesuPic000003.tesu"}));
    ASSERT_EQ(rig.host.records.size(), 3u);
    for (std::uint64_t k = 1; k <= 3; ++k) {
        // Picture numbers start at 1 and records at index 0. The records arrive in picture order,
        // so picture k is at k - 1.
        const BatchPictureRecord& r = rig.host.records[k - 1];
        EXPECT_EQ(r.number, k);
        EXPECT_TRUE(r.pictureWritten && r.tesuWritten && r.calculated);
        // Each picture is what its own ".tesu" file renders to.
        const std::string text = ReadFile(r.tesuPath);
        // The 16 x 12 given here is the size SmallRun asks for; the check holds only while the two
        // agree.
        EXPECT_EQ(Decoded(r.picturePath), RenderText(text, 16, 12)) << r.picturePath;
    }
    // Picture k comes from the k-th expression since seeding: the first is the one a fresh
    // generator with the same seed makes.
    Random15 again(12345);
    // Uses the rig's own settings with a new generator. The expression depends on both, and on
    // nothing having been drawn from the generator before it.
    Expression first({nullptr, nullptr, &rig.settings, &again});
    first.ResetPool();
    first.Generate();
    // Writing the rebuilt expression through the same archive class lets the file be compared as
    // text, byte for byte, without comparing trees.
    TextArchiveWriter writer(rig.host.records[0].tesuPath);
    first.Write(writer, first.GetRoot());
    EXPECT_EQ(ReadFile(rig.host.records[0].tesuPath), writer.Text());
    EXPECT_EQ(rig.engine.Feedback().progressLine, "3 pictures of 3 ready (100%)");
    // After the end the feedback is back at rest: no current bitmap, no lock, and the batch bar at
    // 0 although the progress line still shows 100%.
    EXPECT_TRUE(rig.engine.Feedback().bitmapName.empty());
    EXPECT_FALSE(rig.engine.Feedback().locked);
    EXPECT_EQ(rig.engine.Feedback().batchBarPos, 0u);
}

TEST_F(BatchEngineTest, OffsetSaveCopyAndSameNameInModeZero)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 2);
    // The offset is added to the picture number, so picture 1 becomes 1000000. Six digits are the
    // least width, not a limit: the number grows to seven and isn't cut.
    p.offset = 999999;
    p.prefix = "W";
    // In mode 0 this sends the ".tesu" files to the bitmap folder instead of the other one, which
    // is why the ".tesu" folder stays empty.
    p.saveCopy = true;
    p.sameName = true;   // plays no part in mode 0
    p.bmpType = "*.png";
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(FolderEntries(bmp.Path()), Names({"W1000000.png", "W1000000.tesu", "W1000001.png", "W1000001.tesu"}));
    EXPECT_TRUE(FolderEntries(tesu.Path()).empty());
}

TEST_F(BatchEngineTest, ZeroPicturesFinishAtOnceWritingNothing)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
    // False means that no run is under way, not that something went wrong. LastEnd tells a run
    // that is already done from one that was refused.
    EXPECT_FALSE(rig.engine.Create(p));
    EXPECT_FALSE(rig.engine.IsRunning());
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
    EXPECT_EQ(rig.engine.Feedback().progressLine, "0 pictures ready");
    EXPECT_FALSE(rig.engine.Feedback().locked);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_TRUE(FolderEntries(bmp.Path()).empty());
    EXPECT_TRUE(FolderEntries(tesu.Path()).empty());
}

// One set of sizes and picture type, with the message that Create should give for it.
struct RefusalCase {
    const char* what;
    std::int64_t x, y;
    const char* type;
    const char* message;   // null: accepted
};

// Covers both sides of the limits: 4096 is accepted and 4097 is not, 0 is refused and so are
// negative sizes. The message names neither X nor Y, so either one out of range gives the same
// text.
TEST_F(BatchEngineTest, SizesAndTypeAreCheckedBeforeAnythingIsMade)
{
    const RefusalCase cases[] = {
        {"X above 4096", 4097, 10, "*.bmp", "Maximum resolution for x and y is 4096"},
        {"Y above 4096", 10, 5000, "*.bmp", "Maximum resolution for x and y is 4096"},
        {"X of 0", 0, 10, "*.bmp", "Minimum resolution for x and y is 1"},
        {"Y of 0", 10, 0, "*.bmp", "Minimum resolution for x and y is 1"},
        {"negative", -3, 10, "*.bmp", "Minimum resolution for x and y is 1"},
        {"no type", 10, 10, "", "No bitmap type selected: choose the type of the pictures"},
        {"4096 itself", 4096, 4096, "*.bmp", nullptr},
    };
    for (const RefusalCase& c : cases) {
        // No pictures asked for: an accepted run ends at once without drawing anything.
        BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
        p.x = c.x;
        p.y = c.y;
        p.bmpType = c.type;
        rig.host.messages.clear();
        EXPECT_FALSE(rig.engine.Create(p)) << c.what;
        if (c.message) {
            // Create returns false for accepted cases as well, since they ask for no pictures, so
            // the end state is what separates the two.
            EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Refused) << c.what;
            ASSERT_EQ(rig.host.messages.size(), 1u) << c.what;
            EXPECT_EQ(rig.host.messages[0].text, c.message);
            EXPECT_EQ(rig.host.messages[0].caption, "Tesu");
        } else {
            EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done) << c.what;
            EXPECT_TRUE(rig.host.messages.empty()) << c.what;
        }
    }
    EXPECT_TRUE(FolderEntries(bmp.Path()).empty());
}

// A margin mode with the size that is calculated and the size that the saved file should have.
struct MarginCase {
    int mode;
    int x, y;
    int savedWidth, savedHeight;
};

// A margin mode only adds to one side until the ratio fits; the calculated picture is never cut or
// scaled. For 2:3 a width of 20 needs a height of 20 * 3 / 2 = 30, and for 4:3 a height of 40
// needs a width of 160 / 3, truncated to 53.
TEST_F(BatchEngineTest, MarginsEnlargeEverySavedPictureAndThePreviewFollowsTheMode)
{
    const MarginCase cases[] = {
        {0, 20, 20, 20, 20},
        {1, 20, 20, 20, 30},   // portrait 2:3
        {2, 30, 30, 30, 40},   // portrait 3:4
        {3, 20, 20, 30, 20},   // landscape 3:2
        {4, 50, 40, 53, 40},   // landscape 4:3: 160 / 3 truncated
        {4, 40, 30, 40, 30},   // already 4:3
    };
    for (const MarginCase& c : cases) {
        TempFolder out{"tesu-batch-margins"};
        // Two pictures are made so that the test can tell whether the preview follows the last one
        // or stays at the first.
        BatchParameters p = SmallRun(out.Path().string(), out.Path().string(), 2);
        p.marginMode = c.mode;
        p.x = c.x;
        p.y = c.y;
        rig.host.records.clear();
        ASSERT_TRUE(rig.engine.Create(p));
        ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
        ASSERT_EQ(rig.host.records.size(), 2u);
        int pw = 0, ph = 0;
        // The preview's size depends on the mode alone, not on X and Y, so both 4:3 cases expect
        // the same one.
        PreviewSize(c.mode, pw, ph);
        EXPECT_EQ(rig.engine.Preview().Width(), pw);
        EXPECT_EQ(rig.engine.Preview().Height(), ph);
        for (const BatchPictureRecord& r : rig.host.records) {
            const Raster saved = Decoded(r.picturePath);
            EXPECT_EQ(saved.Width(), c.savedWidth) << "mode " << c.mode << " picture " << r.number;
            EXPECT_EQ(saved.Height(), c.savedHeight) << "mode " << c.mode << " picture " << r.number;
            // The picture itself, calculated at X by Y, sits centred between black bands.
            const Raster picture = RenderText(ReadFile(r.tesuPath), c.x, c.y);
            // Integer division puts an odd spare column on the right. For 50 x 40 saved as 53 x
            // 40, left is (53 - 50) / 2 = 1, so one black column stands before the picture and two
            // after it.
            const int left = (c.savedWidth - c.x) / 2, top = (c.savedHeight - c.y) / 2;
            bool same = true, black = true;
            for (int y = 0; y < saved.Height(); ++y)
                for (int x = 0; x < saved.Width(); ++x) {
                    // Results are gathered in two flags, so a wrong picture gives one failure per
                    // flag instead of one per pixel.
                    const bool inside = x >= left && x < left + c.x && y >= top && y < top + c.y;
                    if (inside)
                        same = same && saved.Pixel(x, y) == picture.Pixel(x - left, y - top);
                    else
                        black = black && saved.Pixel(x, y) == 0;
                }
            EXPECT_TRUE(same) << "mode " << c.mode;
            EXPECT_TRUE(black) << "mode " << c.mode;
            // Compares addresses to find the last record. The preview has been drawn over by then
            // and can't be compared with earlier pictures.
            if (&r == &rig.host.records.back()) {
                // The preview is the last picture, scaled by dropping and repeating pixels.
                bool scaled = true;
                // Each preview pixel takes the saved pixel at the truncated position. The
                // multiplication has to come before the division: x / pw alone would be 0 for
                // every column.
                for (int y = 0; y < ph; ++y)
                    for (int x = 0; x < pw; ++x)
                        scaled = scaled && rig.engine.Preview().Pixel(x, y) ==
                                               saved.Pixel(x * saved.Width() / pw, y * saved.Height() / ph);
                EXPECT_TRUE(scaled) << "mode " << c.mode;
            }
        }
    }
}

// Replaces the clock with a variable that moves only when a picture is recorded, so the time lines
// can be given exactly and don't depend on the speed of the machine.
TEST_F(BatchEngineTest, ProgressAndTimeLinesFollowThePictures)
{
    // Ticks are milliseconds. Starting at a value other than 0 shows that the engine works with
    // the difference from the start and not with the tick itself. Both lambdas hold this variable
    // by reference, so the hook moves the time the engine reads.
    std::uint32_t now = 500000;
    rig.engine.SetTickSource([&now] { return now; });
    // Picture 1 takes 8 s, every later one 4 s.
    rig.host.onPicture = [&now](const BatchPictureRecord& r) { now += r.number == 1 ? 8000 : 4000; };
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 10);
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    // Before picture k the clock has moved 8 s + 4 s for every picture after the first.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"0 pictures ready", ""},
        {"0 pictures of 10 ready (0%)", ""},
        {"1 picture of 10 ready (10%)", "done in 0 minutes 0 seconds"},    // nothing measured yet
        {"2 pictures of 10 ready (20%)", "32 seconds remaining"},          // 8 * 8000 / 2000
        {"3 pictures of 10 ready (30%)", "28 seconds remaining"},          // 7 * 12000 / 3000
        {"4 pictures of 10 ready (40%)", "24 seconds remaining"},
        {"5 pictures of 10 ready (50%)", "20 seconds remaining"},
        {"6 pictures of 10 ready (60%)", "16 seconds remaining"},
        {"7 pictures of 10 ready (70%)", "12 seconds remaining"},
        {"8 pictures of 10 ready (80%)", "8 seconds remaining"},
        {"9 pictures of 10 ready (90%)", "4 seconds remaining"},
        {"10 pictures of 10 ready (100%)", "done in 0 minutes 40 seconds"},
    };
    // The estimate is pictures left * elapsed ms / (pictures ready * 1000). The line for a picture
    // comes before the hook moves the clock for it: at picture 5 the elapsed time is 8000 + 3 *
    // 4000 = 20000, giving 5 * 20000 / 5000 = 20 seconds. Comparing the whole list also catches a
    // line that is lost, doubled or out of order.
    EXPECT_EQ(rig.host.lines, expected);
}

// The time the overwrite question stands open is the user's, not the run's: the estimate
// leaves it out, whether the question comes before or after the calculation.
TEST_F(BatchEngineTest, TimeEstimateLeavesOutTheOverwriteQuestion)
{
    // Both orders must give the same lines, although the question falls at a different point of
    // the picture's work.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "asked before calculating" : "asked after calculating");
        Rig asking;
        TempFolder out{"tesu-batch-asking"};
        std::uint32_t now = 100000;
        asking.engine.SetTickSource([&now] { return now; });
        // Every picture takes 2 s; the question about picture 2 stands open for 10 minutes.
        asking.host.onPicture = [&now](const BatchPictureRecord&) { now += 2000; };
        // Moves the clock by ten minutes while the question is open. Counted in, this would make
        // the estimate at picture 2 in the asked-after case 2 * 602000 / 2000 = 602 seconds
        // instead of 2.
        asking.host.onAsk = [&now] { now += 600000; };
        // Only picture 2 finds a file in its place, so exactly one question is asked.
        WriteFile(out.File("TesuPic000002.bmp"), "there");
        BatchParameters p = SmallRun(out.Path().string(), out.Path().string(), 4);
        p.askBeforeCalculating = before;
        ASSERT_TRUE(asking.engine.Create(p));
        ASSERT_TRUE(asking.host.RunToEnd(asking.engine));
        ASSERT_EQ(asking.host.asked.size(), 1u);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"0 pictures ready", ""},
            {"0 pictures of 4 ready (0%)", ""},
            {"1 picture of 4 ready (25%)", "done in 0 minutes 0 seconds"},
            {"2 pictures of 4 ready (50%)", "2 seconds remaining"},   // 2 * 2000 / 2000
            {"3 pictures of 4 ready (75%)", "1 second remaining"},    // 1 * 4000 / 3000
            {"4 pictures of 4 ready (100%)", "done in 10 minutes 6 seconds"},   // by the clock
        };
        // The closing line counts everything, unlike the estimates: three pictures of 2 s and the
        // 600 s of the question make 606 s, or 10 minutes 6 seconds.
        EXPECT_EQ(asking.host.lines, expected);
    }
}

// Takes the expressions from files instead of the generator. The count of 99 given below is
// replaced by the number of files found.
TEST_F(BatchEngineTest, ModeOneRendersTheFilesOldestFirstAndWritesCopiesAnew)
{
    const std::time_t nine = 1700000000;
    // Listed out of time order on purpose. Sorted by name the order would be eleven, nine, ten, so
    // neither names nor the order of creation can give the expected result by chance.
    const std::pair<const char*, std::time_t> files[] = {
        {"ten.tesu", nine + 3600}, {"nine.tesu", nine}, {"eleven.tesu", nine + 7200}};
    for (const auto& [name, when] : files) {
        WriteFile(tesu.File(name), "rgb[X[], Y[], BW[0]]");
        const timespec times[2] = {{when, 0}, {when, 0}};
        // Files written one right after another may share a time stamp, so the times are set an
        // hour apart and the call is checked.
        ASSERT_EQ(::utimensat(AT_FDCWD, tesu.File(name).c_str(), times, 0), 0);
    }
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 99);
    p.createMode = 1;
    p.saveCopy = true;
    p.sameName = true;
    p.bmpType = "*.jpg";
    ASSERT_TRUE(rig.engine.Create(p));
    EXPECT_EQ(rig.engine.Feedback().numberOfPictures, 3u);
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    ASSERT_EQ(rig.host.records.size(), 3u);
    EXPECT_EQ(rig.host.records[0].sourcePath, tesu.File("nine.tesu"));
    EXPECT_EQ(rig.host.records[1].sourcePath, tesu.File("ten.tesu"));
    EXPECT_EQ(rig.host.records[2].sourcePath, tesu.File("eleven.tesu"));
    // Same name: each picture beside its source; the copy in the bitmap folder, written anew.
    EXPECT_EQ(rig.host.records[0].picturePath, tesu.File("nine.jpg"));
    EXPECT_EQ(FolderEntries(bmp.Path()), Names({"eleven.tesu", "nine.tesu", "ten.tesu"}));
    // The copy is written from the tree and not copied as bytes: the spaces after the commas are
    // gone and 0 has become 0.000000.
    EXPECT_TRUE(HoldsBytes(bmp.File("nine.tesu"), "rgb[X[],Y[],BW[0.000000]]"));
    // JPEG is lossy, so the pixels can't be compared with a rendering; the width shows that a
    // picture of the right size was written.
    EXPECT_EQ(Decoded(tesu.File("ten.jpg")).Width(), 16);
    EXPECT_FALSE(rig.engine.Feedback().tesuLabelVisible);
}

// Files mode with its copies written into the folder it reads, the command line's defaults.
class FilesIntoTheirFolder : public BatchEngineTest {
protected:
    // Both folders are the same, so the copies a run writes lie among its own sources. The default
    // of shard 1 of 1 is the whole run. The count is 0 because the files decide it.
    BatchParameters Run(std::uint32_t shardIndex = 1, std::uint32_t shardCount = 1)
    {
        BatchParameters p = SmallRun(tesu.Path().string(), tesu.Path().string(), 0);
        p.createMode = 1;
        p.saveCopy = true;
        p.askBeforeCalculating = true;
        p.reproducible = true;
        p.shardIndex = shardIndex;
        p.shardCount = shardCount;
        return p;
    }
    // Runs with --skip-existing's answer: every existing file is kept.
    std::vector<BatchPictureRecord> RunKeeping(const BatchParameters& p)
    {
        // A new rig for each call behaves like a program started again: nothing but the files in
        // the folder carries over from one run to the next.
        Rig one{3};
        // Far more answers than the few questions that these runs can ask.
        one.host.answers.assign(64, OverwriteAnswer::No);
        one.engine.Create(p);
        // A function that returns a value can't use ASSERT, so failures are noted with EXPECT and
        // the records are returned all the same.
        EXPECT_TRUE(one.host.RunToEnd(one.engine));
        EXPECT_TRUE(one.host.messages.empty());
        return one.host.records;
    }
    // The short form fills the fixture's folder; the static one fills another folder in the same
    // way, so that two runs can start from equal sources.
    void Sources(int count) { Sources(tesu, count); }
    static void Sources(const TempFolder& folder, int count)
    {
        // Each source has its own constant, so a picture made from the wrong file differs. The
        // times are one second apart and give the order s0, s1, s2 and so on.
        for (int i = 0; i < count; ++i) {
            const std::string name = folder.File("s" + std::to_string(i) + ".tesu");
            WriteFile(name, "plus[X[],BW[0." + std::to_string(i) + "]]");
            const timespec times[2] = {{1700000000 + i, 0}, {1700000000 + i, 0}};
            ::utimensat(AT_FDCWD, name.c_str(), times, 0);
        }
    }
};

// A resumed run finds its own earlier copies beside the sources. Taken as sources, they would make
// new pictures and new copies with each start.
TEST_F(FilesIntoTheirFolder, ResumedRunsReadTheSourcesOfTheWholeRun)
{
    Sources(3);
    EXPECT_EQ(RunKeeping(Run()).size(), 3u);
    const auto whole = FolderEntries(tesu.Path());
    EXPECT_EQ(whole.size(), 9u);   // 3 sources, 3 pictures, 3 copies
    // Resumed: the copies are no sources, so nothing more is made.
    const std::vector<BatchPictureRecord> again = RunKeeping(Run());
    // Still three records and not six: each picture is reported, but nothing is written again.
    EXPECT_EQ(again.size(), 3u);
    for (const BatchPictureRecord& r : again)
        EXPECT_FALSE(r.pictureWritten || r.tesuWritten) << r.picturePath;
    EXPECT_EQ(FolderEntries(tesu.Path()), whole);
    // A copy's name with another offset, or beyond the numbers of the run, is no copy of this
    // run: it is read.
    WriteFile(tesu.File("TesuPic0000007.tesu"), "X[]");
    // The name has seven digits where this run would write six, so it doesn't match a copy's name.
    // It counts as a fourth source beside the three.
    EXPECT_EQ(RunKeeping(Run()).size(), 4u);
}

// The second and third shard start when copies of earlier shards already lie in the folder. They
// must not read them as sources, and the picture numbers must not shift, or the shards together
// would differ from one whole run.
TEST_F(FilesIntoTheirFolder, ShardsStartedOneAfterTheOtherMakeTheWholeRun)
{
    Sources(5);
    TempFolder alone{"tesu-batch-alone"};
    Sources(alone, 5);
    BatchParameters whole = Run();
    // The reference run gets its own folder with equal sources, so the shards can't use any of its
    // files.
    whole.tesuDir = whole.bmpDir = alone.Path().string();
    EXPECT_EQ(RunKeeping(whole).size(), 5u);
    std::uint64_t made = 0;
    // With 5 pictures, shard 1 makes numbers 1 and 4, shard 2 makes 2 and 5, and shard 3 makes 3,
    // which adds up to the 5 expected below.
    for (std::uint32_t shard = 1; shard <= 3; ++shard)
        made += RunKeeping(Run(shard, 3)).size();
    EXPECT_EQ(made, 5u);
    EXPECT_EQ(FolderEntries(tesu.Path()), FolderEntries(alone.Path()));
    for (const std::string& name : FolderEntries(alone.Path()))
        EXPECT_EQ(ReadFile(tesu.File(name)), ReadFile(alone.File(name))) << name;
}

// A source of more than six decimals: its copy keeps six, and the picture is the copy's.
const char* const kPreciseSource =
    "div1[exp[curt[Y[]]],curt[curt[curt[cub[div1[div1[neg[R2[]],curt[R2C[0.4841764321,-0.0195014321,]]],"
    "curt[exp[Y[]]]]]]]]]";

// Same folder and same name together give the copy the path of its source. The source must win:
// writing the copy would replace its constants by ones of six decimals.
TEST_F(FilesIntoTheirFolder, ACopyNeverReplacesItsSource)
{
    WriteFile(tesu.File("a.tesu"), kPreciseSource);
    BatchParameters p = Run();
    p.sameName = true;
    // With the prompt off the "No" answers of RunKeeping play no part, so nothing but the engine's
    // own check keeps the source from being replaced.
    p.overwritePrompt = false;   // --overwrite
    p.x = p.y = 64;
    const std::vector<BatchPictureRecord> records = RunKeeping(p);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].pictureWritten);
    // An empty path in the record shows that the copy was left out, rather than written and found
    // equal.
    EXPECT_TRUE(records[0].tesuPath.empty());
    EXPECT_TRUE(HoldsBytes(tesu.File("a.tesu"), kPreciseSource));
    EXPECT_EQ(FolderEntries(tesu.Path()), Names({"a.bmp", "a.tesu"}));
    // Without a copy, the picture is the source's.
    EXPECT_EQ(Decoded(tesu.File("a.bmp")), RenderText(kPreciseSource, 64, 64));
}

// The copy goes to another folder here, so it is written, with 0.4841764321 shortened to 0.484176.
// The picture has to be calculated from the shortened values, or the pair would not belong
// together.
TEST_F(BatchEngineTest, FilesModePicturesAreThoseTheirCopiesRenderTo)
{
    WriteFile(tesu.File("a.tesu"), kPreciseSource);
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 0);
    p.createMode = 1;
    p.saveCopy = true;
    p.x = p.y = 64;
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    ASSERT_EQ(rig.host.records.size(), 1u);
    // The check after this line guards the test itself: if both texts gave the same pixels, the
    // last comparison would pass whichever of them the engine had used.
    const std::string copy = ReadFile(bmp.File("TesuPic000001.tesu"));
    // The six decimals of the copy change the picture: the test can tell the two apart.
    ASSERT_NE(RenderText(copy, 64, 64), RenderText(kPreciseSource, 64, 64));
    EXPECT_EQ(Decoded(bmp.File("TesuPic000001.bmp")), RenderText(copy, 64, 64));
}

// An empty folder is refused with a message, unlike a count of 0 in mode 0, which ends quietly as
// done.
TEST_F(BatchEngineTest, ModeOneWithoutFilesIsRefused)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 5);
    p.createMode = 1;
    EXPECT_FALSE(rig.engine.Create(p));
    ASSERT_EQ(rig.host.messages.size(), 1u);
    EXPECT_EQ(rig.host.messages[0].text, "No Tesu files in directory");
    EXPECT_EQ(rig.host.messages[0].caption, "TESU");
}

// How many pictures are calculated side by side, and which share of the whole run is made.
struct SeriesCase {
    int jobs;
    std::uint32_t shardIndex, shardCount;
};

// Neither the number of jobs nor the split into shards may change a file. The files of each case
// are compared with those of one plain run from the same seed.
TEST_F(BatchEngineTest, JobsAndShardsMakeTheFilesOfTheWholeRun)
{
    // The whole run, one picture at a time.
    TempFolder whole{"tesu-batch-whole"};
    {
        // The inner block ends the life of this rig before the cases start.
        Rig one{777};
        ASSERT_TRUE(one.engine.Create(SmallRun(whole.Path().string(), whole.Path().string(), 7)));
        ASSERT_TRUE(one.host.RunToEnd(one.engine));
        ASSERT_EQ(FolderEntries(whole.Path()).size(), 14u);
    }
    // Of 7 pictures, shard 2 of 3 makes numbers 2 and 5, shard 1 of 2 makes 1, 3, 5 and 7, and
    // shard 3 of 3 makes 3 and 6.
    const SeriesCase cases[] = {{3, 1, 1}, {2, 2, 3}, {1, 1, 2}, {4, 2, 2}, {1, 3, 3}};
    for (const SeriesCase& c : cases) {
        TempFolder part{"tesu-batch-part"};
        // The seed must be that of the whole run. A shard still has to pass over the expressions
        // of the pictures it leaves out, so that its picture 5 is the fifth expression and not its
        // second.
        Rig rigPart{777};
        BatchParameters p = SmallRun(part.Path().string(), part.Path().string(), 7);
        p.jobs = c.jobs;
        p.threadsPerJob = 1;
        p.shardIndex = c.shardIndex;
        p.shardCount = c.shardCount;
        ASSERT_TRUE(rigPart.engine.Create(p));
        ASSERT_TRUE(rigPart.host.RunToEnd(rigPart.engine));
        std::uint64_t previous = 0;
        for (const BatchPictureRecord& r : rigPart.host.records) {
            // Several jobs may finish their calculations in any order; the records must still come
            // in rising numbers.
            EXPECT_GT(r.number, previous) << "pictures are finished in order";
            previous = r.number;
            EXPECT_EQ((r.number - 1) % c.shardCount, c.shardIndex - 1);
        }
        EXPECT_EQ(rigPart.host.records.size(), ShardPictureCount(p, 7));
        // Goes through the names of the part, so a file that wasn't made would go unnoticed here.
        // The count after the loop covers that.
        for (const std::string& name : FolderEntries(part.Path()))
            EXPECT_EQ(ReadFile(part.File(name)), ReadFile(whole.File(name)))
                << name << " with " << c.jobs << " jobs, shard " << c.shardIndex << "/" << c.shardCount;
        EXPECT_EQ(FolderEntries(part.Path()).size(), 2 * ShardPictureCount(p, 7));
    }
}

// Overwrite answers, asked after the calculation (the dialog) or before it (the command line).
class BatchOverwrite : public BatchEngineTest, public ::testing::WithParamInterface<bool> {
protected:
    // Three pictures with the moment of asking taken from the test parameter. The run is seeded,
    // hence reproducible.
    BatchParameters Run3()
    {
        BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 3);
        p.askBeforeCalculating = GetParam();
        p.reproducible = true;
        return p;
    }
    // The old content includes the file's own path, so Former tells an untouched file from one
    // that was replaced, even by another old file.
    void Existing(const std::string& path) { WriteFile(path, "former " + path); }
    bool Former(const std::string& path) { return HoldsBytes(path, "former " + path); }
};

// Picture 2 has an old bitmap as well but no answer of its own: the first answer has to cover it.
TEST_P(BatchOverwrite, YesToAllReplacesEverythingAndAsksNoMore)
{
    for (const char* name : {"TesuPic000001.bmp", "TesuPic000002.bmp"})
        Existing(bmp.File(name));
    Existing(tesu.File("TesuPic000001.tesu"));
    rig.host.answers = {OverwriteAnswer::YesToAll};
    ASSERT_TRUE(rig.engine.Create(Run3()));
    EXPECT_TRUE(rig.host.RunToEnd(rig.engine));
    // One question for picture 1, naming both of its files.
    EXPECT_EQ(rig.host.asked, (std::vector<std::vector<std::string>>{
                                  {bmp.File("TesuPic000001.bmp"), tesu.File("TesuPic000001.tesu")}}));
    EXPECT_FALSE(Former(bmp.File("TesuPic000001.bmp")));
    EXPECT_FALSE(Former(bmp.File("TesuPic000002.bmp")));
    EXPECT_FALSE(Former(tesu.File("TesuPic000001.tesu")));
    // The answer switches the engine's prompt off, and the feedback shows the same, so that what
    // the user sees agrees with it.
    EXPECT_FALSE(rig.engine.OverwritePromptOn());
    EXPECT_FALSE(rig.engine.Feedback().overwritePrompt);
    EXPECT_EQ(rig.engine.Written(), 3u);
}

// One answer holds for the whole picture. A separate question for the ".tesu" file would use up
// the second answer, replace that file and show in the list of questions.
TEST_P(BatchOverwrite, NoKeepsBothFilesOfThePictureAndTheRunGoesOn)
{
    Existing(bmp.File("TesuPic000001.bmp"));
    Existing(tesu.File("TesuPic000001.tesu"));
    // A second answer would be Yes: there is none to give.
    rig.host.answers = {OverwriteAnswer::No, OverwriteAnswer::Yes};
    ASSERT_TRUE(rig.engine.Create(Run3()));
    EXPECT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(rig.host.asked, (std::vector<std::vector<std::string>>{
                                  {bmp.File("TesuPic000001.bmp"), tesu.File("TesuPic000001.tesu")}}));
    EXPECT_TRUE(Former(bmp.File("TesuPic000001.bmp")));
    EXPECT_TRUE(Former(tesu.File("TesuPic000001.tesu")));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
    // A picture kept by "No" counts as skipped and not as written, so the two counts add up to the
    // 3 pictures asked for.
    EXPECT_EQ(rig.engine.Written(), 2u);
    EXPECT_EQ(rig.engine.Skipped(), 1u);
    EXPECT_EQ(FolderEntries(bmp.Path()).size(), 3u);
    // Unlike "Yes to all", a single "No" leaves the prompt on for later pictures.
    EXPECT_TRUE(rig.engine.OverwritePromptOn());
}

// Cancel ends the run at picture 2 without an error message. Picture 1 was complete before the
// question and keeps both of its files; picture 3 is not made.
TEST_P(BatchOverwrite, CancelStopsWithoutWritingTheFileAskedAbout)
{
    Existing(bmp.File("TesuPic000002.bmp"));
    rig.host.answers = {OverwriteAnswer::Cancel};
    ASSERT_TRUE(rig.engine.Create(Run3()));
    EXPECT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Cancelled);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_TRUE(Former(bmp.File("TesuPic000002.bmp")));
    EXPECT_EQ(FolderEntries(bmp.Path()), Names({"TesuPic000001.bmp", "TesuPic000002.bmp"}));
    EXPECT_EQ(FolderEntries(tesu.Path()), Names({"TesuPic000001.tesu"}));
    EXPECT_FALSE(rig.engine.Feedback().locked);
}

// The bitmap of picture 2 has nothing in its way, but it may not be written either: Cancel holds
// for the pair, not just for the file that exists.
TEST_P(BatchOverwrite, CancelForAPictureWhoseTesuFileExistsWritesNeither)
{
    Existing(tesu.File("TesuPic000002.tesu"));
    rig.host.answers = {OverwriteAnswer::Cancel};
    ASSERT_TRUE(rig.engine.Create(Run3()));
    EXPECT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Cancelled);
    // The question names only the file that exists, not the bitmap that would be new.
    EXPECT_EQ(rig.host.asked, (std::vector<std::vector<std::string>>{{tesu.File("TesuPic000002.tesu")}}));
    EXPECT_TRUE(Former(tesu.File("TesuPic000002.tesu")));
    EXPECT_EQ(FolderEntries(bmp.Path()), Names({"TesuPic000001.bmp"}));
    EXPECT_EQ(FolderEntries(tesu.Path()), Names({"TesuPic000001.tesu", "TesuPic000002.tesu"}));
}

// A run whose picture k differs from run to run (an unseeded generator, as the dialog's):
// "No" writes nothing of the picture, so that a kept picture never gets the ".tesu" file of
// another expression, nor a kept ".tesu" file the picture of another one.
TEST_P(BatchOverwrite, NoWritesNeitherFileWhenTheRunIsNotReproducible)
{
    // Tries both halves of the pair, since either file may be the one that is already there.
    for (const bool pictureExists : {true, false}) {
        SCOPED_TRACE(pictureExists ? "the picture exists" : "its tesu file exists");
        TempFolder t{"tesu-batch-no-tesu"}, b{"tesu-batch-no-bmp"};
        const std::string picture = b.File("TesuPic000001.bmp"), text = t.File("TesuPic000001.tesu");
        const std::string& existing = pictureExists ? picture : text;
        Existing(existing);
        BatchParameters p = SmallRun(t.Path().string(), b.Path().string(), 2);
        p.askBeforeCalculating = GetParam();
        p.reproducible = false;
        // The rig is shared by both passes, so the answers, questions and records of the first are
        // replaced or cleared before the second.
        rig.host.answers = {OverwriteAnswer::No};
        rig.host.asked.clear();
        rig.host.records.clear();
        rig.engine.Create(p);
        ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
        EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
        EXPECT_EQ(rig.host.asked, (std::vector<std::vector<std::string>>{{existing}}));
        EXPECT_TRUE(Former(existing));
        // Looks for the other half of the pair, which must not have been made next to the old one.
        EXPECT_FALSE(std::filesystem::exists(pictureExists ? text : picture));
        ASSERT_EQ(rig.host.records.size(), 2u);
        EXPECT_FALSE(rig.host.records[0].pictureWritten || rig.host.records[0].tesuWritten);
        // pictureKept tells about the bitmap alone: it is false when only the ".tesu" file was
        // there, although nothing was written in that case either.
        EXPECT_EQ(rig.host.records[0].pictureKept, pictureExists);
        // Picture 2 is made whole.
        EXPECT_TRUE(rig.host.records[1].pictureWritten && rig.host.records[1].tesuWritten);
    }
}

// The old file belongs to picture 3, so the run has to reach its last picture for the file to be
// replaced.
TEST_P(BatchOverwrite, NoPromptReplacesWithoutAsking)
{
    Existing(bmp.File("TesuPic000003.bmp"));
    BatchParameters p = Run3();
    p.overwritePrompt = false;
    ASSERT_TRUE(rig.engine.Create(p));
    EXPECT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_TRUE(rig.host.asked.empty());
    EXPECT_FALSE(Former(bmp.File("TesuPic000003.bmp")));
}

// Runs each BatchOverwrite test twice, with false and with true, because the moment of asking must
// not change what ends up on disk.
INSTANTIATE_TEST_SUITE_P(AfterOrBeforeCalculating, BatchOverwrite, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AskedBefore" : "AskedAfter";
                         });

// In a reproducible run the expression of picture 1 is the same each time, so its ".tesu" file can
// be added beside a bitmap that is kept. Otherwise the text would describe some other picture and
// is left out.
TEST_F(BatchEngineTest, PictureLeftInPlaceGetsItsTesuFileOnlyWhenReproducible)
{
    for (const bool reproducible : {true, false}) {
        TempFolder out{"tesu-batch-keep"};
        WriteFile(out.File("TesuPic000001.bmp"), "kept");
        BatchParameters p = SmallRun(out.Path().string(), out.Path().string(), 1);
        p.askBeforeCalculating = true;
        p.reproducible = reproducible;
        rig.host.answers = {OverwriteAnswer::No};
        rig.host.records.clear();
        // Without a file to write the run may be over before Create returns.
        rig.engine.Create(p);
        ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
        EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
        ASSERT_EQ(rig.host.records.size(), 1u);
        // With the question asked first, a "No" saves the calculation: the ".tesu" file needs the
        // expression but no pixels.
        EXPECT_FALSE(rig.host.records[0].calculated);
        EXPECT_TRUE(HoldsBytes(out.File("TesuPic000001.bmp"), "kept"));
        EXPECT_EQ(std::filesystem::exists(out.File("TesuPic000001.tesu")), reproducible);
    }
}

TEST_F(BatchEngineTest, AbortDuringPictureFiveWritesNoFifthPictureAndANewRunStartsAtOne)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 10);
    // 160000 pixels with antialiasing instead of 192 without make each calculation long, so that
    // Abort comes while picture 5 is still being worked on.
    p.x = p.y = 400;
    p.antialias = true;
    ASSERT_TRUE(rig.engine.Create(p));
    // Reports are delivered one at a time to stop right after picture 4, before the end of picture
    // 5 can be handled.
    while (rig.host.records.size() < 4)
        ASSERT_TRUE(rig.host.DeliverOne(rig.engine));
    // Picture 5 has been started by the report that finished picture 4.
    EXPECT_EQ(rig.engine.Feedback().bitmapName, bmp.File("TesuPic000005.bmp"));
    rig.engine.Abort();
    // Abort waits for no worker: the run ends on the report of the calculation's end.
    EXPECT_TRUE(rig.engine.IsRunning());
    // The end state stays None until the last report has come in, so None together with IsRunning
    // means the run is still winding down.
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::None);
    rig.engine.Abort();   // once is enough; again changes nothing
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_FALSE(rig.engine.Feedback().locked);
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Aborted);
    EXPECT_EQ(rig.host.records.size(), 4u);
    EXPECT_TRUE(rig.host.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(bmp.File("TesuPic000005.bmp")));
    EXPECT_FALSE(std::filesystem::exists(tesu.File("TesuPic000005.tesu")));
    EXPECT_EQ(FolderEntries(bmp.Path()).size(), 4u);

    // The same engine is used again: an aborted run must leave nothing behind that shifts the
    // numbers or stops the next run.
    rig.host.records.clear();
    BatchParameters again = SmallRun(tesu.Path().string(), bmp.Path().string(), 2);
    // The aborted run left files for pictures 1 and 2, which would otherwise bring up the
    // overwrite question.
    again.overwritePrompt = false;
    ASSERT_TRUE(rig.engine.Create(again));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    ASSERT_EQ(rig.host.records.size(), 2u);
    EXPECT_EQ(rig.host.records[0].number, 1u);
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Done);
    // Gives late reports of the aborted run 50 ms to arrive and be handled, then checks that no
    // worker is still parked.
    rig.host.DrainFor(rig.engine, std::chrono::milliseconds(50));
    EXPECT_EQ(rig.engine.ParkedWorkers(), 0u);
}

// A run holds the rasters of the pictures under way and no more: a picture's raster goes as
// soon as its files are written, and slots without a picture hold none.
TEST_F(BatchEngineTest, RastersGoAsSoonAsTheirPicturesAreWritten)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 12);
    p.x = 64;
    p.y = 48;
    p.jobs = 3;
    p.threadsPerJob = 1;
    // A raster holds one 32-bit word per pixel, so 64 x 48 takes 12288 bytes.
    const std::size_t one = 64 * 48 * sizeof(std::uint32_t);
    std::vector<std::size_t> held;
    // Measured inside the hook, when a picture has just been recorded: its own raster should be
    // gone by then, and what is counted belongs to later pictures.
    rig.host.onPicture = [&](const BatchPictureRecord&) { held.push_back(rig.engine.RasterBytes()); };
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    ASSERT_EQ(held.size(), 12u);
    for (std::size_t i = 0; i < held.size(); ++i) {
        // After picture i + 1 at most the later pictures under way (never more than the run's
        // 3 x 3 slots, one of them just freed) hold one each.
        const std::size_t later = std::min<std::size_t>(held.size() - 1 - i, 8);
        EXPECT_LE(held[i], later * one) << "after picture " << i + 1;
    }
    EXPECT_EQ(held.back(), 0u);
    EXPECT_EQ(rig.engine.RasterBytes(), 0u);
}

// A gentler stop than Abort: pictures already started are finished and written, and no new one is
// begun.
TEST_F(BatchEngineTest, FinishAfterCurrentWritesThePicturesUnderWay)
{
    BatchParameters p = SmallRun(tesu.Path().string(), bmp.Path().string(), 20);
    p.jobs = 2;
    p.threadsPerJob = 1;
    ASSERT_TRUE(rig.engine.Create(p));
    // One report is enough to have the run under way, with the two jobs at work on their pictures.
    ASSERT_TRUE(rig.host.DeliverOne(rig.engine));
    rig.engine.FinishAfterCurrent();
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    EXPECT_EQ(rig.engine.LastEnd(), BatchEnd::Interrupted);
    // How many pictures were under way depends on timing, so the test accepts one or two and then
    // holds both folders to that same number: each picture made has its bitmap and its ".tesu"
    // file.
    const std::size_t made = rig.host.records.size();
    EXPECT_GE(made, 1u);
    EXPECT_LE(made, 2u);
    EXPECT_EQ(FolderEntries(bmp.Path()).size(), made);
    EXPECT_EQ(FolderEntries(tesu.Path()).size(), made);
}

} // namespace
