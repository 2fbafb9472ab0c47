// Picture files read by QImageReader and turned into opaque 32-bit rasters.
#include "qtpicturedecoder.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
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
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(path));

    QImageReader reader(fileName);
    reader.setAutoTransform(false);   // pixels as stored, so that the clip is the stored top-left corner

    // Handlers that know the size before decoding are asked for the top-left clip only. Those
    // that cannot clip decode the whole picture (within the allocation limit) and QImageReader
    // cuts it; the cut below catches any handler that still gives more.
    const QSize announced = reader.size();
    bool clipped = false;
    if (announced.isValid() && (announced.width() > maxWidth || announced.height() > maxHeight)) {
        reader.setClipRect(QRect(0, 0, std::min(announced.width(), maxWidth), std::min(announced.height(), maxHeight)));
        clipped = true;
    }

    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        if (reader.error() == QImageReader::UnsupportedFormatError)
            return fail("not a picture, or of a type that cannot be read");
        return fail("not a picture that can be read: " + reader.errorString().toStdString());
    }

    const QSize full = clipped ? announced : image.size();
    const int width = std::min(image.width(), maxWidth);
    const int height = std::min(image.height(), maxHeight);
    if (width != image.width() || height != image.height())
        image = image.copy(0, 0, width, height);
    // Premultiplied alpha is each colour laid over black; the alpha byte is then dropped.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.width() != width || image.height() != height)
        return fail(std::strerror(ENOMEM));

    if (!picture.Create(width, height))
        return fail(std::strerror(ENOMEM));
    for (int y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint32_t* target = picture.Row(y);
        for (int x = 0; x < width; ++x)
            target[x] = static_cast<std::uint32_t>(source[x]) & 0x00FFFFFFu;
    }
    fullWidth = full.width();
    fullHeight = full.height();
    return true;
}
