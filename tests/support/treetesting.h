// What the widget tests of the desktop share about trees and pictures: fresh renders of a
// tree, the rows of a tree view in pre-order, the picture a row's thumbnail shows, a label
// typed as a user types it, and pixel comparisons.
#pragma once

#include "calcjob.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "raster.h"
#include "expression.h"
#include "textarchive.h"

#include <QByteArray>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QTest>

#include <string>
#include <vector>

// Every node kind but PIC, each at least once, in an expression's text.
// Every bit of every parameter of a branch, as ".tesu" text (no picture names); empty for none.
inline std::string ExactText(const ExprNode* node)
{
    if (!node)
        return {};
    Expression copy;
    copy.ResetPool();
    copy.CopyFrom(node);
    TextArchiveWriter writer{std::string()};
    writer.SetExactNumbers(true);
    copy.Write(writer, copy.GetRoot());
    return writer.Text();
}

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
    CalcJob job;
    job.m_root = root;
    job.m_target = &target;
    job.m_input = input;
    job.m_antialias = antialias;
    job.m_engine = CalcEngine::Reference;
    job.CalcRaster(root);
    return target;
}

// An expression as its file would hold it (without picture names).
inline std::string ExpressionText(const Expression& constExpression)
{
    auto& expression = const_cast<Expression&>(constExpression);
    TextArchiveWriter writer("expression.tesu");
    expression.m_pictureFileWritten = false;
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}

// The row at a path of argument numbers from the root: "" is the root, "2.0" the first
// argument of the root's third; invalid when there is none.
inline QModelIndex ItemAt(const ExpressionTreeView& tree, const QString& path)
{
    const QAbstractItemModel* model = tree.model();
    QModelIndex index = model->index(0, 0);
    if (path.isEmpty())
        return index;
    for (const QString& step : path.split(QLatin1Char('.'))) {
        if (!index.isValid() || step.toInt() >= model->rowCount(index))
            return {};
        index = model->index(step.toInt(), 0, index);
    }
    return index;
}

inline void CollectRows(const QAbstractItemModel& model, const QModelIndex& index, std::vector<QModelIndex>& rows)
{
    rows.push_back(index);
    for (int row = 0; row < model.rowCount(index); ++row)
        CollectRows(model, model.index(row, 0, index), rows);
}

// Every row of the tree, a parent before its arguments, arguments in order.
inline std::vector<QModelIndex> ItemsInPreOrder(const ExpressionTreeView& tree)
{
    std::vector<QModelIndex> rows;
    const QAbstractItemModel& model = *tree.model();
    for (int row = 0; row < model.rowCount(); ++row)
        CollectRows(model, model.index(row, 0), rows);
    return rows;
}

// The labels of the tree in pre-order.
inline QStringList LabelsInPreOrder(const ExpressionTreeView& tree)
{
    QStringList labels;
    for (const QModelIndex& index : ItemsInPreOrder(tree))
        labels.append(index.data().toString());
    return labels;
}

// The picture a row's thumbnail shows; null when it has none (or only the empty place of one).
inline QImage IconImage(const QModelIndex& index)
{
    const QPixmap pixmap = index.data(Qt::DecorationRole).value<QPixmap>();
    if (pixmap.isNull())
        return {};
    const QImage image = pixmap.toImage();
    if (image.hasAlphaChannel() && image.pixelColor(0, 0).alpha() == 0)
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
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

// The thumbnails of the tree, each compared with the node's branch rendered at the thumbnail
// size with one sample per pixel (PIC sampling `input`); empty when all match.
inline QString CompareThumbnails(const ExpressionTreeView& tree, const Raster* input = nullptr)
{
    const std::vector<QModelIndex> rows = ItemsInPreOrder(tree);
    const auto* model = static_cast<const ExpressionModel*>(tree.model());
    const int size = tree.ThumbnailSize();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ExprNode* node = model->Node(rows[i]);
        if (!node)
            return QStringLiteral("row %1 has no node").arg(i);
        const Raster expected = RenderReference(node, size, size, false, input);
        const QString difference = CompareWithRaster(expected, IconImage(rows[i]));
        if (!difference.isEmpty())
            return QStringLiteral("row %1 (%2): %3").arg(i).arg(rows[i].data().toString(), difference);
    }
    return {};
}

// Types a label as a user does: F2 on the row, the text, Return. False when no editor opened.
inline bool TypeLabel(ExpressionTreeView& tree, const QModelIndex& index, const QString& text)
{
    tree.setCurrentIndex(index);
    tree.EditNode();
    QLineEdit* editor = tree.LabelEditor();
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

// TypeLabel, then the event loop until the edit has ended: the label editor hands its text to
// the model from the event loop after Return. False when no editor opened or it stayed open.
inline bool EditLabel(ExpressionTreeView& tree, const QModelIndex& index, const QString& text)
{
    return TypeLabel(tree, index, text) && QTest::qWaitFor([&tree] { return !tree.IsEditingLabel(); }, 5000);
}
