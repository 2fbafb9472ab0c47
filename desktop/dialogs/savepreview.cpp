// The custom save dialog's preview.
#include "savepreview.h"

#include <QPainter>

#include <cmath>

namespace {

// A rectangle of `ratio` (width to height) fitted into `area`: as high as the area and centred
// across when it is narrower than the area, else as wide and centred from top to bottom.
QRect Fit(const QRect& area, double ratio)
{
    if (!(ratio > 0.0) || !std::isfinite(ratio) || area.isEmpty())
        return {};
    const double areaRatio = static_cast<double>(area.width()) / area.height();
    if (ratio < areaRatio) {
        const int width = static_cast<int>(std::trunc(area.height() * ratio));
        return QRect(area.left() + ((area.width() - width) >> 1), area.top(), width, area.height());
    }
    const int height = static_cast<int>(std::trunc(area.width() * (1.0 / ratio)));
    return QRect(area.left(), area.top() + ((area.height() - height) >> 1), area.width(), height);
}

// The page's ratio of a margin mode; 0 for mode 0, which has no page of its own.
double PageRatio(int marginMode)
{
    switch (marginMode) {
    case 1:
        return 2.0 / 3.0;
    case 2:
        return 0.75;
    case 3:
        return 1.5;
    case 4:
        return 4.0 / 3.0;
    default:
        return 0.0;
    }
}

} // namespace

PreviewLayout LayOutPreview(QSize area, double x, double y, int marginMode)
{
    PreviewLayout layout;
    const double pictureRatio = x / y;
    const double pageRatio = PageRatio(marginMode);
    const QRect whole(QPoint(0, 0), area);
    if (pageRatio == 0.0) {
        layout.page = Fit(whole, pictureRatio);
        layout.picture = layout.page;
    } else {
        layout.page = Fit(whole, pageRatio);
        layout.picture = Fit(layout.page, pictureRatio);
    }
    return layout;
}

SavePreview::SavePreview(const QImage& picture, QWidget* parent) : QWidget(parent), m_picture(picture)
{
    setObjectName(QStringLiteral("preview"));
    setMinimumSize(160, 140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWhatsThis(tr("The picture as it will be saved: its shape, and the black margins of the page shape chosen."));
}

void SavePreview::Show(double x, double y, int marginMode)
{
    m_x = x;
    m_y = y;
    m_marginMode = marginMode;
    update();
}

void SavePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(127, 127, 127));
    const PreviewLayout layout = Layout();
    if (m_marginMode != 0 && !layout.page.isEmpty())
        painter.fillRect(layout.page, Qt::black);
    if (!layout.picture.isEmpty() && !m_picture.isNull())
        painter.drawImage(layout.picture, m_picture);
}
