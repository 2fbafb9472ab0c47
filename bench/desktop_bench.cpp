// How fast the desktop program feels: the time from start to the first document shown, and
// from New Random to the picture and every thumbnail shown, and what large trees cost: the
// time the window is busy opening, editing a label in, copying and closing them, on the
// offscreen platform.
//
// Each figure is the wall time of the whole user-visible step, events included, over many
// runs; the program runs on a fresh settings file of its own. With --largest-save the process
// measures only the largest antialiased Custom Save (see LargestSave); with --variations, rounds of
// the Variations window (see VariationRounds); with --previews, a large picture's previews (see
// LargePicturePreviews). With --startup the process
// measures one start from the entry of main(), the Qt application included, to the main
// window shown and its first document's picture and thumbnails done, and prints it.
#include "calcprogressdialog.h"
#include "document.h"
#include "documentwindow.h"
#include "desktoptesting.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "application.h"
#include "pictureview.h"
#include "random15.h"
#include "settingsstore.h"
#include "unusualtrees.h"
#include "variationswindow.h"
#include "variationtile.h"
#include "commands.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Figures {
    std::vector<double> ms;

    void Print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
        std::printf("%-50s runs %3zu   median %7.1f ms   90%% %7.1f ms   max %7.1f ms\n", what, sorted.size(), at(0.5),
                    at(0.9), sorted.back());
    }
};

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The process's largest resident size so far.
long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The deepest node along the first arguments: a leaf whose every ancestor the edit touches.
QModelIndex DeepestFirst(const QAbstractItemModel& model)
{
    QModelIndex at = model.index(0, 0);
    while (model.rowCount(at) > 0)
        at = model.index(0, 0, at);
    return at;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A 4096 x 4096 antialiased Custom Save of a tree of 511 nodes, as the program runs it: the
// time to the progress dialog shown and to the file written, the cores it kept busy, the longest
// time the window could not answer once the dialog shows (a 5 ms timer's longest gap) and the
// largest resident size before and after.
int LargestSave()
{
    Desktop desktop;
    const QString tree = desktop.WriteFile(QStringLiteral("tree.tesu"),
                                           QByteArray::fromStdString(unusualtrees::BalancedArithmetic(8)));
    Document* document = desktop.Window().OpenDocumentFile(tree);
    if (!document || !desktop.WaitForViews(600000))
        return 1;
    const long before = PeakMegabytes();
    CalcProgressDialog::Job job;
    job.fileName = desktop.Path(QStringLiteral("largest.png"));
    job.width = 4096;
    job.height = 4096;
    job.antialias = true;
    const double cpuBefore = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = timer.nsecsElapsed();
        if (now - last > longestGap) {
            longestGap = now - last;
            longestGapEnd = now;
        }
        last = now;
    });
    tick.start();
    CalcProgressDialog progress(desktop.Window(), *document, job, &desktop.Window());
    const double made = Milliseconds(timer);
    progress.show();
    const double shown = Milliseconds(timer);
    last = timer.nsecsElapsed();
    while (progress.GetEnding() == CalcProgressDialog::Ending::Running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double wall = Milliseconds(timer);
    // The timer's next tick tells how long the last step kept the window from answering.
    const qint64 ended = timer.nsecsElapsed();
    while (last < ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double cpu = CpuSeconds() - cpuBefore;
    if (progress.GetEnding() != CalcProgressDialog::Ending::Saved)
        return 1;
    std::printf("Custom Save 4096 x 4096 antialiased, tree of 511 nodes, %u cores\n", QThread::idealThreadCount());
    std::printf("  to the dialog made: %.0f ms, shown: %.0f ms; to the file written: %.0f ms, cores busy on average: %.2f\n", made, shown,
                wall, cpu * 1000.0 / wall);
    std::printf("  then the longest time the window could not answer: %.0f ms, ending %.0f ms after the start\n",
                static_cast<double>(longestGap) / 1e6, static_cast<double>(longestGapEnd) / 1e6);
    std::printf("  largest resident size: %ld MB before, %ld MB after (the raster alone: 64 MB)\n", before,
                PeakMegabytes());
    return 0;
}

struct LargeTree {
    int nodes = 0;
    Figures shown, opening, edit, editShown, copy, close;
    long peakMegabytes = 0;
};

} // namespace

// A large picture after Generate Random: 1920 x 1080 antialiased, the time to the first preview
// on the screen and to the exact picture, against the plain render of the same trees (the same
// seeds, one run each way in turn).
int LargePicturePreviews()
{
    Desktop desktop([](SettingsStore& store) {
        store.WriteInt("Display", "DisplayX", 1920);
        store.WriteInt("Display", "DisplayY", 1080);
        store.WriteInt("Display", "AntiAlias", 1);
    });
    if (!desktop.WaitForViews(120000))
        return 1;
    PictureView* view = desktop.ActiveWindow()->GetPictureView();
    Figures preview, progressive, plain;
    std::vector<double> ratios;
    for (int run = 0; run < 12; ++run) {
        double exact[2] = {0, 0};
        for (const bool previews : {run % 2 == 0, run % 2 != 0}) {
            PictureView::SetProgressive(previews);
            desktop.App().Random().Seed(static_cast<std::uint32_t>(1000 + run));
            QElapsedTimer timer;
            bool seen = false;
            QMetaObject::Connection shown = QObject::connect(view, &PictureView::previewShown, [&] {
                if (!seen)
                    preview.ms.push_back(Milliseconds(timer));
                seen = true;
            });
            timer.start();
            desktop.ActiveDocument()->GenerateRandom();
            if (!WaitUntil([view] { return view->PictureReady(); }, 120000))
                return 1;
            QObject::disconnect(shown);
            exact[previews ? 1 : 0] = Milliseconds(timer);
            (previews ? progressive : plain).ms.push_back(exact[previews ? 1 : 0]);
            desktop.WaitForViews(120000);
        }
        ratios.push_back(exact[1] / exact[0]);
    }
    PictureView::SetProgressive(true);
    preview.Print("1920x1080 antialiased: first preview shown");
    progressive.Print("1920x1080 antialiased: exact picture, with previews");
    plain.Print("1920x1080 antialiased: exact picture, plain render");
    std::sort(ratios.begin(), ratios.end());
    std::printf("with previews / plain, per tree: median %.3f, max %.3f\n", ratios[ratios.size() / 2], ratios.back());
    return 0;
}

// A round of variations as the user sees it: from a click on a tile to every tile of the next
// round (the parent and 8 variations of a default random tree) shown, at about 160 x 160.
int VariationRounds()
{
    Desktop desktop;
    if (!desktop.WaitForViews(60000))
        return 1;
    desktop.App().Random().Seed(1);
    desktop.Window().NewRandomDocument();
    desktop.Window().show();
    if (!QTest::qWaitForWindowExposed(&desktop.Window()) || !desktop.WaitForViews(60000))
        return 1;
    desktop.Window().Trigger(command::kVariations);
    auto* window = desktop.Window().findChild<VariationsWindow*>();
    if (!window)
        return 1;
    window->resize(520, 590);
    window->show();
    if (!QTest::qWaitForWindowExposed(window) || !WaitUntil([window] { return window->RoundShown(); }, 60000))
        return 1;
    QTest::qWait(300);
    if (!WaitUntil([window] { return window->RoundShown(); }, 60000))
        return 1;
    const QSize tile = window->Tiles().front()->Picture().size();
    Figures rounds;
    for (int run = 0; run < 40; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Alternately a tile of the round and Back, so that the tree stays a default one.
        if (run % 2 == 0)
            window->Choose(run % 8 < 4 ? 0 : 8);
        else
            window->Back();
        if (!WaitUntil([window] { return window->RoundShown(); }, 60000))
            return 1;
        rounds.ms.push_back(Milliseconds(timer));
    }
    std::printf("tiles of %d x %d\n", tile.width(), tile.height());
    rounds.Print("click to a round of 8 variations shown");
    return 0;
}

int main(int argc, char** argv)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--startup") == 0) {
        Desktop desktop;
        desktop.Window().show();
        if (!QTest::qWaitForWindowExposed(&desktop.Window()) || !desktop.WaitForViews(60000))
            return 1;
        std::printf("start to window shown with its first document: %.1f ms\n",
                    static_cast<double>(sinceEntry.nsecsElapsed()) / 1e6);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--largest-save") == 0)
        return LargestSave();
    if (argc > 1 && std::strcmp(argv[1], "--variations") == 0)
        return VariationRounds();
    if (argc > 1 && std::strcmp(argv[1], "--previews") == 0)
        return LargePicturePreviews();
    const int starts = 20;
    const int randoms = 100;

    Figures start;
    for (int run = 0; run < starts; ++run) {
        QElapsedTimer timer;
        timer.start();
        Desktop desktop;
        if (!desktop.WaitForViews(60000))
            return 1;
        start.ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    Figures fresh;
    Desktop desktop;
    desktop.WaitForViews(60000);
    for (int run = 0; run < randoms; ++run) {
        QElapsedTimer timer;
        timer.start();
        desktop.Window().NewRandomDocument();
        if (!desktop.WaitForViews(60000))
            return 1;
        fresh.ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // Keep a few windows open, as a user would, not hundreds.
        if (desktop.Window().Documents().size() > 4)
            desktop.Window().CloseDocument(*desktop.Window().Documents().front(), false);
    }

    // Large trees: opening one until the picture and every thumbnail are shown (or the tree
    // is shown without thumbnails, above the limit), and the time the window cannot answer
    // (it runs on the window's thread) for opening, a label edit, Copy in the tree and Close.
    std::vector<LargeTree> large;
    desktop.Window().show();
    if (!QTest::qWaitForWindowExposed(&desktop.Window()))
        return 1;
    for (const int depth : {11, 13, 16}) {
        LargeTree tree;
        tree.nodes = (1 << (depth + 1)) - 1;
        const QString path = desktop.WriteFile(QStringLiteral("large%1.tesu").arg(depth),
                                               QByteArray::fromStdString(unusualtrees::BalancedArithmetic(depth)));
        for (int run = 0; run < (depth < 16 ? 5 : 2); ++run) {
            QElapsedTimer timer;
            timer.start();
            Document* doc = desktop.Window().OpenDocumentFile(path);
            tree.opening.ms.push_back(Milliseconds(timer));
            if (!doc || !desktop.WaitForViews(600000))
                return 1;
            tree.shown.ms.push_back(Milliseconds(timer));

            ExpressionTreeView* view = desktop.ActiveWindow()->TreeView();
            for (const char* label : {"Y", "X", "Y"}) {
                timer.restart();
                // The edit as the label editor commits it, and the events it leaves behind.
                if (!view->model()->setData(DeepestFirst(*view->model()), QString::fromLatin1(label)))
                    return 1;
                QCoreApplication::processEvents();
                tree.edit.ms.push_back(Milliseconds(timer));
                if (!desktop.WaitForViews(600000))
                    return 1;
                tree.editShown.ms.push_back(Milliseconds(timer));
            }
            view->setFocus();
            view->setCurrentIndex(view->model()->index(0, 0));
            timer.restart();
            view->Copy();
            QCoreApplication::processEvents();
            tree.copy.ms.push_back(Milliseconds(timer));

            timer.restart();
            desktop.Window().CloseDocument(*doc, false);
            QCoreApplication::processEvents();
            tree.close.ms.push_back(Milliseconds(timer));
        }
        tree.peakMegabytes = PeakMegabytes();
        large.push_back(tree);
    }

    std::printf("Default settings, %u cores\n", QThread::idealThreadCount());
    start.Print("start to first document shown");
    fresh.Print("New Random to picture and thumbnails shown");
    for (const LargeTree& tree : large) {
        const auto line = [&](const char* what, const Figures& figures) {
            const QString text = QString::fromLatin1(what);
            figures.Print((text.contains(QLatin1String("%1")) ? text.arg(tree.nodes) : text).toLatin1().constData());
        };
        line("open a tree of %1 nodes", tree.shown);
        line("  of which the window is busy", tree.opening);
        line("  label edit: window busy", tree.edit);
        line("  label edit to picture and thumbnails shown", tree.editShown);
        line("  Copy in the tree: window busy", tree.copy);
        line("  Close: window busy", tree.close);
        std::printf("  largest resident size so far: %ld MB\n", tree.peakMegabytes);
    }
    return 0;
}
