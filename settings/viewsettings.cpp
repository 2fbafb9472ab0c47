// Reading the view settings at start and writing the two that change while the program runs.
#include "viewsettings.h"

namespace {

const std::string kDisplay = "Display";
const std::string kTree = "Tree";
const std::string kMisc = "Misc";

constexpr unsigned kMaxSide = 4096;

} // namespace

// A side of 0 cannot hold a picture and no dialog can enter it (sizes are 1 to 4096),
// so it is read as the smallest usable side, 1.
int LimitDisplaySide(int side)
{
    if (static_cast<unsigned>(side) >= kMaxSide)
        return static_cast<int>(kMaxSide);
    return side == 0 ? 1 : side;
}

int LimitThumbSize(int side)
{
    return static_cast<unsigned>(side) > static_cast<unsigned>(kMaxThumbSize) ? kMaxThumbSize : side;
}

void ViewSettings::Load(SettingsStore& store)
{
    const ViewSettings defaults;
    DisplayX = store.ReadInt(kDisplay, "DisplayX", defaults.DisplayX);
    DisplayY = store.ReadInt(kDisplay, "DisplayY", defaults.DisplayY);
    DisplayApply = store.ReadInt(kDisplay, "Apply", defaults.DisplayApply);
    AntiAlias = store.ReadInt(kDisplay, "AntiAlias", defaults.AntiAlias);
    Aspect = store.ReadInt(kDisplay, "Aspect", defaults.Aspect);
    BgColor = store.ReadInt(kDisplay, "BgColor", defaults.BgColor);
    PictureResolution = store.ReadInt(kDisplay, "PictureResolution", defaults.PictureResolution);
    ThumbSize = store.ReadInt(kTree, "ThumbSize", defaults.ThumbSize);
    TreeApply = store.ReadInt(kTree, "Apply", defaults.TreeApply);
    ExpandTree = store.ReadInt(kTree, "ExpandTree", defaults.ExpandTree);
    FilterLoad = store.ReadInt(kMisc, "FilterLoad", defaults.FilterLoad);

    DisplayX = LimitDisplaySide(DisplayX);
    DisplayY = LimitDisplaySide(DisplayY);
    ThumbSize = LimitThumbSize(ThumbSize);
}

void ViewSettings::SaveOnExit(SettingsStore& store) const
{
    store.WriteInt(kDisplay, "BgColor", BgColor);
    store.WriteInt(kMisc, "FilterLoad", FilterLoad);
}
