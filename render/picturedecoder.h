// Decoding of picture files into rasters, supplied by whoever has an image library.
#pragma once

#include "raster.h"

#include <string>

class PictureDecoder {
public:
    virtual ~PictureDecoder() = default;
    // Decodes the file's first `maxWidth` x `maxHeight` pixels (its top-left corner, never
    // scaled) into `picture` as opaque 8-bit red, green and blue; `fullWidth` and
    // `fullHeight` receive the picture's whole size. False when the file cannot be read or
    // decoded, or would need an unreasonable amount of memory.
    virtual bool Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture, int& fullWidth,
                        int& fullHeight) = 0;
};
