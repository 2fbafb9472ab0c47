// Writing a raster as an image file through Qt's image writers (PNG through the encoder of its
// own) and the atomic file writer.
#include "imagefile.h"

#include "fileio.h"
#include "pictureexpression.h"
#include "pngencoder.h"
#include "tiffdescription.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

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
    std::string reason;
    return SaveImageFile(raster, fileName, WritableImageFormats(), reason);
}

int SaveImageFile(const Raster& raster, const std::string& fileName, const std::vector<ImageFormat>& writable)
{
    std::string reason;
    return SaveImageFile(raster, fileName, writable, reason);
}

namespace {

// PNG files are written by the encoder of their own; every other type by Qt's writer.
bool EncodesItself(const ImageFormat& format)
{
    return format.kind == kFormatPng;
}

int EncodeOwnType(const Raster& raster, const ImageFormat& format, const std::string& expressionText,
                  std::string& bytes, std::string& reason)
{
    if (raster.IsNull()) {
        reason = "there is no picture";
        return kSaveEmptyRaster;
    }
    const std::string text = KeepsExpressionText(format) ? expressionText : std::string();
    if (!EncodePng(raster, text, bytes, reason)) {
        reason = "the " + format.description + " encoder failed: " + reason;
        return kSaveEncodeFailed;
    }
    return kSaveOk;
}

// The raster encoded by Qt's writer into `encoded`, which the caller writes or copies.
int Encode(const Raster& raster, const ImageFormat& format, const std::string& expressionText, QByteArray& encoded,
           std::string& reason)
{
    if (raster.IsNull()) {
        reason = "there is no picture";
        return kSaveEmptyRaster;
    }
    // A read-only view of the pixels: Format_RGB32 has the raster's layout (0xffRRGGBB words,
    // the top byte ignored) and its rows are exactly width words apart. Any conversion an
    // encoder makes works on a copy, so the raster stays unchanged.
    QImage image(reinterpret_cast<const uchar*>(raster.Data()), raster.Width(), raster.Height(),
                       static_cast<qsizetype>(raster.Width()) * 4, QImage::Format_RGB32);
    if (image.isNull()) {
        reason = "there is no picture";
        return kSaveEmptyRaster;
    }
    // The image's own text, not QImageWriter::setText, which folds runs of white space (a
    // picture name may hold two spaces). Setting it copies no pixels. Qt's TIFF writer writes
    // no text: the description goes into its bytes below.
    const bool withText = !expressionText.empty() && KeepsExpressionText(format);
    const bool tiff = format.kind == kFormatTiff;
    if (withText && !tiff)
        image.setText(QString::fromLatin1(kExpressionTextKey), QString::fromStdString(expressionText));
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(format.codec));
    if (!writer.write(image)) {
        reason = "the " + format.description + " encoder failed: " + writer.errorString().toStdString();
        return kSaveEncodeFailed;
    }
    if (withText && tiff) {
        // A picture is never written without its text: bytes that take no description fail.
        TiffDescriptionEdit edit;
        std::string why;
        if (!PlanTiffDescription(std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())),
                                 ExpressionDescription(expressionText), edit, why)) {
            reason = "the " + format.description + " description could not be written: " + why;
            return kSaveEncodeFailed;
        }
        encoded.append(edit.appended.data(), static_cast<qsizetype>(edit.appended.size()));
        std::copy(edit.firstDirectory.begin(), edit.firstDirectory.end(), encoded.begin() + 4);
    }
    return kSaveOk;
}

} // namespace

int EncodeImage(const Raster& raster, const ImageFormat& format, std::string& bytes, std::string& reason,
                const std::string& expressionText)
{
    bytes.clear();
    if (EncodesItself(format))
        return EncodeOwnType(raster, format, expressionText, bytes, reason);
    QByteArray encoded;
    if (const int status = Encode(raster, format, expressionText, encoded, reason); status != kSaveOk)
        return status;
    try {
        bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    } catch (const std::bad_alloc&) {
        reason = std::strerror(ENOMEM);
        return kSaveEncodeFailed;
    }
    return kSaveOk;
}

int SaveImageFile(const Raster& raster, const std::string& fileName, const std::vector<ImageFormat>& writable,
                  std::string& reason, const std::string& expressionText)
{
    reason.clear();
    const ImageFormat* format = FindWriteFormat(fileName, writable);
    if (format == nullptr) {
        reason = NoFormatText(fileName);
        return kSaveNoFormat;
    }
    // The whole picture is encoded before the file is touched, and the file is written the way
    // expression files are (beside the target, then renamed over it, through symbolic links):
    // a failed save leaves the former file as it was. The encoder's own buffer is written, not
    // a copy of it: a 4096 x 4096 BMP is 48 MB.
    std::string ownBytes;
    QByteArray qtBytes;
    const int encoded = EncodesItself(*format) ? EncodeOwnType(raster, *format, expressionText, ownBytes, reason)
                                               : Encode(raster, *format, expressionText, qtBytes, reason);
    if (encoded != kSaveOk)
        return encoded;
    const std::string_view bytes = EncodesItself(*format)
                                       ? std::string_view(ownBytes)
                                       : std::string_view(qtBytes.constData(), static_cast<std::size_t>(qtBytes.size()));
    WriteStep failed = WriteStep::None;
    if (WriteFileAtomically(fileName, bytes, reason, &failed))
        return kSaveOk;
    switch (failed) {
    case WriteStep::Write: return kSaveEncodeFailed;
    case WriteStep::Replace: return kSaveCannotReplace;
    default: return kSaveCannotCreate;
    }
}

std::string NoFormatText(const std::string& fileName)
{
    const std::string extension = FileExtension(fileName);
    if (extension.empty())
        return "the name has no extension to choose an image type";
    return "no image type has the extension \"" + extension + "\"";
}

std::string SaveImageErrorText(const std::string& fileName)
{
    return "Can not save bitmap \"" + fileName + "\"";
}
