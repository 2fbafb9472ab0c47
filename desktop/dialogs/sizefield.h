// The width and height edits of the dialogs that make pictures for the clipboard or a file.
#pragma once

#include <QSize>

#include <optional>

class QDialog;
class QLineEdit;
class QWidget;
class UiServices;

// The largest side of a picture, in pixels.
inline constexpr unsigned kLargestPictureSide = 4096;

// An edit for a number of pixels, named `name`, that takes digits only.
QLineEdit* MakeSizeEdit(QWidget& owner, const char* name);

struct SizeReading {
    std::optional<QSize> size;   // both sides, 1 to 4096 each
    bool tooLarge = false;       // a side was a number above 4096
    bool zero = false;           // a side was 0
};
// Reads the width, then the height. A side that is no number from 1 to 4096 is told with the
// dialogs' range message, takes the focus, and the reading stops there.
SizeReading ReadPictureSize(QDialog& dialog, UiServices& ui, QLineEdit& x, QLineEdit& y);
// "Maximum resolution for x and y is 4096"; then each side above it shows 4096.
void TellLargestSize(QDialog& dialog, UiServices& ui, QLineEdit& x, QLineEdit& y);
