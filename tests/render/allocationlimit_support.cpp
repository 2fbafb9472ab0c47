// The render tests' operator new and delete, which refuse large allocations while a limit is set.
#include "allocationlimit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_largest{SIZE_MAX};

void* Allocate(std::size_t size)
{
    if (size > g_largest.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

AllocationLimit::AllocationLimit(std::size_t largest)
{
    g_largest.store(largest);
}

AllocationLimit::~AllocationLimit()
{
    g_largest.store(SIZE_MAX);
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
