// The passes that show a large picture: coarse previews first, each a small part of the work,
// then the picture itself.
#pragma once

#include <QSize>

#include <vector>

struct PicturePass {
    QSize size;            // the size it is calculated at
    bool antialias = false;
    bool exact = false;    // the picture itself (the last pass); previews are only shown
};

// A picture of fewer samples than this is calculated in one pass: it is on the screen soon.
inline constexpr long long kProgressiveSamples = 1'000'000;

// The passes for a picture of `size`: the picture alone when it is small; else a preview of at
// most 1/256 of its samples, then one of at most 1/64, then the picture, so that the previews
// add about 2 % to the work of the picture (and a fixed cost of two small jobs).
std::vector<PicturePass> PicturePasses(QSize size, bool antialias);
