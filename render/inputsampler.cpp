// Nearest-neighbour mapping of the input picture onto a target raster.
#include "inputsampler.h"

namespace {

// The source index whose cell holds the centre of target cell i.
std::vector<int> CentreMap(int targetSize, int sourceSize)
{
    std::vector<int> map(static_cast<std::size_t>(targetSize > 0 ? targetSize : 0));
    for (int i = 0; i < targetSize; ++i)
        map[i] = static_cast<int>((2LL * i + 1) * sourceSize / (2LL * targetSize));
    return map;
}

} // namespace

InputSampler::InputSampler(const Raster* input, int width, int height)
{
    if (!input || input->IsNull() || width <= 0 || height <= 0)
        return;
    m_input = input;
    m_sourceX = CentreMap(width, input->Width());
    m_sourceY = CentreMap(height, input->Height());
}
