#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

/** Writes a smoother's next numSamples values: the same sequence as that many getNextValue()
    calls, with the settled stretch filled at once. Audio thread; allocates nothing.
*/
template <typename SmoothedValueType, typename FloatType>
void fillSmoothedRun (SmoothedValueType& smoother, FloatType* values, int numSamples) noexcept
{
    int i = 0;

    for (; i < numSamples && smoother.isSmoothing(); ++i)
        values[i] = smoother.getNextValue();

    // once settled, each call gives the target
    std::fill (values + i, values + juce::jmax (i, numSamples), smoother.getTargetValue());
}
