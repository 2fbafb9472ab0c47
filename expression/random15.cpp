// Seeding of the random source from the clock.
#include "random15.h"

#include <ctime>

void Random15::SeedFromTime()
{
    Seed(static_cast<std::uint32_t>(std::time(nullptr)));
}
