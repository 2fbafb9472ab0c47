// Printing of a document window's active pane.
#include "printing.h"

#include "documentwindow.h"
#include "expressiontreeview.h"
#include "pictureview.h"
#include "treepicture.h"

#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// Prints the active pane of a document window: the picture, or the tree over its pages.
void PrintWindow(DocumentWindow& window, QPrinter& printer, bool tree)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    if (!tree) {
        window.GetPictureView()->PrintPage(painter, area);
        return;
    }
    const TreePrinter printout(*window.TreeView());
    const int pages = printout.PagesAcross() * printout.PagesDown();
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            printer.newPage();
        printout.PrintPage(painter, area, p);
    }
}

} // namespace

Printing::Printing() = default;
Printing::~Printing() = default;

QPrinter& Printing::Printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void Printing::Print(DocumentWindow& window, QWidget* parent)
{
    const bool tree = window.TreeView()->hasFocus();
    QPrintDialog dialog(&Printer(), parent);
    if (dialog.exec() == QDialog::Accepted)
        PrintWindow(window, Printer(), tree);
}

void Printing::Preview(DocumentWindow& window, QWidget* parent)
{
    const bool tree = window.TreeView()->hasFocus();
    QPrintPreviewDialog preview(&Printer(), parent);
    // The preview is modal: the window stays open while it shows.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&window, tree](QPrinter* printer) { PrintWindow(window, *printer, tree); });
    preview.exec();
}

void Printing::PageSetup(QWidget* parent)
{
    QPageSetupDialog dialog(&Printer(), parent);
    dialog.exec();
}
