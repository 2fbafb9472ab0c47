// How fast the desktop program feels: the time from start to the first document shown, and
// from New Random to the picture and every thumbnail shown, on the offscreen platform.
//
// Each figure is the wall time of the whole user-visible step, events included, over many
// runs; the program runs on a fresh settings file of its own. With --startup the process
// measures one start from the entry of main(), the Qt application included, to the main
// window shown and its first document's picture and thumbnails done, and prints it.
#include "documentwindow.h"
#include "desktoptesting.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "application.h"
#include "pictureview.h"
#include "unusualtrees.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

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
        std::printf("%-44s runs %3zu   median %7.1f ms   90%% %7.1f ms   max %7.1f ms\n", what, sorted.size(), at(0.5),
                    at(0.9), sorted.back());
    }
};

} // namespace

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
    // is shown without thumbnails, above the limit). The window must stay usable meanwhile.
    std::vector<std::pair<int, Figures>> large, blocked;
    desktop.Window().show();
    if (!QTest::qWaitForWindowExposed(&desktop.Window()))
        return 1;
    for (const int depth : {11, 13, 16}) {
        Figures figures, opening;
        const QString path = desktop.WriteFile(QStringLiteral("large%1.tesu").arg(depth),
                                               QByteArray::fromStdString(unusualtrees::BalancedArithmetic(depth)));
        for (int run = 0; run < (depth < 16 ? 5 : 2); ++run) {
            QElapsedTimer timer;
            timer.start();
            Document* doc = desktop.Window().OpenDocumentFile(path);
            // The time the window cannot answer: opening runs on its thread.
            opening.ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!doc || !desktop.WaitForViews(600000))
                return 1;
            figures.ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            desktop.Window().CloseDocument(*doc, false);
        }
        large.emplace_back((1 << (depth + 1)) - 1, figures);
        blocked.emplace_back((1 << (depth + 1)) - 1, opening);
    }

    std::printf("Default settings, %u cores\n", QThread::idealThreadCount());
    start.Print("start to first document shown");
    fresh.Print("New Random to picture and thumbnails shown");
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i].second.Print(QStringLiteral("open a tree of %1 nodes").arg(large[i].first).toLatin1().constData());
        blocked[i].second.Print(QStringLiteral("  of which the window is busy").toLatin1().constData());
    }
    return 0;
}
