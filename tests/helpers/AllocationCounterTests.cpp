/*
 * Proves that the counter notices the heap traffic other tests rely on it to catch. A table pairs
 * ways to allocate with their matching release, and one loop runs them all; the remaining tests
 * cover growth by realloc, a framework container, other threads and nesting. Most checks are lower
 * bounds, since one expression may make several heap calls.
 */
#include "AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <new>
#include <thread>

// The zero-allocation tests are only as good as the counter: it must see what they guard against.

namespace
{
    /** Keeps the compiler from removing an allocation whose result nothing uses. */
    void escape (void* pointer)
    {
        // Emits no instruction, but tells the compiler that the pointer is used and memory may be
        // read or changed, so the allocation behind it has to happen.
        asm volatile ("" : : "g" (pointer) : "memory");
    }

    // Plain function pointers, which lambdas without captures convert to, so calling through the
    // table adds no heap call of its own.
    struct EntryPoint
    {
        const char* name;
        void* (*allocate)();
        void (*release) (void*);
    };

    void releaseWithFree (void* p)   { std::free (p); }

    // Aligned more strictly than ordinary new usually guarantees, which makes the compiler choose
    // the aligned forms of new and delete.
    struct alignas (64) Aligned { char bytes[64]; };

    const EntryPoint entryPoints[]
    {
        { "malloc",         [] { return std::malloc (40); }, releaseWithFree },
        { "calloc",         [] { return std::calloc (5, 8); }, releaseWithFree },
        { "realloc of null", [] { return std::realloc (nullptr, 40); }, releaseWithFree },
        { "reallocarray",   [] { return reallocarray (nullptr, 5, 8); }, releaseWithFree },
        { "posix_memalign", []
            {
                void* p = nullptr;
                // A failure becomes null, which the loop's ASSERT_NE reports.
                return posix_memalign (&p, 64, 40) == 0 ? p : nullptr;
            }, releaseWithFree },
        { "aligned_alloc",  [] { return aligned_alloc (64, 128); }, releaseWithFree },
        { "memalign",       [] { return memalign (64, 40); }, releaseWithFree },
        { "valloc",         [] { return valloc (40); }, releaseWithFree },
        { "operator new",   [] { return static_cast<void*> (new int (3)); },
                            [] (void* p) { delete static_cast<int*> (p); } },
        { "operator new[]", [] { return static_cast<void*> (new int[10]); },
                            [] (void* p) { delete[] static_cast<int*> (p); } },
        { "nothrow new",    [] { return static_cast<void*> (new (std::nothrow) int (3)); },
                            [] (void* p) { delete static_cast<int*> (p); } },
        { "aligned new",    [] { return static_cast<void*> (new Aligned()); },
                            [] (void* p) { delete static_cast<Aligned*> (p); } },
        { "aligned new[]",  [] { return static_cast<void*> (new Aligned[3]); },
                            [] (void* p) { delete[] static_cast<Aligned*> (p); } },
    };
}

TEST (ScopedAllocationCounterTests, SeesEveryHeapEntryPointAndEveryFree)
{
    for (const auto& entry : entryPoints)
    {
        SCOPED_TRACE (entry.name);
        // Built anew for each row, after the trace, so that storage the trace may take is not
        // counted.
        ScopedAllocationCounter counter;

        auto* block = entry.allocate();
        escape (block);
        ASSERT_NE (block, nullptr);
        const auto afterAllocation = counter.getCount();

        entry.release (block);

        EXPECT_GE (afterAllocation, 1u);
        // Compared with the reading taken after the allocation, so a release that went unseen
        // fails even if allocating made several calls.
        EXPECT_GT (counter.getCount(), afterAllocation);
    }
}

TEST (ScopedAllocationCounterTests, SeesAReallocationThatGrowsABlock)
{
    auto* block = std::malloc (16);
    escape (block);

    // Starts after the malloc, so only the growth from 16 bytes to 1 MiB can satisfy the check.
    ScopedAllocationCounter counter;
    block = std::realloc (block, 1 << 20);
    escape (block);
    EXPECT_GE (counter.getCount(), 1u);

    std::free (block);
}

TEST (ScopedAllocationCounterTests, SeesTheFrameworksContainersWhichCallMallocDirectly)
{
    // An emptied juce::Array gives its storage back, so the next add takes it from the heap
    // again: the pattern that makes the framework's voice takeover allocate.
    juce::Array<void*> array;
    // Reserved before counting starts, so that clear() has storage to give back.
    array.ensureStorageAllocated (8);

    ScopedAllocationCounter counter;
    array.clear();
    array.add (&array);
    escape (array.data());

    EXPECT_GE (counter.getCount(), 2u);   // the free in clear and the malloc in add
}

TEST (ScopedAllocationCounterTests, CountsOnlyItsOwnThreadAndNothingWhenNothingHappens)
{
    ScopedAllocationCounter counter;

    // nothing: no count
    int onTheStack[16] {};
    escape (onTheStack);
    EXPECT_EQ (counter.getCount(), 0u);

    auto vector = std::make_unique<std::vector<float>> (100);
    juce::String text ("a string long enough to need the heap, whatever the implementation");
    text << juce::String (42);
    const auto afterOwnThread = counter.getCount();

    std::thread other ([]
    {
        for (int i = 0; i < 100; ++i)
        {
            auto* p = new int (i);
            escape (p);
            delete p;
        }
    });
    // Joined before the count is read, so all 200 calls of the other thread have happened by then;
    // leaking into this count, they would far exceed the allowance of 2.
    other.join();

    // One call for the vector object, one for its 100 floats and at least one for the text.
    EXPECT_GE (afterOwnThread, 3u);
    EXPECT_LE (counter.getCount(), afterOwnThread + 2);   // the thread's own start-up may allocate here
}

TEST (ScopedAllocationCounterTests, NestedCountersEachCountFromTheirOwnStart)
{
    ScopedAllocationCounter outer;
    auto first = std::make_unique<int> (1);
    escape (first.get());

    ScopedAllocationCounter inner;
    EXPECT_EQ (inner.getCount(), 0u);
    auto second = std::make_unique<int> (2);
    escape (second.get());

    EXPECT_GE (inner.getCount(), 1u);
    // The extra one is the first allocation, made before the inner counter existed.
    EXPECT_GE (outer.getCount(), inner.getCount() + 1);
}
