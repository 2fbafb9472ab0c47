// Every seed input and every former finding of the fuzzers, checked in the ordinary test run.
#include "fuzzsupport.h"
#include "labelcheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::filesystem::path> CorpusFiles(std::initializer_list<const char*> folders = {"corpus/reader", "regressions"})
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : folders) {
        const std::filesystem::path dir = std::filesystem::path(TESU_FUZZ_DIR) / folder;
        // directory_iterator throws on a folder that does not exist, so such a folder is passed
        // over; if none yields a file, the ASSERT_FALSE in each test fails.
        if (!std::filesystem::is_directory(dir))
            continue;
        // The walk does not go into subfolders, so the files of regressions/labels stay out of the
        // list that the default folders give.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    return files;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

TEST(FuzzCorpus, EveryInputPassesBothChecks)
{
    const auto files = CorpusFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string bytes = ReadBytes(file);
        // Input that does not load passes both checks, so the corpus may hold malformed files: for
        // those the test shows that reading ends in an orderly refusal.
        EXPECT_TRUE(CheckReaderRoundTrip(bytes)) << file;
        EXPECT_TRUE(CheckEnginesAgree(bytes)) << file;
    }
}

TEST(FuzzCorpus, EveryLabelReadsBackTheSame)
{
    const auto files = CorpusFiles({"corpus/labels", "regressions/labels"});
    ASSERT_FALSE(files.empty());
    for (const auto& file : files)
        EXPECT_TRUE(CheckLabelRoundTrip(ReadBytes(file))) << file;
}
