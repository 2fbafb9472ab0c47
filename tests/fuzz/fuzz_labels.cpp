// Fuzz target: any bytes as a tree label and as a parameter list; what reads writes back
// to a label that reads the same.
#include "labelcheck.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckLabelRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return 0;
}
