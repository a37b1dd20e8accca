#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// The finite check adds its terms many at a time; one non-finite sample anywhere in either
// channel, in the vector body or the tail, must still silence the mixed block. The clip skips
// groups within range; it must clip and record exactly what a sample-by-sample clip does.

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

    TEST (FiniteCheck, TheClipMatchesTheSampleBySampleClip)
    {
        constexpr double rate = 48000.0;
        constexpr int longest = 301;

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (rate, longest);
        processor.prepareToPlay (rate, longest);

        // fully wet at unit volume: the mix hands the out node through unchanged
        TestHelpers::setParameter (processor, "volumegen", 1.0f);
        inside.effectParameterValues()[EffectParam::effectDryWet]->store (1.0f);

        juce::Random random (3);
        const float edges[] = { 1.0f, -1.0f, std::nextafter (1.0f, 2.0f), std::nextafter (-1.0f, -2.0f), 0.0f, -0.0f };

        for (int block = 0; block < 40; ++block)
        {
            const auto length = block == 0 ? longest : 1 + random.nextInt (longest);
            inside.currentBlockLength() = length;
            inside.numChannelsInUse() = 2;
            inside.nodeBuffers()[EffectNode::in].clear();

            auto& outNode = inside.nodeBuffers()[EffectNode::out];
            juce::AudioBuffer<float> expected (2, length);
            float expectedOvershoot = 0.0f;

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int i = 0; i < length; ++i)
                {
                    // mostly in range, so that whole groups are skipped and single samples are not
                    const auto pick = random.nextInt (20);
                    const auto x = pick == 0 ? edges[(size_t) random.nextInt ((int) std::size (edges))]
                                 : pick == 1 ? (random.nextFloat() - 0.5f) * 5.0f
                                             : (random.nextFloat() - 0.5f) * 1.9f;
                    outNode.setSample (channel, i, x);

                    const double s = x;
                    auto clipped = x;

                    if (s < -1.0)
                    {
                        expectedOvershoot = juce::jmax (expectedOvershoot, (float) (-1.0 - s));
                        clipped = -1.0f;
                    }
                    else if (s > 1.0)
                    {
                        expectedOvershoot = juce::jmax (expectedOvershoot, (float) (s - 1.0));
                        clipped = 1.0f;
                    }

                    expected.setSample (channel, i, clipped);
                }
            }

            inside.clipLevel().store (0.0f);
            juce::AudioBuffer<float> buffer (2, length);
            inside.mixAndClip (buffer);

            if (block == 0)
                continue;   // the mix and volume ramps settle from their start

            EXPECT_EQ (inside.clipLevel().load(), expectedOvershoot) << "block " << block;

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (std::memcmp (expected.getReadPointer (channel) + i, buffer.getReadPointer (channel) + i, sizeof (float)), 0)
                        << "block " << block << ", channel " << channel << ", sample " << i << ": "
                        << expected.getSample (channel, i) << " vs " << buffer.getSample (channel, i);
        }
    }
}
