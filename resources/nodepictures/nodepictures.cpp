// Renders the small pictures of the help's page on node kinds: one PNG a kind, each the
// picture of a short example tree that shows what the kind does, calculated by the engine
// the program itself uses. Run by the build; writes into the folder named on its command line.
#include "calcjob.h"
#include "catalogue.h"
#include "expression.h"
#include "nodeexamples.h"
#include "pngencoder.h"
#include "raster.h"
#include "textarchive.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSide = 64;

// Calculates `text` into a kSide x kSide raster; `input` is the picture that "PIC" reads.
bool RenderExample(const std::string& text, const Raster* input, Raster& raster)
{
    Expression expression;
    TextArchiveReader reader(text, {});
    if (!expression.Read(reader, expression.ResetPool())) {
        std::fprintf(stderr, "nodepictures: %s: %s\n", text.c_str(), expression.LastReadFailure().reason.c_str());
        return false;
    }
    if (!raster.Create(kSide, kSide))
        return false;
    CalcJob job;
    job.m_root = expression.GetRoot();
    job.m_target = &raster;
    job.m_input = input;
    job.m_antialias = true;
    job.m_threads = 1;
    if (!job.Start({}))
        return false;
    job.Join();
    if (job.Outcome() != CalcOutcome::Completed) {
        std::fprintf(stderr, "nodepictures: %s: %s\n", text.c_str(), job.FailureText().c_str());
        return false;
    }
    return true;
}

bool WritePng(const Raster& raster, const std::string& text, const std::string& path)
{
    std::string bytes, reason;
    if (!EncodePng(raster, text, bytes, reason)) {
        std::fprintf(stderr, "nodepictures: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "nodepictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nodepictures OUTPUT-FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    // "PIC" shows the picture loaded with Load Picture; here that picture is one of the engine's own.
    Raster input;
    if (!RenderExample(std::string(kInputPictureExample), nullptr, input))
        return 1;
    for (NodeKind kind = 0; kind < kKindCount; ++kind) {
        const std::string text(NodeExample(kind));
        Raster raster;
        if (!RenderExample(text, &input, raster) ||
            !WritePng(raster, text, folder + "/" + std::string(KindName[kind]) + ".png"))
            return 1;
    }
    return 0;
}
