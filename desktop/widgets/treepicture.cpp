// The tree's extent, its picture for the clipboard and its pages for the printer.
#include "treepicture.h"

#include "expressionmodel.h"
#include "expressiontreeview.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {

// Print pages of the tree, in units of the picture the tree is drawn into.
constexpr int kPageWidth = 1000;
constexpr int kPageHeight = 1400;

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
    const int width = view.header()->sectionSize(0);
    return QRect(-view.horizontalScrollBar()->value(), -view.verticalScrollBar()->value(), std::max(width, 1),
                 height);
}

QImage TreePicture::Render(bool forClipboard) const
{
    ExpressionTreeView& view = m_view;
    const QRect extent = Extent();
    if (extent.isEmpty())
        return {};
    const int thumb = view.ThumbnailSize();
    const QSize saved = view.size();
    const QSize full(extent.width() + 70 + thumb, extent.height() + (forClipboard ? thumb / 2 : thumb));
    view.resize(full + QSize(view.frameWidth() * 2, view.frameWidth() * 2));
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    QImage image(full, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QPalette savedPalette = view.palette();
    QPalette white = savedPalette;
    white.setColor(QPalette::Base, Qt::white);
    view.setPalette(white);
    view.viewport()->render(&image);
    view.setPalette(savedPalette);
    view.resize(saved);
    return image;
}

TreePrinter::TreePrinter(ExpressionTreeView& view) : m_image(TreePicture(view).Render())
{
    m_pagesAcross = m_image.isNull() ? 0 : m_image.width() / kPageWidth + 1;
    m_pagesDown = m_image.isNull() ? 0 : m_image.height() / kPageHeight + 1;
}

void TreePrinter::PrintPage(QPainter& painter, const QRect& page, int pageNumber) const
{
    if (m_image.isNull() || m_pagesAcross <= 0 || pageNumber < 1)
        return;
    const int column = (pageNumber - 1) % m_pagesAcross;
    const int row = (pageNumber - 1) / m_pagesAcross;
    // A page shows 1000 x 1400 units of the tree, scaled to the page's height, with a margin
    // of (100, 200) units.
    const double scale = static_cast<double>(page.height()) / kPageHeight;
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    painter.translate(100, 200);
    const QRect source(column * kPageWidth, row * kPageHeight, kPageWidth, kPageHeight);
    painter.drawImage(QPoint(0, 0), m_image, source);
    painter.restore();
}
