// The flatness measure and the small render it reads.
#include "flatness.h"

#include "calcjob.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Rates a raster by the share of its commonest coarse colour and the mean step between
// neighbouring pixels, both gathered in one pass. Data runs from the probe render through the
// measure to the verdict, where failing either limit is enough to be dull.
constexpr double kDominantLimit = 0.9;
constexpr double kDetailLimit = 0.75;

// Four top bits a channel make an index from 0 to 4095, the size of the histogram: channels 255,
// 128 and 16 give 0xF81.
int Quantised(std::uint32_t pixel)
{
    return ((RedOf(pixel) >> 4) << 8) | ((GreenOf(pixel) >> 4) << 4) | (BlueOf(pixel) >> 4);
}

int Change(std::uint32_t a, std::uint32_t b)
{
    return std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b));
}

} // namespace

Flatness MeasureFlatness(const Raster& picture)
{
    Flatness result;
    const int w = picture.Width(), h = picture.Height();
    // A null picture keeps the defaults, 1.0 and 0.0, which IsDull takes as dull.
    if (picture.IsNull())
        return result;
    std::vector<int> counts(4096, 0);
    long long change = 0, pairs = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = picture.Row(y);
        // Looking right and down only counts each neighbouring pair once.
        const std::uint32_t* below = y + 1 < h ? picture.Row(y + 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            ++counts[static_cast<std::size_t>(Quantised(row[x]))];
            if (x + 1 < w) {
                change += Change(row[x], row[x + 1]);
                ++pairs;
            }
            if (below) {
                change += Change(row[x], below[x]);
                ++pairs;
            }
        }
    }
    result.dominantShare = static_cast<double>(*std::max_element(counts.begin(), counts.end())) /
                           (static_cast<double>(w) * h);
    // Change adds three channels, hence the 3; a single pixel has no pairs.
    result.detail = pairs > 0 ? static_cast<double>(change) / (3.0 * static_cast<double>(pairs)) : 0.0;
    return result;
}

bool IsDull(const Flatness& flatness)
{
    return flatness.dominantShare >= kDominantLimit || flatness.detail < kDetailLimit;
}

bool RenderProbe(const ExprNode* root, const Raster* input, Raster& probe)
{
    if (!root || !probe.Create(kProbeSide, kProbeSide))
        return false;
    CalcJob job;
    job.m_root = root;
    job.m_target = &probe;
    job.m_input = input;
    job.m_threads = 1;
    return job.CalcRaster(root);
}
