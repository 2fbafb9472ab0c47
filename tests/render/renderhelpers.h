// Small helpers for rendering trees in tests, with either engine.
#pragma once

#include "calcjob.h"
#include "messagesink.h"
#include "random15.h"
#include "recordingpicture.h"
#include "expression.h"
#include "textarchive.h"
#include "widevectors.h"

#include <memory>
#include <string_view>
#include <vector>

struct RenderOptions {
    int width = 16;
    int height = 12;
    bool antialias = false;
    CalcEngine engine = CalcEngine::Fast;
    const Raster* input = nullptr;
    int threads = 1;
    std::uint32_t fill = 0x00A5A5A5;   // what the target holds before the render
};

inline Raster RenderTree(const ExprNode* root, const RenderOptions& o, bool* finished = nullptr)
{
    Raster target(o.width, o.height, o.fill);
    CalcJob job;
    job.m_root = root;
    job.m_target = &target;
    job.m_input = o.input;
    job.m_antialias = o.antialias;
    job.m_engine = o.engine;
    job.m_threads = o.threads;
    const bool done = job.CalcRaster(root);
    if (finished)
        *finished = done;
    return target;
}

inline std::vector<Raster> RenderThumbs(const ExprNode* root, const RenderOptions& o, Raster* finalTarget = nullptr)
{
    Raster target(o.width, o.height, o.fill);
    std::vector<Raster> images;
    CalcJob job;
    job.m_root = root;
    job.m_target = &target;
    job.m_input = o.input;
    job.m_antialias = o.antialias;
    job.m_imageList = &images;
    job.m_engine = o.engine;
    job.CalcThumbnails(root);
    if (finalTarget)
        *finalTarget = target;
    return images;
}

// Calls f(name) once for each width of vectors the fast engine can work on here: the 256-bit
// loops where the processor has them, and always the 128-bit loops that every processor has.
template <typename F>
void ForEachVectorWidth(F f)
{
    if (ProcessorHasWideVectors())
        f("256-bit");
    AllowWideVectors(false);
    f("128-bit");
    AllowWideVectors(true);
}

// A tree generated from `seed` with `settings` into its own expression.
inline std::unique_ptr<Expression> GenerateTree(std::uint32_t seed, const GenerationSettings& settings)
{
    auto random = std::make_shared<Random15>(seed);
    auto expression = std::make_unique<Expression>(ExprContext{nullptr, nullptr, &settings, random.get()});
    expression->ResetPool();
    expression->Generate();
    expression->SetContext({});
    return expression;
}

// A picture of pseudo-random colours.
inline Raster NoisePicture(int width, int height, std::uint32_t seed)
{
    Raster picture(width, height);
    Random15 random(seed);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            picture.Pixel(i, j) = PackRgb(random.Next() & 255, random.Next() & 255, random.Next() & 255);
    return picture;
}

// A tree read from ".tesu" text; its root is null when the text does not load. Functions may
// lack arguments, so that the engines' failures can be checked.
class TextTree {
public:
    explicit TextTree(std::string_view text) : m_expression(ExprContext{&m_messages, &m_picture, nullptr, nullptr})
    {
        m_expression.SetReadsMissingArguments(true);
        TextArchiveReader reader(text, "/tests/tree.tesu");
        m_loaded = m_expression.Read(reader, m_expression.ResetPool()) != nullptr;
    }
    const ExprNode* Root() const { return m_loaded ? m_expression.GetRoot() : nullptr; }
    ExprNode* MutableRoot() { return m_loaded ? m_expression.GetRoot() : nullptr; }
    Expression& Tree() { return m_expression; }

private:
    SilentMessageSink m_messages;
    RecordingPictureLink m_picture;
    Expression m_expression;
    bool m_loaded = false;
};
