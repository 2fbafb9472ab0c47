// Context help of the dialogs: the title bar's question mark and Shift+F1 explain one control
// (its What's This text), F1 opens the dialog's page of the user guide.
#pragma once

#include <QString>

class QDialog;
class HelpWindow;

// Gives `dialog` the question mark in its title bar, Shift+F1 (the What's This text of the
// control that has the focus, or What's This mode when it has none) and F1 (the help window at
// `helpPage`, such as "settings.html#tree-display", beside the dialog). The controls carry
// their own texts through setWhatsThis.
void InstallDialogHelp(QDialog& dialog, const QString& helpPage);

// The help window F1 opened and that is still open, or null.
HelpWindow* OpenDialogHelp(const QDialog& dialog);
