// Black margins that give a picture a page shape, and the margin modes of the dialogs.
#pragma once

#include "raster.h"

#include <string>

// The margin modes of the "Add black margins to fit aspect ratio" choice; mode 0 adds none.
inline constexpr int kMarginModeCount = 5;
inline constexpr const char* kMarginModeNames[kMarginModeCount] = {
    "normal", "portrait (2:3)", "portrait (3:4)", "landscape (3:2)", "landscape (4:3)",
};

// The names of the margin modes on the command line and in manifests: "normal",
// "portrait-2:3", "portrait-3:4", "landscape-3:2", "landscape-4:3"; "normal" for a mode
// outside 0 to 4.
const char* MarginModeName(int mode);
// The mode of such a name; -1 for any other text.
int MarginModeOfName(const std::string& name);

// The ratio a : b (width to height) of margin modes 1 to 4; false, and a and b untouched,
// for mode 0 and every mode outside 1 to 4, which add no margins.
bool MarginRatio(int mode, unsigned& a, unsigned& b);

// Enlarges the raster in one direction to the ratio a : b (up to integer truncation), fills the
// new area black and centres the old picture in it. Returns 0 and leaves the raster alone when
// a or b is 0, or when memory for the larger raster is refused; otherwise 1, the raster
// unchanged when it already has the ratio.
int AddAspectMargins(Raster& raster, unsigned a, unsigned b);
