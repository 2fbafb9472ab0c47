// The display, tree and miscellaneous values the main window keeps in the settings store.
#pragma once

#include "settingsstore.h"

struct ViewSettings {
    // "Display"
    int DisplayX = 300;            // raster width of new picture views, 1 to 4096
    int DisplayY = 300;            // raster height, likewise
    int DisplayApply = 0;          // scope last chosen in the picture display settings, 0 to 2
    int AntiAlias = 0;             // new documents calculate four samples per pixel
    int Aspect = 1;                // keep-aspect state of the picture display settings
    int BgColor = 0;               // background of new picture views: red bits 0-7, green 8-15, blue 16-23
    int PictureResolution = 0;     // new documents follow the input picture's size
    int FitToWindow = 0;           // picture views calculate their pictures at their pane's size
    // "Tree"
    int ThumbSize = 24;            // thumbnail side of new tree views, 0 for none
    int TreeApply = 0;             // scope last chosen in the tree display settings, 0 to 2
    int ExpandTree = 1;            // tree views expand every item after a rebuild
    // "Misc"
    int FilterLoad = 0;            // file type last chosen in the Load picture dialog

    // Reads every value (absent ones get the defaults above), then limits the display size
    // and the thumbnail size.
    void Load(SettingsStore& store);
    // Writes what changes in memory while the program runs: "BgColor" and "FilterLoad".
    void SaveOnExit(SettingsStore& store) const;
    // What the picture display settings write when confirmed for new views too: "DisplayX",
    // "DisplayY", "Apply", "PictureResolution" and "Aspect".
    void SaveDisplay(SettingsStore& store) const;
    // "AntiAlias", written whatever the scope of the picture display settings.
    void SaveAntiAlias(SettingsStore& store) const;
    // What the tree display settings write when confirmed for new views too: "ThumbSize",
    // "Apply" and "ExpandTree".
    void SaveTree(SettingsStore& store) const;
    // "Fit picture to window", written when it is switched.
    void SaveFitToWindow(SettingsStore& store) const;
};

// The largest thumbnail side the tree display settings accept.
inline constexpr int kMaxThumbSize = 64;

// A thumbnail side as read from the store: the range the tree display settings accept, 0 to
// 64; more, taken as unsigned (so any negative value too), becomes 64. A hand-edited size of
// thousands would make every tree's thumbnails take gigabytes.
int LimitThumbSize(int side);
