// Planning the passes of a large picture.
#include "picturepasses.h"

#include <algorithm>
#include <cmath>

namespace {

// A side divided by `divisor`, rounded up, never 0.
int Reduced(int side, int divisor)
{
    return std::max(1, (side + divisor - 1) / divisor);
}

} // namespace

std::vector<PicturePass> PicturePasses(QSize size, bool antialias)
{
    const PicturePass exact{size, antialias, true};
    const long long samples = static_cast<long long>(size.width()) * size.height() * (antialias ? 4 : 1);
    if (size.isEmpty() || samples < kProgressiveSamples)
        return {exact};
    // One sample a pixel in the previews: an antialiased picture has four, so its previews may
    // have twice the sides for the same share of the work.
    const int coarse = antialias ? 8 : 16;
    const int finer = antialias ? 4 : 8;
    return {{QSize(Reduced(size.width(), coarse), Reduced(size.height(), coarse)), false, false},
            {QSize(Reduced(size.width(), finer), Reduced(size.height(), finer)), false, false},
            exact};
}
