// Writing a raster as an image file whose type follows from the file name's extension.
#pragma once

#include "imageformats.h"
#include "raster.h"

#include <string>
#include <vector>

// Results of SaveImageFile: 0 on success, a failure code otherwise.
enum SaveImageStatus : int {
    kSaveOk = 0,
    kSaveNoFormat = 1,        // no writable format has the file's extension
    kSaveEmptyRaster = 2,     // the raster holds no picture
    kSaveCannotCreate = 3,    // the file may not be written, or no file could be made beside it
    kSaveEncodeFailed = 4,    // the encoder or the writing of its output failed (a full disk); the former file is untouched
    kSaveCannotReplace = 5,   // the written picture could not take the place of the file
};

// The extension of a file name: from the last "." of the part after the last "/" to the end,
// the "." included; empty when that part has no ".".
std::string FileExtension(const std::string& fileName);

// The first writable format with a pattern whose extension equals the file's extension,
// ignoring letter case; null when there is none.
const ImageFormat* FindWriteFormat(const std::string& fileName, const std::vector<ImageFormat>& writable);

// The writable format for the file name's extension, looked for first among the formats Tesu
// writes itself (OwnWritableFormats), which need no image codecs, then among all; false when
// none has it.
bool ChooseWriteFormat(const std::string& fileName, ImageFormat& format);

// Writes the raster as an opaque picture into the file, in the format its extension chooses and
// with that format's default settings; creates or replaces the file, or the file that a
// symbolic link names. An existing file that the user may not write, or that is no regular
// file, is refused. The former file stays intact unless the new one was written completely.
// Returns kSaveOk or a failure code, and with `reason` a short text of why it failed ("No such
// file or directory", "no image type has the extension ".foo"").
// `expressionText`, the ".tesu" text of the picture's expression, goes into the file's own text
// metadata where its type keeps text (see KeepsExpressionText); other types are written without it.
int SaveImageFile(const Raster& raster, const std::string& fileName);
int SaveImageFile(const Raster& raster, const std::string& fileName, const std::vector<ImageFormat>& writable);
int SaveImageFile(const Raster& raster, const std::string& fileName, const std::vector<ImageFormat>& writable,
                  std::string& reason, const std::string& expressionText = {});

// The raster encoded in memory as a file of the format, with the expression's text as above;
// kSaveOk, or kSaveEmptyRaster or kSaveEncodeFailed with a reason.
int EncodeImage(const Raster& raster, const ImageFormat& format, std::string& bytes, std::string& reason,
                const std::string& expressionText = {});

// Why no format was found for the file name.
std::string NoFormatText(const std::string& fileName);

// What the user is told when a save fails, and the caption of that message.
std::string SaveImageErrorText(const std::string& fileName);
inline constexpr const char* kSaveImageErrorCaption = "TESU";
