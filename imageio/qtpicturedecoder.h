// Decoding of picture files through Qt's image readers, for the input picture.
#pragma once

#include "picturedecoder.h"

#include <string>

// Reads every format that Qt's image readers know, found from the file's content as well as
// its extension. Palettes, grey levels, 16 bits per channel and transparency all become opaque
// 8-bit red, green and blue; transparent pixels are laid over black. A picture whose decoding
// would exceed Qt's allocation limit (QImageReader::allocationLimit) fails, as do files that are
// not regular files (directories, devices, pipes).
class QtPictureDecoder final : public PictureDecoder {
public:
    bool Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture, int& fullWidth,
                int& fullHeight) override;

    // Why the last Decode failed ("No such file or directory", "not a picture, or of a type
    // that cannot be read"); empty after one that succeeded.
    const std::string& FailureReason() const { return m_failure; }

private:
    std::string m_failure;
};
