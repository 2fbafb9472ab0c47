// A limit on the size of single allocations, for tests of what happens when memory is refused.
#pragma once

#include <cstddef>

// While one lives, every allocation through operator new larger than `largest` bytes, on
// any thread, throws std::bad_alloc.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
