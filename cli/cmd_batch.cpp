// tesu-cli batch: a series of pictures made by the batch engine, on one machine or as one shard of many.
#include "commands.h"

#include "aspectmargins.h"
#include "batchconsole.h"
#include "batchmanifest.h"
#include "batchrun.h"
#include "commandoptions.h"
#include "commandpicture.h"
#include "consolemessages.h"
#include "generationsource.h"
#include "imageformats.h"
#include "random15.h"
#include "expression.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Caps both the value --jobs accepts and the number of jobs taken from the core count.
constexpr int kMaxJobs = 256;

// The options of one call as the command line gives them, with the defaults that --help prints.
// Numbers stay text: the option checks look at them during parsing, and RunBatch converts them.
// For seed, shard, jobs, perFolder and settingsFile an empty string means the option was not
// given.
struct BatchOptions {
    std::string mode = "random";
    std::string tesuDir = ".";
    std::string bitmapDir = ".";
    std::string type = "bmp";
    std::string prefix = "TesuPic";
    std::string offset = "0";
    std::string count = "100";
    std::string size = "100x100";
    bool antialias = false;
    std::string margins = "normal";
    bool saveCopy = false;
    bool sameName = false;
    bool overwrite = false;
    bool skipExisting = false;
    std::string seed;
    std::string shard;
    std::string jobs;
    std::string perFolder;
    std::string settingsFile;
    bool defaultSettings = false;
    SkipDullChoice skipDull;
    std::string picture;
    bool allowMissingPicture = false;
    bool quiet = false;
};

// Written by the signal handler and read by the loop in RunBatch, hence volatile sig_atomic_t,
// which a handler may set. g_signal keeps which signal came first, for the exit status; g_signals
// counts how many came, so that a second one can be told from the first.
volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_signals = 0;

// Records the signal and does nothing more, because stopping a run, printing or allocating is not
// allowed inside a handler; the loop in RunBatch acts on it. A later signal does not replace the
// first, so SIGTERM followed by SIGINT still ends with status 143.
extern "C" void NoteSignal(int signal)
{
    if (g_signal == 0)
        g_signal = signal;
    g_signals = g_signals + 1;
}

// Prints the message and hands back the usage exit status, so that a check in RunBatch can report
// and leave in one return statement.
int Usage(const std::string& text)
{
    std::fprintf(stderr, "tesu-cli: %s\n", text.c_str());
    return kExitUsage;
}

// Splits the text at its first slash and takes both sides as decimal numbers. "3/8" gives index 3
// and count 8, while "0/8", "9/8" and "3" are refused. Since 1 <= i <= n, a count of 0 cannot pass
// either. On failure index and count keep their values.
bool ParseShard(const std::string& text, std::uint32_t& index, std::uint32_t& count)
{
    const auto slash = text.find('/');
    std::uint64_t i = 0, n = 0;
    if (slash == std::string::npos || !ParseDecimal(text.substr(0, slash), kMaxSeed, i) ||
        !ParseDecimal(text.substr(slash + 1), kMaxSeed, n) || i < 1 || i > n)
        return false;
    index = static_cast<std::uint32_t>(i);
    count = static_cast<std::uint32_t>(n);
    return true;
}

// The batch type list entry for --type ("jpg", ".JPG" and "*.jpg" all give "*.jpg"), or empty
// when no listed type has that extension.
std::string TypeEntry(std::string type, std::string& offered)
{
    // The character goes in as unsigned char because std::tolower is undefined for negative
    // values, which a plain char beyond ASCII can have.
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type.rfind("*.", 0) == 0)
        type.erase(0, 2);
    else if (type.rfind('.', 0) == 0)
        type.erase(0, 1);
    std::string found;
    for (const std::string& entry : WritableBatchTypeList()) {
        // An entry this short has no extension after its "*.", and substr(2) would throw on one
        // shorter than two characters.
        if (entry.size() < 3)
            continue;
        // Every extension is collected, even after a match, for the error message in RunBatch. The
        // text is appended to, so the caller must pass an empty string.
        offered += (offered.empty() ? "" : ", ") + entry.substr(2);
        // The typed name is in lower case by now but the entry is compared as listed, so an entry
        // with capitals would not match.
        if (entry == "*." + type)
            found = entry;
    }
    return found;
}

// hardware_concurrency may return 0 when the number of cores is unknown; that counts as one core,
// so callers can divide the work without meeting a zero.
int CoreCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, static_cast<unsigned>(kMaxJobs)));
}

// Turns the options into BatchParameters, loads settings and input picture, then starts the run
// and stays in a loop until it ends, passing on reports and signals. The result is the exit
// status: kExitUsage for options that do not fit together, 1 for an error, 128 plus the signal
// number after a signal, and 0 when the run is done.
int RunBatch(const BatchOptions& options)
{
    // Everything is checked before anything is written.
    BatchParameters p;
    p.createMode = options.mode == "files" ? 1 : 0;
    p.tesuDir = options.tesuDir;
    p.bmpDir = options.bitmapDir;
    p.prefix = options.prefix;
    if (p.prefix.find('/') != std::string::npos)
        return Usage("--prefix: a prefix is the start of a file name and holds no \"/\"");
    // The manifest's columns are separated by tabs and its lines by line breaks.
    if (p.prefix.find_first_of("\t\n\r") != std::string::npos)
        return Usage("--prefix: a prefix holds no tab or line break, which the manifest's lines cannot hold");
    // Filled by TypeEntry with the known extensions, for the message when none of them matches.
    std::string offered;
    p.bmpType = TypeEntry(options.type, offered);
    if (p.bmpType.empty())
        return Usage("--type: no image type is called \"" + options.type + "\"; the types are " + offered);
    if (!ParseSize(options.size, p.x, p.y))
        return Usage("--size must look like 640x480");
    if (p.x > kBatchMaxSide || p.y > kBatchMaxSide)
        return Usage(batchtext::MaximumResolution());
    if (p.x < 1 || p.y < 1)
        return Usage(batchtext::MinimumResolution());
    std::uint64_t number = 0;
    ParseDecimal(options.offset, kMaxSeed, number);   // checked when the options were parsed
    p.offset = static_cast<std::uint32_t>(number);
    ParseDecimal(options.count, kMaxSeed, number);
    p.count = static_cast<std::uint32_t>(number);
    p.antialias = options.antialias;
    p.marginMode = std::max(MarginModeOfName(options.margins), 0);   // checked when the options were parsed
    p.saveCopy = options.saveCopy;
    p.sameName = options.sameName;
    // These two checks depend on the mode as well as on an option, so they stand here and not at
    // the options themselves.
    if (p.createMode == 0 && options.sameName)
        return Usage("--same-name names pictures after their .tesu files, with --mode files");
    if (p.createMode == 1 && !options.seed.empty())
        return Usage("--seed is for --mode random; --mode files renders the .tesu files of --tesu-dir");
    // Without --shard the index and count stay as BatchParameters sets them. ParseShard writes
    // straight into p, which is harmless on failure because the command ends there.
    if (!options.shard.empty() && !ParseShard(options.shard, p.shardIndex, p.shardCount))
        return Usage("--shard must be I/N with 1 <= I <= N, such as 2/8, not \"" + options.shard + "\"");
    if (!options.perFolder.empty()) {
        ParseDecimal(options.perFolder, kMaxSeed, number);   // checked when the options were parsed
        // The option's own check shares the range that starts at 0 with the other numbers, so 0
        // gets this far and has to be refused here.
        if (number == 0)
            return Usage("--per-folder: a subfolder holds at least one picture; give 1 or more");
        p.perFolder = static_cast<std::uint32_t>(number);
    }
    // The job count also decides the threads of each job below. On 8 cores, 4 jobs get 2 * 8 / 4 =
    // 4 threads each, and 16 jobs get 2, because the quotient of 1 is raised to 2. A single job
    // passes 0.
    p.jobs = CoreCount();
    if (!options.jobs.empty()) {
        ParseDecimal(options.jobs, kMaxJobs, number);
        p.jobs = static_cast<int>(number);
        // A 0 is treated like a missing --jobs, which also keeps the division by p.jobs below away
        // from zero.
        if (p.jobs == 0)
            p.jobs = CoreCount();
    }
    // One picture at a time uses every core for its pixels. Several at once share the cores,
    // twice over: when a slow picture is left alone at the end of a run, it still has more
    // than one core.
    p.threadsPerJob = p.jobs > 1 ? std::min(CoreCount(), std::max(2, 2 * CoreCount() / p.jobs)) : 0;
    // The prompt is answered by BatchConsole::AskOverwrite from its policy, so leaving it on does
    // not wait for a key; it is how --skip-existing and the refusal take effect.
    p.overwritePrompt = !options.overwrite;
    p.askBeforeCalculating = true;
    p.pauseAfterStartMs = 0;
    p.stopOnMissingPicture = !options.allowMissingPicture;

    std::uint64_t seed = 0;
    const bool seeded = !options.seed.empty();
    // A fresh seed is drawn when none was given; in random mode the summary prints it, so that the
    // run can be repeated with --seed.
    if (seeded)
        ParseDecimal(options.seed, kMaxSeed, seed);
    else
        seed = FreshSeed();
    // A fresh seed does not count as reproducible, although it is printed afterwards. Files mode
    // does, as --seed is refused there and the expressions come from files.
    p.reproducible = seeded || p.createMode == 1;

    ConsoleMessageSink messages;
    GenerationSettings settings;
    if (!LoadCommandSettings(options.settingsFile, options.defaultSettings, settings))
        return 1;
    // Has to follow the loading, because the choice from the command line is applied to the loaded
    // settings.
    ApplySkipDull(options.skipDull, settings);
    CommandPicture picture(messages, static_cast<int>(p.x), static_cast<int>(p.y));
    if (!picture.LoadRequested(options.picture))
        return 1;

    // The generator is seeded once for the whole run; the expressions follow from this one state,
    // so drawing from it before the run starts would change the pictures a seed gives.
    Random15 random;
    random.Seed(static_cast<std::uint32_t>(seed));

    // At most one of the two flags can be set, since the options exclude each other; with neither,
    // an existing file stops the run.
    const OverwritePolicy policy = options.overwrite       ? OverwritePolicy::Replace
                                   : options.skipExisting ? OverwritePolicy::Keep
                                                          : OverwritePolicy::Refuse;
    // The run takes a reference to the console and the addresses of messages, picture, settings
    // and random. Locals are destroyed in reverse order, so all of these must stay declared before
    // the run to outlive it.
    BatchConsole console(policy, options.quiet);
    // The run makes its folders and manifest once it has checked its parameters and its first
    // picture is ready, so that a refused run leaves nothing behind.
    BatchRun run(console, {&messages, &picture.Picture(), &settings, &random});

    // Cleared before the handlers are installed; the other way round, a signal arriving in between
    // would be wiped out and lost.
    g_signal = 0;
    g_signals = 0;
    auto previousInt = std::signal(SIGINT, NoteSignal);
    auto previousTerm = std::signal(SIGTERM, NoteSignal);
    const auto started = std::chrono::steady_clock::now();
    // Random mode passes the seed along as text; files mode passes an empty string.
    run.Start(p, p.createMode == 0 ? std::to_string(seed) : std::string());
    int handled = 0;
    while (run.IsRunning()) {
        // The wait has a limit of 100 ms so that the loop comes back to look at the signals even
        // when no report arrives.
        if (run.WaitForReports(std::chrono::milliseconds(100)))
            run.DeliverReports();
        // Read once into a local, because the handler may raise the count between the comparison
        // and the assignment to handled, and that signal would then go unnoticed.
        const int signals = g_signals;
        // The first look that finds a signal asks for an orderly stop, and a later one that finds
        // more aborts. Two signals within the same wait count as the first step: handled goes from
        // 0 to 2, and it takes a third to abort.
        if (signals > handled && run.IsRunning()) {
            if (handled == 0) {
                console.Note("stopping after the pictures under way (press Ctrl+C again to stop at once)");
                run.FinishAfterCurrent();
            } else {
                run.Abort();
            }
            handled = signals;
        }
    }
    // From here on Ctrl+C acts as it did before the run, so it can end the command during the
    // summary.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Ends the bar's line before the summary, which is printed to standard error directly and not
    // through Note.
    console.Finish();
    // Shards that ran at the same time on other machines have recorded their pictures by now.
    console.WarnAboutOtherFingerprints();

    const BatchEngine& engine = run.Engine();
    const std::string seedNote = p.createMode == 0 ? ", seed " + std::to_string(seed) : std::string();
    // Printed with --quiet too; the seed is added in random mode, where it matters for repeating
    // the run.
    std::fprintf(stderr, "tesu-cli: %llu pictures written, %llu skipped, %llu failed in %.1f s%s\n",
                 static_cast<unsigned long long>(engine.Written()), static_cast<unsigned long long>(engine.Skipped()),
                 static_cast<unsigned long long>(engine.FailedCount()), seconds, seedNote.c_str());
    if (engine.DullSkipped() > 0)
        std::fprintf(stderr, "tesu-cli: %s\n", batchtext::SkippedDull(engine.DullSkipped()).c_str());
    // A signal decides the status before the engine's own end is looked at, even if the run still
    // completed: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    if (g_signal != 0)
        return 128 + static_cast<int>(g_signal);
    switch (engine.LastEnd()) {
    case BatchEnd::Done:
        // A run that came to its end still gives 1 when its output reports a failure, so that a
        // script does not take it for a complete one.
        return run.Output().Failed() ? 1 : 0;
    case BatchEnd::Interrupted:
    case BatchEnd::Aborted:
        // Reached when the run was stopped without a recorded signal; it gives the same status as
        // Ctrl+C.
        return 128 + SIGINT;
    default:
        return 1;
    }
}

} // namespace

// Declares the options and, when the subcommand is chosen, stores the work in run. Nothing is
// executed during parsing; the caller invokes run afterwards and gets the exit status from it.
void AddBatchCommand(CLI::App& app, std::function<int()>& run)
{
    // Shared ownership, because the options are bound to these fields by reference and parsing
    // happens after this function has returned. The callback holds a copy of the pointer and keeps
    // them alive.
    auto options = std::make_shared<BatchOptions>();
    CLI::App* cmd = app.add_subcommand("batch", "Make a series of pictures, as Tesu's batch dialog does");
    const std::string whole = "a whole number from 0 to 4294967295";
    cmd->add_option("--mode", options->mode,
                    "random: new random expressions, each saved as a .tesu file beside its picture's number; "
                    "files: the .tesu files of --tesu-dir, oldest first")
        ->check(CLI::IsMember({"random", "files"}))
        ->capture_default_str();
    cmd->add_option("--tesu-dir", options->tesuDir, "Where .tesu files are written (random) or read (files)")
        ->capture_default_str();
    cmd->add_option("--bitmap-dir", options->bitmapDir, "Where the pictures and the manifest are written")
        ->capture_default_str();
    cmd->add_option("--type", options->type, "Image type of the pictures, as an extension: bmp, jpg, png... (see tesu-cli formats)")
        ->capture_default_str();
    cmd->add_option("--prefix", options->prefix, "First part of every picture's name: PREFIX000001.bmp")
        ->capture_default_str();
    cmd->add_option("--offset", options->offset, "Added to the picture numbers in names")
        ->check(DecimalOption(kMaxSeed, whole))
        ->capture_default_str();
    cmd->add_option("--count", options->count, "Number of pictures (random mode)")
        ->check(DecimalOption(kMaxSeed, whole))
        ->capture_default_str();
    cmd->add_option("--size", options->size, "Picture size WxH, 1 to 4096 each, before margins")->capture_default_str();
    cmd->add_flag("--antialias", options->antialias, "Four samples per pixel");
    cmd->add_option("--margins", options->margins, "Black margins to a page shape")
        ->check(CLI::IsMember({"normal", "portrait-2:3", "portrait-3:4", "landscape-3:2", "landscape-4:3"}))
        ->capture_default_str();
    cmd->add_flag("--save-copy", options->saveCopy, "Write the .tesu files into --bitmap-dir (files mode: a copy)");
    cmd->add_flag("--same-name", options->sameName,
                  "Files mode: name each picture after its .tesu file, beside it in --tesu-dir");
    CLI::Option* overwrite = cmd->add_flag("--overwrite", options->overwrite, "Replace existing files");
    cmd->add_flag("--skip-existing", options->skipExisting,
                  "Leave existing pictures and go on: running an interrupted run again finishes it")
        ->excludes(overwrite);
    cmd->add_option("--seed", options->seed,
                    "Seed the generator with S: picture k is made from the k-th expression after seeding, on "
                    "every machine with the same generation settings (default: a fresh seed, printed at the end)")
        ->check(DecimalOption(kMaxSeed, whole));
    // Has no check of its own; RunBatch takes it apart with ParseShard. With 3/8 the pictures are
    // 3, 11, 19 and so on, since (k - 1) mod 8 must be 2.
    cmd->add_option("--shard", options->shard,
                    "Make only the pictures k with (k - 1) mod N = I - 1, each as the whole run makes it: N "
                    "processes with I = 1 to N together make the run");
    cmd->add_option("--per-folder", options->perFolder,
                    "Put the files of pictures 1 to N into the subfolder 00000 of their folder, N + 1 to 2N into "
                    "00001 and so on, made as needed, for runs too large for one folder; the files are the same "
                    "as without it, only their folder differs. Give the same N to every shard and resumed run")
        ->check(DecimalOption(kMaxSeed, whole));
    cmd->add_option("--jobs", options->jobs, "Pictures calculated at once (default: one per core)")
        ->check(DecimalOption(kMaxJobs, "a whole number from 1 to " + std::to_string(kMaxJobs)));
    // The pointer is kept so that --default-settings can exclude this option: settings come from a
    // file or from the built-in values, not both.
    CLI::Option* settingsOption =
        cmd->add_option("--settings", options->settingsFile, "Generation settings from this settings file instead of the user's")
            ->check(CLI::ExistingFile);
    cmd->add_flag("--default-settings", options->defaultSettings, "Ignore the stored generation settings")
        ->excludes(settingsOption);
    AddSkipDullOptions(*cmd, options->skipDull);
    cmd->add_option("--picture", options->picture, "The input picture that PIC nodes sample");
    cmd->add_flag("--allow-missing-picture", options->allowMissingPicture,
                  "Files mode: go on when the picture a file names cannot be loaded, PIC nodes sampling the "
                  "picture loaded before (or a black one), after a warning; without it the run stops there");
    cmd->add_flag("-q,--quiet", options->quiet, "No progress on standard error, only the summary and errors");
    cmd->footer(
        "Examples:\n"
        "  tesu-cli batch --count 50 --bitmap-dir pics --tesu-dir tesu      50 pictures and their .tesu files\n"
        "  tesu-cli batch --count 1000 --seed 7 --type png --size 512x512 --bitmap-dir out --save-copy\n"
        "  tesu-cli batch --count 1000 --seed 7 --type png --size 512x512 --bitmap-dir out --save-copy --skip-existing\n"
        "                                     finishes that run after an interruption\n"
        "  tesu-cli batch --count 1000 --seed 7 --bitmap-dir out --save-copy --shard 3/8\n"
        "                                     the third of eight processes that together make the run\n"
        "  tesu-cli batch --mode files --tesu-dir tesu --bitmap-dir pics --type jpg --antialias\n"
        "  tesu-cli batch --count 200 --seed 3 --skip-dull --bitmap-dir out --save-copy\n"
        "                                     no flat pictures; the same 200 on every machine\n"
        "  tesu-cli batch --count 1000000 --seed 7 --type png --size 64x64 --bitmap-dir out --save-copy --per-folder 1000\n"
        "                                     a million pictures, a thousand in each of out/00000 to out/00999"
        "\n"
        "Pictures are named PREFIX, the number k + offset with at least six digits, and the type's\n"
        "extension. A line per picture written is appended to " + std::string(BatchManifest::kFileName) + " in the folder of\n"
        "the pictures, above any subfolders (shard I of N: tesu-manifest-I-of-N.tsv), with the\n"
        "maths library's fingerprint (tesu-cli --version); a run warns when it meets pictures\n"
        "made under another.\n"
        "An existing file stops the run unless --overwrite or --skip-existing says\n"
        "what to do. Ctrl+C (or SIGTERM) stops after the pictures under way; files are never left\n"
        "half-written. Exit status: 0 done, 1 stopped on an error, 2 usage, 130/143 stopped by a signal.");
    // options is captured by value, which shares the ownership, but run by reference, so the
    // caller's function object must still exist when the command line is parsed.
    cmd->callback([options, &run] { run = [options] { return RunBatch(*options); }; });
}
