// The render tests' operator new and delete, which refuse large allocations while a limit is set.
#include "allocationlimit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESU_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESU_SANITIZED_ALLOCATOR 1
#endif
#endif

#ifdef TESU_SANITIZED_ALLOCATOR

bool AllocationLimit::Available()
{
    return false;
}

AllocationLimit::AllocationLimit(std::size_t) {}
AllocationLimit::~AllocationLimit() = default;

#else

namespace {

// SIZE_MAX stands for no limit, since no size can be greater than it.
std::atomic<std::size_t> g_largest{SIZE_MAX};

void* Allocate(std::size_t size)
{
    // A request of just the limit's size still passes; only a larger one is refused.
    if (size > g_largest.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    // malloc may answer a size of zero with null, which would be taken for exhausted memory here,
    // so one byte is asked for instead.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

bool AllocationLimit::Available()
{
    return true;
}

AllocationLimit::AllocationLimit(std::size_t largest)
{
    g_largest.store(largest);
}

AllocationLimit::~AllocationLimit()
{
    // Goes back to no limit, not to an earlier one, so limits are not to be nested.
    g_largest.store(SIZE_MAX);
}

// Replaced as a set: what malloc gave must go back through free.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

#endif
