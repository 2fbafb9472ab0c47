// The first document of a start: the default expression in the tree, its thumbnails and its picture.
#include "childframe.h"
#include "desktopfixture.h"
#include "leftview.h"
#include "mainframe.h"
#include "rasterimage.h"
#include "tesudoc.h"
#include "tesuview.h"

#include <QTest>
#include <QTreeWidgetItem>

// Starts a desktop with its default settings, waits until its views have finished, then inspects
// the active frame's tree and picture. The wait has to come first because icons and the raster are
// checked as finished results. The last two checks look at the document and the message list, so a
// start must neither mark the document modified nor report anything.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void newDocumentShowsTheDefaultExpression()
    {
        Desktop desktop;
        QVERIFY(desktop.WaitForViews());
        CChildFrame* frame = desktop.ActiveFrame();
        QVERIFY(frame);
        const CLeftView* tree = frame->TreeView();
        const QTreeWidgetItem* root = tree->RootItem();
        QVERIFY(root);
        QCOMPARE(root->text(0), QStringLiteral("rgb"));
        QCOMPARE(root->childCount(), 3);
        const QStringList labels = {root->child(0)->text(0), root->child(1)->text(0), root->child(2)->text(0)};
        QCOMPARE(labels, (QStringList{"X", "Y", "BW(-1.000)"}));
        // Bold goes to items without children: rgb has three and stays plain.
        QVERIFY(!root->font(0).bold());
        for (int i = 0; i < 3; ++i)
            QVERIFY(root->child(i)->font(0).bold());
        QVERIFY(tree->ThumbnailsAttached());
        QVERIFY(!root->icon(0).isNull());
        const CTesuView* picture = frame->PictureView();
        QCOMPARE(picture->RasterWidth(), 300);
        QCOMPARE(picture->RasterHeight(), 300);
        QCOMPARE(picture->DisplayRaster().Width(), 300);
        QVERIFY(!desktop.ActiveDocument()->IsModified());
        QVERIFY(desktop.ui.messages.empty());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_widgettest.moc"
