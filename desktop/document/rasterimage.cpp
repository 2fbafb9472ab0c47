// Rasters as Qt images.
#include "rasterimage.h"

QImage RasterToImage(const Raster& raster)
{
    if (raster.IsNull())
        return {};
    QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (int y = 0; y < raster.Height(); ++y) {
        const std::uint32_t* source = raster.Row(y);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The raster's top byte is 0; an RGB32 image wants it 0xFF.
        for (int x = 0; x < raster.Width(); ++x)
            target[x] = source[x] | 0xFF000000u;
    }
    return image;
}
