// Batch names and numbers, shards, preview sizes, the time estimate and the order of the file list.
#include "batchrules.h"

#include "filetesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

using namespace filetesting;

// One row of the number test: the number expected when offset is added to picture number k.
struct NumberCase {
    std::uint64_t k;
    std::uint32_t offset;
    const char* text;
};

TEST(BatchNumbers, AtLeastSixDigitsOfKPlusOffset)
{
    // Six digits is a minimum width, not a limit: 1 + 999999 gives the seven digits of 1000000.
    // The sum needs more than 32 bits, since 12 + 4294967295 = 4294967307 would otherwise wrap
    // round to 11.
    const NumberCase cases[] = {
        {1, 0, "000001"},           {3, 1000, "001003"},          {999999, 0, "999999"},
        {1, 999999, "1000000"},     {12, 4294967295u, "4294967307"},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(BatchNumberText(c.k, c.offset), c.text) << c.k << " + " << c.offset;
}

// One row for both tests of file names, with and without subfolders. Each row is worked out for
// picture number 7; source is the .tesu file the picture is made from, empty in mode 0.
struct NameCase {
    const char* what;
    int mode;
    bool saveCopy;
    bool sameName;
    const char* type;
    const char* source;
    const char* picture;
    const char* tesu;   // "" when none is written
};

TEST(BatchNames, PictureAndTesuFileByModeCopyAndSameName)
{
    // In mode 0 a .tesu file is written for each picture, into tesuDir, or beside the picture with
    // saveCopy; sameName changes nothing, as there is no source to take a name from. In mode 1 a
    // .tesu file is written only with saveCopy. There sameName takes the source's name without its
    // suffix, in capitals or not, and puts the picture in /t beside the source, while the copy
    // still goes to bmpDir.
    const NameCase cases[] = {
        {"mode 0", 0, false, false, "*.bmp", "", "/b/TesuPic000007.bmp", "/t/TesuPic000007.tesu"},
        {"mode 0, save copy", 0, true, false, "*.bmp", "", "/b/TesuPic000007.bmp", "/b/TesuPic000007.tesu"},
        {"mode 0, same name left on", 0, false, true, "*.png", "", "/b/TesuPic000007.png", "/t/TesuPic000007.tesu"},
        {"mode 1", 1, false, false, "*.jpg", "/t/a.tesu", "/b/TesuPic000007.jpg", ""},
        {"mode 1, save copy", 1, true, false, "*.jpg", "/t/a.tesu", "/b/TesuPic000007.jpg", "/b/TesuPic000007.tesu"},
        {"mode 1, same name", 1, false, true, "*.jpg", "/t/a.tesu", "/t/a.jpg", ""},
        {"mode 1, same name and copy", 1, true, true, "*.jpg", "/t/a.tesu", "/t/a.jpg", "/b/a.tesu"},
        {"mode 1, same name, capital suffix", 1, false, true, "*.bmp", "/t/Sky.TESU", "/t/Sky.bmp", ""},
    };
    for (const NameCase& c : cases) {
        BatchParameters p;
        p.tesuDir = "/t";
        p.bmpDir = "/b/";   // a trailing separator is not doubled
        p.createMode = c.mode;
        p.saveCopy = c.saveCopy;
        p.sameName = c.sameName;
        p.bmpType = c.type;
        // Prefix and offset keep their defaults here, so the numbered names are TesuPic and
        // 000007.
        EXPECT_EQ(BatchPictureFile(p, 7, c.source), c.picture) << c.what;
        EXPECT_EQ(BatchTesuFile(p, 7, c.source), c.tesu) << c.what;
    }
}

TEST(BatchNames, PrefixOffsetAndExtension)
{
    // A folder without a trailing separator gets one, the leading * of the type is dropped, and
    // the number is 3 + 1000, padded to 001003.
    BatchParameters p;
    p.bmpDir = "out";
    p.prefix = "Wall";
    p.offset = 1000;
    p.bmpType = "*.jpeg";
    EXPECT_EQ(BatchExtension(p.bmpType), ".jpeg");
    EXPECT_EQ(BatchPictureFile(p, 3, ""), "out/Wall001003.jpeg");
}

struct SubfolderCase {
    std::uint64_t k;
    std::uint32_t perFolder;
    const char* name;
};

// Picture k goes into subfolder (k - 1) / N, named with at least five digits so that the
// folders sort in the order of their pictures.
TEST(BatchSubfolders, NumberedFromZeroWithAtLeastFiveDigits)
{
    // The division drops its remainder, so a folder is full at exactly N pictures: 999 / 1000 is 0
    // for picture 1000, and 1000 / 1000 is 1 for picture 1001. Picture 7 with three to a folder
    // gives 6 / 3 = 2. Past 99999 the name grows a digit instead of wrapping.
    const SubfolderCase cases[] = {
        {1, 1, "00000"},         {2, 1, "00001"},          {1, 1000, "00000"},     {1000, 1000, "00000"},
        {1001, 1000, "00001"},   {7, 3, "00002"},          {100000, 1, "99999"},   {100001, 1, "100000"},
        {4294967295u, 1, "4294967294"}, {4294967295u, 4294967295u, "00000"},
    };
    for (const SubfolderCase& c : cases)
        EXPECT_EQ(BatchSubfolderName(c.k, c.perFolder), c.name) << c.k << " of " << c.perFolder << " each";
}

// Every file of a picture goes into the subfolder of the folder it goes to without them.
TEST(BatchSubfolders, EveryFileOfAPictureGoesIntoTheSubfolderOfItsFolder)
{
    // With three pictures to a folder, picture 7 is in subfolder (7 - 1) / 3 = 2. In the last row
    // the picture and its copy go to different folders, and each of these gets its own 00002.
    const NameCase cases[] = {
        {"mode 0", 0, false, false, "*.bmp", "", "/b/00002/TesuPic000007.bmp", "/t/00002/TesuPic000007.tesu"},
        {"mode 0, save copy", 0, true, false, "*.bmp", "", "/b/00002/TesuPic000007.bmp",
         "/b/00002/TesuPic000007.tesu"},
        {"mode 1", 1, false, false, "*.jpg", "/t/a.tesu", "/b/00002/TesuPic000007.jpg", ""},
        {"mode 1, save copy", 1, true, false, "*.jpg", "/t/a.tesu", "/b/00002/TesuPic000007.jpg",
         "/b/00002/TesuPic000007.tesu"},
        {"mode 1, same name", 1, false, true, "*.jpg", "/t/a.tesu", "/t/00002/a.jpg", ""},
        {"mode 1, same name and copy", 1, true, true, "*.jpg", "/t/a.tesu", "/t/00002/a.jpg", "/b/00002/a.tesu"},
    };
    for (const NameCase& c : cases) {
        BatchParameters p;
        p.tesuDir = "/t";
        p.bmpDir = "/b/";
        p.createMode = c.mode;
        p.saveCopy = c.saveCopy;
        p.sameName = c.sameName;
        p.bmpType = c.type;
        p.perFolder = 3;
        EXPECT_EQ(BatchPictureFile(p, 7, c.source), c.picture) << c.what;
        EXPECT_EQ(BatchTesuFile(p, 7, c.source), c.tesu) << c.what;
    }
    // Folders given as bare names: the subfolder is below the working folder's file.
    BatchParameters bare;
    // Picture 11 falls into folder (11 - 1) / 10 = 1. The number in the file name runs on through
    // the whole batch and does not start again in each subfolder.
    bare.bmpDir = "out";
    bare.perFolder = 10;
    EXPECT_EQ(BatchPictureFile(bare, 11, ""), "out/00001/TesuPic000011.bmp");
}

TEST(BatchSubfolders, MadeWhenMissingAndRefusedWhereAFileStands)
{
    TempFolder dir{"tesu-batch-subfolder"};
    bool made = false;
    std::string reason;
    ASSERT_TRUE(MakeBatchSubfolder(dir.File("00000"), made, reason)) << reason;
    EXPECT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(dir.File("00000")));
    // There already: nothing to make.
    ASSERT_TRUE(MakeBatchSubfolder(dir.File("00000"), made, reason)) << reason;
    // The flag was true from the first call, so this also shows that the call clears it when the
    // folder exists.
    EXPECT_FALSE(made);

    WriteFile(dir.File("00001"), "a file of the subfolder's name");
    EXPECT_FALSE(MakeBatchSubfolder(dir.File("00001"), made, reason));
    EXPECT_EQ(reason, "a file of that name is in its place");
    EXPECT_TRUE(HoldsBytes(dir.File("00001"), "a file of the subfolder's name"));

    // Only the last folder of the path is made: a missing parent is an error, reported in the
    // system's own words.
    EXPECT_FALSE(MakeBatchSubfolder(dir.File("missing/00000"), made, reason));
    EXPECT_EQ(reason, "No such file or directory");
}

TEST(BatchShards, EveryPictureInExactlyOneShard)
{
    // The ranges include no pictures at all and fewer pictures than shards, where some shards get
    // nothing. For 13 pictures in 5 shards the counts are 3, 3, 3, 2 and 2.
    for (std::uint32_t shards = 1; shards <= 5; ++shards) {
        for (std::uint64_t n = 0; n <= 13; ++n) {
            std::uint64_t total = 0;
            for (std::uint32_t i = 1; i <= shards; ++i) {
                BatchParameters p;
                p.shardIndex = i;
                p.shardCount = shards;
                std::uint64_t mine = 0;
                for (std::uint64_t k = 1; k <= n; ++k)
                    if (InShard(p, k)) {
                        // Shards count from 1 and take pictures in turn: of 3 shards, the second
                        // gets pictures 2, 5, 8 and so on.
                        EXPECT_EQ((k - 1) % shards, i - 1);
                        ++mine;
                    }
                EXPECT_EQ(ShardPictureCount(p, n), mine) << i << "/" << shards << " of " << n;
                total += mine;
            }
            EXPECT_EQ(total, n) << shards << " shards";
        }
    }
}

TEST(BatchPreview, SizeByMarginMode)
{
    // Width and height for modes 0 to 4. The shorter side stays 100 and the longer is cut to whole
    // pixels, 100 * 4 / 3 = 133; modes 3 and 4 are modes 1 and 2 turned on their side.
    const int expected[5][2] = {{100, 100}, {100, 150}, {100, 133}, {150, 100}, {133, 100}};
    for (int mode = 0; mode < 5; ++mode) {
        int w = 0, h = 0;
        PreviewSize(mode, w, h);
        EXPECT_EQ(w, expected[mode][0]) << "mode " << mode;
        EXPECT_EQ(h, expected[mode][1]) << "mode " << mode;
    }
}

// Times are in milliseconds, for k pictures done out of n. The time left is projected as (n - k) *
// elapsed / k; total is what the text gives once less than a second is left.
struct EstimateCase {
    std::uint64_t n, k;
    std::uint32_t elapsed, total;
    const char* text;
};

TEST(BatchTimeEstimate, RemainingOrTotalTime)
{
    const EstimateCase cases[] = {
        {10, 2, 8000, 8000, "32 seconds remaining"},               // 8 * 8000 / 2000
        {10, 10, 75000, 75400, "done in 1 minute 15 seconds"},     // the last picture: the total time
        {10, 9, 900, 950, "done in 0 minutes 0 seconds"},          // under a second left
        {10, 5, 5000, 5000, "5 seconds remaining"},
        {13, 1, 5000, 5000, "60 seconds remaining"},               // 60 is still seconds
        {62, 1, 1000, 1000, "1 minute 1 second remaining"},        // one of each in the singular
        {12, 1, 100, 100, "1 second remaining"},
        {10, 1, 135000, 135000, "20 minutes 15 seconds remaining"},
        {10, 10, 121000, 121000, "done in 2 minutes 1 second"},
        {100, 1, 2000, 2000, "3 minutes 18 seconds remaining"},
        // Elapsed near the top of the 32-bit tick counter does not overflow.
        {1000000, 1, 4000000000u, 4000000000u, "66666600000 minutes 0 seconds remaining"},   // 999999 * 4e9 / 1000 s
    };
    for (const EstimateCase& c : cases)
        EXPECT_EQ(TimeEstimateText(c.n, c.k, c.elapsed, c.total), c.text) << c.k << " of " << c.n;
}

TEST(BatchProgressLines, ReadyTexts)
{
    // Percentages are rounded down: 2 of 3 is 66%, not 67%.
    EXPECT_EQ(ReadyText(), "0 pictures ready");
    EXPECT_EQ(ReadyOfText(0, 10), "0 pictures of 10 ready (0%)");
    EXPECT_EQ(ReadyOfText(2, 10), "2 pictures of 10 ready (20%)");
    EXPECT_EQ(ReadyOfText(2, 3), "2 pictures of 3 ready (66%)");
}

// Sets access and write time to a whole second, so that files given the same time tie exactly. A
// failed assertion here leaves only this helper; the calling test goes on.
void SetWriteTime(const std::string& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(BatchFileList, OrderedByWriteTimeTiesInListingOrder)
{
    TempFolder dir{"tesu-batch-list"};
    const std::time_t nine = 1700000000;
    // Written at 10:00, 09:00, 11:00, and two more at 09:00 plus a fraction of the same second.
    const std::pair<const char*, std::time_t> files[] = {
        {"ten.tesu", nine + 3600}, {"nine.tesu", nine}, {"eleven.tesu", nine + 7200},
        {"tie-a.tesu", nine},      {"tie-b.tesu", nine},
    };
    // The time is set after the contents, because writing the file would set it to now.
    for (const auto& [name, when] : files) {
        WriteFile(dir.File(name), "X[]");
        SetWriteTime(dir.File(name), when);
    }
    // None of these three may be listed: another suffix, .tesu not at the end, and a folder with a
    // matching name.
    WriteFile(dir.File("notes.txt"), "not listed");
    WriteFile(dir.File("x.tesu.bak"), "not listed");
    std::filesystem::create_directory(dir.Path() / "folder.tesu");

    std::vector<TesuFileEntry> listed;
    std::string reason;
    ASSERT_TRUE(ListTesuFiles(dir.Path().string(), listed, reason)) << reason;
    ASSERT_EQ(listed.size(), 5u);
    // The listing order, as the folder gives it, decides between files of the same second.
    std::vector<std::string> nineOClock;
    // The order in which a folder gives its entries is unspecified, so the expected order of the
    // ties is read from the folder itself instead of being written down.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name == "nine.tesu" || name == "tie-a.tesu" || name == "tie-b.tesu")
            nineOClock.push_back(entry.path().string());
    }
    // Oldest first. The sort has to be stable, or the three files of equal time could change
    // places.
    OrderByWriteTime(listed);
    std::vector<std::string> order;
    for (const TesuFileEntry& e : listed)
        order.push_back(e.path);
    const std::vector<std::string> expected = {nineOClock[0], nineOClock[1], nineOClock[2], dir.File("ten.tesu"),
                                               dir.File("eleven.tesu")};
    EXPECT_EQ(order, expected);
}

TEST(BatchFileList, MissingFolderTellsWhy)
{
    std::vector<TesuFileEntry> listed;
    std::string reason;
    EXPECT_FALSE(ListTesuFiles("/nonexistent-tesu-folder", listed, reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_TRUE(listed.empty());
}

} // namespace
