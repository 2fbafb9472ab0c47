// The tree's extent, its picture for the clipboard and its pages for the printer.
#include "treepicture.h"

#include "expressiontreeview.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {

// Print pages of the tree, in units of the tree's picture.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 1400;

// Room beside the widest row.
constexpr int kRightMargin = 70;

// Scrolls a view to its top left for a moment and back: the view draws its rows from the
// first one in sight downwards. Nothing is shown in between.
class ScrolledToOrigin {
public:
    explicit ScrolledToOrigin(QAbstractScrollArea& view)
        : m_horizontal(*view.horizontalScrollBar()), m_vertical(*view.verticalScrollBar()),
          m_x(m_horizontal.value()), m_y(m_vertical.value())
    {
        m_horizontal.setValue(0);
        m_vertical.setValue(0);
    }
    ~ScrolledToOrigin()
    {
        m_horizontal.setValue(m_x);
        m_vertical.setValue(m_y);
    }
    ScrolledToOrigin(const ScrolledToOrigin&) = delete;
    ScrolledToOrigin& operator=(const ScrolledToOrigin&) = delete;

private:
    QScrollBar& m_horizontal;
    QScrollBar& m_vertical;
    int m_x;
    int m_y;
};

} // namespace

TreePicture::TreePicture(ExpressionTreeView& view) : m_view(view) {}

QRect TreePicture::Extent() const
{
    ExpressionTreeView& view = m_view;
    if (view.model()->rowCount() == 0)
        return {};
    view.executeDelayedItemsLayout();
    // With pixel scrolling the scroll ranges are the contents' size beyond the viewport.
    // Taller than the viewport, the rows are as high as the scroll range says; shorter, they
    // are few, and end where the last one does.
    int height = view.verticalScrollBar()->maximum() + view.viewport()->height();
    if (view.verticalScrollBar()->maximum() == 0) {
        QModelIndex last = view.model()->index(0, 0);
        for (QModelIndex below = view.indexBelow(last); below.isValid(); below = view.indexBelow(last))
            last = below;
        height = std::max(view.visualRect(last).bottom() + 1, 1);
    }
    const int width = view.ColumnWidth();
    return QRect(-view.horizontalScrollBar()->value(), -view.verticalScrollBar()->value(), std::max(width, 1),
                 height);
}

QSize TreePicture::PictureSize(int bottom) const
{
    const QRect extent = Extent();
    if (extent.isEmpty())
        return {};
    return QSize(extent.width() + kRightMargin + m_view.ThumbnailSize(), extent.height() + bottom);
}

QSize TreePicture::ClipboardSize() const
{
    return PictureSize(m_view.ThumbnailSize() / 2);
}

bool TreePicture::FitsClipboard(QSize size)
{
    return size.width() <= kMaxClipboardSide && size.height() <= kMaxClipboardSide &&
           static_cast<long long>(size.width()) * size.height() <= kMaxClipboardPixels;
}

QImage TreePicture::ClipboardImage() const
{
    const QSize size = ClipboardSize();
    if (size.isEmpty() || !FitsClipboard(size))
        return {};
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, image.rect());
    painter.end();
    return image;
}

void TreePicture::Draw(QPainter& painter, const QRect& area) const
{
    ExpressionTreeView& view = m_view;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.fillRect(area, Qt::white);
    if (view.model()->rowCount() > 0) {
        view.executeDelayedItemsLayout();
        // With the view at its origin, the picture's coordinates are the viewport's.
        const ScrolledToOrigin origin(view);
        view.drawTree(&painter, QRegion(area));
    }
    painter.restore();
}

TreePrinter::TreePrinter(ExpressionTreeView& view) : m_picture(view), m_size(m_picture.PictureSize(view.ThumbnailSize()))
{
    m_pagesAcross = m_size.isEmpty() ? 0 : m_size.width() / kPageWidth + 1;
    m_pagesDown = m_size.isEmpty() ? 0 : m_size.height() / kPageHeight + 1;
}

void TreePrinter::PrintPage(QPainter& painter, const QRect& page, int pageNumber) const
{
    if (m_pagesAcross <= 0 || pageNumber < 1 || pageNumber > m_pagesAcross * m_pagesDown)
        return;
    const int column = (pageNumber - 1) % m_pagesAcross;
    const int row = (pageNumber - 1) / m_pagesAcross;
    // A page shows 1000 x 1400 units of the tree, scaled to the page's height, with a margin
    // of (100, 200) units.
    const double scale = static_cast<double>(page.height()) / kPageHeight;
    const QPoint corner(column * kPageWidth, row * kPageHeight);
    const QRect slice = QRect(corner, QSize(kPageWidth, kPageHeight)).intersected(QRect(QPoint(0, 0), m_size));
    if (slice.isEmpty())
        return;
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    painter.translate(QPoint(100, 200) - corner);
    m_picture.Draw(painter, slice);
    painter.restore();
}
