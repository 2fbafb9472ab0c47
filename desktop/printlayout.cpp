// The printed picture's place and size.
#include "printlayout.h"

#include <algorithm>
#include <cmath>

PrintLayout LayOutPrintedPicture(QSize shape, const QRect& page, int titleHeight)
{
    PrintLayout layout;
    const int band = std::clamp(titleHeight, 0, page.height());
    layout.title = QRectF(page.left(), page.bottom() + 1 - band, page.width(), band);
    const double placeWidth = page.width();
    const double placeHeight = page.height() - band;
    if (shape.isEmpty() || placeWidth < 1.0 || placeHeight < 1.0)
        return layout;

    // The picture as large as the place allows, in whole device pixels.
    const double fit = std::min(placeWidth / shape.width(), placeHeight / shape.height());
    double width = std::max(1.0, std::floor(shape.width() * fit));
    double height = std::max(1.0, std::floor(shape.height() * fit));
    // Calculated at that size, or smaller in the same shape when a side would pass the limit.
    const double longSide = std::max(width, height);
    if (longSide > kLargestPrintSide) {
        const double shrink = kLargestPrintSide / longSide;
        layout.calculated = QSize(std::max(1, static_cast<int>(std::lround(width * shrink))),
                                  std::max(1, static_cast<int>(std::lround(height * shrink))));
    } else {
        layout.calculated = QSize(static_cast<int>(width), static_cast<int>(height));
    }
    // One scale for both sides keeps the pixels square.
    const double scale = std::min(width / layout.calculated.width(), height / layout.calculated.height());
    width = layout.calculated.width() * scale;
    height = layout.calculated.height() * scale;
    // Centred on whole pixels: at one device pixel a picture pixel, nothing is resampled.
    layout.picture = QRectF(page.left() + std::floor((placeWidth - width) / 2.0),
                            page.top() + std::floor((placeHeight - height) / 2.0), width, height);
    return layout;
}
