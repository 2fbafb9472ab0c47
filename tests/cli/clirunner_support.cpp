// Runs tesu-cli as a child process with posix_spawn and pipes.
#include "clirunner.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts tesu-cli as a child process, feeds it input and gathers its output and exit status. Both
// public functions end in Run and differ only in where standard output goes: into a pipe, or to a
// file opened in the child. The child gets this process's environment, so variables a test sets
// beforehand reach it too. Run writes the input, closes that pipe, reads until both outputs end,
// and then waits for the child.
extern char** environ;

namespace {

// Plain storage, so that the clean-up at exit does not depend on the order in which
// static objects are destroyed.
char g_configHome[] = "/tmp/tesu-cli-config-XXXXXX";

} // namespace

const std::string& CliConfigHome()
{
    static const std::string home = [] {
        // mkdtemp replaces the X's in g_configHome itself, so the exit handler below finds the
        // final name there.
        if (!mkdtemp(g_configHome))
            return std::string("/nonexistent-tesu-config");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(g_configHome, ec);
        });
        return std::string(g_configHome);
    }();
    return home;
}

namespace {

// Runs tesu-cli; standard output goes to `outputPath` when it is not empty.
CliResult Run(const std::vector<std::string>& args, const std::string& input, const std::string& outputPath)
{
    setenv("XDG_CONFIG_HOME", CliConfigHome().c_str(), 1);
    // A child that stops reading its input early must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    CliResult result;
    int outPipe[2], errPipe[2], inPipe[2];
    // Close-on-exec keeps the raw pipe ends out of the child; the copies made by dup2 lose the
    // flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) || pipe2(inPipe, O_CLOEXEC))
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    if (outputPath.empty())
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<std::string> argv0{TESU_CLI_PATH};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv0, which must stay unchanged until the spawn.
    for (auto& a : argv0)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, TESU_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write ends open, reading the outputs would never reach end of
    // file.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    if (!input.empty())
        (void)!write(inPipe[1], input.data(), input.size());
    // Tells the child that its input has ended, also when there was none.
    close(inPipe[1]);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can be read on alone.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit with 2 gives 2; a child ended by a signal gives -1, like one that never started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input)
{
    return Run(args, input, {});
}

CliResult RunCliWithOutputTo(const std::vector<std::string>& args, const std::string& outputPath,
                             const std::string& input)
{
    return Run(args, input, outputPath);
}
