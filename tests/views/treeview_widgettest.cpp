// The tree view: labels and bold terminals, thumbnails attached once per rebuild in
// pre-order, no thumbnails at all with "ThumbSize" 0, "ExpandTree", the indent, the focus colours.
#include "childframe.h"
#include "commandtable.h"
#include "desktopfixture.h"
#include "inputpicture.h"
#include "leftview.h"
#include "mainframe.h"
#include "settingsstore.h"
#include "tesudoc.h"
#include "tesuview.h"
#include "updatehint.h"
#include "viewsettings.h"
#include "textarchive.h"
#include "unusualtrees.h"
#include "viewtesting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the tree view through a whole desktop: documents are opened from text, update hints
// rebuild the items, and the checks read labels, fonts, icons and menus back from the widget.
// Items and labels are there as soon as a document opens or a hint returns, while thumbnails come
// from a job that ends during WaitForViews, so the place of that wait decides which state a check
// sees. OpenTree returns null when the document can't be opened, and its callers test for that
// first. Pre-order is the shared numbering that pairs an item with its expected label, weight and
// thumbnail.
CLeftView* OpenTree(Desktop& desktop, const QByteArray& text)
{
    CTesuDoc* doc = desktop.Frame().OpenDocumentFile(desktop.WriteFile(QStringLiteral("tree.tesu"), text));
    return doc ? desktop.Frame().FrameOf(*doc)->TreeView() : nullptr;
}

QList<bool> BoldStates(const CLeftView& tree)
{
    QList<bool> bold;
    for (const QTreeWidgetItem* item : ItemsInPreOrder(tree))
        bold.append(item->font(0).bold());
    return bold;
}

// Stops at the first icon found. A tree without items also gives true, so callers rely on other
// checks to know that items exist.
bool NoItemHasAnIcon(const CLeftView& tree)
{
    for (const QTreeWidgetItem* item : ItemsInPreOrder(tree))
        if (!item->icon(0).isNull())
            return false;
    return true;
}

// The returned function holds copies of both numbers, because it runs after this call has
// returned. A thumbSize of 0 turns thumbnails off, and expandTree defaults to 1 so that the rows
// are open unless a test asks otherwise.
std::function<void(SettingsStore&)> TreeSettings(int thumbSize, int expandTree = 1)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", 64);
        store.WriteInt("Display", "DisplayY", 64);
        store.WriteInt("Tree", "ThumbSize", thumbSize);
        store.WriteInt("Tree", "ExpandTree", expandTree);
    };
}

} // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this first and then runs labelsAndBoldItems once per row. Column names and
    // types must match the QFETCH lines there, or the fetch fails at run time.
    void labelsAndBoldItems_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<bool>>("bold");
        QTest::newRow("BW") << QByteArray("BW[0.500000]") << QStringList{"BW(0.500)"} << QList<bool>{true};
        QTest::newRow("RGB") << QByteArray("RGB[-1.000000,1.000000,0.000000]")
                             << QStringList{"RGB(-1.000, 1.000, 0.000)"} << QList<bool>{true};
        // Rounding is to the nearest third decimal, not truncation: -0.9996 becomes -1.000, 0.0004
        // becomes 0.000 and -0.0006 becomes -0.001.
        QTest::newRow("three decimals") << QByteArray("rgb[BW[0.123456],BW[-0.999600],R2C[0.000400,-0.000600,]]")
                                        << QStringList{"rgb", "BW(0.123)", "BW(-1.000)", "R2C(0.000, -0.001)"}
                                        << QList<bool>{false, true, true, true};
        QTest::newRow("PIC") << QByteArray("sin[PIC[]]") << QStringList{"sin", "PIC"} << QList<bool>{false, true};
        // Both lists follow the pre-order of kAllKinds and have 38 entries, 17 of them bold. A
        // change to that text needs the same change here and in the counts 21 and 38 of
        // expandTreeSettingIsReadAtEachRebuild.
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
        CLeftView* tree = OpenTree(desktop, text);
        QVERIFY(tree);
        // Checked with no wait since the document was opened: labels and fonts must not depend on
        // the thumbnail job.
        QCOMPARE(LabelsInPreOrder(*tree), labels);
        QCOMPARE(BoldStates(*tree), bold);
        // Each item stands for its node: the item's label is the node's, and its image index
        // is its pre-order number.
        const std::vector<QTreeWidgetItem*> items = ItemsInPreOrder(*tree);
        for (std::size_t i = 0; i < items.size(); ++i) {
            QCOMPARE(CLeftView::ItemIndex(items[i]), int(i));
            QVERIFY(CLeftView::ItemNode(items[i]));
        }
        // Compares pointers, so the root item must refer to the document's own root node and not
        // to a copy of it.
        QCOMPARE(CLeftView::ItemNode(items[0]), tree->GetDocument()->m_pExpression->GetRoot());
        QVERIFY(desktop.WaitForViews());
    }

    void spiralShowsOnlyItsThirdParameter()
    {
        Desktop desktop(TreeSettings(24));
        QVERIFY(desktop.WaitForViews());
        CTesuDoc* doc = desktop.ActiveDocument();
        // The nodes are changed in place below, so the views are told to stop before the edit and
        // to rebuild after it.
        doc->UpdateAllViews(nullptr, HINT_STOP_ALL);
        ExprNode* root = doc->m_pExpression->GetRoot();
        ExprNode* spiral = root->child[2];
        // Turns the BW leaf of the default expression into a SPIR one. Its child count is left
        // alone, so the tree keeps its four items.
        spiral->kind = K_SPIR;
        spiral->param[0] = 0.75;
        spiral->param[1] = -0.5;
        // The three values differ so that the label shows which one it uses. -0.0625 is exact in
        // binary and lies midway between two results of three decimals; the expected text takes
        // the one with the even last digit, -0.062.
        spiral->param[2] = -0.0625;
        doc->UpdateAllViews(nullptr, HINT_REFRESH);
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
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
        // The factors keep the channels within 0 to 255: at x = 8, y = 4 they are 224, 240 and 255
        // - 192 = 63. No two pixels share a colour, so sampling the wrong place shows up in the
        // comparison.
        for (int y = 0; y < input.height(); ++y)
            for (int x = 0; x < input.width(); ++x)
                input.setPixel(x, y, qRgb(x * 28, y * 60, 255 - x * y * 6));
        QVERIFY(input.save(desktop.Path(QStringLiteral("input.png"))));
        // The answer must be queued before the command runs, because the command takes its file
        // name from this list instead of a dialog.
        desktop.ui.fileAnswers.push_back(desktop.Path(QStringLiteral("input.png")));
        desktop.Frame().RunCommand(ID_LOAD_PICTURE);
        QCOMPARE(desktop.Frame().Picture().Width(), 9);

        CLeftView* tree = OpenTree(desktop, text);
        QVERIFY(tree);
        // Connected after the document is opened but before the first wait, so the job begun by
        // opening counts as 1 and the two rebuilds below bring the count to 2 and 3.
        QSignalSpy attached(tree, &CLeftView::thumbnailsAttached);
        QCOMPARE(tree->iconSize(), QSize(thumbSize, thumbSize));
        const Raster& picture = desktop.Frame().Picture().Picture();
        // Null for an expression without PIC; otherwise the reference render samples the same
        // picture as the view.
        const Raster* usedPicture = tree->GetDocument()->m_pExpression->m_bUsesPicture ? &picture : nullptr;
        for (int rebuild = 1; rebuild <= 3; ++rebuild) {
            if (rebuild > 1) {
                // The second round rebuilds with HINT_REFRESH and the third with
                // HINT_TREE_REFRESH. The size 0 passed along keeps the present thumbnail size, as
                // the check of m_nThumbWidth confirms.
                tree->GetDocument()->UpdateAllViews(nullptr, rebuild == 2 ? HINT_REFRESH : HINT_TREE_REFRESH, 0);
                // Until the job ends the tree shows labels only.
                QVERIFY(!tree->ThumbnailsAttached());
                QVERIFY(NoItemHasAnIcon(*tree));
            }
            QVERIFY(desktop.WaitForViews());
            // An exact count catches both a missing signal and a second one for the same rebuild.
            QCOMPARE(attached.count(), rebuild);
            QCOMPARE(tree->m_nThumbWidth, thumbSize);
            const QString difference = CompareThumbnails(*tree, usedPicture);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        QVERIFY(desktop.ui.messages.empty());
    }

    // A large tree's thumbnails reach the view as one change, not one per item (each of which
    // made the view lay out every row again: seconds for a few thousand nodes).
    void thumbnailsOfALargeTreeArriveInOneStep()
    {
        Desktop desktop(TreeSettings(16));
        desktop.Frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Frame()));
        QVERIFY(desktop.WaitForViews());
        const QByteArray text = QByteArray::fromStdString(unusualtrees::BalancedArithmetic(10));
        CTesuDoc* doc = desktop.Frame().OpenDocumentFile(desktop.WriteFile(QStringLiteral("large.tesu"), text));
        QVERIFY(doc);
        CLeftView* tree = desktop.Frame().FrameOf(*doc)->TreeView();
        // Connected once the items exist, so changes made while building them are not counted,
        // only those from attaching the thumbnails.
        QSignalSpy changes(tree->model(), &QAbstractItemModel::dataChanged);
        QVERIFY(desktop.WaitForViews(60000));
        QVERIFY(tree->ThumbnailsAttached());
        // Zero is accepted too, since the icons may be set without this signal; that they did
        // arrive is checked separately.
        QVERIFY(changes.count() <= 1);
        // Every item has its thumbnail.
        const std::vector<QTreeWidgetItem*> items = ItemsInPreOrder(*tree);
        // A balanced binary tree of depth 10 has 2^11 - 1 = 2047 nodes.
        QCOMPARE(items.size(), std::size_t(2047));
        for (const QTreeWidgetItem* item : {items.front(), items[1000], items.back()})
            QVERIFY(!item->icon(0).isNull());
    }

    // A tree whose thumbnails would take too much memory shows none, and the status bar says
    // so while its window is active; a smaller tree in the same window has them again.
    void thumbnailsAreOffForTreesTooLarge()
    {
        // Thumbnails of 64 x 64, the largest the settings hold: the limit lies at 8192 nodes.
        Desktop desktop(TreeSettings(64));
        QCOMPARE(desktop.Frame().MessagePaneText(), QStringLiteral("Ready"));
        // Depth 13 gives 2^14 - 1 = 16383 nodes, well over the limit; depth 12 would give 8191 and
        // stay just below it.
        const QByteArray text = QByteArray::fromStdString(unusualtrees::BalancedArithmetic(13));
        CTesuDoc* doc = desktop.Frame().OpenDocumentFile(desktop.WriteFile(QStringLiteral("large.tesu"), text));
        QVERIFY(doc);
        CLeftView* tree = desktop.Frame().FrameOf(*doc)->TreeView();
        QVERIFY(desktop.WaitForViews(60000));
        QVERIFY(tree->ThumbnailsOff());
        // Being over the limit must not leave a job running, or the view would look busy with
        // nothing to come.
        QVERIFY(!tree->IsCalculating());
        QVERIFY(NoItemHasAnIcon(*tree));
        QVERIFY2(desktop.Frame().MessagePaneText().contains(QLatin1String("too many nodes for thumbnails")),
                 qPrintable(desktop.Frame().MessagePaneText()));

        // Another window's tree has its thumbnails: the message goes while it is active.
        CTesuDoc* first = desktop.Frame().Documents().front();
        // The message belongs to the active window, so switching there and back must remove it and
        // bring it back without any rebuild.
        desktop.Frame().MdiArea()->setActiveSubWindow(desktop.Frame().FrameOf(*first));
        QCOMPARE(desktop.Frame().MessagePaneText(), QStringLiteral("Ready"));
        desktop.Frame().MdiArea()->setActiveSubWindow(desktop.Frame().FrameOf(*doc));
        QVERIFY(desktop.Frame().MessagePaneText().contains(QLatin1String("too many nodes")));

        // A random tree, far smaller, in the same window.
        desktop.Frame().RunCommand(ID_GENERATE_RANDOM);
        // Guards the checks that follow: they expect thumbnails, which holds only if the random
        // tree came out below the limit.
        QVERIFY(doc->m_pExpression->NodesHandedOut() < 8192);
        {
            QVERIFY(desktop.WaitForViews(60000));
            QVERIFY(!tree->ThumbnailsOff());
            QVERIFY(tree->ThumbnailsAttached());
            QCOMPARE(desktop.Frame().MessagePaneText(), QStringLiteral("Ready"));
        }
    }

    // The undo list keeps at most a bounded number of nodes in all, however large the trees;
    // the newest step is always kept.
    void undoHistoryIsBoundedByItsNodes()
    {
        Desktop desktop(TreeSettings(0));
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        const std::string text = unusualtrees::BalancedArithmetic(16);   // 131071 nodes
        CTesuExpression large;
        TextArchiveReader reader(text, "large.tesu");
        QVERIFY(large.Read(reader, large.ResetPool()));
        const long long nodes = large.NodesHandedOut();
        for (int step = 0; step < 12; ++step) {
            auto copy = std::make_unique<CTesuExpression>();
            // Each copy needs its own pool, reset before CopyFrom takes nodes from it, because
            // PushUndo takes ownership of the whole expression.
            copy->ResetPool();
            copy->CopyFrom(large.GetRoot());
            tree->PushUndo(std::move(copy), std::uint64_t(step));
        }
        // Integer division gives the number of whole trees that fit in the bound. The comparison
        // needs that quotient to be at most 12, the number of steps pushed, so a larger
        // kMaxUndoNodes may need more steps here.
        QCOMPARE(tree->UndoCount(), std::size_t(CLeftView::kMaxUndoNodes / nodes));
        // One step larger than the whole bound is still kept, alone.
        auto copy = std::make_unique<CTesuExpression>();
        copy->ResetPool();
        // The nodes are taken from the pool without being linked into a tree. This step must still
        // push out the older ones, so the bound goes by nodes handed out, not by those reachable
        // from the root.
        for (long long k = 0; k < CLeftView::kMaxUndoNodes + 1; ++k)
            QVERIFY(copy->NewNode());
        tree->PushUndo(std::move(copy), 99);
        QCOMPARE(tree->UndoCount(), std::size_t(1));
    }

    void zeroThumbSizeShowsLabelsOnlyAndNeverStartsAJob()
    {
        Desktop desktop(TreeSettings(0));
        CChildFrame* frame = desktop.ActiveFrame();
        CLeftView* tree = frame->TreeView();
        // Starting, generating and refreshing are the three occasions tried here; IsCalculating is
        // asked right after each, before a wait could hide a short job.
        QSignalSpy attached(tree, &CLeftView::thumbnailsAttached);
        QVERIFY(!tree->IsCalculating());
        QCOMPARE(LabelsInPreOrder(*tree), (QStringList{"rgb", "X", "Y", "BW(-1.000)"}));
        desktop.Frame().RunCommand(ID_GENERATE_RANDOM);
        QVERIFY(!tree->IsCalculating());
        tree->GetDocument()->UpdateAllViews(nullptr, HINT_TREE_REFRESH, 0);
        QVERIFY(!tree->IsCalculating());
        QVERIFY(desktop.WaitForViews());
        QVERIFY(NoItemHasAnIcon(*tree));
        QCOMPARE(attached.count(), 0);
        QCOMPARE(tree->m_nThumbWidth, 0);
        // Closing such a window is an ordinary close.
        QVERIFY(desktop.Frame().CloseDocument(*desktop.ActiveDocument(), false));
        QVERIFY(desktop.Frame().Documents().empty());
        // With no job to wait for, nothing may stay behind in Parking() after the close.
        QCOMPARE(desktop.Frame().Parking().Count(), std::size_t(0));
    }

    void treeRefreshWithASizeSwitchesThumbnailsOn()
    {
        Desktop desktop(TreeSettings(0));
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        // A temporary widget supplies the style's own indent, which differs between platforms.
        // With thumbnails off the tree has to keep it.
        const int defaultIndent = QTreeWidget().indentation();
        QCOMPARE(tree->indentation(), defaultIndent);
        // The stop comes before the refresh, and both carry the new size, 20.
        tree->GetDocument()->UpdateAllViews(nullptr, HINT_STOP_THUMBNAILS, 20);
        tree->GetDocument()->UpdateAllViews(nullptr, HINT_TREE_REFRESH, 20);
        QCOMPARE(tree->m_nThumbWidth, 20);
        QCOMPARE(tree->m_nThumbHeight, 20);
        // The indent follows the thumbnail width, and size and indent are already in place before
        // the wait; only the icons need the job.
        QCOMPARE(tree->indentation(), 20);
        QCOMPARE(tree->iconSize(), QSize(20, 20));
        QVERIFY(desktop.WaitForViews());
        QVERIFY(tree->ThumbnailsAttached());
        const QString difference = CompareThumbnails(*tree);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void expandTreeSettingIsReadAtEachRebuild_data()
    {
        QTest::addColumn<int>("expand");
        QTest::newRow("0: only the root") << 0;
        QTest::newRow("1: everything") << 1;
    }

    void expandTreeSettingIsReadAtEachRebuild()
    {
        QFETCH(int, expand);
        Desktop desktop(TreeSettings(24, expand));
        CLeftView* tree = OpenTree(desktop, kAllKinds);
        QVERIFY(tree);
        auto expandedItems = [tree] {
            int expanded = 0;
            // Items without children are left out, since their expanded flag has no effect on what
            // is shown. The result therefore ranges from 0 to 21.
            for (const QTreeWidgetItem* item : ItemsInPreOrder(*tree))
                expanded += item->childCount() > 0 && item->isExpanded() ? 1 : 0;
            return expanded;
        };
        auto visibleItems = [tree] {
            int visible = 0;
            // itemBelow steps through the rows on show and skips what lies under a collapsed item,
            // so a collapsed root gives 1 and a fully open tree 38.
            for (const QTreeWidgetItem* item = tree->topLevelItem(0); item; item = tree->itemBelow(item))
                ++visible;
            return visible;
        };
        const int functions = 21;   // the items with children
        QCOMPARE(expandedItems(), expand ? functions : 0);
        QCOMPARE(visibleItems(), expand ? 38 : 1);
        // The extent covers the visible rows only.
        const QRect extent = tree->GetTreeExtent();
        // In a fully open tree the last item in pre-order is also the bottom row; with the root
        // collapsed, the root is the only row.
        const QTreeWidgetItem* lastVisible = expand ? ItemsInPreOrder(*tree).back() : tree->topLevelItem(0);
        QCOMPARE(extent.top(), tree->visualItemRect(tree->topLevelItem(0)).top());
        QCOMPARE(extent.bottom(), tree->visualItemRect(lastVisible).bottom());

        // Flips the setting in the running frame without reopening the document, so the next
        // rebuild must read it afresh instead of reusing the value from opening.
        desktop.Frame().Settings().ExpandTree = expand ? 0 : 1;
        tree->GetDocument()->UpdateAllViews(nullptr, HINT_REFRESH);
        QCOMPARE(expandedItems(), expand ? 0 : functions);
        QCOMPARE(visibleItems(), expand ? 1 : 38);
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
        // The window has to be on screen: item rectangles need a finished layout, and a menu
        // counts as visible only when it is really shown.
        desktop.Frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Frame()));
        QVERIFY(desktop.WaitForViews());
        CLeftView* tree = desktop.ActiveFrame()->TreeView();
        const std::vector<QTreeWidgetItem*> items = ItemsInPreOrder(*tree);
        QTreeWidgetItem* before = items.back();
        // Sets a known context item beforehand, so that a click below the items can be seen to
        // leave it unchanged.
        tree->SetContextItem(before);
        QPoint at;
        if (item >= 0) {
            const QRect rect = tree->visualItemRect(items[std::size_t(item)]);
            // QRect::bottom() is top + height - 1, still inside the item: for a top of 40 and a
            // height of 20 it is 59. The first and last pixel rows must thus hit this item and not
            // a neighbour.
            at = QPoint(rect.center().x(), row == 0 ? rect.top() : row == 1 ? rect.center().y() : rect.bottom());
        } else {
            at = QPoint(5, tree->visualItemRect(items.back()).bottom() + 20);
            QVERIFY(tree->viewport()->rect().contains(at));
        }
        // The mouse's request arrives at the viewport, in its coordinates.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        // sendEvent returns only after the handler has run, so the menus can be checked at once.
        // This needs a handler that shows its menu without blocking; a modal one would hold the
        // test here.
        QApplication::sendEvent(tree->viewport(), &request);
        if (item >= 0) {
            QCOMPARE(tree->ContextItem(), items[std::size_t(item)]);
            QVERIFY(tree->TreeMenu()->isVisible());
            QVERIFY(!tree->LeftContextMenu()->isVisible());
            QCOMPARE(tree->TreeMenu()->defaultAction(), tree->TreeMenu()->actions().value(0));
        } else {
            QCOMPARE(tree->ContextItem(), before);
            QVERIFY(tree->LeftContextMenu()->isVisible());
            QVERIFY(!tree->TreeMenu()->isVisible());
        }
        tree->TreeMenu()->close();
        tree->LeftContextMenu()->close();
    }

    void backgroundIsWhiteWhileTheTreeHasTheFocus()
    {
        Desktop desktop(TreeSettings(24));
        CChildFrame* frame = desktop.ActiveFrame();
        desktop.Frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Frame()));
        CLeftView* tree = frame->TreeView();
        // Gives the focus away first so that the test starts from a known state. Focus moves
        // through window events, hence a wait before each colour is read.
        frame->PictureView()->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return !tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xCF, 0xCF, 0xCF));
        tree->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
        // Losing the focus again must bring the grey back, which shows that the colour follows the
        // focus both ways.
        frame->PictureView()->setFocus(Qt::OtherFocusReason);
        QVERIFY(WaitUntil([tree] { return !tree->hasFocus(); }));
        QCOMPARE(tree->palette().color(QPalette::Base), QColor(0xCF, 0xCF, 0xCF));
        QVERIFY(desktop.WaitForViews());
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included below because
// a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(TreeViewTest)
#include "treeview_widgettest.moc"
