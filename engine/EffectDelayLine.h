#pragma once

#include "EffectLanes.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

//==============================================================================
/**
    The two-channel, linearly interpolated delay line of the "Delay" node. Pushing, setting
    the delay and popping give exactly what juce::dsp::DelayLine<float, Linear> gives for the
    same calls; the positions step without a division and each channel keeps a copy of its
    first position past its end, so the two interpolated neighbours are always adjacent. The
    channels lie side by side at each position, so that while their positions are together
    both can be pushed and popped at once.

    The constructor allocates; everything else is real-time safe.
*/
class EffectDelayLine
{
public:
    static constexpr int numChannels = 2;

    /** Holds delays of 0 .. maximumDelayInSamples (at least 3) samples, cleared.
        Allocates: never call from the audio thread.
    */
    explicit EffectDelayLine (int maximumDelayInSamples)
        : totalSize (juce::jmax (4, maximumDelayInSamples + 1))
    {
        buffer.assign (((size_t) totalSize + 1) * numChannels, 0.0f);
    }

    int getMaximumDelayInSamples() const noexcept   { return totalSize - 1; }

    /** Clears both channels and puts their positions back at the start. */
    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);

        for (int channel = 0; channel < numChannels; ++channel)
            writePos[channel] = readPos[channel] = 0;
    }

    /** The delay of both channels, limited to 0 .. getMaximumDelayInSamples(). */
    void setDelay (float newDelayInSamples) noexcept
    {
        delay = juce::jlimit (0.0f, (float) getMaximumDelayInSamples(), newDelayInSamples);
        delayInt = (int) std::floor (delay);
        delayFrac = delay - (float) delayInt;
    }

    /** Writes one sample of a channel (0 or 1) and moves its write position on. */
    void pushSample (int channel, float sample) noexcept
    {
        auto* data = buffer.data() + channel;
        auto& w = writePos[channel];
        data[numChannels * w] = sample;

        if (w == 0)
            data[numChannels * totalSize] = sample;

        w = w == 0 ? totalSize - 1 : w - 1;
    }

    /** Reads a channel (0 or 1) at the delay set last and moves its read position on. */
    float popSample (int channel) noexcept
    {
        const auto* data = buffer.data() + channel;
        auto& r = readPos[channel];
        auto index = r + delayInt;

        if (index >= totalSize)
            index -= totalSize;

        const auto value1 = data[numChannels * index];
        const auto value2 = data[numChannels * (index + 1)];
        r = r == 0 ? totalSize - 1 : r - 1;

        return value1 + delayFrac * (value2 - value1);
    }

    /** True while both channels stand at the same positions, as they do unless one channel
        was pushed or popped without the other.
    */
    bool channelsTogether() const noexcept
    {
        return writePos[0] == writePos[1] && readPos[0] == readPos[1];
    }

    /** Lanes 0 and 1 pushed to channels 0 and 1, then both popped: what pushSample (0),
        popSample (0), pushSample (1) and popSample (1) give. Only while channelsTogether().
    */
    FloatLanes pushAndPopBoth (FloatLanes samples) noexcept
    {
        jassert (channelsTogether());
        auto* data = buffer.data();
        auto& w = writePos[0];
        samples.storePair (data + numChannels * w);

        if (w == 0)
            samples.storePair (data + numChannels * totalSize);

        w = writePos[1] = (w == 0 ? totalSize - 1 : w - 1);

        auto& r = readPos[0];
        auto index = r + delayInt;

        if (index >= totalSize)
            index -= totalSize;

        const auto value1 = FloatLanes::loadPair (data + numChannels * index);
        const auto value2 = FloatLanes::loadPair (data + numChannels * (index + 1));
        r = readPos[1] = (r == 0 ? totalSize - 1 : r - 1);

        return value1 + FloatLanes::broadcast (delayFrac) * (value2 - value1);
    }

private:
    //==============================================================================
    std::vector<float> buffer;   // channel 0 and channel 1 side by side at each position
    int totalSize;
    int writePos[numChannels] {}, readPos[numChannels] {};
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};
