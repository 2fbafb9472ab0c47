// The fast engine: a compiled program run over tiles of samples on every core.
#pragma once

#include "raster.h"

#include <vector>

class CCalcBitmap;
class InputSampler;
struct ExprNode;

enum class FastResult {
    Finished,      // every pixel written
    Aborted,       // the job's abort flag stopped it
    NotCompiled,   // the tree needs the reference evaluation; nothing was written
};

struct FastRasterJob {
    CCalcBitmap& job;        // its abort flag, its progress messages, its evaluator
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
bool ComputeChannelsFast(const CCalcBitmap& evaluator, const ExprNode* node, int w, int h, bool antialias,
                         const InputSampler& input, std::vector<double> channels[3]);

struct FastThumbnailJob {
    CCalcBitmap& job;
    const ExprNode* node;
    Raster& target;
    const InputSampler& input;
    bool antialias;
    std::vector<Raster>& images;
};

// Appends the picture of every node in pre-order, computed in one pass over the grid;
// false (and nothing appended) when the tree needs the reference walk.
bool RenderThumbnailsFast(const FastThumbnailJob& job);
