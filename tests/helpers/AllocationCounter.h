#pragma once

#include <cstddef>

/** Counts the heap calls made on the calling thread while an instance is alive: every block
    taken from or given back to the heap, whichever way in.

    The test binary puts itself in front of each entry point of the C library's heap: malloc,
    calloc, realloc, reallocarray, the aligned forms (posix_memalign, aligned_alloc, memalign,
    valloc, pvalloc) and free. Every form of operator new and delete ends in one of them, and so
    do the framework's containers, which call malloc and realloc directly. Under a sanitizer,
    which owns those entry points itself, its allocation and free hooks feed the count instead.

    Counters nest; each sees the calls made since it was constructed.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Heap calls (allocations, reallocations and frees of a block) made on this thread since
        construction. Freeing a null pointer does not count.
    */
    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
};
