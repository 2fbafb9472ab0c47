// Fuzz target: any bytes through the ".tesu" reader; what loads writes back and loads again the same.
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzExpression first;
    if (!first.Load(text))
        return 0;
    const std::string written = first.Save();
    FuzzExpression second;
    if (!second.Load(written)) {
        // Only a picture name that grew past the format's limit when it was made full may
        // fail to load again.
        if (!first.LongPictureName())
            std::abort();
        return 0;
    }
    if (second.Save() != written)
        std::abort();
    return 0;
}
