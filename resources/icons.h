// Icons of the desktop program: the user's icon theme where it has one, else the drawings built in.
#pragma once

#include <QIcon>
#include <QString>

// Returns the icon theme's `themeName` (a freedesktop icon name) when the current
// theme has it, so that Tesu looks like the rest of the desktop; otherwise the
// built-in drawing ":/icons/<name>.svg". `themeName` may be null or empty for
// commands that have no freedesktop name. The built-in SVG files need Qt's SVG
// icon engine plugin at run time (Debian: libqt6svg6).
//
// Names for the commands that show an icon (command number, built-in name,
// freedesktop name or none):
//
//   57600  New                          new                document-new
//   32781  New Random                   new-random         -
//   32771  Generate Random              generate-random    -
//   57601  Open                         open               document-open
//   57604  Save As                      save-as            document-save-as
//   57603  Save                         save               document-save
//   57634  Copy                         copy               edit-copy
//   57643  Undo                         undo               edit-undo
//   57607  Print                        print              document-print
//   32774  Black background             bg-black           -
//   32775  Dark gray background         bg-dark-gray       -
//   32776  Gray background (system)     bg-gray            -
//   32778  White background             bg-white           -
//   32780  Function creation settings   function-settings  -
//   32782  Batch Creation               batch              -
//   57667  Help Topics                  help               help-contents
//   57669  Context help (What's This)   whats-this         help-whatsthis
//   32788  Load picture                 load-picture       -
//          the application             tesu               io.github.tesu.Tesu
//
// The background squares show a colour, not an action, so they always use the
// built-in drawing (a theme has no icon of that meaning). The application's
// theme name is the one under which `cmake --install` puts tesu.svg into the
// hicolor theme; before installation the built-in drawing is used.
QIcon TesuIcon(const QString& name, const char* themeName);
