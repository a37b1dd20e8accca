#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

//==============================================================================
/**
    The two-channel, linearly interpolated delay line of the "Delay" node. Pushing, setting
    the delay and popping give exactly what juce::dsp::DelayLine<float, Linear> gives for the
    same calls; the positions step without a division and each channel keeps a copy of its
    first position past its end, so the two interpolated neighbours are always adjacent.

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
        for (auto& channel : buffers)
            channel.assign ((size_t) totalSize + 1, 0.0f);
    }

    int getMaximumDelayInSamples() const noexcept   { return totalSize - 1; }

    /** Clears both channels and puts their positions back at the start. */
    void reset() noexcept
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            std::fill (buffers[channel].begin(), buffers[channel].end(), 0.0f);
            writePos[channel] = readPos[channel] = 0;
        }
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
        auto* data = buffers[channel].data();
        auto& w = writePos[channel];
        data[w] = sample;

        if (w == 0)
            data[totalSize] = sample;

        w = w == 0 ? totalSize - 1 : w - 1;
    }

    /** Reads a channel (0 or 1) at the delay set last and moves its read position on. */
    float popSample (int channel) noexcept
    {
        const auto* data = buffers[channel].data();
        auto& r = readPos[channel];
        auto index = r + delayInt;

        if (index >= totalSize)
            index -= totalSize;

        const auto value1 = data[index];
        const auto value2 = data[index + 1];
        r = r == 0 ? totalSize - 1 : r - 1;

        return value1 + delayFrac * (value2 - value1);
    }

private:
    //==============================================================================
    std::vector<float> buffers[numChannels];
    int totalSize;
    int writePos[numChannels] {}, readPos[numChannels] {};
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0;
};
