// The sides of pictures: 1 to 4096 pixels, for every size the program takes in.
#pragma once

#include <algorithm>

inline constexpr int kMaxPictureSide = 4096;

// A side as the settings store it, capped: 4096 or more, taken as unsigned (so any negative
// value too), is 4096. Smaller sides stay as they are, 0 included, for a check to refuse.
constexpr int CapPictureSide(int side)
{
    return static_cast<unsigned>(side) >= static_cast<unsigned>(kMaxPictureSide) ? kMaxPictureSide : side;
}

// A side that a picture is made at: capped as above, and 0, which cannot hold a picture, is 1.
constexpr int LimitPictureSide(int side)
{
    return std::max(CapPictureSide(side), 1);
}
