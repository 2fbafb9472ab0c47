// The conversion of channel values to pixels, chosen once by what the processor has.
#include "pixelpacking.h"

#include "samplegrid.h"
#include "widevectors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Selects one of two builds of PackPixelsWide. The x86 one is compiled for AVX2 through its
// function attribute, so it may run only where the processor has those instructions; the other
// forwards to the plain packer. PackPixelRows makes that check and then uses one routine for all
// its rows.
#define TESU_WIDE_PACKING 1
#endif

#if TESU_WIDE_PACKING

namespace {

// Four samples' integers in 32-bit lanes: (v + 1) * 127.5 truncated, as
// samplegrid::ChannelsToInts computes it (the truncating conversion gives -2147483648,
// whose low byte is 0, for NaN and values out of range).
[[gnu::target("avx2")]] inline __m128i FourInts(const double* v)
{
    // For example, 0.5 gives 1.5 * 127.5 = 191.25, truncated to 191; -1 gives 0 and 1 gives 255.
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(v), _mm256_set1_pd(1.0)), _mm256_set1_pd(samplegrid::kChannelScale));
    return _mm256_cvttpd_epi32(t);
}

// The low bytes of eight samples' integers.
[[gnu::target("avx2")]] inline __m256i EightLowBytes(const double* v)
{
    // The upper half is the first argument, hence v + 4 before v. The mask keeps a value above 255
    // from spilling into the neighbouring channel: 256 becomes 0.
    return _mm256_and_si256(_mm256_set_m128i(FourInts(v + 4), FourInts(v)), _mm256_set1_epi32(255));
}

} // namespace

[[gnu::target("avx2")]] void PackPixelsWide(const double* r, const double* g, const double* b, int n, std::uint32_t* out)
{
    // Compares the pointers, not the values: when all three channels share one array, a single
    // conversion serves for all of them.
    const bool grey = r == g && r == b;
    int s = 0;
    if (grey) {
        for (; s + 8 <= n; s += 8) {
            const __m256i v = EightLowBytes(r + s);
            const __m256i p = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(v, 16), _mm256_slli_epi32(v, 8)), v);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + s), p);
        }
    } else {
        for (; s + 8 <= n; s += 8) {
            const __m256i p = _mm256_or_si256(
                _mm256_or_si256(_mm256_slli_epi32(EightLowBytes(r + s), 16), _mm256_slli_epi32(EightLowBytes(g + s), 8)),
                EightLowBytes(b + s));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + s), p);
        }
    }
    // Packs the last 0 to 7 samples: with n = 19 the loops above do 16 and this does 3.
    samplegrid::PackPixels(r + s, g + s, b + s, n - s, out + s);
}

#else

void PackPixelsWide(const double* r, const double* g, const double* b, int n, std::uint32_t* out)
{
    samplegrid::PackPixels(r, g, b, n, out);
}

#endif

void FillPixels(std::uint32_t* out, int n, std::uint32_t pixel)
{
    int s = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(pixel));
    for (; s + 4 <= n; s += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + s), v);
#endif
    // Finishes the last 0 to 3 pixels, or does all of them without SSE2.
    for (; s < n; ++s)
        out[s] = pixel;
}

void PackPixelRows(const double* r, const double* g, const double* b, int width, int rows, std::uint32_t* out,
                   std::ptrdiff_t stride)
{
    const bool wide = WideVectorsInUse();
    // Samples are packed tightly while pixel rows lie stride apart, so pixels between width and
    // stride stay untouched. Advancing the channel pointers equally keeps shared arrays
    // recognisable as grey on every row.
    for (int j = 0; j < rows; ++j, r += width, g += width, b += width, out += stride) {
        if (wide)
            PackPixelsWide(r, g, b, width, out);
        else
            samplegrid::PackPixels(r, g, b, width, out);
    }
}
