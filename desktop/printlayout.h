// Where a picture goes on a printed page and the size it is calculated at for it.
#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

struct PrintLayout {
    QRectF picture;     // where the picture is drawn, in the page's device pixels
    QSize calculated;   // the size the picture is calculated at
    QRectF title;       // the band below the picture where the title goes
};

// The largest side of a picture calculated for the printer, in pixels.
inline constexpr int kLargestPrintSide = 4096;

// `shape` (the picture's size as set) fitted into `page` above a band of `titleHeight` for the
// title, centred. The picture is calculated at the printer's resolution for that place, at most
// kLargestPrintSide on its long side, and drawn with square pixels: one scale both ways.
PrintLayout LayOutPrintedPicture(QSize shape, const QRect& page, int titleHeight);
