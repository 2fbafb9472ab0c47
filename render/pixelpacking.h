// Pixels from channel values at the widest the processor allows.
#pragma once

#include <cstdint>

// samplegrid::PackPixels, eight pixels at a time where the processor has 256-bit integer
// vectors (AVX2), four at a time elsewhere; the same bits either way.
void PackPixelsFastest(const double* r, const double* g, const double* b, int n, std::uint32_t* out);

// The 256-bit version; only where WidePackingAvailable().
bool WidePackingAvailable();
void PackPixelsWide(const double* r, const double* g, const double* b, int n, std::uint32_t* out);
