// A limit on the size of single allocations, for tests of what happens when memory is refused.
#pragma once

#include <cstddef>

// While one lives, every allocation through operator new larger than `largest` bytes, on
// any thread, throws std::bad_alloc. Under AddressSanitizer and ThreadSanitizer, whose own
// operator new cannot be replaced, it does nothing: tests ask Available() and skip.
class AllocationLimit {
public:
    static bool Available();

    explicit AllocationLimit(std::size_t largest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
