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
// Names for the commands that show an icon, as the command table (desktop/widgets/commands.cpp)
// gives them (command, built-in name, freedesktop name or none):
//
//   command::kNew                 new                document-new
//   command::kNewRandom           new-random         -
//   command::kGenerateRandom      generate-random    -
//   command::kOpen                open               document-open
//   command::kSaveAs              save-as            document-save-as
//   command::kSave                save               document-save
//   command::kCopy                copy               edit-copy
//   command::kUndo                undo               edit-undo
//   command::kPrint               print              document-print
//   command::kBlackBackground     bg-black           -
//   command::kDarkGrayBackground  bg-dark-gray       -
//   command::kGrayBackground      bg-gray            -
//   command::kWhiteBackground     bg-white           -
//   command::kFunctionCreation    function-settings  -
//   command::kBatch               batch              -
//   command::kHelpTopics          help               help-contents
//   command::kWhatsThis           whats-this         help-whatsthis
//   command::kLoadPicture         load-picture       insert-image
//   the application               tesu               io.github.tesu.Tesu
//
// The background squares show a colour, not an action, so they always use the
// built-in drawing (a theme has no icon of that meaning). The application's
// theme name is the one under which `cmake --install` puts tesu.svg into the
// hicolor theme; before installation the built-in drawing is used.
QIcon TesuIcon(const QString& name, const char* themeName);
