// tesu-cli random -o and render -o when the file cannot be written: a full disk (file size limit) and bad places.
#include "clirunner.h"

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
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// Gives an empty text when the part is found, and otherwise a sentence with both texts. Callers
// compare the result with "", so a failed check prints what was missing.
std::string Contains(const std::string& text, const std::string& part)
{
    return text.find(part) == std::string::npos ? "\"" + part + "\" missing from: " + text : std::string();
}

// Runs tesu-cli with `args` in a child process whose files may grow to at most `limit` bytes;
// a write past the limit fails with EFBIG instead of killing the program. Standard output and
// standard error go to files in `logs`, which the limit binds as well: keep it above the size
// of the messages. status is -1 when the program did not exit normally.
CliResult RunCliUnderLimit(rlim_t limit, const std::vector<std::string>& args, const TempFolder& logs)
{
    CliResult result;
    // Set in this process before the fork, so the program inherits it through execv and looks for
    // its settings in the tests' own folder.
    setenv("XDG_CONFIG_HOME", CliConfigHome().c_str(), 1);
    const std::string outPath = logs.File("stdout"), errPath = logs.File("stderr");
    // O_TRUNC empties the logs of an earlier run, since callers reuse one folder for several runs.
    // O_CLOEXEC closes these descriptors when the program starts; the copies that dup2 makes do
    // not carry the flag and stay open as 1 and 2.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    std::vector<std::string> words{TESU_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of `words`, so that vector must not change after this
    // point. The list is finished before the fork and ends with the null pointer that execv
    // requires.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // Writes out what is still buffered, so that the child does not start with a copy of the
    // test's pending output.
    std::fflush(nullptr);
    // When one of the files could not be opened nothing is forked; the -1 leads to the early
    // return below, after the open descriptors are closed.
    const pid_t pid = (out < 0 || err < 0 || in < 0) ? -1 : ::fork();
    if (pid == 0) {
        // Lowers the soft and the hard limit together, and only in the child, so the test process
        // itself can still write larger files.
        const rlimit lowered{limit, limit};
        // The ignored signal stays ignored across execv, which is why it can be set here for the
        // program. Status 126 marks a failed preparation and 127 a failed start. `_exit` leaves
        // without running the exit handlers that the child copied from the test process.
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR ||
            ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        ::execv(TESU_CLI_PATH, argv.data());
        ::_exit(127);
    }
    // The child has its own copies, so closing these does not disturb it. This also runs when no
    // child was started, hence the check for descriptors that never opened.
    for (const int fd : {out, err, in})
        if (fd >= 0)
            ::close(fd);
    if (pid < 0)
        return result;
    int status = 0;
    // A signal can interrupt the wait while the child is still running; only that error is
    // retried.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read only after the child has ended, so the logs are complete.
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// What `random --seed N --default-settings` writes for the first seed from 1 whose expression is
// at least `minimum` bytes long; empty when none of the first hundred is.
std::pair<std::string, std::string> LongRandomExpression(std::size_t minimum)
{
    for (int seed = 1; seed <= 100; ++seed) {
        const CliResult printed = RunCli({"random", "--seed", std::to_string(seed), "--default-settings"});
        // The line end has to be there, because it is cut off below; a failed run is passed over
        // like a text that is too short.
        if (printed.status != 0 || printed.out.empty() || printed.out.back() != '\n')
            continue;
        // The file written with -o holds the text without the line end, so this length is the
        // exact number of bytes a limit has to allow. A printed output of 601 bytes gives a text
        // of 600, which meets a minimum of 600.
        const std::string text = printed.out.substr(0, printed.out.size() - 1);
        if (text.size() >= minimum)
            return {std::to_string(seed), text};
    }
    return {};
}

// The picture that `render` writes for the tree, made without any limit in a folder of its own.
std::string RenderedBytes(const std::string& tree, const std::string& extension, const std::string& size)
{
    TempFolder scratch{"tesu-write-faults"};
    const std::string out = scratch.File("measure" + extension);
    const CliResult result = RunCli({"render", tree, "-o", out, "--size", size, "-q"});
    // An empty result stands for a failed run; the caller checks the sizes before it derives
    // limits from them.
    return result.status == 0 ? ReadFile(out) : std::string();
}

// The command and the file after "-o", to tell the cases apart.
std::string Describe(const std::vector<std::string>& args)
{
    // Gives "?" when there is no "-o" or nothing after it. The path is cut to 100 characters,
    // which keeps the trace readable for the cases whose file name is too long.
    const auto o = std::find(args.begin(), args.end(), "-o");
    return args.front() + " -o " + (o == args.end() || o + 1 == args.end() ? "?" : o[1].substr(0, 100));
}

// Stands in the output's place before a run, so a failed write can be told from a file that was
// emptied or partly replaced.
constexpr const char* kFormerTesu = "rgb[X[],Y[],BW[-1.000000]]";
constexpr const char* kTree = "rgb[sin[times[X[],BW[0.900000]]],cos[plus[Y[],R[]]],exp[times[X[],Y[]]]]";

} // namespace

// Runs the same command under three limits. When the text does not fit, the earlier file has to
// survive byte for byte, which rules out writing over it directly.
TEST(RandomOutputFullDisk, FailureIsReportedAndKeepsTheFormerFile)
{
    // At least 600 bytes, so that the limit of 400 below is truly too small. The seed is returned
    // with the text, since the limited runs have to draw the same expression again.
    const auto [seed, text] = LongRandomExpression(600);
    ASSERT_FALSE(seed.empty()) << "no seed gives an expression long enough to exceed the limit";
    TempFolder logs{"tesu-write-faults"};
    ASSERT_FALSE(logs.Path().empty());
    // A limit of one byte less than the text, and a much smaller one; the text fits the last one.
    struct Case {
        rlim_t limit;
        bool written;
    };
    // For a text of 650 bytes the limits are 649, 400 and 650. A file may grow to exactly the
    // limit, so the last run succeeds while one byte less fails. All three leave room for the
    // messages, which go to files under the same limit.
    const Case cases[] = {{text.size() - 1, false}, {400, false}, {text.size(), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " for " + std::to_string(text.size()) + " bytes");
        // A new folder for each case, so the listing at the end shows only what this run left.
        TempFolder folder{"tesu-write-faults"};
        ASSERT_FALSE(folder.Path().empty());
        const std::string path = folder.File("a.tesu");
        WriteFile(path, kFormerTesu);

        const CliResult result =
            RunCliUnderLimit(c.limit, {"random", "--seed", seed, "--default-settings", "-o", path}, logs);
        EXPECT_TRUE(result.out.empty()) << result.out;
        if (c.written) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(HoldsBytes(path, text));
        } else {
            EXPECT_NE(result.status, 0);
            // -1 would mean that the program was ended by a signal; the failure has to be handled
            // and told by the program itself.
            EXPECT_NE(result.status, -1) << "the program did not end normally";
            EXPECT_EQ(Contains(result.err, "cannot write \"" + path + "\": " + std::strerror(EFBIG)), "");
            EXPECT_TRUE(HoldsBytes(path, kFormerTesu));
        }
        // Holds after success and failure alike: no temporary file may stay beside the output.
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.tesu"});
    }
}

TEST(RenderOutputFullDisk, FailureIsReportedAndKeepsTheFormerPicture)
{
    TempFolder logs{"tesu-write-faults"};
    ASSERT_FALSE(logs.Path().empty());
    TempFolder trees{"tesu-write-faults"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    for (const char* extension : {".bmp", ".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        // Measured in a run without a limit. The comparison after a successful run therefore also
        // needs `render` to give the same bytes for the same tree and size.
        const std::string bytes = RenderedBytes(tree, extension, "64x48");
        // A smaller picture of the same type, so the file in place is a valid one and differs from
        // the bytes that the run tries to write.
        const std::string former = RenderedBytes(tree, extension, "3x2");
        // Keeps the smallest limit, a quarter of the size, at 200 bytes or more, which has to hold
        // the error message in the log.
        ASSERT_GT(bytes.size(), 800u);
        ASSERT_FALSE(former.empty());
        // One byte less than the picture, a quarter of it, and exactly its length.
        struct Case {
            rlim_t limit;
            bool written;
        };
        // A picture of 1200 bytes gives the limits 1199, 300 and 1200. The middle one stops the
        // write early, the first only at its last byte.
        const Case cases[] = {{bytes.size() - 1, false}, {bytes.size() / 4, false}, {bytes.size(), true}};
        for (const Case& c : cases) {
            SCOPED_TRACE("limit " + std::to_string(c.limit) + " for " + std::to_string(bytes.size()) + " bytes");
            TempFolder folder{"tesu-write-faults"};
            ASSERT_FALSE(folder.Path().empty());
            const std::string name = std::string("out") + extension;
            const std::string out = folder.File(name);
            WriteFile(out, former);

            const CliResult result =
                RunCliUnderLimit(c.limit, {"render", tree, "-o", out, "--size", "64x48", "-q"}, logs);
            EXPECT_TRUE(result.out.empty()) << result.out;
            if (c.written) {
                EXPECT_EQ(result.status, 0) << result.err;
                EXPECT_TRUE(HoldsBytes(out, bytes));
            } else {
                EXPECT_NE(result.status, 0);
                EXPECT_NE(result.status, -1) << "the program did not end normally";
                EXPECT_EQ(Contains(result.err, "Can not save bitmap \"" + out + "\": " + std::strerror(EFBIG)), "");
                // The earlier picture has to remain whole, whichever format's writer met the
                // limit.
                EXPECT_TRUE(HoldsBytes(out, former));
            }
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{name});
        }
    }
}

TEST(WriteFaultsCommandLine, ReadOnlyFolderKeepsTheFormerFiles)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder trees{"tesu-write-faults"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    TempFolder folder{"tesu-write-faults"};
    ASSERT_FALSE(folder.Path().empty());
    WriteFile(folder.File("a.tesu"), kFormerTesu);
    // Need not be a real picture, since only its bytes are compared afterwards.
    WriteFile(folder.File("out.png"), "an earlier picture");
    // Taken before the runs, so that each case can be checked for added and removed files at once.
    const std::vector<std::string> before = FolderEntries(folder.Path());

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string tesu = folder.File("a.tesu"), newTesu = folder.File("new.tesu");
    const std::string png = folder.File("out.png"), newBmp = folder.File("new.bmp");
    // Each command is tried on an existing file and on a new name, and all four expect EACCES.
    const Case cases[] = {
        {{"random", "--default-settings", "-o", tesu}, "cannot write \"" + tesu + "\": " + std::strerror(EACCES)},
        {{"random", "--default-settings", "-o", newTesu}, "cannot write \"" + newTesu + "\": " + std::strerror(EACCES)},
        {{"render", tree, "-o", png, "--size", "8x8", "-q"}, "Can not save bitmap \"" + png + "\": " + std::strerror(EACCES)},
        {{"render", tree, "-o", newBmp, "--size", "8x8", "-q"},
         "Can not save bitmap \"" + newBmp + "\": " + std::strerror(EACCES)},
    };
    // Comes after the files are written, because nothing could be added to the folder from here
    // on. Declared after `folder`, it also goes out of scope before it.
    ReadOnlyFolder readOnly(folder.Path());
    ASSERT_TRUE(readOnly.Done());
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.args));
        const CliResult result = RunCli(c.args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.status, -1) << "the program did not end normally";
        EXPECT_EQ(Contains(result.err, c.message), "");
        EXPECT_EQ(FolderEntries(folder.Path()), before);
        EXPECT_EQ(ReadFile(tesu), kFormerTesu);
        EXPECT_EQ(ReadFile(png), "an earlier picture");
    }
}

TEST(WriteFaultsCommandLine, ParentThatIsAFileOrNameTooLongFails)
{
    TempFolder trees{"tesu-write-faults"};
    ASSERT_FALSE(trees.Path().empty());
    const std::string tree = trees.File("in.tesu");
    WriteFile(tree, kTree);
    TempFolder folder{"tesu-write-faults"};
    ASSERT_FALSE(folder.Path().empty());
    // `pathconf` gives -1 when it fails or knows no limit; the constant NAME_MAX then takes its
    // place.
    long nameMax = ::pathconf(folder.Path().c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    WriteFile(folder.File("plain"), kFormerTesu);
    const std::vector<std::string> before = FolderEntries(folder.Path());

    // "plain" is a file, so a path that goes through it as if it were a folder fails with ENOTDIR.
    const std::string inFile = folder.File("plain/a.tesu"), picInFile = folder.File("plain/out.png");
    // Both names are one byte longer than allowed. With a limit of 255, 251 letters and the 5 of
    // ".tesu" make 256, as do 252 letters and the 4 of ".bmp".
    const std::string longTesu = folder.File(std::string(static_cast<std::size_t>(nameMax) - 4, 't') + ".tesu");
    const std::string longBmp = folder.File(std::string(static_cast<std::size_t>(nameMax) - 3, 'b') + ".bmp");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"random", "--default-settings", "-o", inFile}, "cannot write \"" + inFile + "\": " + std::strerror(ENOTDIR)},
        {{"render", tree, "-o", picInFile, "--size", "8x8", "-q"},
         "Can not save bitmap \"" + picInFile + "\": " + std::strerror(ENOTDIR)},
        {{"random", "--default-settings", "-o", longTesu},
         "cannot write \"" + longTesu + "\": " + std::strerror(ENAMETOOLONG)},
        {{"render", tree, "-o", longBmp, "--size", "8x8", "-q"},
         "Can not save bitmap \"" + longBmp + "\": " + std::strerror(ENAMETOOLONG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.args));
        const CliResult result = RunCli(c.args);
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.status, -1) << "the program did not end normally";
        EXPECT_EQ(Contains(result.err, c.message), "");
        EXPECT_EQ(FolderEntries(folder.Path()), before);
        // The file used as a folder must not be replaced by a real one to make room for the
        // output.
        EXPECT_EQ(ReadFile(folder.File("plain")), kFormerTesu);
    }
}
