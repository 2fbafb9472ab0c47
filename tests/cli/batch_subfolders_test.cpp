// tesu-cli batch --per-folder: the files of a run without subfolders, moved into them byte for byte; shards, the manifest, resuming, overwriting and errors.
#include "clirunner.h"

#include "batchmanifest.h"
#include "filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using namespace filetesting;

const std::string kSeed = "4242";

std::vector<std::string> Seeded(const std::string& bitmapDir, const std::string& tesuDir,
                                const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"batch", "--seed", kSeed, "--default-settings", "--bitmap-dir", bitmapDir,
                                     "--tesu-dir", tesuDir, "--size", "24x16", "--type", "png", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Every file below a folder but the manifests, by its path below the folder, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && !BatchManifest::IsManifestName(entry.path().filename().string()))
            files[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
    return files;
}

// The picture number of a file name (TesuPic000012.png: 12).
std::uint64_t NumberOf(const std::string& name)
{
    return std::stoull(name.substr(7, name.find('.') - 7));
}

// The subfolder that picture k's files belong in with N in each: (k - 1) / N, five digits.
std::string SubfolderOf(std::uint64_t k, std::uint32_t perFolder)
{
    char text[32];
    std::snprintf(text, sizeof text, "%05llu", static_cast<unsigned long long>((k - 1) / perFolder));
    return text;
}

// The files of a run with subfolders are those of the run without them, each in the
// subfolder of its number: checked file by file, and no subfolder holds more than N pictures.
void ExpectTheFlatFilesInSubfolders(const std::map<std::string, std::string>& placed,
                                    const std::map<std::string, std::string>& flat, std::uint32_t perFolder)
{
    std::map<std::string, std::string> moved;
    std::map<std::string, int> perSubfolder;
    for (const auto& [path, bytes] : placed) {
        const auto slash = path.find('/');
        ASSERT_NE(slash, std::string::npos) << path << " is not in a subfolder";
        const std::string name = path.substr(slash + 1);
        EXPECT_EQ(path.substr(0, slash), SubfolderOf(NumberOf(name), perFolder)) << path;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".png")
            ++perSubfolder[path.substr(0, slash)];
        moved[name] = bytes;
    }
    EXPECT_EQ(moved, flat);
    for (const auto& [subfolder, pictures] : perSubfolder)
        EXPECT_LE(pictures, static_cast<int>(perFolder)) << subfolder;
}

// The lines of the manifests of a folder, headers left out.
std::vector<std::string> ManifestLines(const fs::path& folder, std::vector<std::string>* headers = nullptr)
{
    std::vector<std::string> lines;
    for (const std::string& name : FolderEntries(folder)) {
        if (!BatchManifest::IsManifestName(name))
            continue;
        const std::vector<std::string> all = Lines(ReadFile((folder / name).string()));
        if (headers && !all.empty())
            headers->push_back(all[0] + "\n");
        lines.insert(lines.end(), all.begin() + (all.empty() ? 0 : 1), all.end());
    }
    return lines;
}

struct PlacementCase {
    const char* what;
    std::uint32_t perFolder;
    int shards;
    bool tesuApart;   // the .tesu files in a folder of their own
};

// Picture and .tesu file, PNG pictures carrying their expressions: a run with subfolders
// writes the very bytes of a run without, whether one process or several shards make it.
TEST(BatchSubfolders, FilesAreThoseOfARunWithoutSubfoldersByteForByte)
{
    const int count = 7;
    TempFolder flat{"tesu-cli-subfolders-flat"};
    ASSERT_EQ(RunCli(Seeded(flat.File("both"), flat.File("both"), {"--count", std::to_string(count)})).status, 0);
    ASSERT_EQ(RunCli(Seeded(flat.File("pics"), flat.File("tesu"), {"--count", std::to_string(count)})).status, 0);
    const auto together = FilesBelow(flat.File("both"));
    ASSERT_EQ(together.size(), 2u * count);
    const auto pictures = FilesBelow(flat.File("pics"));
    const auto expressions = FilesBelow(flat.File("tesu"));

    const PlacementCase cases[] = {
        {"one in each", 1, 1, false},
        {"three in each", 3, 1, false},
        {"three in each, three shards", 3, 3, false},
        {"two in each, two shards, .tesu files apart", 2, 2, true},
        {"more in each than the run has", 100, 1, false},
        {"one in each, .tesu files apart", 1, 1, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder out{"tesu-cli-subfolders"};
        const std::string pics = out.File("pics");
        const std::string tesu = c.tesuApart ? out.File("tesu") : pics;
        for (int shard = 1; shard <= c.shards; ++shard) {
            std::vector<std::string> more = {"--count", std::to_string(count), "--per-folder",
                                             std::to_string(c.perFolder)};
            if (c.shards > 1)
                more.insert(more.end(), {"--shard", std::to_string(shard) + "/" + std::to_string(c.shards)});
            const CliResult result = RunCli(Seeded(pics, tesu, more));
            ASSERT_EQ(result.status, 0) << result.err;
        }
        if (c.tesuApart) {
            ExpectTheFlatFilesInSubfolders(FilesBelow(pics), pictures, c.perFolder);
            ExpectTheFlatFilesInSubfolders(FilesBelow(tesu), expressions, c.perFolder);
        } else {
            ExpectTheFlatFilesInSubfolders(FilesBelow(pics), together, c.perFolder);
        }
        // The manifests stay above the subfolders; each line names its picture where it is
        // and the number in each subfolder.
        std::vector<std::string> headers;
        const std::vector<std::string> lines = ManifestLines(pics, &headers);
        EXPECT_EQ(headers, std::vector<std::string>(c.shards, BatchManifest::kSubfolderHeader));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
        for (const std::string& line : lines) {
            const std::uint64_t k = std::stoull(line.substr(0, line.find('\t')));
            const std::string name = "TesuPic" + std::string(6 - std::to_string(k).size(), '0') + std::to_string(k);
            const std::string start = std::to_string(k) + "\t" + pics + "/" + SubfolderOf(k, c.perFolder) + "/" +
                                      name + ".png\t" + tesu + "/" + SubfolderOf(k, c.perFolder) + "/" + name +
                                      ".tesu\t" + kSeed + "\t24x16\t";
            EXPECT_EQ(line.substr(0, start.size()), start);
            EXPECT_EQ(line.substr(line.rfind('\t') + 1), std::to_string(c.perFolder)) << line;
        }
    }
}

// An input picture in the folder of the .tesu files: a file there names it relative to that
// folder, one in a subfolder by its full path, so that both find it. The pictures, which carry
// their expressions naming the input picture by its file name alone, are the same bytes, and
// each copy renders to its picture.
TEST(BatchSubfolders, CopiesInSubfoldersStillFindAnInputPictureBesideTheRun)
{
    TempFolder root{"tesu-cli-subfolders-picture"};
    fs::create_directories(root.File("src"));
    WriteFile(root.File("src/a.tesu"), "plus[PIC[],times[X[],Y[]]]");
    WriteFile(root.File("src/b.tesu"), "rgb[PIC[],Y[],X[]]");
    WriteFile(root.File("photo.tesu"), "rgb[X[],Y[],times[X[],Y[]]]");
    std::map<std::string, std::string> flatPictures;
    for (const char* perFolder : {"", "1"}) {
        SCOPED_TRACE(*perFolder ? "with subfolders" : "without");
        const std::string out = root.File(*perFolder ? "placed" : "flat");
        const std::string photo = out + "/photo.bmp";
        fs::create_directories(out);
        ASSERT_EQ(RunCli({"render", root.File("photo.tesu"), "-o", photo, "--size", "8x8", "-q"}).status, 0);
        std::vector<std::string> args = {"batch", "--mode", "files", "--tesu-dir", root.File("src"), "--bitmap-dir",
                                         out, "--save-copy", "--picture", photo, "--size", "12x12", "--type", "png",
                                         "-q"};
        if (*perFolder)
            args.insert(args.end(), {"--per-folder", perFolder});
        const CliResult result = RunCli(args);
        ASSERT_EQ(result.status, 0) << result.err;
        std::map<std::string, std::string> pictures;
        for (const auto& [path, bytes] : FilesBelow(out)) {
            if (path.size() > 5 && path.substr(path.size() - 5) == ".tesu") {
                // Rendered again from where it lies, without naming the picture: the same picture.
                const std::string copy = out + "/" + path;
                const std::string again = root.File("again.png");
                const CliResult render = RunCli({"render", copy, "-o", again, "--size", "12x12", "-q"});
                ASSERT_EQ(render.status, 0) << copy << ": " << render.err;
                const std::string picture = out + "/" + path.substr(0, path.size() - 5) + ".png";
                EXPECT_EQ(ReadFile(again), ReadFile(picture)) << copy;
            } else if (path != "photo.bmp") {
                pictures[fs::path(path).filename().string()] = bytes;
            }
        }
        ASSERT_EQ(pictures.size(), 2u);
        if (!*perFolder)
            flatPictures = pictures;
        else
            EXPECT_EQ(pictures, flatPictures);
    }
}

// Resuming and overwriting find the files where the run put them; a run that would place
// its pictures otherwise than the folder's manifests list them is refused, writing nothing.
TEST(BatchSubfolders, ResumingAndOverwritingFollowTheSubfoldersOfTheRun)
{
    TempFolder whole{"tesu-cli-subfolders-whole"}, out{"tesu-cli-subfolders-resumed"};
    const std::string dir = out.Path().string();
    ASSERT_EQ(RunCli(Seeded(whole.Path().string(), whole.Path().string(), {"--count", "6", "--per-folder", "2"})).status,
              0);
    // An interrupted run: pictures 1 to 3 written, picture 2's expression lost.
    ASSERT_EQ(RunCli(Seeded(dir, dir, {"--count", "3", "--per-folder", "2"})).status, 0);
    fs::remove(out.File("00000/TesuPic000002.tesu"));
    const auto interrupted = FilesBelow(out.Path());

    const CliResult refused = RunCli(Seeded(dir, dir, {"--count", "6", "--per-folder", "2"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\"" + out.File("00000/TesuPic000001.png") + "\" exists"), std::string::npos)
        << refused.err;

    struct Other {
        std::vector<std::string> option;
        const char* says;
    } const others[] = {
        {{}, "lists pictures in subfolders of 2 (--per-folder 2)"},
        {{"--per-folder", "3"}, "lists pictures in subfolders of 2 (--per-folder 2)"},
    };
    for (const Other& other : others) {
        std::vector<std::string> more = {"--count", "6", "--skip-existing"};
        more.insert(more.end(), other.option.begin(), other.option.end());
        const CliResult placed = RunCli(Seeded(dir, dir, more));
        EXPECT_EQ(placed.status, 1);
        EXPECT_NE(placed.err.find("Can not write the manifest"), std::string::npos) << placed.err;
        EXPECT_NE(placed.err.find(other.says), std::string::npos) << placed.err;
        EXPECT_EQ(FilesBelow(out.Path()), interrupted);
    }

    const CliResult resumed = RunCli(Seeded(dir, dir, {"--count", "6", "--per-folder", "2", "--skip-existing"}));
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("3 pictures written, 3 skipped, 0 failed"), std::string::npos) << resumed.err;
    EXPECT_EQ(FilesBelow(out.Path()), FilesBelow(whole.Path()));   // picture 2's expression is back
    EXPECT_EQ(ManifestLines(out.Path()).size(), 6u);

    WriteFile(out.File("00001/TesuPic000004.png"), "replaced by the run");
    const CliResult replaced = RunCli(Seeded(dir, dir, {"--count", "6", "--per-folder", "2", "--overwrite"}));
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(FilesBelow(out.Path()), FilesBelow(whole.Path()));

    // The folder of a run without subfolders does not take a run with them.
    TempFolder flat{"tesu-cli-subfolders-flat-run"};
    ASSERT_EQ(RunCli(Seeded(flat.Path().string(), flat.Path().string(), {"--count", "2"})).status, 0);
    const auto before = FilesBelow(flat.Path());
    const CliResult mixed =
        RunCli(Seeded(flat.Path().string(), flat.Path().string(), {"--count", "4", "--per-folder", "2", "--skip-existing"}));
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("lists pictures without subfolders"), std::string::npos) << mixed.err;
    EXPECT_EQ(FilesBelow(flat.Path()), before);
}

TEST(BatchSubfolders, UsageErrorsAndASubfolderThatCannotBeMade)
{
    TempFolder out{"tesu-cli-subfolders-errors"};
    struct Case {
        const char* value;
        const char* message;
    } const cases[] = {
        {"0", "--per-folder: a subfolder holds at least one picture"},
        {"-3", "--per-folder"},
        {"ten", "--per-folder"},
        {"4294967296", "--per-folder"},
    };
    for (const Case& c : cases) {
        const CliResult result = RunCli(Seeded(out.File("pics"), out.File("pics"), {"--count", "2", "--per-folder", c.value}));
        EXPECT_EQ(result.status, 2) << c.value << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_TRUE(FolderEntries(out.Path()).empty());

    // A file where the second subfolder goes: the pictures before it are written, and the run
    // stops there, naming the folder and why.
    fs::create_directories(out.File("pics"));
    WriteFile(out.File("pics/00001"), "in the way");
    const CliResult blocked = RunCli(Seeded(out.File("pics"), out.File("pics"), {"--count", "5", "--per-folder", "2"}));
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("Can not make the folder \"" + out.File("pics/00001") +
                               "\": a file of that name is in its place"),
              std::string::npos)
        << blocked.err;
    EXPECT_EQ(FolderEntries(out.File("pics/00000")),
              (std::vector<std::string>{"TesuPic000001.png", "TesuPic000001.tesu", "TesuPic000002.png",
                                        "TesuPic000002.tesu"}));
    EXPECT_TRUE(HoldsBytes(out.File("pics/00001"), "in the way"));
    EXPECT_EQ(ManifestLines(out.File("pics")).size(), 2u);
}

} // namespace
