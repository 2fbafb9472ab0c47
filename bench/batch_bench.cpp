// Pictures per second of tesu-cli batch: 100 pictures of 128 x 128 with --jobs 1 and with
// every core, and 10 pictures of 1024 x 1024 both ways.
//
// Each row runs the real command (seeded, default generation settings, BMP files with their
// .tesu files and the manifest) in a fresh temporary folder, three times, and reports the
// best run. Small pictures measure the work around each picture (generation, the expression
// file, encoding, the atomic writes that reach the disk); large ones the pixels. The summary
// gives the ratio of every core to --jobs 1 for the small pictures.
//
// Usage: batch_bench [TESU_CLI] [REPETITIONS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Row {
    const char* what;
    int count;
    int side;
    int jobs;   // 0: every core
};

// Runs tesu-cli batch once in a fresh folder; seconds, or a negative value when it failed.
double RunOnce(const std::string& cli, const Row& row, int cores)
{
    char pattern[] = "/tmp/tesu-batch-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return -1;
    const std::string folder = pattern;
    const std::string size = std::to_string(row.side) + "x" + std::to_string(row.side);
    std::vector<std::string> args = {cli,           "batch",      "--seed",       "1",
                                     "--default-settings",        "--count",      std::to_string(row.count),
                                     "--size",      size,         "--bitmap-dir", folder,
                                     "--tesu-dir",  folder,       "--jobs",       std::to_string(row.jobs ? row.jobs : cores),
                                     "-q"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 1;
    if (posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        ::waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 && argv[1][0] != 0 ? argv[1] : TESU_CLI_PATH;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const unsigned hw = std::thread::hardware_concurrency();
    const int cores = hw == 0 ? 1 : static_cast<int>(hw);
    // A private settings folder: the runs use the built-in settings and must not see the user's.
    char config[] = "/tmp/tesu-batch-bench-config-XXXXXX";
    if (::mkdtemp(config))
        ::setenv("XDG_CONFIG_HOME", config, 1);

    const Row rows[] = {
        {"100 x 128x128, --jobs 1", 100, 128, 1},
        {"100 x 128x128, all cores", 100, 128, 0},
        {"10 x 1024x1024, --jobs 1", 10, 1024, 1},
        {"10 x 1024x1024, all cores", 10, 1024, 0},
    };
    std::printf("tesu-cli batch, %d cores, best of %d runs\n", cores, repetitions);
    std::printf("%-28s %10s %14s\n", "run", "seconds", "pictures/s");
    double rates[4] = {};
    for (int r = 0; r < 4; ++r) {
        double best = -1;
        for (int i = 0; i < repetitions; ++i) {
            const double s = RunOnce(cli, rows[r], cores);
            if (s < 0) {
                std::fprintf(stderr, "batch_bench: tesu-cli batch failed (%s)\n", rows[r].what);
                return 1;
            }
            if (best < 0 || s < best)
                best = s;
        }
        rates[r] = rows[r].count / best;
        std::printf("%-28s %10.3f %14.1f\n", rows[r].what, best, rates[r]);
    }
    std::printf("all cores / --jobs 1: %.2fx for 128x128, %.2fx for 1024x1024\n", rates[1] / rates[0],
                rates[3] / rates[2]);
    std::error_code ec;
    fs::remove_all(config, ec);
    return 0;
}
