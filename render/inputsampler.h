// The input picture as a calculation job sees it: scaled to the target by nearest neighbour.
#pragma once

#include "raster.h"
#include "samplegrid.h"

#include <vector>

class InputSampler {
public:
    // Maps every pixel of a width x height target to a pixel of `input`. Without an
    // input picture, or with an empty one, every sample sees black.
    InputSampler(const Raster* input, int width, int height);

    // The input colour at target pixel (i, j), each channel mapped to -1 ... +1.
    void ColourAt(int i, int j, double& r, double& g, double& b) const
    {
        const std::uint32_t p = PixelAt(i, j);
        r = samplegrid::InputChannel((p >> 16) & 255);
        g = samplegrid::InputChannel((p >> 8) & 255);
        b = samplegrid::InputChannel(p & 255);
    }
    std::uint32_t PixelAt(int i, int j) const
    {
        if (!m_input)
            return 0;
        return m_input->Pixel(m_sourceX[i], m_sourceY[j]);
    }
    bool HasPicture() const { return m_input != nullptr; }

private:
    const Raster* m_input = nullptr;
    std::vector<int> m_sourceX;
    std::vector<int> m_sourceY;
};
