// Rendering an expression into an image file or standard output, shared by the render and random commands.
#pragma once

#include "exprnode.h"
#include "imageformats.h"
#include "raster.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct RenderRequest {
    std::string size = "300x300";
    bool antialias = false;
    std::string margins = "normal";
    std::string engine = "fast";
    bool quiet = false;
    bool verbose = false;   // progress as plain lines also where standard error is no terminal
    std::string picture;
    std::string threads = "0";
    std::string type;   // the image type for standard output, as an extension ("png")
    std::string timeLimit = "0";   // whole seconds for reading and rendering; 0: no limit
};

// A request that has been checked, and where its picture goes.
struct RenderPlan {
    int width = 0;
    int height = 0;
    int threads = 0;
    ImageFormat format;
    std::string output;   // a file name, or "-" for standard output
};

// Adds --size, --antialias, --margins, --engine, --threads, --type, --quiet and --picture to a
// command (each command gives -v its own meaning, which sets `verbose`).
void AddRenderOptions(CLI::App& cmd, RenderRequest& request);

// The writable image type that `type` names as an extension ("png", "jpg"); false after saying
// on standard error that there is none of that name.
bool ImageTypeNamed(const std::string& type, ImageFormat& format);

// Checks the request and the output name before anything is read or written: the size and
// the image type (from the file's extension, or --type for standard output). Prints what is
// wrong; returns 0, or the exit status.
int PlanRender(const RenderRequest& request, const std::string& output, RenderPlan& plan);

// Renders the tree into `raster` and adds the margins; `subject` names what is rendered in
// the messages. Returns 0, or the exit status after printing why: 1 when the tree cannot be
// evaluated, 128 + the signal when SIGINT or SIGTERM stopped it.
int RenderPicture(const ExprNode* root, const Raster* input, const RenderRequest& request, const RenderPlan& plan,
                  const std::string& subject, Raster& raster);

// Writes the rendered picture where the plan says, with the ".tesu" text of its expression in the
// file's metadata where the type keeps it; returns 0, or 1 after printing why.
int SavePicture(const Raster& raster, const RenderPlan& plan, const std::string& expressionText);

// Bounds the time a command takes to read its file and render it, for callers such as file
// managers' thumbnailers that must not wait on a hostile file. The clock runs from construction
// (0 seconds: no limit). When it runs out during RenderPicture the render stops and nothing is
// saved; before it (reading the file, loading its picture) the program ends at once with status
// 1, having written nothing; once the render has ended the limit no longer applies.
class RenderTimeLimit {
public:
    explicit RenderTimeLimit(double seconds);
    ~RenderTimeLimit();
    RenderTimeLimit(const RenderTimeLimit&) = delete;
    RenderTimeLimit& operator=(const RenderTimeLimit&) = delete;

private:
    void Watch(std::chrono::steady_clock::time_point deadline, double seconds);

    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    bool m_done = false;
    std::thread m_watcher;
};
