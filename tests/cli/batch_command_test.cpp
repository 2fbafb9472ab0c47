// tesu-cli batch: the engine's files, shards in parallel processes and jobs, existing files, the manifest, usage, failures and Ctrl+C.
#include "clirunner.h"

#include "../batch/batchdriver.h"
#include "batchmanifest.h"
#include "filetesting.h"
#include "mathsfingerprint.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare environ. StartCli hands it to posix_spawn, so the
// child gets this process's environment as it stands at that moment.
extern char** environ;

namespace {

using namespace filetesting;

// Starts tesu-cli without waiting, its output and errors into files; the process id.
pid_t StartCli(const std::vector<std::string>& args, const std::string& errorFile)
{
    // This changes the test process's own environment, and the child receives it through environ,
    // so it has to come before the spawn. The last argument 1 replaces a value that is already
    // set.
    setenv("XDG_CONFIG_HOME", CliConfigHome().c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The three opens are carried out in the child, so the parent holds no descriptors to close.
    // With input and output on /dev/null the child can neither wait for a terminal nor write into
    // the test's output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The strings in this vector own the characters that argv points to. It must be complete
    // before the pointers are taken and must outlive the posix_spawn call, since growing it could
    // move the strings. Its first element is the program path, which becomes argv[0].
    std::vector<std::string> all{TESU_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    // The argument array has no length of its own: a null pointer ends it.
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value and may leave pid unspecified, so pid is set
    // back to -1, which WaitFor turns into a failure without waiting.
    if (posix_spawn(&pid, TESU_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits until the child has ended and gives its exit status. The result is -1 for a spawn that
// failed and also for a child that a signal killed, so a status such as 130 can come only from a
// program that caught the signal and exited by itself. Pids of 0 or less are turned away first
// because waitpid would take them to mean any child or a process group.
int WaitFor(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments of a repeatable run: the same seed, settings and size each time, so that two runs
// can be compared byte for byte. Pictures and expressions go into the same folder, and the options
// in more come last.
std::vector<std::string> Seeded(const std::string& out, const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {"batch", "--seed", "4242", "--default-settings", "--bitmap-dir", out,
                                     "--tesu-dir", out, "--size", "40x30", "-q"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The files of a folder and their bytes, the manifests left out.
std::map<std::string, std::string> Pictures(const fs::path& folder)
{
    // Two of these maps are equal only when the folders hold the same names with the same bytes.
    // Manifests would spoil that comparison, since their lines hold the folder's path and the
    // seconds taken.
    std::map<std::string, std::string> files;
    for (const std::string& name : FolderEntries(folder))
        if (!BatchManifest::IsManifestName(name))
            files[name] = ReadFile((folder / name).string());
    return files;
}

TEST(BatchCommand, TwelvePicturesWholeAsThreeParallelShardsAndWithTwoJobsAreTheSameFiles)
{
    TempFolder whole{"tesu-cli-batch-whole"}, shards{"tesu-cli-batch-shards"}, jobs{"tesu-cli-batch-jobs"};
    const CliResult first = RunCli(Seeded(whole.Path().string(), {"--count", "12", "--jobs", "1"}));
    ASSERT_EQ(first.status, 0) << first.err;
    const auto expected = Pictures(whole.Path());
    // Twelve pictures, each a .bmp with its .tesu file, make 24 files.
    ASSERT_EQ(expected.size(), 24u);

    // All three shards are started before the first is waited for, so they write into the one
    // folder at the same time.
    std::vector<pid_t> running;
    // The error files are put beside the shard folder, not in it, because Pictures would count
    // them as files of the run. The folder's own name within theirs keeps them apart from those of
    // other test folders.
    for (int i = 1; i <= 3; ++i)
        running.push_back(StartCli(Seeded(shards.Path().string(), {"--count", "12", "--shard", std::to_string(i) + "/3"}),
                                   shards.File("../shard-" + std::to_string(i) + "-" + shards.Path().filename().string() + ".err")));
    for (pid_t pid : running)
        EXPECT_EQ(WaitFor(pid), 0);
    // These lie outside the temporary folder, so the test removes them itself.
    for (int i = 1; i <= 3; ++i)
        fs::remove(shards.File("../shard-" + std::to_string(i) + "-" + shards.Path().filename().string() + ".err"));
    // The shards number their pictures as the whole run does, so their files together must be
    // exactly the whole run's, with none missing, extra or different.
    EXPECT_EQ(Pictures(shards.Path()), expected);

    const CliResult two = RunCli(Seeded(jobs.Path().string(), {"--count", "12", "--jobs", "2"}));
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(Pictures(jobs.Path()), expected);

    // Each shard wrote a manifest of its own, with its header and its pictures; joined, they
    // name every picture once, each made under this machine's maths library.
    EXPECT_FALSE(fs::exists(shards.File("tesu-manifest.tsv")));
    // A set drops duplicates, so a number that two shards had both made would leave fewer than 12
    // here.
    std::set<std::string> numbers;
    for (int i = 1; i <= 3; ++i) {
        const std::vector<std::string> lines =
            Lines(ReadFile(shards.File("tesu-manifest-" + std::to_string(i) + "-of-3.tsv")));
        // Twelve pictures over three shards are four each, and the header makes five lines.
        ASSERT_EQ(lines.size(), 5u) << i;
        EXPECT_EQ(lines[0], "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\tmaths");
        for (std::size_t l = 1; l < lines.size(); ++l) {
            const std::string number = lines[l].substr(0, lines[l].find('\t'));
            EXPECT_EQ((std::stoul(number) - 1) % 3, static_cast<unsigned long>(i - 1)) << lines[l];
            numbers.insert(number);
            // The maths fingerprint is the last column, so it is whatever follows the last tab.
            EXPECT_EQ(lines[l].substr(lines[l].rfind('\t') + 1), MathsFingerprint());
        }
    }
    EXPECT_EQ(numbers.size(), 12u);
    EXPECT_EQ(Lines(ReadFile(whole.File("tesu-manifest.tsv"))).size(), 13u);
}

// Runs the command line and then the engine directly with the same parameters, and compares the
// files. Each option given above has to be matched by a field set below: a change to one side
// alone makes the two folders differ.
TEST(BatchCommand, FilesAreThoseOfTheEngineWithTheSameParameters)
{
    TempFolder cli{"tesu-cli-batch-same"}, engine{"tesu-cli-batch-engine"};
    const CliResult result = RunCli({"batch", "--seed", "31", "--default-settings", "--bitmap-dir", cli.Path().string(),
                                     "--tesu-dir", cli.Path().string(), "--count", "4", "--offset", "5", "--prefix", "P",
                                     "--type", "PNG", "--size", "30x20", "--antialias", "--margins", "portrait-2:3",
                                     "--save-copy", "-q"});
    ASSERT_EQ(result.status, 0) << result.err;

    // The rig's generator takes the same seed as --seed, without which the random expressions
    // would not agree.
    batchtesting::Rig rig{31};
    BatchParameters p = batchtesting::SmallRun(engine.Path().string(), engine.Path().string(), 4);
    // Numbering begins after the offset, so four pictures with offset 5 are numbers 6 to 9, the
    // first and last of which are looked for by name below.
    p.offset = 5;
    p.prefix = "P";
    // The command line was given PNG in capitals, and its files must still come out with the
    // small-letter ending that this pattern gives.
    p.bmpType = "*.png";
    p.x = 30;
    p.y = 20;
    p.antialias = true;
    // The counterpart of --margins portrait-2:3.
    p.marginMode = 1;
    p.saveCopy = true;
    ASSERT_TRUE(rig.engine.Create(p));
    ASSERT_TRUE(rig.host.RunToEnd(rig.engine));
    const auto expected = Pictures(engine.Path());
    ASSERT_EQ(expected.size(), 8u);
    EXPECT_TRUE(expected.count("P000006.png") && expected.count("P000009.tesu"));
    EXPECT_EQ(Pictures(cli.Path()), expected);
}

TEST(BatchCommand, FilesModeRendersTheFolderWithTheSameNames)
{
    TempFolder tesu{"tesu-cli-batch-files"};
    WriteFile(tesu.File("one.tesu"), "X[]");
    WriteFile(tesu.File("two.tesu"), "sin[Y[]]");
    // The access time and the modification time, both set to the same moment in the past. one.tesu
    // thereby becomes older than two.tesu, which was written just now, and the checks below expect
    // it as picture 1 of 2.
    const timespec older[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, tesu.File("one.tesu").c_str(), older, 0), 0);
    const CliResult result = RunCli({"batch", "--mode", "files", "--tesu-dir", tesu.Path().string(), "--same-name",
                                     "--type", "png", "--size", "8x8"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FolderEntries(tesu.Path()),
              (std::vector<std::string>{"one.png", "one.tesu", "tesu-manifest.tsv", "two.png", "two.tesu"}));
    // Reading the size also proves that the file can be decoded: a QImage that fails to load is
    // null and has size 0x0.
    EXPECT_EQ(QImage(QString::fromStdString(tesu.File("one.png"))).size(), QSize(8, 8));
    // The manifest names each picture's source file, and has no seed.
    const std::vector<std::string> lines = Lines(ReadFile(tesu.File("tesu-manifest.tsv")));
    ASSERT_EQ(lines.size(), 3u);
    // The two tabs in a row after the source file are the empty seed column.
    EXPECT_NE(lines[1].find("\t" + tesu.File("one.tesu") + "\t\t8x8\t0\tnormal\t"), std::string::npos) << lines[1];
    // Without a terminal: one line per picture, then the summary.
    EXPECT_NE(result.err.find("1/2 " + tesu.File("one.png") + " written in "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("2 pictures written, 0 skipped, 0 failed"), std::string::npos) << result.err;
}

TEST(BatchCommand, ExistingFilesStopTheRunUnlessToldAndSkippingFinishesAnInterruptedRun)
{
    TempFolder out{"tesu-cli-batch-exist"}, whole{"tesu-cli-batch-exist-whole"};
    ASSERT_EQ(RunCli(Seeded(whole.Path().string(), {"--count", "6"})).status, 0);
    // An interrupted run: pictures 1 to 3 written, picture 2's expression lost.
    ASSERT_EQ(RunCli(Seeded(out.Path().string(), {"--count", "3"})).status, 0);
    // Picture 2 is now half there: its .bmp stands and its .tesu is gone. Together with the
    // foreign file at picture 5, this gives the resumed run both a loss to make good and a file
    // that it must leave alone.
    fs::remove(out.File("TesuPic000002.tesu"));
    WriteFile(out.File("TesuPic000005.bmp"), "not a picture of this run");

    // With neither --skip-existing nor --overwrite the run stops at picture 1, which exists.
    // Picture 4 had nothing in its way, so its absence shows that the run did not carry on past
    // the refusal.
    const CliResult refused = RunCli(Seeded(out.Path().string(), {"--count", "6"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\"" + out.File("TesuPic000001.bmp") + "\" exists"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out.File("TesuPic000004.bmp")));

    const CliResult resumed = RunCli(Seeded(out.Path().string(), {"--count", "6", "--skip-existing"}));
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    // Skipping goes by the picture file: 1, 2, 3 and 5 are there and count as skipped, although
    // the expression of 2 has to be made again. Only 4 and 6 are written.
    EXPECT_NE(resumed.err.find("2 pictures written, 4 skipped, 0 failed"), std::string::npos) << resumed.err;
    EXPECT_TRUE(HoldsBytes(out.File("TesuPic000005.bmp"), "not a picture of this run"));
    // The expected folder is that of an uninterrupted run with only the bytes of picture 5
    // exchanged. Its .tesu must therefore be the seed's own, even though the picture beside it is
    // not.
    auto expected = Pictures(whole.Path());
    expected["TesuPic000005.bmp"] = "not a picture of this run";
    EXPECT_EQ(Pictures(out.Path()), expected);   // picture 2's expression is back, as the seed makes it
    // Appended: 3 lines of the first run, 2 of the resumed one, one header; and a line for the
    // picture 5 found in place that no manifest named (its .tesu file made by the seed), without
    // seconds or maths library.
    const std::vector<std::string> lines = Lines(ReadFile(out.File("tesu-manifest.tsv")));
    // One header, three lines of the first run, two for pictures 4 and 6 and one for the picture
    // found in place make seven.
    ASSERT_EQ(lines.size(), 7u);
    const std::string found = "5\t" + out.File("TesuPic000005.bmp") + "\t" + out.File("TesuPic000005.tesu") +
                              "\t4242\t40x30\t0\tnormal\t\t";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), found), 1) << ReadFile(out.File("tesu-manifest.tsv"));

    const CliResult replaced = RunCli(Seeded(out.Path().string(), {"--count", "6", "--overwrite"}));
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    // With --overwrite the foreign picture 5 is replaced as well, so the folder equals the
    // uninterrupted one without exception.
    EXPECT_EQ(Pictures(out.Path()), Pictures(whole.Path()));
}

// Options added to a valid command line, and a part of the error text that they must bring about.
struct UsageCase {
    std::vector<std::string> args;
    const char* message;
};

// Wrong usage must exit with 2, whereas runs that fail for other reasons exit with 1 in the tests
// below.
TEST(BatchCommand, UsageErrorsWriteNothing)
{
    TempFolder out{"tesu-cli-batch-usage"};
    const std::string dir = out.Path().string();
    const UsageCase cases[] = {
        {{"--size", "0x10"}, "Minimum resolution for x and y is 1"},
        {{"--size", "10x0"}, "Minimum resolution for x and y is 1"},
        {{"--size", "4097x10"}, "Maximum resolution for x and y is 4096"},
        {{"--size", "big"}, "--size must look like 640x480"},
        {{"--type", "doc"}, "--type: no image type is called \"doc\""},
        {{"--shard", "0/3"}, "--shard must be I/N"},
        {{"--shard", "4/3"}, "--shard must be I/N"},
        {{"--shard", "2"}, "--shard must be I/N"},
        {{"--overwrite", "--skip-existing"}, "excludes"},
        {{"--mode", "files", "--seed", "3"}, "--seed is for --mode random"},
        {{"--same-name"}, "--same-name names pictures after their .tesu files"},
        {{"--prefix", "a/b"}, "--prefix"},
        {{"--prefix", "a\tb"}, "--prefix: a prefix holds no tab or line break"},
        {{"--prefix", "a\nb"}, "--prefix: a prefix holds no tab or line break"},
        {{"--jobs", "300"}, "--jobs"},
        {{"--count", "-1"}, "--count"},
    };
    for (const UsageCase& c : cases) {
        // These arguments are valid by themselves and the case's own are added after them, so the
        // refusal is due to the case. Neither /b nor /t exists beforehand, which lets the empty
        // folder at the end show that no case made either of them.
        std::vector<std::string> args = {"batch", "--bitmap-dir", dir + "/b", "--tesu-dir", dir + "/t", "--count", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 2) << c.args[0] << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_TRUE(FolderEntries(out.Path()).empty());
}

TEST(BatchCommand, FailuresExitWithOneAndSayWhy)
{
    TempFolder out{"tesu-cli-batch-fail"};
    WriteFile(out.File("plain"), "a file where a folder should be");
    // The parent of the wanted folder is a plain file, so the folder cannot be made.
    const CliResult folder = RunCli({"batch", "--bitmap-dir", out.File("plain") + "/pics", "--count", "2"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("Can not make the folder"), std::string::npos) << folder.err;

    // This has to run before bad.tesu is written below: so far the folder holds no .tesu file at
    // all, only "plain".
    const CliResult none = RunCli({"batch", "--mode", "files", "--tesu-dir", out.Path().string(), "--bitmap-dir",
                                   out.File("pics")});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("No Tesu files in directory"), std::string::npos) << none.err;

    WriteFile(out.File("bad.tesu"), "nonsense[]");
    const CliResult bad = RunCli({"batch", "--mode", "files", "--tesu-dir", out.Path().string(), "--bitmap-dir",
                                  out.File("pics")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Error loading file \"" + out.File("bad.tesu") + "\": "), std::string::npos) << bad.err;
}

// Files mode with its copies into the folder it reads (the defaults: both folders ".") as the
// command line runs it: resuming makes nothing more, and a copy never rewrites its source.
TEST(BatchCommand, FilesModeIntoItsOwnFolderReadsOnlyItsSources)
{
    TempFolder dir{"tesu-cli-batch-own"};
    // The five sources differ only in the last digit of their constant, so the byte check at the
    // end would notice one source written over another.
    for (int i = 0; i < 5; ++i)
        WriteFile(dir.File("s" + std::to_string(i) + ".tesu"), "plus[X[],BW[0.123456789" + std::to_string(i) + "]]");
    const std::vector<std::string> run = {"batch", "--mode", "files", "--tesu-dir", dir.Path().string(),
                                          "--bitmap-dir", dir.Path().string(), "--save-copy", "--size", "8x8", "-q"};
    const CliResult first = RunCli(run);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("5 pictures written"), std::string::npos) << first.err;
    // The first run left its copies among the sources. Were they read as sources in turn, the
    // resumed run would find more than five files and write pictures for them, instead of 0
    // written and 5 skipped.
    std::vector<std::string> resume = run;
    resume.push_back("--skip-existing");
    const CliResult second = RunCli(resume);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("0 pictures written, 5 skipped"), std::string::npos) << second.err;
    // The header and five lines: the resumed run added none.
    EXPECT_EQ(Lines(ReadFile(dir.File("tesu-manifest.tsv"))).size(), 6u);

    // With --same-name each copy would carry the name of its own source, and --overwrite permits
    // replacing files. This is the combination in which a source could be rewritten, so the bytes
    // are compared afterwards.
    std::vector<std::string> sameName = {"batch", "--mode", "files", "--same-name", "--save-copy", "--overwrite",
                                         "--tesu-dir", dir.Path().string(), "--bitmap-dir", dir.Path().string(),
                                         "--size", "8x8", "-q"};
    const CliResult named = RunCli(sameName);
    ASSERT_EQ(named.status, 0) << named.err;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(HoldsBytes(dir.File("s" + std::to_string(i) + ".tesu"),
                               "plus[X[],BW[0.123456789" + std::to_string(i) + "]]"));
}

// A run that meets pictures made under another maths library says so, naming both
// fingerprints, whatever this machine's library is; pictures of its own make no warning.
TEST(BatchCommand, PicturesOfAnotherMathsLibraryAreReported)
{
    TempFolder out{"tesu-cli-batch-maths"};
    const CliResult first = RunCli(Seeded(out.Path().string(), {"--count", "3"}));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("warning"), std::string::npos) << first.err;
    const CliResult same = RunCli(Seeded(out.Path().string(), {"--count", "3", "--skip-existing"}));
    EXPECT_EQ(same.err.find("warning"), std::string::npos) << same.err;

    // Pictures 1 and 3 as another machine's shard would have recorded them.
    const std::string other = MathsFingerprint() == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
    std::string text;
    // The lines are taken by value because two of them are changed. The tab in the searched text
    // keeps 1 from matching a number such as 10, and cutting just after the last tab exchanges the
    // fingerprint column alone.
    for (std::string line : Lines(ReadFile(out.File("tesu-manifest.tsv")))) {
        if (line.rfind("1\t", 0) == 0 || line.rfind("3\t", 0) == 0)
            line = line.substr(0, line.rfind('\t') + 1) + other;
        text += line + "\n";
    }
    WriteFile(out.File("tesu-manifest.tsv"), text);
    // Pictures 1 to 3 are skipped and 4 is new. The warning must count 2, since picture 2 still
    // carries this machine's fingerprint.
    const CliResult resumed = RunCli(Seeded(out.Path().string(), {"--count", "4", "--skip-existing"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("warning: 2 pictures in \"" + out.Path().string() +
                               "\" were made under maths library fingerprint " + other +
                               ", and this machine's is " + MathsFingerprint()),
              std::string::npos)
        << resumed.err;
    // Told once, not again at the end of the run.
    EXPECT_EQ(resumed.err.find("warning"), resumed.err.rfind("warning")) << resumed.err;
}

// Every check comes before anything is made: a run refused by one leaves neither its folders
// nor a manifest behind, and neither does a run whose first picture cannot be written.
TEST(BatchCommand, RefusedRunsMakeNoFolderAndNoManifest)
{
    TempFolder out{"tesu-cli-batch-checks"};
    // These two folders are there before the runs and must stay as they are, while "pics" and
    // "tesu" are named to the runs but must not exist after any of them.
    fs::create_directories(out.File("empty"));
    fs::create_directories(out.File("bad"));
    WriteFile(out.File("bad/a.tesu"), "nonsense[]");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* message;
    };
    // The first three cases fail on what the run reads. The last fails only when its picture is to
    // be written, as 300 characters are more than the 255 bytes that common file systems allow in
    // a name, so anything made by then has to be taken back.
    const Case cases[] = {
        {"a missing input picture", {"--picture", out.File("missing.png")}, "missing.png"},
        {"no files to render", {"--mode", "files", "--tesu-dir", out.File("empty")}, "No Tesu files in directory"},
        {"a first file that does not load", {"--mode", "files", "--tesu-dir", out.File("bad")}, "Error loading file"},
        {"a first picture whose name is too long", {"--prefix", std::string(300, 'P')}, "Can not save bitmap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"batch", "--bitmap-dir", out.File("pics"), "--count", "2", "--size", "8x8"};
        // The cases in files mode bring a --tesu-dir of their own. The others get one that does
        // not exist, so that a run making it too early would be noticed.
        if (c.args[0] != "--mode")
            args.insert(args.end(), {"--tesu-dir", out.File("tesu")});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(out.File("pics")));
        EXPECT_FALSE(fs::exists(out.File("tesu")));
        EXPECT_EQ(FolderEntries(out.File("empty")), std::vector<std::string>{});
        EXPECT_EQ(FolderEntries(out.File("bad")), std::vector<std::string>{"a.tesu"});
    }

    // A manifest of other columns (an older tesu-cli's) is refused before anything is written.
    const std::string old = "number\tpicture\ttesu\tseed\tsize\tantialias\tmargins\tseconds\n";
    fs::create_directories(out.File("older"));
    WriteFile(out.File("older/tesu-manifest.tsv"), old);
    // The header above lacks the maths column, so lines of nine columns would not fit under it.
    // The run must fail and leave the file byte for byte as it was, with no picture beside it.
    const CliResult older = RunCli(Seeded(out.File("older"), {"--count", "2"}));
    EXPECT_EQ(older.status, 1);
    EXPECT_NE(older.err.find("Can not write the manifest"), std::string::npos) << older.err;
    EXPECT_EQ(FolderEntries(out.File("older")), std::vector<std::string>{"tesu-manifest.tsv"});
    EXPECT_EQ(ReadFile(out.File("older/tesu-manifest.tsv")), old);
}

// The number column of a manifest's lines, header left out, in order.
std::vector<std::string> ManifestNumbers(const std::string& manifest)
{
    std::vector<std::string> numbers;
    const std::vector<std::string> lines = Lines(ReadFile(manifest));
    for (std::size_t i = 1; i < lines.size(); ++i)
        numbers.push_back(lines[i].substr(0, lines[i].find('\t')));
    // The numbers are sorted as text, so "10" comes before "2". PictureNumbers sorts in the same
    // way, which is what makes the two lists comparable. Duplicates stay in, so a picture recorded
    // twice shows up as a difference.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The numbers of the pictures in a folder, from their names (TesuPic000003.bmp: "3").
std::vector<std::string> PictureNumbers(const fs::path& folder)
{
    std::vector<std::string> numbers;
    // Expects names of the form TesuPic and six digits: seven letters are passed over, and the way
    // through a number drops the leading zeros, so "000012" becomes "12" as the manifest writes
    // it. A name that begins with a dot is left out, as it is not a finished picture.
    for (const std::string& name : FolderEntries(folder))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp" && name[0] != '.')
            numbers.push_back(std::to_string(std::stoul(name.substr(7, 6))));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// A run killed between writing a picture and its manifest line, then resumed: every picture on
// disk has exactly one line. The kill is made exact by taking the lines away; a real SIGKILL
// follows.
TEST(BatchCommand, ResumingRecordsThePicturesTheManifestLacks)
{
    TempFolder out{"tesu-cli-batch-lacks"};
    ASSERT_EQ(RunCli(Seeded(out.Path().string(), {"--count", "6"})).status, 0);
    std::vector<std::string> lines = Lines(ReadFile(out.File("tesu-manifest.tsv")));
    ASSERT_EQ(lines.size(), 7u);
    std::string kept;
    // Leaves out the lines of pictures 2 and 5 while their files stay on disk, which is the state
    // that a kill between the two writes would leave.
    for (const std::string& line : lines)
        if (line.rfind("2\t", 0) != 0 && line.rfind("5\t", 0) != 0)
            kept += line + "\n";
    WriteFile(out.File("tesu-manifest.tsv"), kept);
    // Six pictures exist and eight are asked for, so one run has to do both jobs: record 2 and 5
    // again, and make 7 and 8.
    const CliResult resumed = RunCli(Seeded(out.Path().string(), {"--count", "8", "--skip-existing"}));
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(ManifestNumbers(out.File("tesu-manifest.tsv")), PictureNumbers(out.Path()));
    EXPECT_EQ(PictureNumbers(out.Path()).size(), 8u);
    // Resuming again adds nothing: every picture is named.
    ASSERT_EQ(RunCli(Seeded(out.Path().string(), {"--count", "8", "--skip-existing"})).status, 0);
    EXPECT_EQ(ManifestNumbers(out.File("tesu-manifest.tsv")), PictureNumbers(out.Path()));

    TempFolder killed{"tesu-cli-batch-killed"};
    const std::string errors = killed.File("../" + killed.Path().filename().string() + ".err");
    const pid_t pid = StartCli(Seeded(killed.Path().string(), {"--count", "300", "--jobs", "2"}),
                               errors);
    // kill with a pid of -1 would signal every process that this user may signal, so the test must
    // not go on after a failed spawn.
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The third expression file shows that the run is well under way, with most of its 300
    // pictures still to come. The deadline keeps a child that writes nothing from holding the test
    // for ever.
    while (!fs::exists(killed.File("TesuPic000003.tesu")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(pid, SIGKILL);
    // The killed process must be gone before the next run starts in the same folder. The result is
    // not checked: it is -1 for a child ended by a signal.
    WaitFor(pid);
    fs::remove(errors);
    const CliResult finished = RunCli(Seeded(killed.Path().string(), {"--count", "300", "--skip-existing"}));
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(PictureNumbers(killed.Path()).size(), 300u);
    // Wherever the kill fell, each picture on disk must have exactly one line, whether it was
    // written before the kill or after it.
    EXPECT_EQ(ManifestNumbers(killed.File("tesu-manifest.tsv")), PictureNumbers(killed.Path()));
}

// Sends each of the two signals to a long run and checks both the exit status and the folder left
// behind. The 400 larger antialiased pictures matter: the run must still be busy when the signal
// arrives.
TEST(BatchCommand, InterruptStopsAfterThePicturesUnderWayWithNothingHalfWritten)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        TempFolder out{"tesu-cli-batch-stop"};
        const std::string errors = out.File("../" + out.Path().filename().string() + ".err");
        const pid_t pid = StartCli({"batch", "--default-settings", "--bitmap-dir", out.Path().string(), "--tesu-dir",
                                    out.Path().string(), "--count", "400", "--size", "256x256", "--antialias",
                                    "--jobs", "2"},
                                   errors);
        // As above, a pid of -1 must not reach kill.
        ASSERT_GT(pid, 0);
        // Wait for the first picture, then interrupt.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(out.File("TesuPic000001.tesu")) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        kill(pid, signal);
        // The shell's convention for a run ended by a signal: 130 for SIGINT, which is 2, and 143
        // for SIGTERM, which is 15. The program has to exit with this status itself, since WaitFor
        // gives -1 for a child that the signal killed.
        EXPECT_EQ(WaitFor(pid), 128 + signal);
        const std::string err = ReadFile(errors);
        fs::remove(errors);
        EXPECT_NE(err.find("stopping after the pictures under way"), std::string::npos) << err;
        // Every picture present is whole, has its expression, and is in the manifest.
        std::size_t pictures = 0;
        for (const std::string& name : FolderEntries(out.Path())) {
            EXPECT_NE(name[0], '.') << "a temporary file was left: " << name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") {
                ++pictures;
                // A null image has size 0x0, so a file that does not decode fails here too.
                EXPECT_EQ(QImage(QString::fromStdString(out.File(name))).size(), QSize(256, 256)) << name;
                EXPECT_TRUE(fs::exists(out.File(name.substr(0, name.size() - 4) + ".tesu"))) << name;
            }
        }
        EXPECT_GE(pictures, 1u);
        // Fewer than 400 shows that the signal really cut the run short. A run that finished first
        // would prove nothing about stopping.
        EXPECT_LT(pictures, 400u);
        // One line per picture on disk and the header.
        EXPECT_EQ(Lines(ReadFile(out.File("tesu-manifest.tsv"))).size(), pictures + 1);
    }
}

} // namespace
