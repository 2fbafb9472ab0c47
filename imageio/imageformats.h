// The image formats on offer: readable and writable format lists, the type filter text and the batch type list.
#pragma once

#include <string>
#include <vector>

// Kinds of image format, each the bit of an exclusion mask that leaves it out of a type list.
enum ImageFormatKind : int {
    kFormatGif = 0,
    kFormatBmp = 1,
    kFormatEmf = 2,
    kFormatWmf = 3,
    kFormatJpeg = 4,
    kFormatPng = 5,
    kFormatTiff = 6,
    kFormatIcon = 7,
    kFormatOther = 31,   // every format of none of the kinds above
};

// Exclusion masks: the save dialogs and the batch list leave out EMF, WMF and icons; opening
// an input picture offers every readable format.
inline constexpr unsigned kSaveTypesMask = 0x8C;
inline constexpr unsigned kAllTypesMask = 0;

// One image format as the image I/O layer offers it.
struct ImageFormat {
    int kind = kFormatOther;   // bit of the exclusion mask
    std::string description;   // short display name, such as "JPEG"
    std::string patterns;      // file-name patterns separated by ";", such as "*.jpg;*.jpeg"
    std::string codec;         // the name the image I/O layer knows the format by, such as "jpeg"

    bool operator==(const ImageFormat&) const = default;
};

// Groups the image I/O layer's format names (aliases such as "jpg" and "jpeg" become one
// format with all their patterns) and orders them: GIF, BMP, EMF, WMF, JPEG, PNG, TIFF, icon,
// cursor as far as present, then every other format by name.
std::vector<ImageFormat> FormatsFromNames(const std::vector<std::string>& names);

// The formats that can be read and those that can be written, in the order above.
std::vector<ImageFormat> ReadableImageFormats();
std::vector<ImageFormat> WritableImageFormats();
// The formats that Tesu encodes itself (PNG): always writable, and written without the image
// codecs, so that a command that writes only these loads none of them.
std::vector<ImageFormat> OwnWritableFormats();

// True when the mask leaves the format out: its kind's bit is set.
bool IsExcluded(const ImageFormat& format, unsigned mask);

// Splits a pattern list at ";" into its patterns, skipping empty ones.
std::vector<std::string> SplitPatterns(const std::string& patterns);

// The file-dialog filter of the readable formats that the mask keeps: for each one
// "description (patterns)|patterns|", then a final "|"; "||" when none is kept.
std::string BuildImageTypeFilter(unsigned mask);
std::string BuildImageTypeFilter(unsigned mask, const std::vector<ImageFormat>& readable);

// The entries of the batch "Bitmap type" list: every pattern of a filter text, in lower case,
// sorted.
std::vector<std::string> BatchTypeList(const std::string& filter);
// The batch type list of the formats that can be written, as the save dialogs offer them:
// every entry names a type that a picture can be saved as.
std::vector<std::string> WritableBatchTypeList();

// The extension that batch file names get for a type entry: the entry without its first
// character ("*.bmp" gives ".bmp"); empty for an empty entry.
std::string BatchTypeExtension(const std::string& entry);
