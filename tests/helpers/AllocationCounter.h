#pragma once

#include <atomic>
#include <cstddef>

/** Counts calls of the global operator new made on the calling thread while an instance is
    alive. The test binary replaces operator new to feed it.
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Allocations made on this thread since construction. */
    std::size_t getCount() const noexcept;

private:
    std::size_t startCount;
};
