// The sides of pictures as the settings give them: capped at 4096, and 0 made 1 where a picture is made.
#include "pictureside.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(PictureSide, CappedAt4096AsUnsignedAndAtLeastOneWhereAPictureIsMade)
{
    struct {
        int side;
        int capped;
        int limited;
    } const cases[] = {
        {1, 1, 1},          {100, 100, 100},    {4095, 4095, 4095}, {4096, 4096, 4096},
        {4097, 4096, 4096}, {INT_MAX, 4096, 4096},
        {0, 0, 1},                                // no picture has a side of 0
        {-1, 4096, 4096},   {INT_MIN, 4096, 4096}, // negative sides read as unsigned are huge
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CapPictureSide(c.side), c.capped) << c.side;
        EXPECT_EQ(LimitPictureSide(c.side), c.limited) << c.side;
    }
}

} // namespace
