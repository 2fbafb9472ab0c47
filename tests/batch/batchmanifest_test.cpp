// The batch manifest: its names, the lines of pictures written and found, the folder's other manifests, other columns refused.
#include "batchengine.h"
#include "batchmanifest.h"
#include "filetesting.h"
#include "mathsfingerprint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace filetesting;

const std::string kHeader = BatchManifest::kHeader;

BatchPictureRecord Picture(std::uint64_t number, const std::string& picture, const std::string& tesu)
{
    BatchPictureRecord record;
    record.number = number;
    record.picturePath = picture;
    record.tesuPath = tesu;
    return record;
}

TEST(BatchManifest, NamesOfWholeRunsAndOfShards)
{
    EXPECT_EQ(BatchManifest::FileNameFor(1, 1), "tesu-manifest.tsv");
    EXPECT_EQ(BatchManifest::FileNameFor(3, 8), "tesu-manifest-3-of-8.tsv");
    for (const char* name : {"tesu-manifest.tsv", "tesu-manifest-3-of-8.tsv", "tesu-manifest-12-of-64.tsv"})
        EXPECT_TRUE(BatchManifest::IsManifestName(name)) << name;
    for (const char* name : {"tesu-manifest.tsv~", "tesu-manifest-3.tsv", "tesu-manifest-a-of-8.tsv",
                             "tesu-manifest--of-.tsv", ".tesu-manifest-Xy12ab", "manifest.tsv"})
        EXPECT_FALSE(BatchManifest::IsManifestName(name)) << name;
}

TEST(BatchManifest, LinesOfPicturesWrittenAndFound)
{
    for (const bool reproducible : {true, false}) {
        SCOPED_TRACE(reproducible ? "reproducible" : "not reproducible");
        TempFolder dir{"tesu-manifest"};
        const std::string path = dir.File("tesu-manifest.tsv");
        BatchManifest manifest;
        std::string error;
        ASSERT_TRUE(manifest.Open(path, error)) << error;
        manifest.SetRun("7", "40x30", true, "portrait-2:3", reproducible);

        BatchPictureRecord written = Picture(1, dir.File("P000001.bmp"), dir.File("P000001.tesu"));
        written.pictureWritten = written.tesuWritten = true;
        written.seconds = 1.25;
        ASSERT_TRUE(manifest.Record(written, error)) << error;

        // Found in place, its .tesu file there too, and no manifest names it: a line.
        WriteFile(dir.File("P000002.bmp"), "picture");
        WriteFile(dir.File("P000002.tesu"), "X[]");
        BatchPictureRecord found = Picture(2, dir.File("P000002.bmp"), dir.File("P000002.tesu"));
        found.pictureKept = true;
        ASSERT_TRUE(manifest.Record(found, error)) << error;
        // Recorded once only.
        ASSERT_TRUE(manifest.Record(found, error)) << error;
        // Kept without its .tesu file: the line names none.
        WriteFile(dir.File("P000003.bmp"), "picture");
        BatchPictureRecord alone = Picture(3, dir.File("P000003.bmp"), dir.File("P000003.tesu"));
        alone.pictureKept = true;
        ASSERT_TRUE(manifest.Record(alone, error)) << error;
        // Neither written nor there: nothing.
        BatchPictureRecord none = Picture(4, dir.File("P000004.bmp"), dir.File("P000004.tesu"));
        ASSERT_TRUE(manifest.Record(none, error)) << error;

        const std::string run = reproducible ? "7\t40x30\t1\tportrait-2:3" : "\t\t\t";
        EXPECT_EQ(ReadFile(path), kHeader + "1\t" + dir.File("P000001.bmp") + "\t" + dir.File("P000001.tesu") +
                                      "\t7\t40x30\t1\tportrait-2:3\t1.250\t" + MathsFingerprint() + "\n" + "2\t" +
                                      dir.File("P000002.bmp") + "\t" + dir.File("P000002.tesu") + "\t" + run +
                                      "\t\t\n" + "3\t" + dir.File("P000003.bmp") + "\t\t" + run + "\t\t\n");
    }
}

TEST(BatchManifest, PicturesNamedByAnotherManifestOfTheFolderAreNotRecordedAgain)
{
    TempFolder dir{"tesu-manifest-others"};
    WriteFile(dir.File("tesu-manifest-1-of-2.tsv"),
              kHeader + "1\t/elsewhere/P000001.bmp\t\t7\t8x8\t0\tnormal\t0.100\tabcdefabcdefabcd\n"
                        "3\t/elsewhere/P000003.bmp\t\t7\t8x8\t0\tnormal\t0.100\t" + MathsFingerprint() + "\n"
                        "5\t/elsewhere/P000005.bmp\t\t7\t8x8\t0\tnormal\t0.100\tabcdefabcdefabcd\n"
                        "7\t/elsewhere/P0000");   // a line still being written
    WriteFile(dir.File("P000001.bmp"), "picture");
    BatchManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Open(dir.File("tesu-manifest.tsv"), error)) << error;
    BatchPictureRecord kept = Picture(1, dir.File("P000001.bmp"), "");
    kept.pictureKept = true;
    ASSERT_TRUE(manifest.Record(kept, error));
    EXPECT_EQ(ReadFile(dir.File("tesu-manifest.tsv")), kHeader);
    // The lines of another maths library, counted by fingerprint.
    const std::map<std::string, std::uint64_t> expected{{"abcdefabcdefabcd", 2}};
    EXPECT_EQ(manifest.OtherFingerprints(), expected);
    EXPECT_EQ(BatchManifest::ReadFolder(dir.Path().string()).size(), 3u);
}

TEST(BatchManifest, AManifestOfOtherColumnsIsRefusedAndLeftAlone)
{
    TempFolder dir{"tesu-manifest-older"};
    const std::string older = "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\n1\ta.bmp\t\t\t8x8\t0\tnormal\t0.1\n";
    WriteFile(dir.File("tesu-manifest.tsv"), older);
    BatchManifest manifest;
    std::string error;
    EXPECT_FALSE(manifest.Open(dir.File("tesu-manifest.tsv"), error));
    EXPECT_NE(error.find("other columns"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(dir.File("tesu-manifest.tsv")), older);
}

// A run that finds no picture in place holds no picture name, however many it records:
// memory stays flat over a run of millions. The names are read once one is found, and then
// every line is known, those of this run included.
TEST(BatchManifest, NamesAreHeldOnlyOnceAPictureIsFoundInPlace)
{
    TempFolder dir{"tesu-manifest-names"};
    BatchManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Open(dir.File("tesu-manifest.tsv"), error)) << error;
    manifest.SetRun("7", "8x8", false, "normal", true);
    for (std::uint64_t k = 1; k <= 2000; ++k) {
        BatchPictureRecord written = Picture(k, dir.File("P" + std::to_string(k) + ".bmp"), "");
        written.pictureWritten = true;
        ASSERT_TRUE(manifest.Record(written, error)) << error;
    }
    EXPECT_EQ(manifest.NamesHeld(), 0u);

    // Picture 3's line is there: found in place, it gets none.
    WriteFile(dir.File("P3.bmp"), "picture");
    BatchPictureRecord found = Picture(3, dir.File("P3.bmp"), "");
    found.pictureKept = true;
    ASSERT_TRUE(manifest.Record(found, error)) << error;
    EXPECT_EQ(manifest.LinesWritten(), 2000u);
    EXPECT_EQ(manifest.NamesHeld(), 2000u);
    // Written after the names were read, and then found in place: it has its line already.
    BatchPictureRecord later = Picture(2001, dir.File("P2001.bmp"), "");
    later.pictureWritten = true;
    ASSERT_TRUE(manifest.Record(later, error)) << error;
    WriteFile(dir.File("P2001.bmp"), "picture");
    later.pictureWritten = false;
    later.pictureKept = true;
    ASSERT_TRUE(manifest.Record(later, error)) << error;
    EXPECT_EQ(manifest.LinesWritten(), 2001u);
}

// At the end of every run the folder's manifests are read for pictures of other maths
// libraries: a manifest of half a million lines (55 MB) is read in pieces, by a process that
// may not grow by a third of that.
TEST(BatchManifest, LongManifestsAreReadInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#endif
    TempFolder dir{"tesu-manifest-memory"};
    const std::string path = dir.File("tesu-manifest.tsv");
    const std::uint64_t lines = 500000;
    {
        std::ofstream file(path, std::ios::binary);
        file << kHeader;
        char line[256];
        for (std::uint64_t k = 1; k <= lines; ++k) {
            std::snprintf(line, sizeof line,
                          "%llu\t/shared/run/pictures/00%03llu/P%07llu.png\t/shared/run/pictures/00%03llu/P%07llu.tesu"
                          "\t7\t16x16\t0\tnormal\t0.001\tabcdefabcdefabcd\n",
                          static_cast<unsigned long long>(k), static_cast<unsigned long long>(k / 1000),
                          static_cast<unsigned long long>(k), static_cast<unsigned long long>(k / 1000),
                          static_cast<unsigned long long>(k));
            file << line;
        }
        ASSERT_TRUE(file.good());
    }
    ASSERT_GT(fs::file_size(path), 50u << 20);
    BatchManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Open(path, error)) << error;

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The address space the process has now, and 16 MB more.
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (16u << 20);
        const rlimit lowered{limit, limit};
        if (pages == 0 || ::setrlimit(RLIMIT_AS, &lowered) != 0)
            ::_exit(2);
        try {
            const std::map<std::string, std::uint64_t> others = manifest.OtherFingerprints();
            ::_exit(others == std::map<std::string, std::uint64_t>{{"abcdefabcdefabcd", lines}} ? 0 : 1);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the reading process was killed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong counts, 2: no limit set, 3: out of memory";
}

// A run with subfolders says how many pictures each holds: in a column of its own, on every
// line, under a header that names it. A manifest of the other layout is not appended to.
TEST(BatchManifest, ARunWithSubfoldersRecordsHowManyEachHolds)
{
    TempFolder dir{"tesu-manifest-subfolders"};
    const std::string path = dir.File("tesu-manifest.tsv");
    BatchManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Open(path, 1000, error)) << error;
    manifest.SetRun("7", "16x16", false, "normal", true);
    BatchPictureRecord written = Picture(1001, dir.File("00001/P001001.bmp"), dir.File("00001/P001001.tesu"));
    written.pictureWritten = written.tesuWritten = true;
    written.seconds = 0.5;
    ASSERT_TRUE(manifest.Record(written, error)) << error;
    EXPECT_EQ(ReadFile(path), std::string(BatchManifest::kSubfolderHeader) + "1001\t" + dir.File("00001/P001001.bmp") +
                                  "\t" + dir.File("00001/P001001.tesu") + "\t7\t16x16\t0\tnormal\t0.500\t" +
                                  MathsFingerprint() + "\t1000\n");
    // Read back as every manifest is, the columns it shares with them in their places.
    const std::vector<BatchManifestLine> lines = BatchManifest::ReadFolder(dir.Path().string());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].picture, dir.File("00001/P001001.bmp"));
    EXPECT_EQ(lines[0].maths, MathsFingerprint());
}

TEST(BatchManifest, AManifestOfTheOtherLayoutIsRefusedAndLeftAlone)
{
    struct Case {
        const char* header;
        std::uint32_t perFolder;   // of the run that opens it
        const char* says;
    } const cases[] = {
        {BatchManifest::kHeader, 10, "it lists pictures without subfolders"},
        {BatchManifest::kSubfolderHeader, 0, "it lists pictures in numbered subfolders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TempFolder dir{"tesu-manifest-layout"};
        const std::string path = dir.File("tesu-manifest.tsv");
        WriteFile(path, c.header);
        BatchManifest manifest;
        std::string error;
        EXPECT_FALSE(manifest.Open(path, c.perFolder, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(HoldsBytes(path, c.header));
    }
}

// Pictures listed with other subfolders than a run's, in any manifest of the folder, are
// found from each manifest's first line; a manifest without lines lists nothing.
TEST(BatchManifest, PicturesPlacedOtherwiseAreFoundFromTheFirstLines)
{
    const std::string flatLine = "1\tP000001.bmp\t\t7\t8x8\t0\tnormal\t0.100\tabcdefabcdefabcd\n";
    const std::string line = "2\t00000/P000002.bmp\t\t7\t8x8\t0\tnormal\t0.100\tabcdefabcdefabcd\t";
    struct Case {
        const char* what;
        std::string manifest;
        std::uint32_t perFolder;   // of the run
        bool other;
        std::uint32_t theirs;
    } const cases[] = {
        {"flat, run flat", kHeader + flatLine, 0, false, 0},
        {"flat, run with subfolders", kHeader + flatLine, 1000, true, 0},
        {"subfolders, run the same", BatchManifest::kSubfolderHeader + line + "1000\n", 1000, false, 0},
        {"subfolders, run with others", BatchManifest::kSubfolderHeader + line + "1000\n", 10, true, 1000},
        {"subfolders, run flat", BatchManifest::kSubfolderHeader + line + "1000\n", 0, true, 1000},
        {"header alone", BatchManifest::kSubfolderHeader, 0, false, 0},
        {"first line still being written", kHeader + "1\tP0000", 1000, false, 0},
        {"other columns", "number\tpicture\n1\tP000001.bmp\n", 1000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir{"tesu-manifest-placement"};
        WriteFile(dir.File("tesu-manifest-2-of-4.tsv"), c.manifest);
        std::string name;
        std::uint32_t theirs = 99;
        EXPECT_EQ(BatchManifest::FindOtherPlacement(dir.Path().string(), c.perFolder, name, theirs), c.other);
        if (c.other) {
            EXPECT_EQ(name, "tesu-manifest-2-of-4.tsv");
            EXPECT_EQ(theirs, c.theirs);
        }
    }
}

// Opening a manifest reads its header, however long the manifest has grown: one of 5 GiB
// (a sparse file here) opens, and the next line goes at its end.
TEST(BatchManifest, OpeningReadsTheHeaderOnly)
{
    TempFolder dir{"tesu-manifest-long"};
    const std::string path = dir.File("tesu-manifest.tsv");
    WriteFile(path, kHeader);
    const std::uintmax_t size = std::uintmax_t(5) << 30;
    std::error_code ec;
    fs::resize_file(path, size, ec);
    ASSERT_FALSE(ec) << ec.message();
    BatchManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Open(path, error)) << error;
    EXPECT_FALSE(manifest.Created());
    manifest.SetRun("", "8x8", false, "normal", false);
    BatchPictureRecord written = Picture(1, dir.File("P000001.bmp"), dir.File("P000001.tesu"));
    written.pictureWritten = true;
    ASSERT_TRUE(manifest.Record(written, error)) << error;
    EXPECT_GT(fs::file_size(path), size);
    EXPECT_EQ(manifest.LinesWritten(), 1u);
}

} // namespace
