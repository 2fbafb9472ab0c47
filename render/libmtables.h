// The tables that the four-lane exp, log and pow index (libmlanes.h).
#pragma once

#include <cstdint>

namespace libmtables {

extern const std::uint64_t kExpTable[256];
extern const double kLogTable[256];      // pairs: 1/c, log(c)
extern const double kPowLogTable[512];   // fours: 1/c, unused, log(c) high and low

} // namespace libmtables
