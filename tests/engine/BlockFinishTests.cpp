/*
 * Feeds two processors the same gains, state and node buffers block after block, runs finishBlock
 * on one and the three separate stages on the other, and compares the results bit for bit. Neither
 * processor is reset between blocks, so a slip in carried state can also surface in a later block.
 * The second test calls mixAndClipHeld directly and checks its sums against a plain loop. Inputs
 * come from generators with fixed seeds, so a failing block comes back on the next run.
 */
#include "helpers/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// The end of a block, mix, master volume, finite check, clip, visualisers and meters, takes
// fewer passes where the gains hold. Whatever the gains, lengths and samples, it must leave
// the bits the separate stages leave: the output, the clip flash, the meters, the scope and
// the spectrum feed.

namespace
{
    // Comparing bits is stricter than ==, which takes -0.0 and 0.0 as equal, and also allows for
    // NaN, which == finds unequal even to itself. memcpy reads the representation without breaking
    // the aliasing rules.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    struct Side
    {
        Side()
        {
            // prepareToPlay does not by itself update what getSampleRate() and getBlockSize()
            // return, so the details are set first.
            processor.setRateAndBufferSizeDetails (48000.0, longest);
            processor.prepareToPlay (48000.0, longest);
        }

        // Writes the raw atomics directly, so the gains skip the parameters' ranges and snapping:
        // -0.25 and 1.0e-30 arrive as they are.
        void setGains (float mix, float volume)
        {
            inside.effectParameterValues()[EffectParam::effectDryWet]->store (mix);
            processor.valueTreeState.getRawParameterValue ("volumegen")->store (volume);
        }

        // The block size both processors are prepared for, so no length used below may exceed it.
        static constexpr int longest = 4096;
        _velunSynthAudioProcessor processor;
        // Constructed from processor, so it has to be declared after it.
        ProcessorTestAccess inside { processor };
    };

    float pickSample (juce::Random& random)
    {
        // Six of the sixteen draws give edge values; the other ten fall to the default, which
        // stays within 0.9 of zero.
        switch (random.nextInt (16))
        {
            case 0:  return -0.0f;
            case 1:  return 0.0f;
            case 2:  return (random.nextBool() ? 1.0e-40f : -1.0e-40f);   // subnormal
            case 3:  return (random.nextFloat() - 0.5f) * 6.0f;           // well beyond full scale
            case 4:  return random.nextBool() ? 1.0f : -1.0f;
            // The nearest floats beyond full scale, about 1.00000012 in size. With the exact 1 and
            // -1 of case 4 they test both sides of the clip limit.
            case 5:  return random.nextBool() ? std::nextafter (1.0f, 2.0f) : std::nextafter (-1.0f, -2.0f);
            default: return (random.nextFloat() - 0.5f) * 1.8f;
        }
    }

    TEST (BlockFinish, TheFewerPassesLeaveWhatTheSeparateStagesLeave)
    {
        Side fused, separate;
        juce::Random random (23);

        // 0 and 1 exactly, where the framework clears or copies instead of scaling, and others
        const float gains[] = { 0.0f, -0.0f, 1.0f, 0.5f, 0.3f, 1.0e-30f, 0.999999f, 1.5f, -0.25f };
        // Mostly powers of two and their neighbours, so that a loop working in groups meets full
        // groups, remainders and blocks shorter than one group.
        const int lengths[] = { 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 100, 511, 512, 1023, 1024, 1025, 4095, 4096 };
        // 3.0e38f is finite but close to the largest float, about 3.4e38, so a gain of 1.5 takes
        // it to infinity. The bad value can thus arise during the mix as well as arrive from a
        // node.
        const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(), 3.0e38f };

        float mix = 0.5f, volume = 0.8f;

        for (int block = 0; block < 600; ++block)
        {
            // the gains mostly held, so that they settle; now and then one moves
            if (block % 7 == 0)
            {
                const auto pickGain = [&] { return random.nextBool() ? gains[(size_t) random.nextInt ((int) std::size (gains))]
                                                                    : random.nextFloat(); };

                // One gain is redrawn while the other holds, so the blocks include ones where a
                // single gain is on the move.
                if (random.nextBool())
                    mix = pickGain();
                else
                    volume = pickGain();
            }

            const auto length = random.nextInt (3) == 0 ? 1 + random.nextInt (Side::longest)
                                                        : lengths[(size_t) random.nextInt ((int) std::size (lengths))];
            const auto numChannels = random.nextInt (10) == 0 ? 1 : 2;
            const auto hasBadSample = random.nextInt (12) == 0;
            const auto badChannel = random.nextInt (2), badIndex = random.nextInt (length);
            const auto badValue = badValues[(size_t) random.nextInt ((int) std::size (badValues))];
            // Half the blocks start with some clip level already showing, so what happens to an
            // old level is compared as well as a new clip.
            const auto clipStart = random.nextBool() ? 0.0f : random.nextFloat();
            const auto spectrumIsTaken = random.nextInt (4) == 0;

            // Kept apart from the node buffers, so both sides start from the same input even if a
            // stage writes to its own node buffers.
            juce::AudioBuffer<float> samples[2] { { 2, length }, { 2, length } };   // "In", then "Out"

            for (auto& nodeSamples : samples)
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        nodeSamples.setSample (channel, i, pickSample (random));

            if (hasBadSample)
                samples[random.nextInt (2)].setSample (badChannel, badIndex, badValue);

            juce::AudioBuffer<float> outputs[2] { { 2, length }, { 2, length } };

            for (int side = 0; side < 2; ++side)
            {
                auto& s = side == 0 ? fused : separate;
                s.setGains (mix, volume);
                s.inside.currentBlockLength() = length;
                s.inside.numChannelsInUse() = numChannels;
                s.inside.clipLevel().store (clipStart);

                // Lowers the flag as a reader that has taken the spectrum would. In the other
                // three blocks of four it stays as the last block left it, so both cases occur.
                if (spectrumIsTaken)
                    s.inside.nextFFTBlockReady().store (false);

                s.inside.nodeBuffers()[EffectNode::in].copyFrom (0, 0, samples[0], 0, 0, length);
                s.inside.nodeBuffers()[EffectNode::in].copyFrom (1, 0, samples[0], 1, 0, length);
                s.inside.nodeBuffers()[EffectNode::out].copyFrom (0, 0, samples[1], 0, 0, length);
                s.inside.nodeBuffers()[EffectNode::out].copyFrom (1, 0, samples[1], 1, 0, length);

                // as the network leaves it
                auto& buffer = outputs[side];
                buffer.clear();

                if (side == 0)
                {
                    s.inside.finishBlock (buffer);
                }
                else
                {
                    // The order matters: the visualisers and the meters are given the buffer that
                    // mixAndClip has filled.
                    s.inside.mixAndClip (buffer);
                    s.inside.feedVisualisers (buffer);
                    s.inside.updateMeters (buffer);
                }
            }

            const auto where = [&] { return "block " + std::to_string (block) + ", length " + std::to_string (length)
                                            + ", mix " + std::to_string (mix) + ", volume " + std::to_string (volume); };

            // JUCE skips work on a buffer marked as cleared, so a wrong mark could alter later
            // processing even where the samples agree.
            ASSERT_EQ (outputs[0].hasBeenCleared(), outputs[1].hasBeenCleared()) << where();

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (bitsOf (outputs[0].getSample (channel, i)), bitsOf (outputs[1].getSample (channel, i)))
                        << where() << ", channel " << channel << ", sample " << i;

            ASSERT_EQ (bitsOf (fused.inside.clipLevel().load()), bitsOf (separate.inside.clipLevel().load())) << where();

            for (int channel = 0; channel < 2; ++channel)
                ASSERT_EQ (bitsOf (fused.inside.levelMeterValues()[channel].load()),
                           bitsOf (separate.inside.levelMeterValues()[channel].load())) << where() << ", meter " << channel;

            // Checked before the contents, since a different write position would shift the slots
            // and make the messages below misleading.
            ASSERT_EQ (fused.inside.scopeWriteIndex(), separate.inside.scopeWriteIndex()) << where();

            for (size_t k = 0; k < fused.inside.scopeSnapshot().size(); ++k)
                ASSERT_EQ (bitsOf (fused.inside.scopeSnapshot()[k].load()), bitsOf (separate.inside.scopeSnapshot()[k].load()))
                    << where() << ", scope " << k;

            ASSERT_EQ (fused.inside.nextFFTBlockReady().load(), separate.inside.nextFFTBlockReady().load()) << where();
            // Compares bytes, so NaN and signed zeros are treated as bitsOf treats them.
            ASSERT_EQ (std::memcmp (fused.inside.fftData(), separate.inside.fftData(), sizeof (float) * 2048), 0) << where();
        }
    }

    TEST (BlockFinish, TheMetersSumsAreThoseOfTheClippedBlockAddedInOrder)
    {
        // The meters show a float of the sums, which hides most rounding slips; the sums
        // themselves must be the plain running sums in double of the clipped samples.
        Side side;
        juce::Random random (29);
        side.setGains (0.7f, 0.9f);

        for (const auto length : { 1, 3, 4, 5, 8, 63, 64, 65, 512, 4093, 4096 })
        {
            for (int round = 0; round < 2; ++round)   // the first settles the held gains
            {
                side.inside.currentBlockLength() = length;
                side.inside.numChannelsInUse() = 2;

                // Three times the usual size: an ordinary draw of 0.9 becomes 2.7, so many samples
                // go beyond full scale and the sums depend on the clip.
                for (auto node : { EffectNode::in, EffectNode::out })
                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < length; ++i)
                            side.inside.nodeBuffers()[(size_t) node].setSample (channel, i, pickSample (random) * 3.0f);

                juce::AudioBuffer<float> buffer (2, length);
                buffer.clear();
                double sums[2] {};

                if (round == 0)
                {
                    side.inside.finishBlock (buffer);
                    continue;
                }

                // Called directly because finishBlock does not hand out the sums. The test needs
                // true here, which rests on round 0 having run with the same gains.
                ASSERT_TRUE (side.inside.mixAndClipHeld (buffer, sums)) << length;

                for (int channel = 0; channel < 2; ++channel)
                {
                    double expected = 0.0;

                    for (int i = 0; i < length; ++i)
                    {
                        // Widened before it is squared: the product of two 24-bit significands
                        // fits the 53 bits of a double, so the square is exact and rounding enters
                        // only in the addition.
                        const double x = buffer.getSample (channel, i);
                        ASSERT_LE (std::abs (x), 1.0) << "clipped, length " << length;
                        // Added strictly in sample order. Floating-point addition is not
                        // associative, so separate partial sums joined at the end could differ in
                        // the last bits.
                        expected += x * x;
                    }

                    ASSERT_EQ (std::memcmp (&expected, &sums[channel], sizeof (double)), 0)
                        << "length " << length << ", channel " << channel << ": " << expected << " vs " << sums[channel];
                }
            }
        }
    }
}
