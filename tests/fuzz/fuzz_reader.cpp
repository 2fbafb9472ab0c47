// Fuzz target: any bytes through the ".tesu" reader; what loads writes back and loads again the same.
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckReaderRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return 0;
}
