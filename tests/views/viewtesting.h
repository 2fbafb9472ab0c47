// What the widget tests of documents and views share: fresh renders of a tree, the items of
// a tree view in pre-order, the picture an icon shows, and pixel comparisons.
#pragma once

#include "calcbitmap.h"
#include "leftview.h"
#include "raster.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

// Every node kind but PIC, each at least once, in an expression's text.
inline const QByteArray kAllKinds =
    "rgb[plus[sin[X[]],cos[Y[]]],if[R[],exp[ln[R2[]]],neg[curt[cub[PHI[]]]]],"
    "if3[XYM[],times[CIR[],div1[SPIR[0.250000],SPIRC[0.100000,-0.200000,0.300000]]],"
    "fmod[min[R2C[0.500000,-0.250000,],maxg[BW[0.125000],RGB[0.100000,0.200000,0.300000]]],"
    "ming[max[X[],Y[]],minus[cross[X[],Y[]],id[X[]]]]]]]";

// The subtree at `root` rendered by the reference engine (one recursive evaluation per
// sample), independent of the fast engine that the views use.
inline Raster RenderReference(const ExprNode* root, int width, int height, bool antialias,
                              const Raster* input = nullptr)
{
    Raster target(width, height);
    CCalcBitmap job;
    job.m_pRoot = root;
    job.m_pTarget = &target;
    job.m_pInput = input;
    job.m_bAntialias = antialias;
    job.m_engine = CalcEngine::Reference;
    job.CalcRaster(root);
    return target;
}

// An expression as its file would hold it (without picture names).
inline std::string ExpressionText(CTesuExpression& expression)
{
    TextArchiveWriter writer("expression.tesu");
    expression.m_bPictureFileWritten = 0;
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}

inline void CollectItems(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& items)
{
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        CollectItems(item->child(i), items);
}

// The item at a path of child numbers from the root: "" is the root, "2.0" the first child
// of the root's third child; null when there is none.
inline QTreeWidgetItem* ItemAt(CLeftView& tree, const QString& path)
{
    QTreeWidgetItem* item = tree.topLevelItem(0);
    if (path.isEmpty())
        return item;
    for (const QString& step : path.split(QLatin1Char('.'))) {
        if (!item || step.toInt() >= item->childCount())
            return nullptr;
        item = item->child(step.toInt());
    }
    return item;
}

// Every item of the tree, a parent before its children, children in order.
inline std::vector<QTreeWidgetItem*> ItemsInPreOrder(const QTreeWidget& tree)
{
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        CollectItems(tree.topLevelItem(i), items);
    return items;
}

// The labels of the tree in pre-order.
inline QStringList LabelsInPreOrder(const QTreeWidget& tree)
{
    QStringList labels;
    for (const QTreeWidgetItem* item : ItemsInPreOrder(tree))
        labels.append(item->text(0));
    return labels;
}

// The picture an item's icon shows at the given size; null when the item has no icon.
inline QImage IconImage(const QTreeWidgetItem* item, int width, int height)
{
    const QIcon icon = item->icon(0);
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(width, height)).toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the image shows exactly the raster's pixels; otherwise where they first differ.
inline QString CompareWithRaster(const Raster& raster, const QImage& image)
{
    if (image.isNull())
        return QStringLiteral("no image");
    if (image.width() != raster.Width() || image.height() != raster.Height())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(image.width())
            .arg(image.height())
            .arg(raster.Width())
            .arg(raster.Height());
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < raster.Height(); ++y)
        for (int x = 0; x < raster.Width(); ++x) {
            const std::uint32_t shown = rgb.pixel(x, y) & 0xFFFFFFu;
            if (shown != raster.Pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(shown, 6, 16, QLatin1Char('0'))
                    .arg(raster.Pixel(x, y), 6, 16, QLatin1Char('0'));
        }
    return {};
}

// Empty when two rasters hold the same pixels; otherwise where they first differ.
inline QString CompareRasters(const Raster& actual, const Raster& expected)
{
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.Width())
            .arg(actual.Height())
            .arg(expected.Width())
            .arg(expected.Height());
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x)
            if (actual.Pixel(x, y) != expected.Pixel(x, y))
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.Pixel(x, y), 6, 16, QLatin1Char('0'))
                    .arg(expected.Pixel(x, y), 6, 16, QLatin1Char('0'));
    return {};
}

inline int CountNodes(const ExprNode* node)
{
    int count = 1;
    for (int i = 0; i < node->childCount; ++i)
        count += CountNodes(node->child[i]);
    return count;
}

// The thumbnails of the tree, each compared with the node's subtree rendered at the
// thumbnail size with one sample per pixel (PIC sampling `input`); empty when all match.
inline QString CompareThumbnails(const CLeftView& tree, const Raster* input = nullptr)
{
    const std::vector<QTreeWidgetItem*> items = ItemsInPreOrder(tree);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ExprNode* node = CLeftView::ItemNode(items[i]);
        if (!node)
            return QStringLiteral("item %1 has no node").arg(i);
        const Raster expected = RenderReference(node, tree.m_nThumbWidth, tree.m_nThumbHeight, false, input);
        const QString difference =
            CompareWithRaster(expected, IconImage(items[i], tree.m_nThumbWidth, tree.m_nThumbHeight));
        if (!difference.isEmpty())
            return QStringLiteral("item %1 (%2): %3").arg(i).arg(items[i]->text(0), difference);
    }
    return {};
}
