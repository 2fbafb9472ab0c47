// Reading the view settings at start and writing the two that change while the program runs.
#include "viewsettings.h"

#include "pictureside.h"

namespace {

// The section is half of a value's address: "Apply" exists under both "Display" and "Tree" and
// holds a separate value in each.
const std::string kDisplay = "Display";
const std::string kTree = "Tree";
const std::string kMisc = "Misc";

} // namespace

int LimitThumbSize(int side)
{
    // The casts fold both limits into one comparison: -1 becomes 4294967295 and so yields 64, 65
    // yields 64, while 0 and 64 pass unchanged.
    return static_cast<unsigned>(side) > static_cast<unsigned>(kMaxThumbSize) ? kMaxThumbSize : side;
}

void ViewSettings::Load(SettingsStore& store)
{
    // A fresh object supplies the defaults, so loading again into changed settings falls back to
    // the initializers in the header and not to the values held at that moment.
    const ViewSettings defaults;
    DisplayX = store.ReadInt(kDisplay, "DisplayX", defaults.DisplayX);
    DisplayY = store.ReadInt(kDisplay, "DisplayY", defaults.DisplayY);
    DisplayApply = store.ReadInt(kDisplay, "Apply", defaults.DisplayApply);
    AntiAlias = store.ReadInt(kDisplay, "AntiAlias", defaults.AntiAlias);
    Aspect = store.ReadInt(kDisplay, "Aspect", defaults.Aspect);
    BgColor = store.ReadInt(kDisplay, "BgColor", defaults.BgColor);
    PictureResolution = store.ReadInt(kDisplay, "PictureResolution", defaults.PictureResolution);
    FitToWindow = store.ReadInt(kDisplay, "FitToWindow", defaults.FitToWindow);
    ThumbSize = store.ReadInt(kTree, "ThumbSize", defaults.ThumbSize);
    TreeApply = store.ReadInt(kTree, "Apply", defaults.TreeApply);
    ExpandTree = store.ReadInt(kTree, "ExpandTree", defaults.ExpandTree);
    FilterLoad = store.ReadInt(kMisc, "FilterLoad", defaults.FilterLoad);

    // The limits come after reading, because the store can return any int. Only the members are
    // corrected here; the stored values stay as they are until SaveDisplay or SaveTree writes. The
    // other values are kept as read.
    DisplayX = LimitPictureSide(DisplayX);
    DisplayY = LimitPictureSide(DisplayY);
    ThumbSize = LimitThumbSize(ThumbSize);
}

void ViewSettings::SaveOnExit(SettingsStore& store) const
{
    store.WriteInt(kDisplay, "BgColor", BgColor);
    store.WriteInt(kMisc, "FilterLoad", FilterLoad);
}

void ViewSettings::SaveDisplay(SettingsStore& store) const
{
    store.WriteInt(kDisplay, "DisplayX", DisplayX);
    store.WriteInt(kDisplay, "DisplayY", DisplayY);
    // The section and key must match those in Load, or the value would not be found at the next
    // start.
    store.WriteInt(kDisplay, "Apply", DisplayApply);
    store.WriteInt(kDisplay, "PictureResolution", PictureResolution);
    store.WriteInt(kDisplay, "Aspect", Aspect);
}

void ViewSettings::SaveAntiAlias(SettingsStore& store) const
{
    store.WriteInt(kDisplay, "AntiAlias", AntiAlias);
}

void ViewSettings::SaveTree(SettingsStore& store) const
{
    store.WriteInt(kTree, "ThumbSize", ThumbSize);
    // This is the tree's own "Apply"; writing it under "Display" would overwrite the scope saved
    // by SaveDisplay.
    store.WriteInt(kTree, "Apply", TreeApply);
    store.WriteInt(kTree, "ExpandTree", ExpandTree);
}

void ViewSettings::SaveFitToWindow(SettingsStore& store) const
{
    store.WriteInt(kDisplay, "FitToWindow", FitToWindow);
}
