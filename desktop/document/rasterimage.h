// Rasters as Qt images and back.
#pragma once

#include "raster.h"

#include <QImage>

// An opaque RGB32 image of the raster's pixels (a null image for an empty raster).
QImage RasterToImage(const Raster& raster);
