// Rendering with a calculation job, margins and saving, for the command line.
#include "renderoutput.h"

#include "aspectmargins.h"
#include "imagefile.h"
#include "progressbar.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>

namespace {

std::atomic<CCalcBitmap*> g_runningJob{nullptr};

extern "C" void AbortOnSignal(int)
{
    if (CCalcBitmap* job = g_runningJob.load())
        job->SetAbort(1);
}

// Parses "WxH"; false with a message for anything else.
bool ParseSize(const std::string& text, int& width, int& height, std::string& error)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) {
        error = "Size must look like 640x480";
        return false;
    }
    const std::string ws = text.substr(0, x), hs = text.substr(x + 1);
    if (ws.find_first_not_of("0123456789") != std::string::npos || hs.find_first_not_of("0123456789") != std::string::npos) {
        error = "Size must look like 640x480";
        return false;
    }
    if (ws.size() > 9 || hs.size() > 9) {
        error = "Maximum resolution for x and y is 4096";
        return false;
    }
    width = std::stoi(ws);
    height = std::stoi(hs);
    if (width < 1 || height < 1) {
        error = "The picture must be at least 1 pixel wide and high";
        return false;
    }
    if (width > 4096 || height > 4096) {
        error = "Maximum resolution for x and y is 4096";
        return false;
    }
    return true;
}

} // namespace

bool ParseRenderSize(const RenderRequest& request, int& width, int& height)
{
    std::string error;
    if (ParseSize(request.size, width, height, error))
        return true;
    std::fprintf(stderr, "tesu-cli: %s\n", error.c_str());
    return false;
}

void AddRenderOptions(CLI::App& cmd, RenderRequest& request)
{
    cmd.add_option("--size", request.size, "Picture size WxH, 1 to 4096 each")->capture_default_str();
    cmd.add_flag("--antialias", request.antialias, "Four samples per pixel");
    static const std::map<std::string, int> margins = {
        {"normal", 0}, {"portrait-2:3", 1}, {"portrait-3:4", 2}, {"landscape-3:2", 3}, {"landscape-4:3", 4}};
    cmd.add_option("--margins", request.margins, "Black margins to a page shape")
        ->check(CLI::IsMember({"normal", "portrait-2:3", "portrait-3:4", "landscape-3:2", "landscape-4:3"}))
        ->capture_default_str();
    cmd.add_option("--engine", request.engine, "fast, or reference to check and measure")
        ->check(CLI::IsMember({"fast", "reference"}))
        ->capture_default_str();
    cmd.add_flag("-q,--quiet", request.quiet, "No progress on standard error");
    cmd.add_option("--picture", request.picture, "The input picture that PIC nodes sample (default: the one the expression names)");
}

int RenderToFile(const ExprNode* root, const Raster* input, const RenderRequest& request, const std::string& output)
{
    int width = 0, height = 0;
    if (!ParseRenderSize(request, width, height))
        return 2;
    if (!FindWriteFormat(output, WritableImageFormats())) {
        std::fprintf(stderr, "tesu-cli: %s (no image type has the extension \"%s\"; see tesu-cli formats)\n",
                     SaveImageErrorText(output).c_str(), FileExtension(output).c_str());
        return 1;
    }
    Raster raster;
    if (!raster.Create(width, height)) {
        std::fprintf(stderr, "tesu-cli: No memory\n");
        return 1;
    }

    auto progress = std::make_shared<ConsoleProgress>("Rendering", width);
    CCalcBitmap job;
    job.m_pRoot = root;
    job.m_pTarget = &raster;
    job.m_pInput = input;
    job.m_bAntialias = request.antialias;
    job.m_engine = request.engine == "reference" ? CalcEngine::Reference : CalcEngine::Fast;

    g_runningJob.store(&job);
    auto previousInt = std::signal(SIGINT, AbortOnSignal);
    auto previousTerm = std::signal(SIGTERM, AbortOnSignal);
    std::weak_ptr<JobSink> sink;
    if (!request.quiet)
        sink = progress;
    const bool started = job.Start(sink, WM_CALC_PROGRESS);
    if (started)
        job.Join();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    g_runningJob.store(nullptr);
    progress->Finish();

    if (!started) {
        std::fprintf(stderr, "tesu-cli: could not start the calculation\n");
        return 1;
    }
    if (job.IsAborted()) {
        std::fprintf(stderr, "tesu-cli: interrupted; nothing was saved\n");
        return 130;
    }

    static const std::map<std::string, int> modes = {
        {"normal", 0}, {"portrait-2:3", 1}, {"portrait-3:4", 2}, {"landscape-3:2", 3}, {"landscape-4:3", 4}};
    unsigned a = 0, b = 0;
    if (MarginRatio(modes.at(request.margins), a, b) && AddAspectMargins(raster, a, b) == 0) {
        std::fprintf(stderr, "tesu-cli: No memory\n");
        return 1;
    }
    if (SaveImageFile(raster, output) != 0) {
        std::fprintf(stderr, "tesu-cli: %s\n", SaveImageErrorText(output).c_str());
        return 1;
    }
    return 0;
}
