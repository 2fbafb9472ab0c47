// Rendering with a calculation job, margins and saving, for the command line.
#include "renderoutput.h"

#include "aspectmargins.h"
#include "calcjob.h"
#include "commandoptions.h"
#include "imagefile.h"
#include "pictureside.h"
#include "progressbar.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMaxThreads = 64;

// Not null only while RunStoppable has a job in hand. The signal handler and the time limit's
// thread both read it, hence the atomic.
std::atomic<CalcJob*> g_runningJob{nullptr};
volatile std::sig_atomic_t g_stopSignal = 0;

// Where a command under a time limit is; what the limit does when it runs out depends on it.
enum class LimitedPhase { Reading, Rendering, Ended };
// Moves on from Reading at the first render and never returns to it, so in a run with several
// pictures only the time before the first counts as reading.
std::atomic<LimitedPhase> g_limitedPhase{LimitedPhase::Reading};
// Set by the watcher and never cleared: once the limit has run out, it also aborts every job
// started later.
std::atomic<bool> g_timeLimitExpired{false};
// Written before the watcher thread starts and only read after that, so it needs no lock.
double g_timeLimitSeconds = 0;

// Does no more than record the signal and ask the job to abort. The message is left to
// RenderPicture, because printing is not allowed inside a signal handler.
extern "C" void AbortOnSignal(int signal)
{
    g_stopSignal = signal;
    if (CalcJob* job = g_runningJob.load())
        job->SetAbort(true);
}

// Reads --size; false with a message for anything else.
bool ReadSize(const std::string& text, int& width, int& height, std::string& error)
{
    // Kept in 64 bits until the range is checked, so that a huge number is refused instead of
    // being cut down to a valid int. 5000x100 fails the upper limit below.
    std::int64_t w = 0, h = 0;
    if (!ParseSize(text, w, h)) {
        error = "Size must look like 640x480";
        return false;
    }
    if (w < 1 || h < 1) {
        error = "The picture must be at least 1 pixel wide and high";
        return false;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        error = "Maximum resolution for x and y is 4096";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Runs the job on its worker while SIGINT and SIGTERM abort it.
bool RunStoppable(CalcJob& job, const std::weak_ptr<JobSink>& sink)
{
    g_stopSignal = 0;
    // The job is published before the expiry flag is read below, while the watcher sets the flag
    // before it looks for a job. Whichever comes first, at least one side sees the other and
    // aborts the job.
    g_runningJob.store(&job);
    auto previousInt = std::signal(SIGINT, AbortOnSignal);
    auto previousTerm = std::signal(SIGTERM, AbortOnSignal);
    const bool started = job.Start(sink);
    if (started) {
        // A time limit that ran out while the job was being started stops it here.
        if (g_timeLimitExpired.load())
            job.SetAbort(true);
        job.Join();
    }
    // The earlier handlers come back before the pointer is cleared, so between renders the signals
    // act as they did before.
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    // The job is a local variable of the caller, so its address must not stay here after the
    // return.
    g_runningJob.store(nullptr);
    return started;
}

} // namespace

void AddRenderOptions(CLI::App& cmd, RenderRequest& request)
{
    // The size is taken as plain text here and checked in PlanRender, unlike the options below
    // that carry a check of their own.
    cmd.add_option("--size", request.size, "Picture size WxH, 1 to 4096 each")->capture_default_str();
    cmd.add_flag("--antialias", request.antialias, "Four samples per pixel");
    cmd.add_option("--margins", request.margins, "Black margins to a page shape")
        ->check(CLI::IsMember({"normal", "portrait-2:3", "portrait-3:4", "landscape-3:2", "landscape-4:3"}))
        ->capture_default_str();
    cmd.add_option("--engine", request.engine, "fast, or reference to check and measure")
        ->check(CLI::IsMember({"fast", "reference"}))
        ->capture_default_str();
    cmd.add_option("--threads", request.threads, "Worker threads of the fast engine, 1 to 64; 0 uses every core")
        ->check(DecimalOption(kMaxThreads, "a whole number from 0 to " + std::to_string(kMaxThreads)))
        ->capture_default_str();
    cmd.add_option("--type", request.type,
                   "Image type of a picture written to standard output (-), as an extension: png (default), "
                   "jpg, bmp...; a file's own extension chooses its type");
    cmd.add_flag("-q,--quiet", request.quiet, "No progress on standard error");
    cmd.add_option("--picture", request.picture, "The input picture that PIC nodes sample (default: the one the expression names)");
}

bool ImageTypeNamed(const std::string& type, ImageFormat& format)
{
    // The type is looked up as the extension of an invented file name: "jpg" becomes
    // "picture.jpg". A dot or slash is refused first, because "a.png" would otherwise pass as png.
    if (type.find_first_of("./") != std::string::npos || !ChooseWriteFormat("picture." + type, format)) {
        std::fprintf(stderr, "tesu-cli: --type: no image type is called \"%s\" (see tesu-cli formats)\n", type.c_str());
        return false;
    }
    return true;
}

// Settles size, threads and format without needing a picture, so a bad request can be refused
// before any time goes into calculating. Returns 0 when the plan is complete, otherwise the exit
// status, with the message already printed.
int PlanRender(const RenderRequest& request, const std::string& output, RenderPlan& plan)
{
    std::string error;
    if (!ReadSize(request.size, plan.width, plan.height, error)) {
        std::fprintf(stderr, "tesu-cli: %s\n", error.c_str());
        return kExitUsage;
    }
    std::uint64_t threads = 0;
    ParseDecimal(request.threads, kMaxThreads, threads);   // checked when the options were parsed
    plan.threads = static_cast<int>(threads);
    plan.output = output;

    if (output == kStandardStream)
        return ImageTypeNamed(request.type.empty() ? std::string("png") : request.type, plan.format) ? 0 : kExitUsage;
    if (!request.type.empty()) {
        std::fprintf(stderr, "tesu-cli: --type is for pictures written to standard output (-); the extension of "
                             "\"%s\" chooses its type\n",
                     output.c_str());
        return kExitUsage;
    }
    // The types Tesu writes itself are looked for first: a PNG is written without loading the
    // image codecs.
    if (!ChooseWriteFormat(output, plan.format)) {
        std::fprintf(stderr, "tesu-cli: %s: %s (see tesu-cli formats)\n", SaveImageErrorText(output).c_str(),
                     NoFormatText(output).c_str());
        return 1;
    }
    return 0;
}

int RenderPicture(const ExprNode* root, const Raster* input, const RenderRequest& request, const RenderPlan& plan,
                  const std::string& subject, Raster& raster)
{
    if (!raster.Create(plan.width, plan.height)) {
        std::fprintf(stderr, "tesu-cli: No memory\n");
        return 1;
    }
    // From here on an expired limit aborts the job and lets this function report it, instead of
    // ending the process.
    g_limitedPhase.store(LimitedPhase::Rendering);
    // The job gets only a weak pointer, so this shared one must live until the job has been
    // joined. With --quiet the weak pointer stays empty, and Finish then has no line to end.
    auto progress = std::make_shared<ConsoleProgress>("Rendering", plan.width, request.verbose);
    CalcJob job;
    job.m_root = root;
    // Root, target and input are borrowed; they must stay alive until RunStoppable returns.
    job.m_target = &raster;
    job.m_input = input;
    job.m_antialias = request.antialias;
    job.m_engine = request.engine == "reference" ? CalcEngine::Reference : CalcEngine::Fast;
    job.m_threads = plan.threads;

    std::weak_ptr<JobSink> sink;
    if (!request.quiet)
        sink = progress;
    const bool started = RunStoppable(job, sink);
    g_limitedPhase.store(LimitedPhase::Ended);
    // Ends the bar's line first, so that an error message below starts on a line of its own.
    progress->Finish();

    if (!started) {
        std::fprintf(stderr, "tesu-cli: could not start the calculation\n");
        return 1;
    }
    // Both conditions are needed: if the limit runs out just after the job completed, the picture
    // is finished and is still kept.
    if (g_timeLimitExpired.load() && job.Outcome() == CalcOutcome::Aborted) {
        std::fprintf(stderr, "tesu-cli: %s took longer than the time limit of %g seconds; nothing was saved\n",
                     subject.c_str(), g_timeLimitSeconds);
        return 1;
    }
    // A signal that came as the job ended still means the user wants nothing more done.
    if (g_stopSignal != 0 || job.Outcome() == CalcOutcome::Aborted) {
        // An abort with no recorded signal is reported as an interrupt. The status is 128 plus the
        // signal number: 130 for SIGINT, 143 for SIGTERM.
        const int signal = g_stopSignal != 0 ? static_cast<int>(g_stopSignal) : SIGINT;
        std::fprintf(stderr, "tesu-cli: %s; nothing was saved\n", signal == SIGTERM ? "terminated" : "interrupted");
        return 128 + signal;
    }
    if (job.Outcome() == CalcOutcome::Failed) {
        std::fprintf(stderr, "tesu-cli: %s cannot be rendered: %s; nothing was saved\n", subject.c_str(),
                     job.FailureText().c_str());
        return 1;
    }

    unsigned a = 0, b = 0;
    // Margins are added only after a complete render, and only when the chosen mode has a ratio. A
    // result of 0 is taken as lack of memory.
    if (MarginRatio(MarginModeOfName(request.margins), a, b) && AddAspectMargins(raster, a, b) == 0) {
        std::fprintf(stderr, "tesu-cli: No memory\n");
        return 1;
    }
    return 0;
}

int SavePicture(const Raster& raster, const RenderPlan& plan, const std::string& expressionText)
{
    std::string reason;
    if (plan.output == kStandardStream) {
        std::string bytes;
        // The whole image is encoded in memory first, so a failed encoding leaves standard output
        // untouched.
        if (EncodeImage(raster, plan.format, bytes, reason, expressionText) != kSaveOk) {
            std::fprintf(stderr, "tesu-cli: %s: %s\n", SaveImageErrorText(plan.output).c_str(), reason.c_str());
            return 1;
        }
        return WriteStandardOutput(bytes) ? 0 : 1;
    }
    if (SaveImageFile(raster, plan.output, {plan.format}, reason, expressionText) != kSaveOk) {
        std::fprintf(stderr, "tesu-cli: %s: %s\n", SaveImageErrorText(plan.output).c_str(), reason.c_str());
        return 1;
    }
    return 0;
}

RenderTimeLimit::RenderTimeLimit(double seconds)
{
    // No limit means no thread; the destructor recognises this because m_watcher is not joinable.
    if (seconds <= 0)
        return;
    g_timeLimitSeconds = seconds;
    // The steady clock is not moved by changes to the system time. The deadline is fixed before
    // the thread starts, so a slow thread start does not lengthen the limit.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    m_watcher = std::thread([this, deadline, seconds] { Watch(deadline, seconds); });
}

RenderTimeLimit::~RenderTimeLimit()
{
    if (!m_watcher.joinable())
        return;
    {
        // Set under the mutex, so the change cannot fall between the watcher's test of m_done and
        // its going to sleep, where the notification would be lost.
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_cancelled.notify_one();
    // The thread uses this object's members and must end before they are destroyed.
    m_watcher.join();
}

void RenderTimeLimit::Watch(std::chrono::steady_clock::time_point deadline, double seconds)
{
    std::unique_lock lock(m_mutex);
    // Returns the value of m_done: true when the destructor cancelled the wait, false when the
    // deadline passed. A spurious wakeup just waits on.
    if (m_cancelled.wait_until(lock, deadline, [this] { return m_done; }))
        return;
    g_timeLimitExpired.store(true);
    if (CalcJob* job = g_runningJob.load())
        job->SetAbort(true);
    // Still reading the file or its picture: nothing has been written, and nothing will be.
    if (g_limitedPhase.load() == LimitedPhase::Reading) {
        std::fprintf(stderr, "tesu-cli: reading the file took longer than the time limit of %g seconds; nothing "
                             "was saved\n",
                     seconds);
        // Ends the process from this thread, since the main one may be blocked in a read and has
        // no job to abort. _Exit skips destructors and exit handlers, which the main thread could
        // still be using.
        std::_Exit(1);
    }
}
