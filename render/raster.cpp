// Raster storage.
#include "raster.h"

#include <new>

bool Raster::Create(int width, int height, std::uint32_t fill)
{
    return Allocate(width, height, &fill);
}

bool Raster::CreateForOverwrite(int width, int height)
{
    return Allocate(width, height, nullptr);
}

bool Raster::Allocate(int width, int height, const std::uint32_t* fill)
{
    // Frees the old pixels before allocating, so two pictures are never held at once and every
    // failure below leaves an empty 0 x 0 raster.
    Release();
    if (width <= 0 || height <= 0)
        return false;
    try {
        // Widened before multiplying: 65536 x 65536 would overflow int.
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        if (!fill)
            m_pixels.resize(count);
        else if (*fill == 0)
            m_pixels.assign(count, 0u);   // a constant the compiler clears memory with
        else
            m_pixels.assign(count, *fill);
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void Raster::Release()
{
    // Swapping with a temporary gives the memory back; clear() alone would keep the capacity.
    decltype(m_pixels)().swap(m_pixels);
    m_width = 0;
    m_height = 0;
}
