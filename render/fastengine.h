// The fast engine: a compiled program run over tiles of samples on every core.
#pragma once

#include "enginecontext.h"
#include "raster.h"

#include <vector>

class InputSampler;
struct ExprNode;

// The samples one tile holds: the runners' buffers are sized for it.
inline constexpr int kFastTileSamples = 512;

enum class FastResult {
    Finished,      // every pixel written
    Aborted,       // the job's abort flag stopped it
    NotCompiled,   // the tree needs the reference evaluation, or memory ran out; the reference
                   // loop writes every pixel again
};

struct FastRasterJob {
    const EngineContext& context;
    const ExprNode* node;
    Raster& target;
    const InputSampler& input;
    bool antialias;
    int threads;
};

// Renders into the target's first 4096 columns and rows, posting progress as the
// finished columns from the left pass 1, 11, 21, ...
FastResult RenderFast(const FastRasterJob& job);

// The channel values of every sample of a w x h grid (w and h already capped), pixels in
// column-major order and the samples of a pixel together: what the fast engine converts
// to pixels. False when the tree needs the reference evaluation.
bool ComputeChannelsFast(const PixelEvaluator& evaluator, const ExprNode* node, int w, int h, bool antialias,
                         const InputSampler& input, std::vector<double> channels[3]);

struct FastThumbnailJob {
    const EngineContext& context;
    const ExprNode* node;
    Raster& target;
    const InputSampler& input;
    bool antialias;
    std::vector<Raster>& images;
};

// Appends the picture of every node in pre-order, computed in one pass over the grid;
// false (and nothing appended) when the tree needs the reference walk or memory ran out.
bool RenderThumbnailsFast(const FastThumbnailJob& job);
