// Picture files read by Qt's image readers, in the module of the image codecs, and turned into
// opaque 32-bit rasters.
#include "qtpicturedecoder.h"

#include "imagecodecs.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

bool QtPictureDecoder::Decode(const std::string& path, int maxWidth, int maxHeight, Raster& picture, int& fullWidth,
                              int& fullHeight)
{
    picture.Release();
    fullWidth = 0;
    fullHeight = 0;
    m_failure.clear();
    auto fail = [this](std::string reason) {
        m_failure = std::move(reason);
        return false;
    };
    if (path.empty() || maxWidth <= 0 || maxHeight <= 0)
        return fail(std::strerror(EINVAL));

    // Only regular files: opening a pipe or a device could block or never end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return fail(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return fail(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        return fail("Not a regular file");
    if (::access(path.c_str(), R_OK) != 0)
        return fail(std::strerror(errno));
    // The file is checked before the codecs are loaded: a name that names no picture costs no
    // image library.
    const PixelAllocator allocate = [&picture](int width, int height) -> std::uint32_t* {
        return picture.Create(width, height) ? picture.Data() : nullptr;
    };
    std::string reason;
    if (!Codecs().Decode(path, maxWidth, maxHeight, allocate, fullWidth, fullHeight, reason)) {
        picture.Release();
        fullWidth = 0;
        fullHeight = 0;
        return fail(reason);
    }
    return true;
}
