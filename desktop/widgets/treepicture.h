// The tree as a picture: the space its rows take, the picture of it that goes to the clipboard,
// and its print-out over pages.
#pragma once

#include <QImage>
#include <QRect>

class ExpressionTreeView;
class QPainter;

class TreePicture {
public:
    explicit TreePicture(ExpressionTreeView& view);

    // The union of the rows' rectangles, in viewport coordinates: the space the tree needs.
    QRect Extent() const;
    // The tree at its full extent, as one picture: for printing with room of a thumbnail below
    // the last row, for the clipboard with half of that.
    QImage Render(bool forClipboard = false) const;

private:
    ExpressionTreeView& m_view;
};

// Printing: the tree tiled over pages of 1000 x 1400 units.
class TreePrinter {
public:
    explicit TreePrinter(ExpressionTreeView& view);

    int PagesAcross() const { return m_pagesAcross; }
    int PagesDown() const { return m_pagesDown; }
    void PrintPage(QPainter& painter, const QRect& page, int pageNumber) const;

private:
    QImage m_image;
    int m_pagesAcross = 0;
    int m_pagesDown = 0;
};
