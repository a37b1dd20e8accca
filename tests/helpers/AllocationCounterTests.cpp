#include "AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

// The zero-allocation tests are only as good as the counter: it must see what they guard against.
TEST (ScopedAllocationCounterTests, SeesHeapAllocationsOnItsThreadOnly)
{
    ScopedAllocationCounter counter;

    auto vector = std::make_unique<std::vector<float>> (100);
    juce::String text ("a string long enough to need the heap, whatever the implementation");
    text << juce::String (42);
    const auto afterOwnThread = counter.getCount();

    std::thread other ([] { auto* p = new int (3); delete p; });
    other.join();

    EXPECT_GE (afterOwnThread, 3u);
    EXPECT_LE (counter.getCount(), afterOwnThread + 1);   // the thread's own start-up may allocate here
}
