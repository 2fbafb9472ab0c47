// The tree view: labels and bold terminals, thumbnails attached once per rebuild in
// pre-order, no thumbnails at all with "ThumbSize" 0, "ExpandTree", the indent, the focus colours.
#include "calcwatcher.h"
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "inputpicture.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "textarchive.h"
#include "treepicture.h"
#include "treetesting.h"
#include "unusualtrees.h"
#include "viewsettings.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QMdiArea>
#include <QMenu>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>

namespace {

ExpressionTreeView* OpenTree(Desktop& desktop, const QByteArray& text)
{
    Document* doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("tree.tesu"), text));
    return doc ? desktop.Window().WindowOf(*doc)->TreeView() : nullptr;
}

QList<bool> BoldStates(const ExpressionTreeView& tree)
{
    QList<bool> bold;
    for (const QModelIndex& index : ItemsInPreOrder(tree))
        bold.append(index.data(Qt::FontRole).value<QFont>().bold());
    return bold;
}

bool NoItemHasAnIcon(const ExpressionTreeView& tree)
{
    for (const QModelIndex& index : ItemsInPreOrder(tree))
        if (!IconImage(index).isNull())
            return false;
    return true;
}

std::function<void(SettingsStore&)> TreeSettings(int thumbSize, int expandTree = 1)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", 64);
        store.WriteInt("Display", "DisplayY", 64);
        store.WriteInt("Tree", "ThumbSize", thumbSize);
        store.WriteInt("Tree", "ExpandTree", expandTree);
    };
}

void CollectNodes(const ExprNode* node, std::vector<const ExprNode*>& nodes)
{
    nodes.push_back(node);
    for (int i = 0; i < node->childCount; ++i)
        CollectNodes(node->child[i], nodes);
}

// A copy of an expression as the next state of a document.
std::shared_ptr<Expression> Copy(const Document& doc, const ExprNode* root)
{
    std::shared_ptr<Expression> copy = doc.NewExpression();
    copy->ResetPool();
    copy->CopyFrom(root);
    return copy;
}

// Counts how often a view measures one of its items (each row measured once per count).
class MeasureCounter final : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            ++measured;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable long long measured = 0;
};

} // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private slots:
    void labelsAndBoldItems_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("bold");
        QTest::newRow("BW") << QByteArray("BW[0.500000]") << QStringList{"BW(0.500)"} << QList<bool>{true};
        QTest::newRow("RGB") << QByteArray("RGB[-1.000000,1.000000,0.000000]")
                             << QStringList{"RGB(-1.000, 1.000, 0.000)"} << QList<bool>{true};
        QTest::newRow("three decimals") << QByteArray("rgb[BW[0.123456],BW[-0.999600],R2C[0.000400,-0.000600,]]")
                                        << QStringList{"rgb", "BW(0.123)", "BW(-1.000)", "R2C(0.000, -0.001)"}
                                        << QList<bool>{false, true, true, true};
        QTest::newRow("PIC") << QByteArray("sin[PIC[]]") << QStringList{"sin", "PIC"} << QList<bool>{false, true};
        QTest::newRow("every kind")
            << kAllKinds
            << QStringList{"rgb",  "plus", "sin", "X",    "cos", "Y",   "if",   "R",    "exp",
                           "ln",   "R2",   "neg", "curt", "cub", "PHI", "if3",  "XYM",  "times",
                           "CIR",  "div1", "SPIR(0.250)", "SPIRC(0.100, -0.200, 0.300)", "fmod", "min",
                           "R2C(0.500, -0.250)", "maxg", "BW(0.125)", "RGB(0.100, 0.200, 0.300)", "ming",
                           "max",  "X",    "Y",   "minus", "cross", "X", "Y", "id", "X"}
            << QList<bool>{false, false, false, true,  false, true,  false, true,  false, false, true,  false, false,
                           false, true,  false, true,  false, true,  false, true,  true,  false, false, true,  false,
                           true,  true,  false, false, true,  true,  false, false, true,  true,  false, true};
    }

    void labelsAndBoldItems()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, labels);
        QFETCH(QList<bool>, bold);
        Desktop desktop(TreeSettings(24));
        ExpressionTreeView* tree = OpenTree(desktop, text);
        QVERIFY(tree);
        QCOMPARE(LabelsInPreOrder(*tree), labels);
        QCOMPARE(BoldStates(*tree), bold);
        // Each row stands for its node, rows and nodes in the same pre-order.
        const std::vector<QModelIndex> rows = ItemsInPreOrder(*tree);
        std::vector<const ExprNode*> nodes;
        CollectNodes(tree->GetDocument().Tree().GetRoot(), nodes);
        QCOMPARE(rows.size(), nodes.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(tree->Model()->Node(rows[i]), nodes[i]);
        QVERIFY(desktop.WaitForViews());
    }

    void spiralShowsOnlyItsThirdParameter()
    {
        Desktop desktop(TreeSettings(24));
        QVERIFY(desktop.WaitForViews());
        Document* doc = desktop.ActiveDocument();
        // A spiral whose first two parameters are set too, which no file or label can give it.
        std::shared_ptr<Expression> next = Copy(*doc, doc->Tree().GetRoot());
        ExprNode* spiral = next->GetRoot()->child[2];
        spiral->kind = K_SPIR;
        spiral->param[0] = 0.75;
        spiral->param[1] = -0.5;
        spiral->param[2] = -0.0625;
        doc->ChangeExpression(next, QStringLiteral("spiral"));
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        QCOMPARE(LabelsInPreOrder(*tree), (QStringList{"rgb", "X", "Y", "SPIR(-0.062)"}));
        QVERIFY(desktop.WaitForViews());
    }

    void thumbnailsAreAttachedOncePerRebuildInPreOrder_data()
    {
        QTest::addColumn<int>("thumbSize");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("24, every kind") << 24 << kAllKinds;
        QTest::newRow("40, one node") << 40 << QByteArray("Y[]");
        QTest::newRow("17, input picture") << 17 << QByteArray("if[PIC[],sin[PIC[]],times[X[],PIC[]]]");
    }

    void thumbnailsAreAttachedOncePerRebuildInPreOrder()
    {
        QFETCH(int, thumbSize);
        QFETCH(QByteArray, text);
        Desktop desktop(TreeSettings(thumbSize));
        QImage input(9, 5, QImage::Format_RGB32);
        for (int y = 0; y < input.height(); ++y)
            for (int x = 0; x < input.width(); ++x)
                input.setPixel(x, y, qRgb(x * 28, y * 60, 255 - x * y * 6));
        QVERIFY(input.save(desktop.Path(QStringLiteral("input.png"))));
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("input.png")));
        desktop.Window().Trigger(command::kLoadPicture);
        QCOMPARE(desktop.Window().Picture().Width(), 9);
        const QSize pictureSize(9, 5);

        ExpressionTreeView* tree = OpenTree(desktop, text);
        QVERIFY(tree);
        QSignalSpy attached(tree, &ExpressionTreeView::thumbnailsAttached);
        QCOMPARE(tree->iconSize(), QSize(thumbSize, thumbSize));
        const Raster& picture = desktop.Window().Picture().Picture();
        const Raster* usedPicture = tree->GetDocument().Tree().m_usesPicture ? &picture : nullptr;
        for (int rebuild = 1; rebuild <= 3; ++rebuild) {
            if (rebuild > 1) {
                // The input picture is told to have changed, then the thumbnails are asked for
                // again at their size.
                if (rebuild == 2)
                    tree->GetDocument().InputPictureChanged(pictureSize);
                else
                    tree->SetThumbnailSize(0);
                // Until the job ends the tree shows labels only.
                QVERIFY(!tree->ThumbnailsAttached());
                QVERIFY(NoItemHasAnIcon(*tree));
            }
            QVERIFY(desktop.WaitForViews());
            QCOMPARE(attached.count(), rebuild);
            QCOMPARE(tree->ThumbnailSize(), thumbSize);
            const QString difference = CompareThumbnails(*tree, usedPicture);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        QVERIFY(desktop.ui.messages.empty());
    }

    // A large tree's thumbnails reach the view as changed data of runs of rows, not one notice
    // per item, and never as a change of layout (which made the view lay out every row again:
    // seconds for a few thousand nodes).
    void thumbnailsOfALargeTreeArriveInOneStep()
    {
        Desktop desktop(TreeSettings(16));
        desktop.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Window()));
        QVERIFY(desktop.WaitForViews());
        const QByteArray text = QByteArray::fromStdString(unusualtrees::BalancedArithmetic(10));
        Document* doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("large.tesu"), text));
        QVERIFY(doc);
        ExpressionTreeView* tree = desktop.Window().WindowOf(*doc)->TreeView();
        auto* counter = new MeasureCounter;
        counter->setParent(tree);
        tree->setStyle(counter);
        const int width = tree->ColumnWidth();
        counter->measured = 0;
        QSignalSpy changes(tree->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(tree->model(), &QAbstractItemModel::layoutChanged);
        QVERIFY(desktop.WaitForViews(60000));
        QVERIFY(tree->ThumbnailsAttached());
        QCOMPARE(layouts.count(), 0);
        // One run of arguments for each of the 1023 functions, and the root.
        QVERIFY2(changes.count() <= 1024, qPrintable(QString::number(changes.count())));
        // Every row has its thumbnail.
        const std::vector<QModelIndex> rows = ItemsInPreOrder(*tree);
        QCOMPARE(rows.size(), std::size_t(2047));
        for (const QModelIndex& index : {rows.front(), rows[1000], rows.back()})
            QVERIFY(!IconImage(index).isNull());
        // Thumbnails leave the column as wide as it was: its rows are not measured again for
        // each run (a million measurements froze the window for seconds).
        QCOMPARE(tree->ColumnWidth(), width);
        QVERIFY2(counter->measured <= 4 * static_cast<long long>(rows.size()),
                 qPrintable(QString::number(counter->measured)));

        // A longer label widens the column to show it whole.
        QVERIFY(tree->model()->setData(rows.back(), QStringLiteral("SPIRC(0.5,0.25,0.125)")));
        QVERIFY(tree->ColumnWidth() > width);
    }

    // A tree whose thumbnails would take too much memory shows none, and the status bar says
    // so while its window is active; a smaller tree in the same window has them again.
    void thumbnailsAreOffForTreesTooLarge()
    {
        // Thumbnails of 64 x 64, the largest the settings hold: the limit lies at 8192 nodes.
        Desktop desktop(TreeSettings(64));
        QCOMPARE(desktop.Window().MessagePaneText(), QStringLiteral("Ready"));
        const QByteArray text = QByteArray::fromStdString(unusualtrees::BalancedArithmetic(13));
        Document* doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("large.tesu"), text));
        QVERIFY(doc);
        ExpressionTreeView* tree = desktop.Window().WindowOf(*doc)->TreeView();
        QVERIFY(desktop.WaitForViews(60000));
        QVERIFY(tree->ThumbnailsOff());
        QVERIFY(!tree->IsCalculating());
        QVERIFY(NoItemHasAnIcon(*tree));
        QVERIFY2(desktop.Window().MessagePaneText().contains(QLatin1String("too many nodes for thumbnails")),
                 qPrintable(desktop.Window().MessagePaneText()));

        // Another window's tree has its thumbnails: the message goes while it is active.
        Document* first = desktop.Window().Documents().front();
        desktop.Window().MdiArea()->setActiveSubWindow(desktop.Window().WindowOf(*first));
        QCOMPARE(desktop.Window().MessagePaneText(), QStringLiteral("Ready"));
        desktop.Window().MdiArea()->setActiveSubWindow(desktop.Window().WindowOf(*doc));
        QVERIFY(desktop.Window().MessagePaneText().contains(QLatin1String("too many nodes")));

        // A random tree, far smaller, in the same window.
        desktop.Window().Trigger(command::kGenerateRandom);
        QVERIFY(doc->Tree().NodesHandedOut() < 8192);
        {
            QVERIFY(desktop.WaitForViews(60000));
            QVERIFY(!tree->ThumbnailsOff());
            QVERIFY(tree->ThumbnailsAttached());
            QCOMPARE(desktop.Window().MessagePaneText(), QStringLiteral("Ready"));
        }
    }

    // The undo list keeps at most a bounded number of nodes in all, however large the trees;
    // the newest step is always kept.
    void undoHistoryIsBoundedByItsNodes()
    {
        Desktop desktop(TreeSettings(0));
        Document& doc = *desktop.ActiveDocument();
        const std::string text = unusualtrees::BalancedArithmetic(16);   // 131071 nodes
        Expression large;
        TextArchiveReader reader(text, "large.tesu");
        QVERIFY(large.Read(reader, large.ResetPool()));
        const long long nodes = large.NodesHandedOut();
        for (int step = 0; step < 12; ++step)
            doc.ChangeExpression(Copy(doc, large.GetRoot()), QStringLiteral("large"));
        // Each step counts the states it holds: the one before it and the one after it.
        QCOMPARE(doc.UndoStack()->count(), int(Document::kMaxUndoNodes / (2 * nodes)));
        QVERIFY(desktop.Window().Action(command::kUndo)->isEnabled());
        // One step larger than the whole bound is still kept, alone.
        std::shared_ptr<Expression> huge = Copy(doc, desktop.ActiveDocument()->Tree().GetRoot());
        for (long long k = 0; k < Document::kMaxUndoNodes + 1; ++k)
            QVERIFY(huge->NewNode());
        doc.ChangeExpression(huge, QStringLiteral("huge"));
        QCOMPARE(doc.UndoStack()->count(), 1);
        desktop.Window().Trigger(command::kUndo);
        QCOMPARE(ExpressionText(doc.Tree()), text);
        QVERIFY(!desktop.Window().Action(command::kUndo)->isEnabled());
    }

    void zeroThumbSizeShowsLabelsOnlyAndNeverStartsAJob()
    {
        Desktop desktop(TreeSettings(0));
        DocumentWindow* frame = desktop.ActiveWindow();
        ExpressionTreeView* tree = frame->TreeView();
        QSignalSpy attached(tree, &ExpressionTreeView::thumbnailsAttached);
        QVERIFY(!tree->IsCalculating());
        QCOMPARE(LabelsInPreOrder(*tree), (QStringList{"rgb", "X", "Y", "BW(-1.000)"}));
        desktop.Window().Trigger(command::kGenerateRandom);
        QVERIFY(!tree->IsCalculating());
        tree->SetThumbnailSize(0);
        QVERIFY(!tree->IsCalculating());
        QVERIFY(desktop.WaitForViews());
        QVERIFY(NoItemHasAnIcon(*tree));
        QCOMPARE(attached.count(), 0);
        QCOMPARE(tree->ThumbnailSize(), 0);
        // Closing such a window is an ordinary close.
        QVERIFY(desktop.Window().CloseDocument(*desktop.ActiveDocument(), false));
        QVERIFY(desktop.Window().Documents().empty());
        // No job of it is left behind.
        QVERIFY(WaitUntil([] { return qApp->findChildren<CalcWatcher*>().isEmpty(); }));
    }

    void treeRefreshWithASizeSwitchesThumbnailsOn()
    {
        Desktop desktop(TreeSettings(0));
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        const int defaultIndent = QTreeView().indentation();
        QCOMPARE(tree->indentation(), defaultIndent);
        tree->SetThumbnailSize(20);
        QCOMPARE(tree->ThumbnailSize(), 20);
        QCOMPARE(tree->indentation(), 20);
        QCOMPARE(tree->iconSize(), QSize(20, 20));
        QVERIFY(desktop.WaitForViews());
        QVERIFY(tree->ThumbnailsAttached());
        const QString difference = CompareThumbnails(*tree);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void expandTreeSettingIsReadForEachNewExpression_data()
    {
        QTest::addColumn<int>("expand");
        QTest::newRow("0: only the root") << 0;
        QTest::newRow("1: everything") << 1;
    }

    void expandTreeSettingIsReadForEachNewExpression()
    {
        QFETCH(int, expand);
        Desktop desktop(TreeSettings(24, expand));
        ExpressionTreeView* tree = OpenTree(desktop, kAllKinds);
        QVERIFY(tree);
        auto expandedItems = [tree] {
            int expanded = 0;
            for (const QModelIndex& index : ItemsInPreOrder(*tree))
                expanded += tree->model()->rowCount(index) > 0 && tree->isExpanded(index) ? 1 : 0;
            return expanded;
        };
        auto visibleItems = [tree] {
            int visible = 0;
            for (QModelIndex index = ItemAt(*tree, QString()); index.isValid(); index = tree->indexBelow(index))
                ++visible;
            return visible;
        };
        const int functions = 21;   // the items with children
        QCOMPARE(expandedItems(), expand ? functions : 0);
        QCOMPARE(visibleItems(), expand ? 38 : 1);
        // The extent covers the visible rows only.
        const QRect extent = TreePicture(*tree).Extent();
        const QModelIndex lastVisible = expand ? ItemsInPreOrder(*tree).back() : ItemAt(*tree, QString());
        QCOMPARE(extent.top(), tree->visualRect(ItemAt(*tree, QString())).top());
        QCOMPARE(extent.bottom(), tree->visualRect(lastVisible).bottom());

        desktop.Window().Settings().ExpandTree = expand ? 0 : 1;
        // An edit keeps what is open: the root renamed to another function of three.
        QVERIFY(EditLabel(*tree, ItemAt(*tree, QString()), QStringLiteral("if3")));
        QCOMPARE(ItemAt(*tree, QString()).data().toString(), QStringLiteral("if3"));
        QCOMPARE(expandedItems(), expand ? functions : 0);
        QCOMPARE(visibleItems(), expand ? 38 : 1);
        // A new expression opens as the setting now says.
        desktop.Window().Trigger(command::kGenerateRandom);
        int withArguments = 0;
        for (const QModelIndex& index : ItemsInPreOrder(*tree))
            withArguments += tree->model()->rowCount(index) > 0 ? 1 : 0;
        QVERIFY(withArguments > 0);
        QCOMPARE(expandedItems(), expand ? 0 : withArguments);
        QVERIFY(desktop.WaitForViews());
    }

    void rightClickChoosesTheItemUnderTheMouse_data()
    {
        QTest::addColumn<int>("item");   // pre-order number, or -1 for the space below the items
        QTest::addColumn<int>("row");    // the pixel row within the item: 0 top, 1 middle, 2 bottom
        QTest::newRow("root, top row") << 0 << 0;
        QTest::newRow("second item, top row") << 1 << 0;
        QTest::newRow("third item, middle") << 2 << 1;
        QTest::newRow("last item, bottom row") << 3 << 2;
        QTest::newRow("below the items") << -1 << 1;
    }

    void rightClickChoosesTheItemUnderTheMouse()
    {
        QFETCH(int, item);
        QFETCH(int, row);
        Desktop desktop;
        desktop.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Window()));
        QVERIFY(desktop.WaitForViews());
        ExpressionTreeView* tree = desktop.ActiveWindow()->TreeView();
        const std::vector<QModelIndex> items = ItemsInPreOrder(*tree);
        const QModelIndex before = items.back();
        tree->setCurrentIndex(before);
        QPoint at;
        if (item >= 0) {
            const QRect rect = tree->visualRect(items[std::size_t(item)]);
            at = QPoint(rect.center().x(), row == 0 ? rect.top() : row == 1 ? rect.center().y() : rect.bottom());
        } else {
            at = QPoint(5, tree->visualRect(items.back()).bottom() + 20);
            QVERIFY(tree->viewport()->rect().contains(at));
        }
        // The mouse's request arrives at the viewport, in its coordinates.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &request);
        if (item >= 0) {
            QCOMPARE(tree->ContextIndex(), items[std::size_t(item)]);
            QVERIFY(tree->TreeMenu()->isVisible());
            QVERIFY(!tree->EmptyAreaMenu()->isVisible());
            QCOMPARE(tree->TreeMenu()->defaultAction(), tree->TreeMenu()->actions().value(0));
        } else {
            QCOMPARE(tree->ContextIndex(), before);
            QVERIFY(tree->EmptyAreaMenu()->isVisible());
            QVERIFY(!tree->TreeMenu()->isVisible());
        }
        tree->TreeMenu()->close();
        tree->EmptyAreaMenu()->close();
    }

    void backgroundIsWhiteWhileTheTreeHasTheFocus()
    {
        Desktop desktop(TreeSettings(24));
        DocumentWindow* frame = desktop.ActiveWindow();
        desktop.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Window()));
        ExpressionTreeView* tree = frame->TreeView();
        frame->GetPictureView()->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return !tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xCF, 0xCF, 0xCF));
        tree->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        frame->GetPictureView()->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return !tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xCF, 0xCF, 0xCF));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(TreeViewTest)
#include "treeview_widgettest.moc"
