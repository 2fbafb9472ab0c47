// The first document of a start: the default expression in the tree, its thumbnails and its picture.
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "treetesting.h"

#include <QFont>
#include <QTest>

// Desktop is built without a settings function here, so the test sees what a start shows when
// nothing has been configured.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void newDocumentShowsTheDefaultExpression()
    {
        Desktop desktop;
        // Thumbnails and picture are checked below, so the views have to finish first.
        QVERIFY(desktop.WaitForViews());
        DocumentWindow* window = desktop.ActiveWindow();
        QVERIFY(window);
        const ExpressionTreeView* tree = window->TreeView();
        // Items are addressed by argument position: the empty path is the root, and "0", "1" and
        // "2" are its three arguments.
        const QModelIndex root = ItemAt(*tree, QString());
        QVERIFY(root.isValid());
        QCOMPARE(root.data().toString(), QStringLiteral("rgb"));
        QCOMPARE(tree->model()->rowCount(root), 3);
        // Pre-order puts the root before its arguments, left to right. The constant is part of its
        // node's label, shown with three decimals, and has no row of its own.
        QCOMPARE(LabelsInPreOrder(*tree), (QStringList{"rgb", "X", "Y", "BW(-1.000)"}));
        // The root is in normal weight, while its three arguments, all leaves, are bold.
        QVERIFY(!root.data(Qt::FontRole).value<QFont>().bold());
        for (const char* argument : {"0", "1", "2"})
            QVERIFY(ItemAt(*tree, QString::fromLatin1(argument)).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(tree->ThumbnailsAttached());
        QVERIFY(!IconImage(root).isNull());
        const PictureView* picture = window->GetPictureView();
        QCOMPARE(picture->PictureSize(), QSize(300, 300));
        QCOMPARE(picture->DisplayRaster().Width(), 300);
        QCOMPARE(picture->DisplayRaster().Height(), 300);
        QVERIFY(!desktop.ActiveDocument()->IsModified());
        QVERIFY(desktop.ui.messages.empty());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_widgettest.moc"
