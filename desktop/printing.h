// Printing of a document window's active pane, with the printer settings kept between jobs.
#pragma once

#include <memory>

class DocumentWindow;
class QPrinter;
class QWidget;

class Printing {
public:
    Printing();
    ~Printing();

    // The picture, or the tree over its pages when the tree has the focus.
    void Print(DocumentWindow& window, QWidget* parent);
    void Preview(DocumentWindow& window, QWidget* parent);
    void PageSetup(QWidget* parent);

private:
    QPrinter& Printer();

    std::unique_ptr<QPrinter> m_printer;   // made on first use: it asks the print system
};
