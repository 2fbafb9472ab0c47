// Printing of a document window's active pane, with the printer settings kept between jobs.
#pragma once

#include <QString>

#include <memory>

class AppContext;
class DocumentWindow;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;
class Raster;
struct PrintLayout;

class Printing {
public:
    Printing();
    ~Printing();

    // The picture, calculated anew for the page, or the tree over its pages when the tree has
    // the focus. The picture's calculation shows its progress and can be aborted: then nothing
    // is printed.
    void Print(AppContext& app, DocumentWindow& window, QWidget* parent);
    void Preview(AppContext& app, DocumentWindow& window, QWidget* parent);
    void PageSetup(QWidget* parent);

    // Prints the window's pane onto `printer` without asking anything first; false when nothing
    // was printed (the picture aborted or failed, after a message saying why).
    static bool PrintWindow(AppContext& app, DocumentWindow& window, QPrinter& printer, bool tree, QWidget* parent);
    // Draws the picture calculated for `layout` (at its calculated size) and the title.
    static void DrawPicturePage(QPainter& painter, const PrintLayout& layout, const Raster& picture,
                                const QString& title);
    // The height of the band below the picture that holds the title, on `device`.
    static int TitleBand(const QPaintDevice& device);

private:
    QPrinter& Printer();

    std::unique_ptr<QPrinter> m_printer;   // made on first use: it asks the print system
};
