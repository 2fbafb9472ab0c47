// tesu-cli render and random --render: trees that cannot be evaluated, renders stopped by a
// signal or a time limit, the number of threads, and Qt's own log lines kept from the user.
#include "clirunner.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn as the child's environment, so whatever setenv changes in this process
// reaches tesu-cli too.
extern char** environ;

namespace fs = std::filesystem;

#include "filetesting.h"

namespace {

using namespace filetesting;

// Used only to label traces. The words are not quoted, so a word with a space in it looks like two
// in the output.
std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The defaults double as the failure result: when the pipe or the spawn fails, RunAndSignal
// returns them unchanged, and the caller sees `started` false.
struct SignalledRun {
    int status = -1;        // the exit status; -1 when the program did not exit normally
    bool started = false;   // progress was seen before the signal was sent
    std::string err;
};

// Starts tesu-cli, waits for its first progress line on standard error, sends `signal` and
// collects the rest.
SignalledRun RunAndSignal(const std::vector<std::string>& args, int signal)
{
    // Set in this process, before the spawn, because the child receives `environ` as it stands at
    // that moment.
    setenv("XDG_CONFIG_HOME", CliConfigHome().c_str(), 1);
    SignalledRun run;
    int errPipe[2];
    // Close-on-exec keeps both pipe ends out of the new program. Only the copy that adddup2 puts
    // on descriptor 2 survives, since a duplicate does not inherit the flag.
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<std::string> words{TESU_CLI_PATH};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of `words`, so `words` must not change or go away
    // before the spawn has returned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, TESU_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end: while it is open, read would never report the end of
    // the file after the child exits, and the loop below would not finish.
    close(errPipe[1]);
    // posix_spawn returns the error number itself, so any nonzero value means there is no child to
    // wait for.
    if (rc != 0) {
        close(errPipe[0]);
        return run;
    }
    // The 30 seconds bound only the wait for the first progress. Once the signal has been sent,
    // the loop runs until the child closes its standard error.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buffer[4096];
    for (;;) {
        // The search covers all text so far, not just the last block, because one read may end in
        // the middle of the word. `started` also makes sure that the signal is sent only once.
        if (!run.started && run.err.find("Rendering") != std::string::npos) {
            run.started = true;
            ::kill(pid, signal);
        }
        // Killing the child closes its end of the pipe, which ends the loop through read.
        // `started` stays false, and that is how the caller learns that no progress was seen.
        if (!run.started && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
        }
        // The timeout of one second brings the loop back to the deadline check even when the child
        // writes nothing.
        pollfd fd{errPipe[0], POLLIN, 0};
        if (poll(&fd, 1, 1000) < 0 && errno != EINTR)
            break;
        // After a timeout or an interrupted poll, revents is 0 and the loop tries again. A hang-up
        // has to go on to read, which hands out what is left and then returns 0; skipping it would
        // make the loop spin.
        if (!(fd.revents & (POLLIN | POLLHUP)))
            continue;
        const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.err.append(buffer, static_cast<std::size_t>(n));
    }
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that the signal itself kills gives -1. A status such as 143 therefore shows that the
    // program caught the signal and exited by its own choice.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A tree that takes seconds at the largest size with the reference engine.
std::string SlowTree()
{
    // Each round wraps the tree in six more nodes (sin, plus, cos, times, Y, R), so 40 rounds make
    // 241 nodes with the first X[] innermost.
    std::string tree = "X[]";
    for (int i = 0; i < 40; ++i)
        tree = "sin[plus[" + tree + ",cos[times[Y[],R[]]]]]";
    return tree;
}

} // namespace

TEST(RenderOutcome, TreesThatCannotBeCalculatedAreRefusedAndWriteNothing)
{
    TempFolder folder{"tesu-cli-outcome"};
    ASSERT_FALSE(folder.Path().empty());
    struct Case {
        const char* tree;
        // Both numbers count from 1: in "if[X[],plus[X[]],Y[]]" seven characters come before plus,
        // hence 1:8.
        const char* place;   // LINE:COLUMN of the node that lacks an argument
        const char* reason;
    };
    // A missing argument at the root, and one in a branch that only half of the picture takes.
    const Case cases[] = {
        {"plus[X[]]", "1:1", "plus needs 2 arguments"},
        {"if[X[],plus[X[]],Y[]]", "1:8", "plus needs 2 arguments"},
    };
    for (const Case& c : cases) {
        const std::string tree = folder.File("bad.tesu");
        WriteFile(tree, c.tree);
        const std::string out = folder.File("out.png");
        // Old contents in the output file show whether a refused render truncates or replaces it.
        WriteFile(out, "an earlier picture");
        const std::string refused = std::string("tesu-cli: Error loading TESU function: ") + tree + ":" + c.place +
                                    ": " + c.reason + "\n";
        for (const char* engine : {"fast", "reference"}) {
            // Three kinds of output: a file that exists, a file that must not appear, and standard
            // output, which must stay empty.
            for (const std::string& output : {out, folder.File("new.bmp"), std::string("-")}) {
                const std::vector<std::string> args{"render", tree, "-o", output, "--size", "16x8", "-q", "--engine", engine};
                SCOPED_TRACE(std::string(c.tree) + ": " + Join(args));
                const CliResult result = RunCli(args);
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err, refused);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(ReadFile(out), "an earlier picture");
                // The exact list also catches a temporary file left behind, not only new.bmp.
                EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"bad.tesu", "out.png"}));
            }
        }
        // show refuses it for the same reason.
        const CliResult shown = RunCli({"show", tree});
        EXPECT_EQ(shown.status, 1);
        EXPECT_EQ(shown.err, refused);
        EXPECT_EQ(shown.out, "");
        // Read from standard input, the message names it.
        const CliResult piped = RunCli({"render", "-", "-o", out, "--size", "16x8", "-q"}, c.tree);
        EXPECT_EQ(piped.status, 1);
        EXPECT_EQ(piped.err, std::string("tesu-cli: Error loading TESU function: standard input:") + c.place + ": " +
                                 c.reason + "\n");
    }
}

TEST(RenderOutcome, ThreadCountsGiveTheSamePicture)
{
    TempFolder folder{"tesu-cli-outcome"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("in.tesu");
    WriteFile(tree, "rgb[sin[times[X[],BW[0.900000]]],if[X[],cos[plus[Y[],R[]]],PHI[]],exp[times[X[],Y[]]]]");
    // The picture made without --threads, which the others must match byte for byte. It has
    // nothing to do with the engine called "reference".
    const CliResult reference = RunCli({"render", tree, "-o", "-", "--size", "200x90", "-q", "--type", "bmp"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    // Neither 200 nor 90 is a multiple of 7 or 64, so with these counts the rows or columns cannot
    // be shared out evenly. 0 has to be accepted as well.
    for (const char* threads : {"1", "2", "3", "7", "64", "0"}) {
        SCOPED_TRACE(threads);
        const CliResult result =
            RunCli({"render", tree, "-o", "-", "--size", "200x90", "-q", "--type", "bmp", "--threads", threads});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, reference.out);
    }
    // Only checks that random takes --threads along with --render; the picture is not compared.
    const CliResult random = RunCli({"random", "--seed", "3", "--default-settings", "-o", folder.File("r.tesu"),
                                     "--render", folder.File("r.png"), "--size", "20x20", "-q", "--threads", "2"});
    EXPECT_EQ(random.status, 0) << random.err;
}

TEST(RenderOutcome, SignalsStopTheRenderAndSaveNothing)
{
    TempFolder folder{"tesu-cli-outcome"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string tree = folder.File("slow.tesu");
    WriteFile(tree, SlowTree());
    struct Case {
        int signal;
        int status;
        const char* message;
    };
    // The statuses follow the shell's convention of 128 plus the signal number: 128 + 15 for
    // SIGTERM, 128 + 2 for SIGINT.
    const Case cases[] = {
        {SIGTERM, 143, "tesu-cli: terminated; nothing was saved\n"},
        {SIGINT, 130, "tesu-cli: interrupted; nothing was saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::vector<std::vector<std::string>> commands = {
            // -v: the progress lines tell that the render has started.
            {"render", tree, "-o", folder.File("out.png"), "--size", "4096x4096", "--antialias", "--engine", "reference",
             "-v"},
            {"random", "--seed", "1", "--default-settings", "-o", folder.File("new.tesu"), "--render",
             folder.File("new.png"), "--size", "4096x4096", "--antialias", "--engine", "reference", "-v"},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args.front());
            const SignalledRun run = RunAndSignal(args, c.signal);
            // Without progress no signal was sent, so the checks that follow would say nothing
            // about signals.
            ASSERT_TRUE(run.started) << run.err;
            EXPECT_EQ(run.status, c.status) << run.err;
            // Searched for rather than compared whole, because -v puts progress lines in the same
            // stream.
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            // For random this means that the tree file is missing too, not only the picture.
            EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"slow.tesu"});
        }
    }
}

TEST(RenderOutcome, ImageLibraryLogLinesDoNotReachTheUser)
{
    TempFolder folder{"tesu-cli-outcome"};
    ASSERT_FALSE(folder.Path().empty());
    QImage image(64, 64, QImage::Format_RGB32);
    // The largest value is 63 * 4 = 252, so each channel fits in its 8 bits.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
    const std::string png = folder.File("whole.png"), jpg = folder.File("whole.jpg");
    ASSERT_TRUE(image.save(QString::fromStdString(png), "PNG"));
    ASSERT_TRUE(image.save(QString::fromStdString(jpg), "JPEG"));
    // A PNG whose second chunk has a damaged type, and the first half of a JPEG: the decoders
    // of both libraries log what they find.
    std::string damaged = ReadFile(png);
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4).
    // The second chunk starts at 33 with its length, and its type at 37. Every ASCII letter has
    // bit 0x40 set, so flipping it leaves a byte that is no letter and no valid chunk type.
    damaged[37] = static_cast<char>(damaged[37] ^ 0x40);
    const std::string badPng = folder.File("damaged.png"), halfJpg = folder.File("half.jpg");
    WriteFile(badPng, damaged);
    const std::string wholeJpg = ReadFile(jpg);
    WriteFile(halfJpg, wholeJpg.substr(0, wholeJpg.size() / 2));
    const std::string tree = folder.File("pic.tesu");
    WriteFile(tree, "PIC[]");
    for (const std::string& picture : {badPng, halfJpg}) {
        SCOPED_TRACE(picture);
        const CliResult result =
            RunCli({"render", tree, "-o", folder.File("out.png"), "--picture", picture, "--size", "4x4", "-q"});
        EXPECT_EQ(result.status, 1);
        // One line of our own, that says the file is no picture.
        const std::string start = "tesu-cli: Load image " + picture + " failed: not a picture";
        // Only the start is compared, as more may follow on the line. substr copes with output
        // shorter than `start`, and the check then fails and prints it.
        EXPECT_EQ(result.err.substr(0, start.size()), start) << result.err;
        // A log line from Qt or an image library would add a second newline.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST(RenderOutcome, TimeLimitStopsWhatTakesLongerAndWritesNothing)
{
    TempFolder folder{"tesu-cli-outcome"};
    ASSERT_FALSE(folder.Path().empty());
    const std::string slow = folder.File("slow.tesu");
    WriteFile(slow, SlowTree());
    // Files that never end: opening a pipe that nobody writes would wait for ever, and the
    // readers refuse anything but a regular file before the limit is needed.
    const std::string pipe = folder.File("pipe.png");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string out = folder.File("out.png");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
    };
    // Only the first case runs into the limit. The other two get the same --time-limit but must
    // fail with their own message.
    const Case cases[] = {
        {"a long render", {"render", slow, "-o", out, "--size", "4096x4096", "--antialias", "--engine", "reference"},
         "tesu-cli: \"" + slow + "\" took longer than the time limit of 1 seconds; nothing was saved\n"},
        {"a picture that is a pipe", {"render", slow, "-o", out, "--picture", pipe},
         "tesu-cli: Load image " + pipe + " failed: Not a regular file\n"},
        {"an expression that is a pipe", {"render", pipe, "-o", out},
         "tesu-cli: cannot read \"" + pipe + "\": Not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that one case cannot affect the check of the next.
        WriteFile(out, "an earlier picture");
        std::vector<std::string> args = c.args;
        // -q keeps progress out of standard error, which is compared as a whole below.
        args.insert(args.end(), {"--time-limit", "1", "-q"});
        const auto start = std::chrono::steady_clock::now();
        const CliResult result = RunCli(args);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, c.message);
        // Generous next to the limit of one second, to allow for starting and stopping on a busy
        // machine, yet it still fails a run that ignores the limit for long.
        EXPECT_LT(seconds, 10.0);
        EXPECT_EQ(ReadFile(out), "an earlier picture");
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"out.png", "pipe.png", "slow.tesu"}));
    }
    // A render that ends within its limit is saved as without one.
    const std::string quick = folder.File("quick.tesu");
    WriteFile(quick, "plus[X[],Y[]]");
    const CliResult limited = RunCli({"render", quick, "-o", "-", "--size", "64x32", "-q", "--time-limit", "30"});
    const CliResult unlimited = RunCli({"render", quick, "-o", "-", "--size", "64x32", "-q"});
    ASSERT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(limited.out, unlimited.out);
    // One value below the range, one that is no number, one that is not whole, and one just above
    // the largest, 86400 seconds or a day.
    for (const char* bad : {"-1", "soon", "0.5", "86401"}) {
        const CliResult refused = RunCli({"render", quick, "-o", "-", "--time-limit", bad});
        // A wrong option value ends with 2, unlike the 1 of a render that fails.
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("a whole number of seconds from 0 to 86400, not \"" + std::string(bad) + "\""),
                  std::string::npos)
            << refused.err;
        EXPECT_TRUE(refused.out.empty()) << bad;
    }
}
