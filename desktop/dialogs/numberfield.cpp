// Whole numbers from the dialogs' edits.
#include "numberfield.h"

#include "uiservices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>

#include <limits>

// Reads whole numbers from line edits in two ways: strictly, with a message and a second chance
// for the user, or loosely, with 0 for what cannot be read.
std::optional<unsigned> ReadUnsignedInRange(QDialog& dialog, UiServices& ui, QLineEdit& edit, unsigned lowest,
                                            unsigned highest)
{
    bool ok = false;
    const qulonglong number = edit.text().trimmed().toULongLong(&ok);
    QString problem;
    // Read as 64 bits, so that a number too large for unsigned is caught here instead of wrapping;
    // with 32 bits 4294967296 gets this message.
    if (!ok || number > std::numeric_limits<unsigned>::max())
        problem = QCoreApplication::translate("NumberField", "Enter a positive integer.");
    else if (number < lowest || number > highest)
        problem = QCoreApplication::translate("NumberField", "Enter an integer between %1 and %2.")
                      .arg(lowest)
                      .arg(highest);
    if (problem.isEmpty())
        return static_cast<unsigned>(number);
    ui.Message(&dialog, QCoreApplication::translate("NumberField", "Tesu"), problem, UiServices::Icon::Warning);
    edit.setFocus();
    edit.selectAll();
    return std::nullopt;
}

double LooseNumber(const QLineEdit& edit)
{
    bool ok = false;
    const qulonglong value = edit.text().toULongLong(&ok);
    // A number beyond 64 bits also gives 0.
    return ok ? static_cast<double>(value) : 0.0;
}
