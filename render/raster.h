// A 32-bit picture: rows top-down, red in bits 16-23, green 8-15, blue 0-7, top byte 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose elements start without a value when none is given: a picture that is
// about to be drawn in full need not be cleared first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class Raster {
public:
    static constexpr int kMaxSide = 4096;

    Raster() = default;
    Raster(int width, int height, std::uint32_t fill = 0) { Create(width, height, fill); }

    // Replaces the pixels by width x height pixels of `fill`; false (and empty) when the
    // size is not positive or memory is refused.
    bool Create(int width, int height, std::uint32_t fill = 0);
    // As Create, the pixels left without a value: for a picture every pixel of which is
    // written before it is read.
    bool CreateForOverwrite(int width, int height);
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
    // Pixels of `*fill`, or without a value when `fill` is null.
    bool Allocate(int width, int height, const std::uint32_t* fill);

    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t, UninitialisedAllocator<std::uint32_t>> m_pixels;
};

inline constexpr std::uint32_t PackRgb(int r, int g, int b)
{
    return (static_cast<std::uint32_t>(r & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
           static_cast<std::uint32_t>(b & 255);
}
inline constexpr int RedOf(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
inline constexpr int GreenOf(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }
inline constexpr int BlueOf(std::uint32_t p) { return static_cast<int>(p & 255); }
