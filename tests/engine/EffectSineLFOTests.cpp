#include "engine/EffectLFOBank.h"
#include "engine/EffectSineLFO.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// The chorus's and the phaser's sine LFO against the framework's oscillator running std::sin
// into a cleared block: long runs through every binade the phase passes and many wraps, odd
// block lengths, held and ramping rates, and increments lying halfway between two phases.

namespace
{
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    /** The increment the LFO steps by at a held rate, worked out as it works it out. */
    float incrementOf (double sampleRate, float frequency)
    {
        return juce::MathConstants<float>::twoPi / (float) sampleRate * frequency;
    }

    /** The same for the effect nodes' LFO bank. */
    float bankIncrementOf (double sampleRate, float frequency)
    {
        return juce::MathConstants<float>::twoPi * frequency / (float) sampleRate;
    }

    /** A rate whose increment lies exactly halfway between two phases of the binade
        [2^(exponent - 1), 2^exponent), where a sum rounds by the phase's last bit; 0 if none
        was found among the candidates.
    */
    float halfwayRate (double sampleRate, int exponent, juce::Random& random, float (*increment) (double, float) = incrementOf)
    {
        const auto spacing = std::ldexp (1.0, exponent - 24);

        for (int attempt = 0; attempt < 2000000; ++attempt)
        {
            const auto frequency = 0.2f + random.nextFloat() * 40.0f;
            const auto units = (double) increment (sampleRate, frequency) / spacing;

            if (units - std::floor (units) == 0.5)
                return frequency;
        }

        return 0.0f;
    }

    struct LfoCase
    {
        double sampleRate;
        bool flushDenormals;
    };

    class EffectSineLFOBits  : public ::testing::TestWithParam<LfoCase> {};

    TEST_P (EffectSineLFOBits, GivesTheFrameworkOscillatorsBits)
    {
        const auto settings = GetParam();
        std::optional<juce::ScopedNoDenormals> noDenormals;

        if (settings.flushDenormals)
            noDenormals.emplace();

        constexpr int maximumBlock = 4096;
        const juce::dsp::ProcessSpec spec { settings.sampleRate, (juce::uint32) maximumBlock, 1 };
        juce::dsp::Oscillator<float> theirs ([] (float x) { return std::sin (x); });
        EffectSineLFO ours;
        theirs.prepare (spec);
        ours.prepare (settings.sampleRate);

        juce::Random random (0x51ce + (int) settings.sampleRate);
        std::vector<float> rates { 0.0f, 1.0e-6f, 0.01f, 1.0f, 7.3f, 99.99f, 0.5f, 3.0f };

        // halfway increments in the phase's three widest binades, found for this rate
        for (const auto exponent : { 1, 2, 3 })
        {
            const auto rate = halfwayRate (settings.sampleRate, exponent, random);
            ASSERT_GT (rate, 0.0f) << "no halfway rate for binade " << exponent;
            rates.push_back (rate);
            rates.push_back (rate);   // picked more often: the case that matters most
        }

        std::vector<float> expected (maximumBlock), actual (maximumBlock);
        int compared = 0;

        for (int block = 0; block < 1500; ++block)
        {
            // held for a while, then a jump (ramping over 50 ms), now and then a reset
            if (block % 12 == 0)
            {
                const auto rate = rates[(size_t) random.nextInt ((int) rates.size())];
                theirs.setFrequency (rate);
                ours.setFrequency (rate);
            }

            if (block % 257 == 200)
            {
                theirs.reset();
                ours.reset();
            }

            const auto n = random.nextInt (5) == 0 ? 1 + random.nextInt (8) : 1 + 2 * random.nextInt (maximumBlock / 2);
            std::fill (expected.begin(), expected.begin() + n, 0.0f);
            float* channels[] = { expected.data() };
            juce::dsp::AudioBlock<float> theirBlock (channels, 1, (size_t) n);
            theirs.process (juce::dsp::ProcessContextReplacing<float> (theirBlock));
            ours.process (actual.data(), n);

            for (int i = 0; i < n; ++i)
                ASSERT_EQ (bitsOf (expected[(size_t) i]), bitsOf (actual[(size_t) i]))
                    << "block " << block << ", sample " << i << " of " << n;

            compared += n;
        }

        EXPECT_GT (compared, 1000000);
    }

    INSTANTIATE_TEST_SUITE_P (Rates, EffectSineLFOBits, ::testing::Values (
        LfoCase { 44100.0, true }, LfoCase { 48000.0, true }, LfoCase { 96000.0, true },
        LfoCase { 48000.0, false }, LfoCase { 11025.0, true }, LfoCase { 192000.0, false }));

    // The bank's blocks against its own sample-by-sample steps, which follow the framework's
    // oscillators: every waveform, held and gliding rates, halfway increments, resets.
    TEST (EffectLFOBankBlocks, GiveTheSampleBySampleBits)
    {
        for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
        {
            juce::ScopedNoDenormals noDenormals;
            const juce::dsp::ProcessSpec spec { sampleRate, 4096, 2 };
            EffectLFOBank blocks, samples;
            blocks.prepare (spec);
            samples.prepare (spec);

            juce::Random random (0xba4c + (int) sampleRate);
            std::vector<float> rates { 0.0f, 1.0e-6f, 0.05f, 2.0f, 19.7f, 100.0f, 30000.0f };

            for (const auto exponent : { 1, 2, 3 })
            {
                const auto rate = halfwayRate (sampleRate, exponent, random, bankIncrementOf);
                ASSERT_GT (rate, 0.0f) << "no halfway rate for binade " << exponent;
                rates.insert (rates.end(), { rate, rate });
            }

            std::vector<float> values (64);

            for (int chunk = 0; chunk < 40000; ++chunk)
            {
                if (chunk % 97 == 0)
                {
                    const auto index = random.nextInt (EffectLFOBank::numWaveforms);
                    blocks.setSelectedIndex (index);
                    samples.setSelectedIndex (index);
                }

                if (chunk % 61 == 0)
                {
                    const auto rate = rates[(size_t) random.nextInt ((int) rates.size())];
                    blocks.setFrequency (rate);
                    samples.setFrequency (rate);
                }

                if (chunk % 5003 == 4000)
                {
                    blocks.reset();
                    samples.reset();
                }

                // the nodes take up to 64 at a time; odd lengths end their blocks
                const auto n = random.nextInt (4) == 0 ? 1 + 2 * random.nextInt (32) : 64;
                blocks.processBlock (values.data(), n);

                for (int i = 0; i < n; ++i)
                {
                    const auto expected = samples.processSample();
                    ASSERT_EQ (bitsOf (expected), bitsOf (values[(size_t) i]))
                        << "rate " << sampleRate << ", chunk " << chunk << ", sample " << i;
                }
            }
        }
    }
}
