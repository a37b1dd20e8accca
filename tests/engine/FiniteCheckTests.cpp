#include "helpers/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <limits>

// The finite check adds its terms many at a time; one non-finite sample anywhere in either
// channel, in the vector body or the tail, must still silence the mixed block.

namespace
{
    TEST (FiniteCheck, OneNonFiniteSampleAnywhereSilencesTheMix)
    {
        constexpr double rate = 48000.0;
        constexpr int longest = 67;
        const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (rate, longest);
        processor.prepareToPlay (rate, longest);

        auto mixWith = [&] (int length, int badChannel, int badIndex, float badValue)
        {
            inside.currentBlockLength() = length;
            inside.numChannelsInUse() = 2;

            auto& outNode = inside.nodeBuffers()[EffectNode::out];
            inside.nodeBuffers()[EffectNode::in].clear();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    outNode.setSample (channel, i, 0.25f);

            if (badChannel >= 0)
                outNode.setSample (badChannel, badIndex, badValue);

            juce::AudioBuffer<float> buffer (2, length);
            inside.mixAndClip (buffer);
            return buffer.getMagnitude (0, length);
        };

        mixWith (longest, -1, 0, 0.0f);   // the mix and volume ramps settle from their start

        for (const auto length : { 1, 15, 16, 17, 31, 32, 33, 67 })
        {
            // a healthy block mixes to something, so silence below means the check fired
            ASSERT_GT (mixWith (length, -1, 0, 0.0f), 0.0f) << length;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    for (const auto bad : badValues)
                        ASSERT_EQ (mixWith (length, channel, i, bad), 0.0f) << "length " << length << ", channel " << channel << ", index " << i << ", " << bad;
        }
    }
}
