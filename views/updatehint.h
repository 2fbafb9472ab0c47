// What a document tells its views: the update hints and their parameters.
#pragma once

enum UpdateHint : int {
    HINT_REFRESH = 0,           // the expression changed: rebuild and recalculate
    HINT_PICTURE_SIZE = 1,      // new raster size: width in the low 16 bits, height in the high 16
    HINT_TREE_REFRESH = 2,      // new thumbnail size (0 keeps it), then as HINT_REFRESH for the tree
    HINT_STOP_ALL = 3,          // the expression or the input picture is about to change
    HINT_STOP_PICTURE = 4,      // the picture view's raster is about to change
    HINT_STOP_THUMBNAILS = 5,   // the tree view's thumbnails are about to change
};

// The parameter of HINT_PICTURE_SIZE.
constexpr long PictureSizeParam(int width, int height)
{
    return static_cast<long>((static_cast<unsigned>(height) & 0xFFFFu) << 16 | (static_cast<unsigned>(width) & 0xFFFFu));
}
