// How dull a picture is: how much of it is one colour and how much detail it has, measured
// on a small render that every variation and every dull-skipping draw makes the same way.
#pragma once

#include "raster.h"

struct ExprNode;

// The side of the small square render that pictures are judged and compared by.
inline constexpr int kProbeSide = 40;
// Trees of more nodes are not judged by their picture (taken as lively, and compared by their
// expression only): their small render alone would take a second or more.
inline constexpr long long kMaxProbedNodes = 30000;

struct Flatness {
    double dominantShare = 1.0;   // share of pixels in the commonest colour (16 levels a channel)
    double detail = 0.0;          // mean change between neighbouring pixels, 0 to 255
};

Flatness MeasureFlatness(const Raster& picture);

// A picture that is one colour over almost all of it, or has next to no detail.
bool IsDull(const Flatness& flatness);

// Renders the tree at kProbeSide x kProbeSide, one sample a pixel, on the calling thread.
// False when the tree cannot be calculated.
bool RenderProbe(const ExprNode* root, const Raster* input, Raster& probe);
