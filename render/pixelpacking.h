// Pixels from channel values at the widest the processor allows.
#pragma once

#include <cstddef>
#include <cstdint>

// samplegrid::PackPixels for `rows` rows of `width` samples each, one after the other in the
// channel arrays, into rows of pixels `stride` pixels apart: eight pixels at a time where the
// processor has 256-bit integer vectors (AVX2) and they are in use (widevectors.h), four at a
// time elsewhere; the same bits either way.
void PackPixelRows(const double* r, const double* g, const double* b, int width, int rows, std::uint32_t* out,
                   std::ptrdiff_t stride);

// The 256-bit version; only where ProcessorHasWideVectors() (widevectors.h).
void PackPixelsWide(const double* r, const double* g, const double* b, int n, std::uint32_t* out);

// `n` pixels of one value, four at a time.
void FillPixels(std::uint32_t* out, int n, std::uint32_t pixel);
