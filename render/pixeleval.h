// One pixel by the reference evaluation: its samples, their conversion and the average.
#pragma once

#include "inputsampler.h"
#include "pixelevaluator.h"
#include "samplegrid.h"

#include <string>

// The pixel (i, j) of a w x h grid (w and h already capped); false when an evaluation fails.
inline bool EvaluatePixel(const PixelEvaluator& evaluator, const ExprNode* node, int i, int j, int w, int h,
                          bool antialias, const InputSampler& input, std::uint32_t& pixel)
{
    using namespace samplegrid;
    double inR, inG, inB;
    input.ColourAt(i, j, inR, inG, inB);
    std::int32_t out[3];
    if (antialias) {
        std::int32_t n[4][3];
        for (int k = 0; k < 4; ++k) {
            double r = inR, g = inG, b = inB;
            if (!evaluator.Evaluate(node, Coordinate(i, kAntialiasDx[k], w), Coordinate(j, kAntialiasDy[k], h), r, g, b))
                return false;
            n[k][0] = ChannelToInt(r);
            n[k][1] = ChannelToInt(g);
            n[k][2] = ChannelToInt(b);
        }
        for (int c = 0; c < 3; ++c)
            out[c] = AverageOfFour(n[0][c], n[1][c], n[2][c], n[3][c]);
    } else {
        double r = inR, g = inG, b = inB;
        if (!evaluator.Evaluate(node, Coordinate(i, kSingleDx, w), Coordinate(j, kSingleDy, h), r, g, b))
            return false;
        out[0] = ChannelToInt(r);
        out[1] = ChannelToInt(g);
        out[2] = ChannelToInt(b);
    }
    pixel = PackChannels(out[0], out[1], out[2]);
    return true;
}

// Why EvaluatePixel fails for pixel (i, j): the reason of its first failing sample.
inline std::string PixelFailureReason(const PixelEvaluator& evaluator, const ExprNode* node, int i, int j, int w,
                                      int h, bool antialias, const InputSampler& input)
{
    using namespace samplegrid;
    double r, g, b;
    input.ColourAt(i, j, r, g, b);
    if (!antialias)
        return evaluator.FailureReason(node, Coordinate(i, kSingleDx, w), Coordinate(j, kSingleDy, h), r, g, b);
    for (int k = 0; k < 4; ++k) {
        std::string reason = evaluator.FailureReason(node, Coordinate(i, kAntialiasDx[k], w),
                                                     Coordinate(j, kAntialiasDy[k], h), r, g, b);
        if (!reason.empty())
            return reason;
    }
    return {};
}
