// Fuzz target: trees that the reader accepts render to the same bytes on both engines.
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!CheckEnginesAgree(std::string_view(reinterpret_cast<const char*>(data), size)))
        std::abort();
    return 0;
}
