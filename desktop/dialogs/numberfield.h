// Reading whole numbers from the dialogs' edits, with the messages the dialogs share.
#pragma once

#include <optional>

class QDialog;
class QLineEdit;
class UiServices;

// The edit's text as a whole number from `lowest` to `highest`. Otherwise tells why ("Enter a
// positive integer." for text that is no such number, "Enter an integer between %1 and %2."
// for one out of range), puts the focus on the edit with its text selected, and gives none.
std::optional<unsigned> ReadUnsignedInRange(QDialog& dialog, UiServices& ui, QLineEdit& edit, unsigned lowest,
                                            unsigned highest);

// The edit's text read loosely, as the size coupling reads it: not a number is 0.
double LooseNumber(const QLineEdit& edit);
