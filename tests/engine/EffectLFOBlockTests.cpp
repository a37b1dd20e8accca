#include "engine/EffectLFOBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// An effect LFO's blocks against its own sample-at-a-time steps, bit for bit, while its rate
// glides and holds and its waveform switches, at block lengths from 1 to 4096.

namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    TEST (EffectLFOBlocks, GiveTheSampleBySampleBits)
    {
        constexpr int lengths[] = { 1, 4096, 7, 64, 4095, 2, 2400, 63, 65, 1, 3, 1000 };
        const float rates[] = { 0.0f, 0.5f, 40.0f, 1000.0f, 23999.0f, 2.0f };

        for (int waveform = 0; waveform < EffectLFOBank::numWaveforms; ++waveform)
        {
            EffectLFOBank byBlock, bySample;
            const juce::dsp::ProcessSpec spec { 48000.0, 4096, 2 };
            byBlock.prepare (spec);
            bySample.prepare (spec);

            juce::Random random (waveform + 1);
            std::vector<float> block (4096);

            for (int b = 0; b < 72; ++b)
            {
                // a new rate every fourth block, glides that end inside a block included
                if (b % 4 == 0)
                {
                    const auto rate = rates[(size_t) random.nextInt ((int) std::size (rates))];
                    byBlock.setFrequency (rate);
                    bySample.setFrequency (rate);
                }

                // now and then another waveform runs for a block, the rest of the time this one
                const auto selected = b % 9 == 8 ? (waveform + 1) % EffectLFOBank::numWaveforms : waveform;
                byBlock.setSelectedIndex (selected);
                bySample.setSelectedIndex (selected);

                const auto length = lengths[(size_t) b % std::size (lengths)];
                byBlock.processBlock (block.data(), length);

                for (int i = 0; i < length; ++i)
                {
                    const auto expected = bySample.processSample();
                    ASSERT_EQ (bitsOf (expected), bitsOf (block[(size_t) i]))
                        << "waveform " << selected << ", block " << b << " of " << length << ", sample " << i
                        << ": " << expected << " vs " << block[(size_t) i];
                }
            }
        }
    }
}
