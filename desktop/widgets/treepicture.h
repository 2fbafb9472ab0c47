// The tree as a picture: the space its rows take, the picture of it that goes to the clipboard,
// and its print-out over pages. Each draws the rows the view would draw, straight onto its
// target, without resizing or scrolling the view in sight of the user.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class ExpressionTreeView;
class QPainter;

class TreePicture {
public:
    // The clipboard's picture of the tree is made only up to this many pixels and this side;
    // the tree's text goes to the clipboard whatever its size.
    static constexpr long long kMaxClipboardPixels = 16LL * 1024 * 1024;
    static constexpr int kMaxClipboardSide = 32767;

    explicit TreePicture(ExpressionTreeView& view);

    // The union of the rows' rectangles, in viewport coordinates: the space the tree needs.
    QRect Extent() const;
    // The size of the tree's picture: its extent with room of a thumbnail to the right and
    // of `bottom` below the last row. Empty for a tree without rows.
    QSize PictureSize(int bottom) const;
    // The size of the clipboard's picture (half a thumbnail below the last row), and whether
    // a picture of that size is made.
    QSize ClipboardSize() const;
    static bool FitsClipboard(QSize size);
    // The tree at its full extent for the clipboard; null for a tree without rows or one whose
    // picture would not fit.
    QImage ClipboardImage() const;

    // Draws the part `area` of the tree's picture (its own coordinates: the first row's top
    // left at (0, 0)) at `area`'s place on the painter, on white.
    void Draw(QPainter& painter, const QRect& area) const;

private:
    ExpressionTreeView& m_view;
};

// Printing: the tree tiled over pages of 1000 x 1400 units, each page drawn when it is printed.
class TreePrinter {
public:
    explicit TreePrinter(ExpressionTreeView& view);

    int PagesAcross() const { return m_pagesAcross; }
    int PagesDown() const { return m_pagesDown; }
    void PrintPage(QPainter& painter, const QRect& page, int pageNumber) const;

private:
    TreePicture m_picture;
    QSize m_size;
    int m_pagesAcross = 0;
    int m_pagesDown = 0;
};
