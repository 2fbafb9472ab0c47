// The tree as a picture: the clipboard's picture and the printed pages show the rows as the
// view shows them, take memory bounded by a limit however large the tree, and leave the view
// scrolled where it was.
#include "commands.h"
#include "desktoptesting.h"
#include "document.h"
#include "documentwindow.h"
#include "expressionmodel.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "settingsstore.h"
#include "treepicture.h"
#include "treetesting.h"
#include "unusualtrees.h"

#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>

#include <functional>

namespace {

constexpr long long kClipboardLimitBytes = TreePicture::kMaxClipboardPixels * 4;

// Under the memory and thread checkers a tree of thousands of rows takes minutes to open, and
// their own memory hides the peaks measured here: the plain build runs those cases.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderChecker = true;
#else
constexpr bool kUnderChecker = false;
#endif

void TreeSettings(SettingsStore& store)
{
    store.WriteInt("Display", "DisplayX", 48);
    store.WriteInt("Display", "DisplayY", 36);
    store.WriteInt("Tree", "ThumbSize", 24);
    store.WriteInt("Tree", "ExpandTree", 1);
}

// The process's peak of resident memory, in bytes, since it was last reset; -1 where the
// system keeps none that can be reset.
long long PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression peak(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
    const QRegularExpressionMatch match = peak.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

bool ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How far the peak of resident memory rose above where it stood while `action` ran; -1 when
// it cannot be measured here.
long long PeakGrowth(const std::function<void()>& action)
{
    if (!ResetPeakResident())
        return -1;
    const long long before = PeakResidentBytes();
    action();
    const long long after = PeakResidentBytes();
    return before < 0 || after < 0 ? -1 : after - before;
}

struct Scroll {
    int x;
    int y;
    bool operator==(const Scroll&) const = default;
};

Scroll ScrollOf(const ExpressionTreeView& tree)
{
    return {tree.horizontalScrollBar()->value(), tree.verticalScrollBar()->value()};
}

char* toString(const Scroll& scroll)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(scroll.x).arg(scroll.y));
}

// A window with the tree, shown and active, its tree focused and scrolled half way down.
ExpressionTreeView* OpenScrolled(Desktop& desktop, const std::string& text)
{
    MainWindow& main = desktop.Window();
    main.resize(900, 700);
    main.show();
    if (!QTest::qWaitForWindowActive(&main))
        return nullptr;
    Document* doc = main.OpenDocumentFile(desktop.WriteFile(QStringLiteral("tree.tesu"), QByteArray::fromStdString(text)));
    if (!doc || !desktop.WaitForViews(60000))
        return nullptr;
    main.WindowOf(*doc)->resize(700, 600);
    ExpressionTreeView* tree = main.WindowOf(*doc)->TreeView();
    tree->setFocus(Qt::OtherFocusReason);
    if (!WaitUntil([&] { return tree->hasFocus(); }))
        return nullptr;
    const std::vector<QModelIndex> rows = ItemsInPreOrder(*tree);
    tree->setCurrentIndex(rows[rows.size() / 2]);
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    return tree;
}

QImage Opaque(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TreePictureTest : public QObject {
    Q_OBJECT
private slots:
    // Copy in the tree: the current branch as text always; the whole tree as a picture with it
    // only while that picture stays within the limit, else the status bar says it was left
    // out. Either way the tree stays scrolled where it was, and memory stays within the limit.
    void copyBoundsThePicture_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("picture");
        QTest::newRow("small tree") << QByteArray::fromStdString(unusualtrees::BalancedArithmetic(6)) << true;
        // 8191 rows: a picture of some hundreds of megabytes.
        QTest::newRow("large tree") << QByteArray::fromStdString(unusualtrees::BalancedArithmetic(12)) << false;
    }
    void copyBoundsThePicture()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, picture);
        if (kUnderChecker && !picture)
            QSKIP("a tree of thousands of rows is measured in the plain build");
        Desktop desktop(TreeSettings);
        ExpressionTreeView* tree = OpenScrolled(desktop, text.toStdString());
        QVERIFY(tree);
        MainWindow& main = desktop.Window();
        const Scroll scrolled = ScrollOf(*tree);
        const QSize size = TreePicture(*tree).ClipboardSize();
        QCOMPARE(TreePicture::FitsClipboard(size), picture);

        const long long growth = PeakGrowth([&] { main.Trigger(command::kCopy); });
        QVERIFY2(growth < kClipboardLimitBytes, qPrintable(QString::number(growth)));
        const QMimeData* data = desktop.ui.ClipboardData();
        QVERIFY(data);
        QCOMPARE(data->text(), QString::fromStdString(ExactText(tree->Model()->Node(tree->currentIndex()))));
        QCOMPARE(data->hasImage(), picture);
        if (picture) {
            QCOMPARE(desktop.ui.clipboardImage.size(), size);
            QVERIFY(main.statusBar()->currentMessage().isEmpty());
        } else {
            QVERIFY(desktop.ui.clipboardImage.isNull());
            QCOMPARE(main.statusBar()->currentMessage(),
                     QStringLiteral("The tree is too large to copy as a picture: only its text was copied."));
        }
        QCOMPARE(ScrollOf(*tree), scrolled);
        QVERIFY(desktop.WaitForViews());
    }

    // The tree's picture shows the rows exactly as the view shows them where it is scrolled.
    void pictureShowsTheRowsAsTheView()
    {
        Desktop desktop(TreeSettings);
        ExpressionTreeView* tree = OpenScrolled(desktop, unusualtrees::BalancedArithmetic(7));
        QVERIFY(tree);
        const Scroll scrolled = ScrollOf(*tree);
        QVERIFY(scrolled.y > 0);
        // No current row, whose focus frame the view draws in parts as it scrolls.
        tree->selectionModel()->clear();
        const QImage shown = Opaque(tree->viewport()->grab().toImage());
        const QRect area(QPoint(scrolled.x, scrolled.y), shown.size());
        QImage drawn(shown.size(), QImage::Format_RGB32);
        QPainter painter(&drawn);
        painter.translate(-area.topLeft());
        TreePicture(*tree).Draw(painter, area);
        painter.end();
        QCOMPARE(drawn, shown);
        QCOMPARE(ScrollOf(*tree), scrolled);
    }

    // Printing lays a large tree out over as many pages as it needs, each drawn on its own in
    // memory far below the tree's whole picture; each page shows the rows as the view shows
    // them, and the tree stays scrolled where it was.
    void printingDrawsPageByPage()
    {
        if (kUnderChecker)
            QSKIP("a tree of thousands of rows is measured in the plain build");
        Desktop desktop(TreeSettings);
        // 4095 rows: a picture of about a hundred megabytes and many pages.
        ExpressionTreeView* tree = OpenScrolled(desktop, unusualtrees::BalancedArithmetic(11));
        QVERIFY(tree);
        const Scroll scrolled = ScrollOf(*tree);
        const QRect extent = TreePicture(*tree).Extent();
        const int thumb = tree->ThumbnailSize();

        const TreePrinter printout(*tree);
        QCOMPARE(printout.PagesAcross(), (extent.width() + 70 + thumb) / 1000 + 1);
        QCOMPARE(printout.PagesDown(), (extent.height() + thumb) / 1400 + 1);
        const int pages = printout.PagesAcross() * printout.PagesDown();
        QVERIFY(pages > 50);

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(desktop.Path(QStringLiteral("tree.pdf")));
        const long long growth = PeakGrowth([&] {
            QPainter painter(&printer);
            const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
            for (int p = 1; p <= pages; ++p) {
                if (p > 1)
                    printer.newPage();
                printout.PrintPage(painter, QRect(QPoint(0, 0), page.size()), p);
            }
        });
        QVERIFY2(growth < kClipboardLimitBytes, qPrintable(QString::number(growth)));
        QFile pdf(desktop.Path(QStringLiteral("tree.pdf")));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QString written = QString::fromLatin1(pdf.readAll());
        QCOMPARE(written.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), pages);
        QCOMPARE(ScrollOf(*tree), scrolled);

        // A page in the middle, at one unit a pixel: its rows as the view shows them scrolled
        // to that page's top.
        const int row = printout.PagesDown() / 2;
        QImage page(1100, 1600, QImage::Format_RGB32);
        page.fill(Qt::black);
        // No current row, whose focus frame the view draws in parts as it scrolls.
        tree->selectionModel()->clear();
        QPainter painter(&page);
        printout.PrintPage(painter, QRect(0, 0, 1100, 1400), row * printout.PagesAcross() + 1);
        painter.end();
        tree->horizontalScrollBar()->setValue(0);
        tree->verticalScrollBar()->setValue(row * 1400);
        QCOMPARE(tree->verticalScrollBar()->value(), row * 1400);
        const QImage shown = Opaque(tree->viewport()->grab().toImage());
        // As far as the tree's picture reaches: beyond it the page is left as it was.
        const QSize seen = shown.size().boundedTo(QSize(std::min(1000, extent.width() + 70 + thumb), 1400));
        QCOMPARE(page.copy(QRect(QPoint(100, 200), seen)), shown.copy(QRect(QPoint(0, 0), seen)));
        // Outside the page's 1000 x 1400 units nothing is drawn.
        QCOMPARE(page.pixelColor(50, 100), QColor(Qt::black));
        QCOMPARE(page.pixelColor(1099, 1599), QColor(Qt::black));
        QVERIFY(desktop.WaitForViews());
    }
};

QTEST_MAIN(TreePictureTest)
#include "treepicture_widgettest.moc"
