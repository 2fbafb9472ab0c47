// The choice of vector width, made once from what the processor has.
#include "widevectors.h"

#include <atomic>

namespace {

std::atomic<bool> g_allowed{true};

} // namespace

bool ProcessorHasWideVectors()
{
#if defined(__x86_64__) || defined(__i386__)
    // Processors with AVX2 have FMA as well; the wide loops' remainder needs both.
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

bool WideVectorsInUse()
{
    return g_allowed.load(std::memory_order_relaxed) && ProcessorHasWideVectors();
}

void AllowWideVectors(bool allowed)
{
    g_allowed.store(allowed, std::memory_order_relaxed);
}
