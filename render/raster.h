// A 32-bit picture: rows top-down, red in bits 16-23, green 8-15, blue 0-7, top byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Raster {
public:
    static constexpr int kMaxSide = 4096;

    Raster() = default;
    Raster(int width, int height, std::uint32_t fill = 0) { Create(width, height, fill); }

    // Replaces the pixels by width x height pixels of `fill`; false (and empty) when the
    // size is not positive or memory is refused.
    bool Create(int width, int height, std::uint32_t fill = 0);
    void Release();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsNull() const { return m_pixels.empty(); }

    std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    std::uint32_t& Pixel(int x, int y) { return Row(y)[x]; }
    std::uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
    std::uint32_t* Data() { return m_pixels.data(); }
    const std::uint32_t* Data() const { return m_pixels.data(); }

    bool operator==(const Raster& other) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

inline constexpr std::uint32_t PackRgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
           static_cast<std::uint32_t>(b & 255);
}
inline constexpr int RedOf(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
inline constexpr int GreenOf(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }
inline constexpr int BlueOf(std::uint32_t p) { return static_cast<int>(p & 255); }
