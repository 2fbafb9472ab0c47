// Black margins that give a picture a page shape.
#include "aspectmargins.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr const char* kMarginOptionNames[kMarginModeCount] = {"normal", "portrait-2:3", "portrait-3:4",
                                                              "landscape-3:2", "landscape-4:3"};

} // namespace

const char* MarginModeName(int mode)
{
    return kMarginOptionNames[mode >= 0 && mode < kMarginModeCount ? mode : 0];
}

int MarginModeOfName(const std::string& name)
{
    for (int mode = 0; mode < kMarginModeCount; ++mode)
        if (name == kMarginOptionNames[mode])
            return mode;
    return -1;
}

bool MarginRatio(int mode, unsigned& a, unsigned& b)
{
    static constexpr unsigned kRatios[kMarginModeCount][2] = {{0, 0}, {2, 3}, {3, 4}, {3, 2}, {4, 3}};
    if (mode < 1 || mode >= kMarginModeCount)
        return false;
    a = kRatios[mode][0];
    b = kRatios[mode][1];
    return true;
}

int AddAspectMargins(Raster& raster, unsigned a, unsigned b)
{
    // Unsigned 32-bit arithmetic throughout, truncating divisions and halving shifts, so that
    // every caller gets the very same sizes and offsets.
    const std::uint32_t ra = a;
    const std::uint32_t rb = b;
    if (ra == 0 || rb == 0)
        return 0;
    const std::uint32_t w = static_cast<std::uint32_t>(raster.Width());
    const std::uint32_t h = static_cast<std::uint32_t>(raster.Height());
    if (ra * h == rb * w)
        return 1;

    std::uint32_t newWidth = w;
    std::uint32_t newHeight = h;
    if (ra * h > rb * w)
        newWidth = (h * ra) / rb;   // the wanted shape is wider
    else
        newHeight = (w * rb) / ra;  // the wanted shape is taller

    // When the larger raster cannot be had, the picture is kept as it is and the call reports
    // failure: the caller still holds a complete picture, only without margins, and a 0 result
    // is already what it checks for.
    Raster framed;
    if (newWidth > static_cast<std::uint32_t>(INT32_MAX) || newHeight > static_cast<std::uint32_t>(INT32_MAX) ||
        !framed.Create(static_cast<int>(newWidth), static_cast<int>(newHeight), 0))
        return 0;

    const std::uint32_t left = (newWidth - w) >> 1;
    const std::uint32_t top = (newHeight - h) >> 1;
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(framed.Row(static_cast<int>(top + y)) + left, raster.Row(static_cast<int>(y)),
                    static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    raster = std::move(framed);
    return 1;
}
