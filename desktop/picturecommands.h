// "C&ustom Copy..." and "Save C&ustom Bitmap...": the active document's picture calculated anew
// at a size of the user's, for the clipboard or a file.
#pragma once

class ClipDialog;
class CustomSaveDialog;
class MainWindow;

// Opens "Copy to Clipboard" for the active window, filled from the settings ("Metrics") and the
// document's margins; OK keeps them. Null without an active window. The dialog is modal and
// deletes itself when it closes.
ClipDialog* OpenCustomCopy(MainWindow& window);
// Opens the custom save dialog for the active window, filled from the settings ("Bitmap");
// a confirmed file name starts the calculation with its progress dialog, which saves the
// picture. Null without an active window.
CustomSaveDialog* OpenCustomSave(MainWindow& window);
