// Writing a raster as an image file through Qt's image writers.
#include "imagefile.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cctype>

namespace {

bool EqualIgnoringCase(const std::string& x, const std::string& y)
{
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](unsigned char p, unsigned char q) {
        return std::tolower(p) == std::tolower(q);
    });
}

} // namespace

std::string FileExtension(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return std::string();
    return fileName.substr(dot);
}

const ImageFormat* FindWriteFormat(const std::string& fileName, const std::vector<ImageFormat>& writable)
{
    const std::string extension = FileExtension(fileName);
    for (const ImageFormat& format : writable)
        for (const std::string& pattern : SplitPatterns(format.patterns))
            if (EqualIgnoringCase(FileExtension(pattern), extension))
                return &format;
    return nullptr;
}

int SaveImageFile(const Raster& raster, const std::string& fileName)
{
    return SaveImageFile(raster, fileName, WritableImageFormats());
}

int SaveImageFile(const Raster& raster, const std::string& fileName, const std::vector<ImageFormat>& writable)
{
    const ImageFormat* format = FindWriteFormat(fileName, writable);
    if (format == nullptr)
        return kSaveNoFormat;
    if (raster.IsNull())
        return kSaveEmptyRaster;

    // A read-only view of the pixels: Format_RGB32 has the raster's layout (0xffRRGGBB words,
    // the top byte ignored) and its rows are exactly width words apart. Any conversion an
    // encoder makes works on a copy, so the raster stays unchanged.
    const QImage image(reinterpret_cast<const uchar*>(raster.Data()), raster.Width(), raster.Height(),
                       static_cast<qsizetype>(raster.Width()) * 4, QImage::Format_RGB32);
    if (image.isNull())
        return kSaveEmptyRaster;

    // The picture goes to a temporary file beside the target, which replaces the target only
    // once it is complete: a failed save leaves the former file as it was.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return kSaveCannotCreate;
    QImageWriter writer(&file, QByteArray::fromStdString(format->codec));
    if (!writer.write(image)) {
        file.cancelWriting();
        return kSaveEncodeFailed;
    }
    // The last buffered bytes are written here, not by commit(): commit() does not notice when
    // they fail to reach the file (a full disk) and would replace the target with a cut picture.
    if (!file.flush()) {
        file.cancelWriting();
        return kSaveEncodeFailed;
    }
    if (!file.commit())
        return kSaveCannotReplace;
    return kSaveOk;
}

std::string SaveImageErrorText(const std::string& fileName)
{
    return "Can not save bitmap \"" + fileName + "\"";
}
