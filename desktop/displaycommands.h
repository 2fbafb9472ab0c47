// The Settings menu's "&Picture display..." and "&Tree display...": their dialogs, and what a
// confirmed choice does to the settings, the settings store and the open documents.
#pragma once

#include "displaydialog.h"
#include "treedialog.h"

class Document;
class MainWindow;

// Opens "Set Display" over the main window, filled from the settings and the active window's
// picture; OK applies it. The dialog is window-modal and deletes itself when it closes.
DisplayDialog* OpenDisplaySettings(MainWindow& window);
// What OK in "Set Display" does. `active` is the document of the window that was active when
// the dialog opened, or null.
void ApplyDisplaySettings(MainWindow& window, const DisplayDialog::Values& values, Document* active);

// Opens "Set Tree Appearence" the same way.
TreeDialog* OpenTreeSettings(MainWindow& window);
void ApplyTreeSettings(MainWindow& window, const TreeDialog::Values& values, Document* active);
