// Writing a raster as an image file through the image codecs (PNG through the encoder of its
// own) and the atomic file writer.
#include "imagefile.h"

#include "fileio.h"
#include "imagecodecs.h"
#include "pictureexpression.h"
#include "pngencoder.h"
#include "tiffdescription.h"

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

bool ChooseWriteFormat(const std::string& fileName, ImageFormat& format)
{
    const std::vector<ImageFormat> own = OwnWritableFormats();
    const ImageFormat* found = FindWriteFormat(fileName, own);
    if (found) {
        format = *found;
        return true;
    }
    const std::vector<ImageFormat> writable = WritableImageFormats();
    found = FindWriteFormat(fileName, writable);
    if (found)
        format = *found;
    return found != nullptr;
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

// The raster encoded into `bytes`: PNG by the encoder of its own, every other type by the image
// codecs (Qt's writers), TIFF with the description added to their bytes.
int Encode(const Raster& raster, const ImageFormat& format, const std::string& expressionText, std::string& bytes,
           std::string& reason)
{
    bytes.clear();
    if (raster.IsNull()) {
        reason = "there is no picture";
        return kSaveEmptyRaster;
    }
    const bool withText = !expressionText.empty() && KeepsExpressionText(format);
    if (format.kind == kFormatPng) {
        if (!EncodePng(raster, withText ? expressionText : std::string(), bytes, reason)) {
            reason = "the " + format.description + " encoder failed: " + reason;
            return kSaveEncodeFailed;
        }
        return kSaveOk;
    }
    // Qt's TIFF writer writes no text: the description goes into its bytes below.
    const bool tiff = format.kind == kFormatTiff;
    std::string why;
    if (!Codecs().Encode(raster.Data(), raster.Width(), raster.Height(), format.codec, kExpressionTextKey,
                         withText && !tiff ? expressionText : std::string(), bytes, why)) {
        bytes.clear();
        reason = "the " + format.description + " encoder failed: " + why;
        return kSaveEncodeFailed;
    }
    if (withText && tiff) {
        // A picture is never written without its text: bytes that take no description fail.
        TiffDescriptionEdit edit;
        if (!PlanTiffDescription(bytes, ExpressionDescription(expressionText), edit, why)) {
            reason = "the " + format.description + " description could not be written: " + why;
            return kSaveEncodeFailed;
        }
        try {
            bytes += edit.appended;
        } catch (const std::bad_alloc&) {
            reason = std::strerror(ENOMEM);
            return kSaveEncodeFailed;
        }
        std::copy(edit.firstDirectory.begin(), edit.firstDirectory.end(), bytes.begin() + 4);
    }
    return kSaveOk;
}

} // namespace

int EncodeImage(const Raster& raster, const ImageFormat& format, std::string& bytes, std::string& reason,
                const std::string& expressionText)
{
    const int status = Encode(raster, format, expressionText, bytes, reason);
    if (status != kSaveOk)
        bytes.clear();
    return status;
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
    // a failed save leaves the former file as it was.
    std::string bytes;
    const int encoded = Encode(raster, *format, expressionText, bytes, reason);
    if (encoded != kSaveOk)
        return encoded;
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
