// Where a raster is sampled and how a channel value becomes a byte: shared by every engine.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace samplegrid {

// Sample offsets within a pixel, in evaluation order. With antialiasing a column has
// three distinct x offsets and a row two distinct y offsets.
inline constexpr double kAntialiasDx[4] = {0.33333, 0.666666, 0.33333, 0.66666};
inline constexpr double kAntialiasDy[4] = {0.333331, 0.333331, 0.666661, 0.666661};
inline constexpr double kSingleDx = 0.499999;
inline constexpr double kSingleDy = 0.50001;

// Index of each antialias sample's x offset among the distinct ones (0.33333, 0.666666,
// 0.66666), and of its y offset among (0.333331, 0.666661).
inline constexpr int kAntialiasXSel[4] = {0, 1, 0, 2};
inline constexpr int kAntialiasYSel[4] = {0, 0, 1, 1};
inline constexpr double kDistinctDx[3] = {0.33333, 0.666666, 0.66666};
inline constexpr double kDistinctDy[2] = {0.333331, 0.666661};

// Column i plus offset d across `size` columns, mapped to -1 ... +1.
inline double Coordinate(int i, double d, int size)
{
    return (i + d) / size * 2 - 1;
}

// An 8-bit input channel mapped to -1 ... +1.
inline double InputChannel(std::uint32_t c)
{
    return c * 2.0 / 255 - 1;
}

// (v + 1) / 2 * 255 truncated toward zero; NaN, infinities and values outside the
// 32-bit range give -2147483648, as the processor's truncating conversion does.
inline std::int32_t ChannelToInt(double v)
{
    const double t = (v + 1) / 2 * 255;
    if (t > -2147483649.0 && t < 2147483648.0)
        return static_cast<std::int32_t>(t);
    return INT32_MIN;
}

// The factor of (v + 1) in ChannelToInt: (v + 1) * 127.5 is (v + 1) / 2 * 255 to the bit,
// since v + 1 is 0 or at least 2^-53 in size, so that halving it is exact and one rounding
// of the same product remains.
inline constexpr double kChannelScale = 127.5;

// ChannelToInt over an array. The processor's truncating conversion of two doubles at a
// time gives -2147483648 for NaN and out-of-range values, which is the rule above.
inline void ChannelsToInts(const double* v, int n, std::int32_t* out)
{
    int s = 0;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0), scale = _mm_set1_pd(kChannelScale);
    for (; s + 2 <= n; s += 2) {
        const __m128d t = _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(v + s), one), scale);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + s), _mm_cvttpd_epi32(t));
    }
#endif
    for (; s < n; ++s)
        out[s] = ChannelToInt(v[s]);
}

// Pixels of one sample each: PackChannels of the three channels' ChannelToInt, four at a
// time. A grey value passes the same array three times and is converted once.
inline void PackPixels(const double* r, const double* g, const double* b, int n, std::uint32_t* out);

// Sum of four samples' integers with wrap-around, shifted right by 2 with sign.
inline std::int32_t AverageOfFour(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    const std::uint32_t sum = static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) +
                              static_cast<std::uint32_t>(c) + static_cast<std::uint32_t>(d);
    return static_cast<std::int32_t>(sum) >> 2;
}

inline std::uint32_t PackChannels(std::int32_t r, std::int32_t g, std::int32_t b)
{
    return (static_cast<std::uint32_t>(r & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
           static_cast<std::uint32_t>(b & 255);
}

inline void PackPixels(const double* r, const double* g, const double* b, int n, std::uint32_t* out)
{
    const bool grey = r == g && r == b;
    int s = 0;
#if defined(__SSE2__)
    const __m128d one = _mm_set1_pd(1.0), scale = _mm_set1_pd(kChannelScale);
    const __m128i low = _mm_set1_epi32(255);
    // The low bytes of four samples' integers (see ChannelsToInts).
    auto bytes = [&](const double* v) {
        const __m128i lo = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(v), one), scale));
        const __m128i hi = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(_mm_loadu_pd(v + 2), one), scale));
        return _mm_and_si128(_mm_unpacklo_epi64(lo, hi), low);
    };
    if (grey) {
        for (; s + 4 <= n; s += 4) {
            const __m128i v = bytes(r + s);
            const __m128i p = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(v, 16), _mm_slli_epi32(v, 8)), v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + s), p);
        }
    } else {
        for (; s + 4 <= n; s += 4) {
            const __m128i p = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(bytes(r + s), 16), _mm_slli_epi32(bytes(g + s), 8)),
                                           bytes(b + s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + s), p);
        }
    }
#endif
    for (; s < n; ++s)
        out[s] = PackChannels(ChannelToInt(r[s]), ChannelToInt(g[s]), ChannelToInt(b[s]));
}

// A raster side of 4096 or more, taken as unsigned, counts as 4096.
inline int CappedSide(int side)
{
    return static_cast<unsigned>(side) >= 4096u ? 4096 : side;
}

} // namespace samplegrid
