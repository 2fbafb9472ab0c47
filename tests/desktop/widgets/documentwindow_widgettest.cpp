// The document window: its size and column widths from the settings, the tree pane's width
// when the window is resized, and the background commands with their check marks.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "settingsstore.h"
#include "treepicture.h"
#include "uiservices.h"
#include "viewsettings.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include <cmath>

namespace {

int ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

std::function<void(SettingsStore&)> FrameSettings(int thumbSize, int maxlevel, int displayX, int displayY)
{
    return [=](SettingsStore& store) {
        store.WriteInt("Tree", "ThumbSize", thumbSize);
        store.WriteInt("Prob", "Maxlevel", maxlevel);
        store.WriteInt("Display", "DisplayX", displayX);
        store.WriteInt("Display", "DisplayY", displayY);
    };
}

bool ShowMainWindow(Desktop& desktop)
{
    desktop.Window().resize(1400, 1000);
    desktop.Window().show();
    return QTest::qWaitForWindowExposed(&desktop.Window());
}

// The width that shows every visible row of a window's tree whole: its rows, its frame and a
// vertical scroll bar.
int Readable(DocumentWindow& window)
{
    ExpressionTreeView& tree = *window.TreeView();
    return TreePicture(tree).Extent().width() + 2 * tree.frameWidth() + ScrollBarExtent();
}

// The panes' width: the splitter without the bar between them.
int PaneSpace(const DocumentWindow& window)
{
    return window.Splitter()->width() - window.Splitter()->handleWidth();
}

// A tree with the given depth as a chain of "sin" over "X".
QByteArray Chain(int depth)
{
    QByteArray text = "X[]";
    for (int k = 0; k < depth; ++k)
        text = "sin[" + text + "]";
    return text;
}

// The background commands that the menu and the toolbar show.
const char* const kShownBackgrounds[] = {command::kBlackBackground, command::kDarkGrayBackground,
                                         command::kGrayBackground, command::kWhiteBackground};

} // namespace

class DocumentWindowTest : public QObject {
    Q_OBJECT
private slots:
    void columnsAndSizeFromTheSettings_data()
    {
        QTest::addColumn<int>("thumbSize");
        QTest::addColumn<int>("maxlevel");
        QTest::addColumn<int>("displayX");
        QTest::addColumn<int>("displayY");
        QTest::addColumn<int>("treeColumn");
        QTest::addColumn<int>("pictureColumn");
        QTest::newRow("defaults") << 24 << 8 << 300 << 300 << 208 << 330;
        QTest::newRow("no thumbnails") << 0 << 8 << 300 << 200 << 16 << 330;
        QTest::newRow("40, 5, 250 x 150") << 40 << 5 << 250 << 150 << 210 << 275;
        QTest::newRow("display 317: 348.7 cut") << 24 << 8 << 317 << 100 << 208 << 348;
    }

    void columnsAndSizeFromTheSettings()
    {
        QFETCH(int, thumbSize);
        QFETCH(int, maxlevel);
        QFETCH(int, displayX);
        QFETCH(int, displayY);
        QFETCH(int, treeColumn);
        QFETCH(int, pictureColumn);
        Desktop desktop(FrameSettings(thumbSize, maxlevel, displayX, displayY));
        QVERIFY(ShowMainWindow(desktop));
        for (int document = 0; document < 2; ++document) {
            // The start document, then one made while the main window shows.
            DocumentWindow* window = document == 0 ? desktop.ActiveWindow()
                                               : desktop.Window().WindowOf(*desktop.Window().NewDocument());
            // The tree column is wider where the tree's labels need it.
            const int column = std::max(treeColumn, Readable(*window));
            QVERIFY(column >= treeColumn);
            QCOMPARE(window->ColumnWidth(0), column);
            QCOMPARE(window->ColumnWidth(1), pictureColumn);
            const QSize size(column + pictureColumn + 3 * ScrollBarExtent(),
                             static_cast<int>(std::trunc(displayY * 1.1)) +
                                 2 * QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
            QCOMPARE(window->size(), size);
            QVERIFY(desktop.WaitForViews());
            // Shown at the size it was made with, the window keeps its columns: the tree pane
            // has its column's width, the picture pane the rest, at least its column.
            const QList<int> panes = window->Splitter()->sizes();
            QCOMPARE(panes.size(), 2);
            QCOMPARE(panes[0], column);
            QCOMPARE(panes[1], PaneSpace(*window) - column);
            QVERIFY(panes[1] >= pictureColumn);
        }
    }

    void treePaneFollowsTheTreeOnResize_data()
    {
        QTest::addColumn<QByteArray>("tree");
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("wide and high") << Chain(3) << QSize(1100, 700) << false;
        QTest::newRow("wide, lower than the tree") << Chain(12) << QSize(1100, 200) << false;
        QTest::newRow("narrower than both columns") << Chain(12) << QSize(450, 700) << false;
        QTest::newRow("collapsed tree") << Chain(12) << QSize(1100, 700) << true;
    }

    void treePaneFollowsTheTreeOnResize()
    {
        QFETCH(QByteArray, tree);
        QFETCH(QSize, frameSize);
        QFETCH(bool, collapsed);
        Desktop desktop(FrameSettings(24, 8, 300, 300));
        QVERIFY(ShowMainWindow(desktop));
        Document* doc = desktop.Window().OpenDocumentFile(desktop.WriteFile(QStringLiteral("tree.tesu"), tree));
        QVERIFY(doc);
        DocumentWindow* window = desktop.Window().WindowOf(*doc);
        QVERIFY(desktop.WaitForViews());
        const int column = std::max(208, Readable(*window));
        QCOMPARE(window->Splitter()->sizes().value(0), column);
        if (collapsed) {
            // Collapsing alone changes nothing; the next resize fits the pane to what shows.
            window->TreeView()->collapseAll();
            QCOMPARE(window->Splitter()->sizes().value(0), column);
        }

        window->resize(frameSize);
        QCoreApplication::processEvents();
        const QRect extent = TreePicture(*window->TreeView()).Extent();
        QVERIFY(!extent.isEmpty());
        const int cx = PaneSpace(*window);
        const int cy = window->Splitter()->height();
        int w = extent.width() + 70 + 24;
        if (cy < extent.height() + 24)
            w += ScrollBarExtent();
        if (cx < 330 + w)
            w = cx - 330;
        // The picture gives way before the tree's labels are cut.
        w = std::max(w, Readable(*window));
        QVERIFY(w >= 5);
        const QList<int> panes = window->Splitter()->sizes();
        QCOMPARE(panes.value(0), w);
        QCOMPARE(panes.value(1), cx - w);
        QCOMPARE(window->ColumnWidth(0), w);
    }

    // A window narrower than its tree and picture columns keeps the tree's rows whole, as far
    // as it leaves the picture 5 pixels; the picture pane gets the rest.
    void narrowFrameKeepsTheTreeReadable_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("picture column + 4") << 330 + 4;
        QTest::newRow("200") << 200;
        QTest::newRow("40") << 40;
    }

    void narrowFrameKeepsTheTreeReadable()
    {
        QFETCH(int, width);
        Desktop desktop(FrameSettings(24, 8, 300, 300));
        QVERIFY(ShowMainWindow(desktop));
        DocumentWindow* window = desktop.ActiveWindow();
        QVERIFY(desktop.WaitForViews());
        // The panes themselves get the width in question.
        window->resize(window->width() - PaneSpace(*window) + width, 500);
        QCoreApplication::processEvents();
        if (PaneSpace(*window) != width)
            QSKIP("the window system keeps the window wider than asked");
        const int tree = std::max(std::min(Readable(*window), width - 5), 5);
        QVERIFY(tree > 5);
        const QList<int> panes = window->Splitter()->sizes();
        QCOMPARE(panes.value(0), tree);
        QCOMPARE(panes.value(1), width - tree);
        QCOMPARE(window->ColumnWidth(1), width - tree);
    }

    void layOutColumnsFollowsTheRules_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::newRow("room for both") << 900 << 600;
        QTest::newRow("low") << 900 << 10;
        QTest::newRow("tree gives way") << 400 << 600;
        QTest::newRow("readable tree") << 300 << 600;
        QTest::newRow("five pixels") << 12 << 600;
    }

    void layOutColumnsFollowsTheRules()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        Desktop desktop(FrameSettings(24, 8, 300, 300));
        DocumentWindow* window = desktop.ActiveWindow();
        QVERIFY(desktop.WaitForViews());
        const QRect extent = TreePicture(*window->TreeView()).Extent();
        QVERIFY(!extent.isEmpty());
        window->LayOutColumns(cx, cy);
        const int panes = cx - window->Splitter()->handleWidth();
        int w = extent.width() + 70 + 24 + (cy < extent.height() + 24 ? ScrollBarExtent() : 0);
        int r = 330;
        if (panes < r + w)
            w = panes - r;
        const int readable = std::min(Readable(*window), panes - 5);
        if (w < readable) {
            w = readable;
            r = panes - w;
        }
        if (w < 5) {
            w = 5;
            r = panes - 5;
        }
        QCOMPARE(window->ColumnWidth(0), w);
        QCOMPARE(window->ColumnWidth(1), r);
    }

    void windowsLargerThanTheAreaStartInsideIt_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("made before the main window shows") << false;
        QTest::newRow("made while it shows") << true;
    }

    void windowsLargerThanTheAreaStartInsideIt()
    {
        QFETCH(bool, shownFirst);
        Desktop desktop(FrameSettings(24, 8, 900, 600));
        MainWindow& main = desktop.Window();
        main.resize(1100, 760);
        if (shownFirst) {
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
        }
        // Three more windows wider than the area, next to the start document.
        for (int k = 0; k < 3; ++k)
            main.NewDocument();
        if (!shownFirst) {
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
        }
        QVERIFY(desktop.WaitForViews());
        const QList<QMdiSubWindow*> windows = main.MdiArea()->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow* window : windows) {
            // Made while the area shows, they fit it; made before (the start document always),
            // they keep their size.
            if (shownFirst && window != windows.first())
                QVERIFY(window->width() <= main.MdiArea()->viewport()->width());
            else
                QVERIFY(window->width() > main.MdiArea()->viewport()->width());
            QVERIFY2(window->x() >= 0 && window->y() >= 0,
                     qPrintable(QStringLiteral("at %1, %2").arg(window->x()).arg(window->y())));
        }
    }

    void closingTwiceAsksOnce_data()
    {
        QTest::addColumn<int>("closes");
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("twice") << 2 << false;
        QTest::newRow("three times") << 3 << false;
        QTest::newRow("twice, the first answer Cancel") << 2 << true;
    }

    void closingTwiceAsksOnce()
    {
        QFETCH(int, closes);
        QFETCH(bool, cancelFirst);
        Desktop desktop;
        MainWindow& main = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        QPointer<DocumentWindow> window = desktop.ActiveWindow();
        desktop.Window().Trigger(command::kGenerateRandom);
        QVERIFY(desktop.ActiveDocument()->IsModified());
        if (cancelFirst)
            desktop.ui.saveAnswers.push_back(UiServices::SaveChoice::Cancel);
        // More closes (the close box clicked again) while the question stands ask nothing
        // themselves: the first close's answer decides.
        bool again = true;
        desktop.ui.whileSaveQuestionShows = [&] {
            for (int k = 1; again && k < closes; ++k)
                window->close();
            again = false;
        };
        QCOMPARE(window->close(), !cancelFirst);
        QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(1));
        if (cancelFirst) {
            QVERIFY(!window.isNull());
            QCOMPARE(main.Documents().size(), std::size_t(1));
            // A later close asks again.
            QVERIFY(window->close());
            QCOMPARE(desktop.ui.saveQuestions.size(), std::size_t(2));
        }
        // The window has left the area at once, and goes with its document.
        QVERIFY(main.Documents().empty());
        QVERIFY(!main.ShowsDocumentMenus());
        QTRY_VERIFY(window.isNull());
    }

    void backgroundCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("black") << command::kBlackBackground << QColor(0, 0, 0);
        QTest::newRow("dark gray") << command::kDarkGrayBackground << QColor(0x40, 0x40, 0x40);
        QTest::newRow("gray (system colour)") << command::kGrayBackground
                                              << QApplication::palette().color(QPalette::Button);
        QTest::newRow("light grey") << command::kLightGrayBackground << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("white") << command::kWhiteBackground << QColor(0xFF, 0xFF, 0xFF);
    }

    void backgroundCommands()
    {
        QFETCH(QString, command);
        QFETCH(QColor, colour);
        const QByteArray name = command.toLatin1();
        const int setting = colour.red() | colour.green() << 8 | colour.blue() << 16;
        // Start from a colour that no command sets.
        Desktop desktop([](SettingsStore& store) { store.WriteInt("Display", "BgColor", 0x123456); });
        MainWindow& main = desktop.Window();
        DocumentWindow* window = desktop.ActiveWindow();
        PictureView* view = window->GetPictureView();
        QCOMPARE(view->BackgroundColor(), QColor(0x56, 0x34, 0x12));
        for (const char* shown : kShownBackgrounds) {
            QVERIFY(main.Action(shown)->isEnabled());
            QVERIFY(!main.Action(shown)->isChecked());
        }

        if (main.Action(name.constData()))
            main.Trigger(name.constData());
        else
            window->SetBackground(name.constData());   // the light grey has no menu item or button
        QCOMPARE(view->BackgroundColor(), colour);
        QCOMPARE(main.Settings().BgColor, setting);
        for (const char* shown : kShownBackgrounds) {
            QCOMPARE(window->HasBackground(shown), command == QLatin1String(shown));
            QCOMPARE(main.Action(shown)->isChecked(), command == QLatin1String(shown));
        }

        // The picture is drawn on it, and new picture views start with it.
        QVERIFY(desktop.WaitForViews());
        desktop.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&desktop.Window()));
        QVERIFY(WaitUntil([view] { return view->PictureOrigin().x() > 0 && view->PictureOrigin().y() > 0; }));
        const QImage shown = view->viewport()->grab().toImage();
        QCOMPARE(QColor(shown.pixel(0, 0)), colour);
        Document* second = main.NewDocument();
        QCOMPARE(main.WindowOf(*second)->GetPictureView()->BackgroundColor(), colour);
        QVERIFY(desktop.WaitForViews());
    }

    // The gray of the system is the colour it has when the command runs; when the system's
    // colour changes, the check mark goes, and the command takes the new colour.
    void systemGrayIsReadWhenTheCommandRuns()
    {
        Desktop desktop;
        MainWindow& main = desktop.Window();
        DocumentWindow* window = desktop.ActiveWindow();
        const QPalette saved = QApplication::palette();
        main.Trigger(command::kGrayBackground);
        QVERIFY(main.Action(command::kGrayBackground)->isChecked());
        QPalette changed = saved;
        changed.setColor(QPalette::Button, QColor(0x11, 0x22, 0x33));
        QApplication::setPalette(changed);
        QVERIFY(WaitUntil([&] { return !main.Action(command::kGrayBackground)->isChecked(); }, 5000));
        QCOMPARE(window->GetPictureView()->BackgroundColor(), saved.color(QPalette::Button));
        main.Trigger(command::kGrayBackground);
        QVERIFY(main.Action(command::kGrayBackground)->isChecked());
        QCOMPARE(window->GetPictureView()->BackgroundColor(), QColor(0x11, 0x22, 0x33));
        QApplication::setPalette(saved);
        QVERIFY(desktop.WaitForViews());
    }

    void backgroundCommandsNeedAPictureView()
    {
        Desktop desktop;
        MainWindow& main = desktop.Window();
        QVERIFY(desktop.WaitForViews());
        main.CloseAll();
        for (const char* shown : kShownBackgrounds) {
            QVERIFY(!main.Action(shown)->isEnabled());
            QVERIFY(!main.Action(shown)->isChecked());
        }
    }
};

QTEST_MAIN(DocumentWindowTest)
#include "documentwindow_widgettest.moc"
