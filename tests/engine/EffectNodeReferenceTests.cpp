/*
 * Feeds the same parameter values and generated signal to the processor's effect nodes and to
 * per-sample reference versions of them, then compares the outputs as bit patterns. A test builds
 * one processor, copies its parameter values into a plain array, and for each block writes the
 * input to both sides, runs the reference in place on its own buffers and calls the node through
 * the effect catalogue. References and nodes carry rings, filters, ramps and LFO phase from block
 * to block, so both must see the same blocks in the same order, and a difference in one block can
 * surface in a later one.
 */
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

// The "Distortion" and "Decimator" nodes against the plain per-sample code they were first
// written as, kept here as the reference: the same parameters and signal must give the same
// bits, block after block, whatever the block lengths and the channels in use.

namespace
{
    constexpr double testRate = 48000.0;
    constexpr int maximumBlock = 512;
    // The test walks this list in a cycle of 10, while moving settings jump every 8 blocks, so the
    // jumps land on different lengths: block 8 has 511 samples, block 16 has 333, block 24 has 64.
    // No entry may exceed maximumBlock, which sizes the expected buffers.
    constexpr int blockLengths[] = { 1, 7, 512, 3, 64, 1, 333, 2, 511, 5 };
    // Cutoffs are divided by 20000 before use, so this stands for 20 Hz. The comparisons with it
    // are strict: at or below it a filter keeps the cutoff it had.
    constexpr float lowestNormalisedCutoff = 0.001f;

    // Comparing bits is stricter than comparing floats: 0.0f == -0.0f holds, yet their bits
    // differ. It also lets a NaN match a NaN of the same bits, which == would refuse.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    using Values = std::array<float, EffectParam::numEffectParameters>;

    //==============================================================================
    /** The distortion node as first written: shaper and filter advanced sample by sample. */
    struct ReferenceDistortion
    {
        ReferenceDistortion()
        {
            for (auto* smoother : { &drive, &threshold, &cutoff })
            {
                // A ramp of 0.01 s at 48 kHz takes 480 samples, so it usually spans several of the
                // short blocks and has to carry on across them.
                smoother->reset (testRate, 0.01);
                smoother->setCurrentAndTargetValue (smoother->getTargetValue());
            }
        }

        void process (const Values& values, float* const* channels, int numSamples, int numChannels)
        {
            // A new ramp starts only when the target differs. A setting held over several blocks
            // therefore lets the ramp in progress run out its remaining steps.
            auto retarget = [] (auto& smoother, float newTarget)
            {
                if (smoother.getTargetValue() != newTarget)
                    smoother.setTargetValue (newTarget);
            };

            retarget (drive, values[EffectParam::distDrive]);
            retarget (threshold, values[EffectParam::distThreshold]);
            // The ramp runs on the normalised cutoff, not on hertz: 3000 becomes 0.15 and 20000
            // becomes 1.
            retarget (cutoff, values[EffectParam::distCutoff] / 20000.0f);

            shaper.mode = (int) values[EffectParam::distMode];
            shaper.mix = values[EffectParam::distMix];

            for (int i = 0; i < numSamples; ++i)
            {
                // Both ramps step once per sample, outside the channel loop. Stepping them per
                // channel would halve the ramp time in stereo and give left and right different
                // values.
                shaper.threshold = threshold.getNextValue();
                shaper.drive = drive.getNextValue();

                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][i] = shaper.processSample (channels[channel][i]);
            }

            // The filter runs as a second pass over the shaped block. The shaper does not use the
            // cutoff ramp and the filters do not use the other two, so each sample meets the same
            // values as in a single loop.
            for (int i = 0; i < numSamples; ++i)
            {
                const auto c = cutoff.getNextValue();

                for (int channel = 0; channel < numChannels; ++channel)
                {
                    auto& filter = filters[channel];

                    // The cutoff ramp starts from 0, so the first samples leave the filter at its
                    // own initial cutoff. With a target of 100 Hz, or 0.005, the ramp needs about
                    // 96 of its 480 samples to pass 0.001.
                    if (c > lowestNormalisedCutoff)
                        filter.cutoff = c;

                    // The cutoff can move at every sample, so the coefficients are renewed before
                    // each sample is filtered.
                    filter.updateCoefficients();
                    channels[channel][i] = (float) filter.processSample (channels[channel][i]);
                }
            }
        }

        // The drive ramps from 1, the threshold and the cutoff from 0. The first block therefore
        // already contains ramps, even in a case whose settings never change.
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> drive { 1.0f }, threshold, cutoff;
        DistortionShaper shaper;
        // One filter per channel, because each holds the history of its own signal. In a mono case
        // the second is never run.
        VoiceFilter filters[2];
    };

    /** The decimator node as first written. */
    struct ReferenceDecimator
    {
        void process (const Values& values, float* const* channels, int numSamples, int numChannels)
        {
            const auto cutoff = values[EffectParam::cutoffDecimator] / 20000.0f;

            // Both filters get the cutoff even when one channel is in use. It has no ramp: a new
            // value takes effect at the first sample of the block.
            for (auto& filter : filters)
            {
                if (cutoff > lowestNormalisedCutoff)
                    filter.cutoff = cutoff;

                filter.updateCoefficients();
            }

            // The bit setting may be fractional: 8 gives 256 levels and a step of 1/256, while 5.5
            // gives about 45.25 levels.
            const auto levels = std::pow (2.0f, values[EffectParam::bitDecimator]);
            const auto step = 1.0f / levels;
            // True for whole bit settings from 0 to 16. For 8 the logarithm is 8 and raising 2 to
            // it gives 256 again; for 5.5 the rounded exponent gives 32 or 64, never 45.25, so the
            // slower branch is taken.
            const bool stepIsPowerOfTwo = levels >= 1.0f && levels <= 65536.0f && levels == std::exp2 (std::round (std::log2 (levels)));
            // The fraction is cut off, so 7.9 holds for 7 samples. The lower limit of 1 keeps the
            // modulo below from dividing by zero.
            const auto holdLength = juce::jmax (1, (int) values[EffectParam::rateDecimator]);

            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = channels[channel];

                for (int j = 0; j < numSamples; ++j)
                {
                    const auto x = samples[j];

                    // With a power-of-two step, scaling up and down is exact, so truncation gives
                    // what the remainder form gives: 0.3 with 4 levels becomes trunc (1.2) * 0.25
                    // = 0.25. Adding 0.0f turns the -0.0 that a small negative input leaves into
                    // +0.0, as subtraction does. The bound keeps x * levels from overflowing, and
                    // sends infinities and NaNs to the other branch.
                    if (stepIsPowerOfTwo && std::abs (x) < 1.0e30f)
                        samples[j] = std::trunc (x * levels) * step + 0.0f;
                    else
                        samples[j] = x - std::fmod (x, step);

                    // The sample at j - offset has already been quantised, so it can be copied as
                    // it is. With a hold of 4, sample 6 has offset 2 and repeats sample 4. The
                    // count starts again at every block, which makes the output depend on the
                    // block lengths.
                    const auto offset = j % holdLength;

                    if (offset != 0)
                        samples[j] = samples[j - offset];
                }
            }

            // Filtering has to wait until the hold is done, since the hold copies from earlier
            // samples in the same buffer and would otherwise repeat filtered ones.
            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* samples = channels[channel];

                for (int j = 0; j < numSamples; ++j)
                    samples[j] = (float) filters[channel].processSample (samples[j]);
            }
        }

        VoiceFilter filters[2];
    };

    /** The comb filter node as first written, with its ring tap. */
    struct ReferenceComb
    {
        ReferenceComb()
        {
            // Half a second is 24000 samples, more than the 14390 samples that the 100 short
            // blocks add up to. A held delay is thus still ramping up from 0 when that test ends;
            // the long blocks run past the ramp.
            combDelay.reset (testRate, 0.5);
            combDelay.setCurrentAndTargetValue (combDelay.getTargetValue());
            lfo.prepare ({ testRate, (juce::uint32) maximumBlock, 2 });

            for (auto& ring : rings)
                ring.resize ((size_t) length, 0.0f);
        }

        // Both indices lie inside the ring, with nextIndex wrapped to 0 after the last slot. The
        // fraction is the weight of the sample at nextIndex.
        struct RingTap
        {
            int index, nextIndex;
            float fraction;
        };

        // Finds the ring slots a given delay behind a position that may lie past the end of the
        // ring. Position 10 with delay 30.5 in a ring of 48000 gives -20.5, wrapped to 47979.5:
        // index 47979, next 47980, fraction 0.5.
        static RingTap tapBehind (int position, float delay, int length)
        {
            const auto ringLength = (float) length;
            auto o = (float) position - delay;

            if (o >= ringLength)
                o -= ringLength;

            if (o < 0.0f)
                o += ringLength;

            // Adding the length to a tiny negative value can round up to the length itself. Floats
            // near 48000 are 1/256 apart, so -0.001 + 48000 becomes exactly 48000, which has to go
            // back to 0.
            if (o >= ringLength)
                o -= ringLength;

            // Reached when two subtractions are not enough, and by NaN, which fails both
            // comparisons. Position 5191 in a ring of 1500 with delay 10 gives 5181, 3681, 2181,
            // still outside; reducing the position first gives 691 - 10 = 681.
            if (! (o >= 0.0f && o < ringLength))
            {
                o = (float) (position % length) - delay;

                if (o < 0.0f)
                    o += ringLength;

                // A delay longer than the ring, or a NaN, ends up at slot 0 so that the index
                // stays valid.
                if (! (o >= 0.0f && o < ringLength))
                    o = 0.0f;
            }

            const auto index = juce::jlimit (0, length - 1, (int) o);
            return { index, index + 1 < length ? index + 1 : 0, o - (float) index };
        }

        // The two products are part of the expected result: the vibrato's form, a + (b - a) *
        // fraction, can round differently in the last bit.
        static float readTap (const std::vector<float>& ring, RingTap tap)
        {
            return (1.0f - tap.fraction) * ring[(size_t) tap.index] + tap.fraction * ring[(size_t) tap.nextIndex];
        }

        // Writes the whole input block into the rings before reading, so a delay of 0 finds the
        // current sample. The output never enters the ring, so nothing is fed back.
        void process (const Values& values, float* const* channels, int numSamples, int numChannels)
        {
            auto rate = values[EffectParam::combFilterLfoFreq];

            // When synced, the rate comes from a table of note divisions at a fixed 120 beats per
            // minute: a division of 0.25 gives 120 / 60 = 2 Hz. The index is truncated and limited
            // to the table, so a value outside it picks the nearest end.
            if (values[EffectParam::combFilterSync] != 0.0f)
            {
                const auto index = juce::jlimit (0, (int) effectSyncDivisions.size() - 1,
                                                 (int) values[EffectParam::combFilterLfoFreqSync]);
                rate = (float) (120.0 / (effectSyncDivisions[(size_t) index] * 240.0));
            }

            lfo.setFrequency (rate);
            lfo.setSelectedIndex ((int) values[EffectParam::combFilterLfoWave]);

            // The read loop needs the position at which this block begins, and writeIndex is about
            // to move past it.
            const auto start = writeIndex;

            for (int i = 0; i < numSamples; ++i)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                    rings[channel][(size_t) writeIndex] = channels[channel][i];

                writeIndex = (writeIndex + 1) % length;
            }

            const auto delayTarget = values[EffectParam::combFilterDelay];

            if (combDelay.getTargetValue() != delayTarget)
                combDelay.setTargetValue (delayTarget);

            const auto depth = values[EffectParam::combFilterDepth];

            for (int i = 0; i < numSamples; ++i)
            {
                // The delay ramp and the LFO step once per sample, before the channel loop, so
                // that both channels read from the same tap.
                const auto f = combDelay.getNextValue();
                const auto l = (double) lfo.processSample();
                // The delay swings around f * 10 samples: with f = 10 and depth 1 it is 200
                // samples at an LFO value of 1 and 0 at -1. The product depth * f is rounded to
                // float before the rest continues in double, so regrouping the expression could
                // change the last bits.
                const auto delay = juce::jmax (0.0f, (float) ((l * (double) (depth * f) + (double) f) * 10.0));
                const auto tap = tapBehind (start + i, delay, length);
                const auto current = (size_t) ((start + i) % length);

                // The ring at the current slot holds this same input sample, so the input counts
                // twice beside the delayed one; at delay 0 the result is x + (x + x). The brackets
                // fix the order of the additions and with it the rounding.
                for (int channel = 0; channel < numChannels; ++channel)
                    channels[channel][i] = channels[channel][i] + (readTap (rings[channel], tap) + rings[channel][current]);
            }
        }

        // One second of signal. The taps reach back a few hundred samples at most for delay
        // settings up to 10 and a depth up to 1.
        const int length = (int) testRate;
        std::vector<float> rings[2];
        int writeIndex = 0;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> combDelay;
        EffectLFOBank lfo;
    };

    /** The delay node as first written: the time steps towards its target at every sample,
        and each channel pushes, sets the delay and pops through the framework's line.
    */
    struct ReferenceDelay
    {
        ReferenceDelay()
        {
            line.prepare ({ testRate, (juce::uint32) maximumBlock, 2 });
        }

        void process (const Values& values, float* const* channels, int numSamples, int numChannels, double bpm)
        {
            float targetSeconds = values[EffectParam::delayTime];

            if (values[EffectParam::delaySync] != 0.0f)
            {
                const auto index = juce::jlimit (0, (int) effectSyncDivisions.size() - 1, (int) values[EffectParam::delayTimeSync]);
                // A division of 0.25 is one beat, which at 120 beats per minute lasts 0.5 s.
                const auto syncedSeconds = (float) (effectSyncDivisions[(size_t) index] * 4.0 / (bpm / 60.0));
                // A tempo of 0 makes the synced time infinite. Aiming at the current value then
                // keeps the delay where it is instead of sending it to infinity.
                targetSeconds = (std::isfinite (syncedSeconds) && syncedSeconds >= 0.0f) ? syncedSeconds : smoothed;
            }

            const auto feedback = values[EffectParam::delayFeedback];
            const auto mix = values[EffectParam::delayDryWet];
            const auto maximumDelay = (float) line.getMaximumDelayInSamples();

            for (int i = 0; i < numSamples; ++i)
            {
                // Each sample covers a thousandth of the remaining distance, so about 37% of it is
                // left after 1000 samples. The movement ends when the step becomes too small to
                // change the float.
                smoothed = smoothed - (smoothed - targetSeconds) * 0.001f;
                const auto delaySamples = smoothed * (float) testRate;

                // A negative or NaN time leaves the line at its previous delay, and a time beyond
                // the line is capped. Asked for 300000 samples, the glide from 0 passes the cap of
                // 240000 after roughly 1600 samples and stays there.
                if (delaySamples >= 0.0f)
                    line.setDelay (juce::jmin (delaySamples, maximumDelay));

                for (int channel = 0; channel < numChannels; ++channel)
                {
                    const auto x = channels[channel][i];
                    // Pushing before popping lets a delay of 0 return the sample just pushed. The
                    // feedback factor scales the input as well as the returned sample, so at 0 a
                    // finite input puts only zeros into the line.
                    line.pushSample (channel, (x + fed[channel]) * feedback);
                    fed[channel] = line.popSample (channel);
                    channels[channel][i] = (1.0f - mix) * x + mix * fed[channel];
                }
            }
        }

        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line { (int) (testRate * 5.0) };
        // In seconds, starting at 0, so the delay glides up from nothing at the start of a test.
        float smoothed = 0.0f;
        // The last popped sample of each channel, which goes into the line with the next input and
        // so has to survive between blocks.
        float fed[2] {};
    };

    //==============================================================================
    struct NodeCase
    {
        const char* name;
        int node;
        // Pairs of parameter code and value. A parameter that is not listed keeps the processor's
        // initial value on both sides.
        std::vector<std::pair<int, float>> settings;
        bool changesEveryBlock;   // random values for `settings`' parameters between blocks
        // With 1, the second channel is still filled and compared.
        int numChannels;
    };

    // Found by GoogleTest through the argument's type, so a failure shows the name instead of raw
    // bytes. The tests themselves are numbered, which allows several cases to share a name, as the
    // three for each distortion curve do.
    void PrintTo (const NodeCase& c, std::ostream* os)   { *os << c.name; }

    class NodeAgainstReference  : public ::testing::TestWithParam<NodeCase> {};

    TEST_P (NodeAgainstReference, GivesTheReferenceBits)
    {
        const auto& testCase = GetParam();

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (testRate, maximumBlock);
        processor.prepareToPlay (testRate, maximumBlock);
        // Set after prepareToPlay, so that the case's count is the one in force when the node
        // runs.
        inside.numChannelsInUse() = testCase.numChannels;

        ReferenceDistortion distortion;
        ReferenceDecimator decimator;
        ReferenceComb comb;
        ReferenceDelay delay;
        Values values {};
        inside.hostBpm() = 120.0;

        // Starting from the processor's own values means a change of defaults needs no change
        // here: the reference follows.
        for (int code = 0; code < EffectParam::numEffectParameters; ++code)
            values[(size_t) code] = inside.effectParameterValues()[code]->load();

        // Fixed seeds make a failure repeatable. The signal has a generator of its own, so a case
        // that draws more random settings still gets the same input.
        juce::Random random (61), signalRandom (62);
        auto& buffer = inside.nodeBuffers()[(size_t) testCase.node];
        std::vector<float> expectedLeft (maximumBlock), expectedRight (maximumBlock);

        for (int block = 0; block < 100; ++block)
        {
            // moving settings jump every eighth block and are held in between, so that both
            // the ramps and the settled values run; a case keeps its curve
            for (const auto& [code, value] : testCase.settings)
            {
                auto newValue = value;

                // Block 0 uses the listed values, so a moving case starts from a known point.
                if (testCase.changesEveryBlock && block > 0 && code != EffectParam::distMode)
                {
                    const auto range = processor.valueTreeState.getParameterRange (effectParameterIds[code]);
                    // A draw is made only in blocks 8, 16 and so on up to 96, which gives 12
                    // jumps. Going through the parameter's range keeps the values ones the
                    // parameter can take.
                    newValue = block % 8 == 0 ? range.convertFrom0to1 (random.nextFloat()) : values[(size_t) code];
                }

                values[(size_t) code] = newValue;
                // The same float goes to both sides directly. Setting the parameter through its
                // normalised value could round it and make the two sides differ for no fault of
                // the node.
                inside.effectParameterValues()[code]->store (newValue);
            }

            const auto length = blockLengths[(size_t) block % std::size (blockLengths)];

            for (int i = 0; i < length; ++i)
            {
                // loud enough to reach every curve's clipping, with exact zeros among it
                const auto l = (signalRandom.nextFloat() * 2.0f - 1.0f) * 3.0f;
                // The sine starts again at every block, so there is usually a step at the block
                // boundary for the filters and rings to carry over.
                const auto r = i % 17 == 0 ? 0.0f : std::sin ((float) i * 0.05f) * 1.5f;
                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
                expectedLeft[(size_t) i] = l;
                expectedRight[(size_t) i] = r;
            }

            float* expected[] = { expectedLeft.data(), expectedRight.data() };

            // The last branch takes whatever is left. A case for a further node needs its own
            // branch here, or it would be compared with the comb filter.
            if (testCase.node == EffectNode::distortion)
                distortion.process (values, expected, length, testCase.numChannels);
            else if (testCase.node == EffectNode::decimator)
                decimator.process (values, expected, length, testCase.numChannels);
            else if (testCase.node == EffectNode::delay)
                delay.process (values, expected, length, testCase.numChannels, inside.hostBpm());
            else
                comb.process (values, expected, length, testCase.numChannels);

            // The node's method takes no arguments, so it must learn the block length from here
            // before it is called.
            inside.currentBlockLength() = length;

            {
                // The counter lives only around the node call, so that allocations by the test
                // itself stay out of the count.
                ScopedAllocationCounter allocations;
                (processor.*effectCatalog[(size_t) testCase.node].process)();
                // An EXPECT rather than an ASSERT, so that the samples are still compared when the
                // count is wrong.
                EXPECT_EQ (allocations.getCount(), 0);
            }

            // Both channels are checked in mono too. The references in this test leave the second
            // one as it was filled, so the node has to leave it untouched as well.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (bitsOf (expected[channel][i]), bitsOf (buffer.getSample (channel, i)))
                        << "block " << block << ", channel " << channel << ", sample " << i
                        << ": " << expected[channel][i] << " vs " << buffer.getSample (channel, i);
        }
    }

    using namespace EffectParam;

    // The names are indexed by mode, so a new curve needs an entry here and in
    // longDistortionCases.
    std::vector<NodeCase> distortionCases()
    {
        std::vector<NodeCase> cases;

        // every curve at the drive and threshold extremes, then at a moving setting
        static const char* const names[] = { "ByPass", "AnalogClip1", "AnalogClip2", "HardClip", "HardAnalog", "Rectifier",
                                             "FoldBack", "NonLinear1", "SquareRoot", "NonLinear2", "Waveshaper1", "Waveshaper2" };

        for (int mode = 0; mode < DistortionShaper::numModes; ++mode)
        {
            const auto m = (float) mode;
            // Parameters are floats, so the mode travels as one and is cut back to an integer in
            // process. Here the lowest drive meets a tiny threshold and a cutoff of 0.005 once
            // normalised.
            cases.push_back ({ names[mode], EffectNode::distortion,
                               { { distMode, m }, { distDrive, 1.0f }, { distThreshold, 0.02f }, { distMix, -1.0f }, { distCutoff, 100.0f } }, false, 2 });
            // The opposite end: a hundredfold drive, the full threshold and a normalised cutoff of
            // 1.
            cases.push_back ({ names[mode], EffectNode::distortion,
                               { { distMode, m }, { distDrive, 100.0f }, { distThreshold, 1.0f }, { distMix, 1.0f }, { distCutoff, 20000.0f } }, false, 2 });
            cases.push_back ({ names[mode], EffectNode::distortion,
                               { { distMode, m }, { distDrive, 40.0f }, { distThreshold, 0.37f }, { distMix, 0.3f }, { distCutoff, 3000.0f } }, true, 2 });
        }

        // One curve is enough for mono, since the curve is chosen in the same way for any number
        // of channels.
        cases.push_back ({ "MonoMoving", EffectNode::distortion,
                           { { distMode, 1.0f }, { distDrive, 40.0f }, { distThreshold, 0.5f }, { distMix, 0.3f }, { distCutoff, 3000.0f } }, true, 1 });
        return cases;
    }

    INSTANTIATE_TEST_SUITE_P (Distortion, NodeAgainstReference, ::testing::ValuesIn (distortionCases()));

    // Coarsest has 2 levels and holds 30 samples, so a block of 64 repeats samples 0, 30 and 60.
    // Finest sits on the upper limit of 65536 levels, with a hold of 1 that repeats nothing.
    // FractionalBits is the held case that takes the remainder branch.
    INSTANTIATE_TEST_SUITE_P (Decimator, NodeAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::decimator, {}, false, 2 },
        NodeCase { "Coarsest", EffectNode::decimator, { { bitDecimator, 1.0f }, { rateDecimator, 30.0f }, { cutoffDecimator, 100.0f } }, false, 2 },
        NodeCase { "Finest", EffectNode::decimator, { { bitDecimator, 16.0f }, { rateDecimator, 1.0f }, { cutoffDecimator, 20000.0f } }, false, 2 },
        NodeCase { "FractionalBits", EffectNode::decimator, { { bitDecimator, 5.5f }, { rateDecimator, 7.0f }, { cutoffDecimator, 5000.0f } }, false, 2 },
        NodeCase { "Moving", EffectNode::decimator, { { bitDecimator, 8.0f }, { rateDecimator, 4.0f }, { cutoffDecimator, 2000.0f } }, true, 2 },
        NodeCase { "MonoMoving", EffectNode::decimator, { { bitDecimator, 8.0f }, { rateDecimator, 4.0f }, { cutoffDecimator, 2000.0f } }, true, 1 }));

    // Shortest asks for a delay of 0, which the ramp already has, so the tap stays on the current
    // sample and the output is three times the input. Synced takes its LFO rate from the table
    // instead of the frequency parameter.
    INSTANTIATE_TEST_SUITE_P (CombFilter, NodeAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::combFilter, {}, false, 2 },
        NodeCase { "Shortest", EffectNode::combFilter, { { combFilterDelay, 0.0f }, { combFilterDepth, 0.0f } }, false, 2 },
        NodeCase { "LongestDeepest", EffectNode::combFilter, { { combFilterDelay, 10.0f }, { combFilterDepth, 1.0f },
                                                               { combFilterLfoFreq, 50.0f }, { combFilterLfoWave, 2.0f } }, false, 2 },
        NodeCase { "Synced", EffectNode::combFilter, { { combFilterSync, 1.0f }, { combFilterLfoFreqSync, 3.0f },
                                                       { combFilterLfoWave, 1.0f }, { combFilterDepth, 0.7f } }, false, 2 },
        NodeCase { "Moving", EffectNode::combFilter, { { combFilterDelay, 3.0f }, { combFilterDepth, 0.5f },
                                                       { combFilterLfoFreq, 3.0f } }, true, 2 },
        NodeCase { "MonoMoving", EffectNode::combFilter, { { combFilterDelay, 3.0f }, { combFilterDepth, 0.5f },
                                                           { combFilterLfoFreq, 3.0f } }, true, 1 }));

    // The held cases run long enough for the time to settle on its target.
    INSTANTIATE_TEST_SUITE_P (Delay, NodeAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::delay, {}, false, 2 },
        NodeCase { "ShortFedBack", EffectNode::delay, { { delayTime, 0.05f }, { delayFeedback, 1.0f }, { delayDryWet, 1.0f } }, false, 2 },
        NodeCase { "Zero", EffectNode::delay, { { delayTime, 0.0f }, { delayFeedback, 0.9f }, { delayDryWet, 0.5f } }, false, 2 },
        NodeCase { "Synced", EffectNode::delay, { { delaySync, 1.0f }, { delayTimeSync, 1.0f }, { delayFeedback, 0.6f } }, false, 2 },
        NodeCase { "Moving", EffectNode::delay, { { delayTime, 0.2f }, { delayFeedback, 0.5f }, { delayDryWet, 0.7f } }, true, 2 },
        NodeCase { "MonoHeld", EffectNode::delay, { { delayTime, 0.01f }, { delayFeedback, 0.3f } }, false, 1 }));
}

//==============================================================================
// The ring-buffer nodes against their first per-sample code too, and every node above at
// block lengths up to 4096, odd ones among them, with the settings jumping between extremes.
namespace
{
    constexpr int longestBlock = 4096;
    // Fourteen lengths against a setting change every third block: the two cycles share no factor,
    // so over 42 blocks the changes meet every entry. The lengths 63, 64 and 65 sit on both sides
    // of a power of two, and so do several of the longer ones.
    constexpr int longBlockLengths[] = { 1, 4096, 7, 4095, 64, 2, 1023, 3, 2049, 5, 4000, 63, 65, 1 };

    /** The vibrato node as first written: its LFO one sample at a time, the read position
        wrapped and floored sample by sample.
    */
    struct ReferenceVibrato
    {
        ReferenceVibrato()
        {
            lfo.prepare ({ testRate, (juce::uint32) longestBlock, 2 });

            for (auto& ring : rings)
                ring.assign ((size_t) length, 0.0f);
        }

        // The channel count is ignored: both channels are written and read even in the mono case,
        // and the comparison expects the node to do the same.
        void process (const Values& values, float* const* channels, int numSamples, int)
        {
            lfo.setFrequency (values[EffectParam::vibratoLfoFreq]);
            lfo.setSelectedIndex ((int) values[EffectParam::vibratoLfoWave]);

            const auto width = values[EffectParam::vibratoWidth];
            auto* left = channels[0];
            auto* right = channels[1];

            for (int i = 0; i < numSamples; ++i)
            {
                const auto lfoValue = lfo.processSample();
                // Writing has to come before reading. With no delay the tap starts at w - 1 and
                // its second sample is slot w, the one stored here.
                rings[0][(size_t) w] = left[i];
                rings[1][(size_t) w] = right[i];

                // The centre is 100 samples and width 1 swings it between 0 and 200 for LFO values
                // of -1 and 1. A width beyond 1 can make it negative, and the tap then moves
                // towards slots not yet overwritten.
                const auto d = (float) (((double) lfoValue * width + 1.0) * 100.0);
                // One length is added so that ordinary delays do not go negative: w = 0 and d =
                // 100 give 239899. Floats of this size are 1/64 apart or more, so the order of the
                // additions decides the fraction.
                const auto unwrapped = (float) w - d + (float) length - 1.0f;
                const auto ringLength = (float) length;

                // A single subtraction covers the usual wrap and is exact there, so it equals
                // fmod. Delays longer than the ring need fmod itself: width 2500 at an LFO value
                // of 1 gives d = 250100, and with w = 0 the position is -10101.
                auto p = unwrapped >= 0.0f && unwrapped < ringLength ? unwrapped
                       : unwrapped >= ringLength && unwrapped < 2.0f * ringLength ? unwrapped - ringLength
                       : std::fmod (unwrapped, ringLength);

                // The result of fmod keeps the sign of its input, so -10101 is still negative here
                // and becomes 229899.
                if (p < 0.0f)
                    p += (float) length;

                // Catches a NaN, and a tiny negative value whose sum has rounded up to the full
                // length.
                if (! (p >= 0.0f && p < (float) length))
                    p = 0.0f;

                const auto k = juce::jlimit (0, length - 1, (int) std::floor (p));
                const auto next = k + 1 < length ? k + 1 : 0;
                const auto fraction = p - (float) k;

                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto& ring = rings[channel];
                    // This form of interpolation rounds differently from readTap, so the two
                    // cannot be exchanged.
                    channels[channel][i] = ring[(size_t) k] + (ring[(size_t) next] - ring[(size_t) k]) * fraction;
                }

                if (++w >= length)
                    w -= length;
            }
        }

        // Five seconds, or 240000 slots. The long-block test runs through 70095 samples, so the
        // slots beyond those still hold their initial zeros.
        const int length = (int) testRate * 5;
        std::vector<float> rings[2];
        int w = 0;
        EffectLFOBank lfo;
    };

    /** The pitch shift node as first written: ring positions taken modulo the length per sample. */
    struct ReferencePitchShift
    {
        // The rate can be chosen so that a test can make the ring, which is one second long,
        // shorter than a block.
        explicit ReferencePitchShift (double rate = testRate)  : sampleRate (rate), length ((int) rate)
        {
            for (auto& ring : rings)
                ring.assign ((size_t) length, 0.0f);
        }

        // Stores the block in the rings and clears it, then either copies it back or lets two read
        // heads add their share to it.
        void process (const Values& values, float* const* channels, int numSamples, int numChannels)
        {
            const auto start = writeIndex;

            for (int i = 0; i < numSamples; ++i)
            {
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    rings[channel][(size_t) writeIndex] = channels[channel][i];
                    // The heads add to the buffer, so it must start from zero.
                    channels[channel][i] = 0.0f;
                }

                writeIndex = (writeIndex + 1) % length;
            }

            const auto value = values[EffectParam::pitchValue];
            const auto isMusical = values[EffectParam::pitchMusicalSet] != 0.0f;
            const auto octave = values[EffectParam::pitchMusicalOctave];
            const auto fine = values[EffectParam::pitchMusicalFine];
            const auto slide = values[EffectParam::pitchSlideValue];
            // The musical switch decides which parameters count: with it on, the plain value is
            // ignored, and with it off, octave and fine are.
            const bool isUnshifted = isMusical ? (octave == 0.0f && fine == 0.0f) : value == 0.0f;

            if (slide == 0.0f && isUnshifted)
            {
                // Copies from the ring instead of keeping the input, which matters when the block
                // is longer than the ring. With 1500 slots and a start of 0, a block of 4096
                // overwrites slot 0 at samples 1500 and 3000, so output 0 is input 3000.
                for (int channel = 0; channel < numChannels; ++channel)
                    for (int i = 0; i < numSamples; ++i)
                        channels[channel][i] = rings[channel][(size_t) ((start + i) % length)];

                return;
            }

            // The fine part enters as a frequency ratio less one, not as a twelfth of an octave.
            // Fine 5 and octave -1 give 1.335 - 1 - 1, or about -0.665.
            const auto shift = isMusical ? (float) (std::pow (std::pow (2.0, 1.0 / 12.0), (double) fine) - 1.0 + octave) : value;
            const auto ratio = std::pow (2.0, (double) shift);
            // The phase change per sample. A value of 3 gives a ratio of 8 and -70 / 48000, about
            // -0.00146: the delay shrinks while reading, which raises the pitch. A value of -3
            // gives about +0.00018.
            const auto increment = (float) ((1.0 - ratio) * 1000.0 / windowMs) / (float) sampleRate;

            // Each head runs through the whole block before the next, so every sample adds head 0
            // first and then head 1. The phases live in members and continue in the next block.
            for (int head = 0; head < 2; ++head)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    double phase = 0.0;
                    float gain = 0.0f;

                    // Without an increment the phase stands still and the gain stays 0, so the
                    // head adds nothing.
                    if (increment != 0.0f)
                    {
                        headPhase[head] += increment;

                        // One correction is enough because a step is far smaller than 1. The
                        // comparisons are strict, so a phase of exactly 1 or 0 is left as it is.
                        if (headPhase[head] > 1.0)
                            headPhase[head] -= 1.0;

                        if (headPhase[head] < 0.0)
                            headPhase[head] += 1.0;

                        phase = headPhase[head];
                        // A triangle that is 0 where the phase wraps, which hides the jump of the
                        // tap. The heads are half a cycle apart, so their gains add up to about 1:
                        // phases 0.2 and 0.7 give 0.4 and 0.6.
                        gain = (float) (phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase));
                    }

                    // A full phase is 100 ms, or 4800 samples at 48 kHz, so phase 0.5 reads 2400
                    // samples back.
                    const auto delay = (float) (phase * sampleRate * windowMs / 1000.0);
                    // The position is passed unwrapped and can be several ring lengths ahead when
                    // the ring is short; tapBehind brings it back.
                    const auto tap = ReferenceComb::tapBehind (start + i, delay, length);

                    for (int channel = 0; channel < numChannels; ++channel)
                        channels[channel][i] += ReferenceComb::readTap (rings[channel], tap) * gain;
                }
            }
        }

        const double sampleRate;
        const int length;
        const float windowMs = 100.0f;
        std::vector<float> rings[2];
        int writeIndex = 0;
        double headPhase[2] { 0.0, 0.5 };
    };

    /** The tremolo node as first written: its LFO one sample at a time. */
    struct ReferenceTremolo
    {
        ReferenceTremolo()   { lfo.prepare ({ testRate, (juce::uint32) longestBlock, 2 }); }

        // Like the vibrato, this handles both channels whatever count is passed.
        void process (const Values& values, float* const* channels, int numSamples, int)
        {
            auto rate = values[EffectParam::tremoloFreq];

            if (values[EffectParam::tremoloSync] != 0.0f)
            {
                const auto index = juce::jlimit (0, (int) effectSyncDivisions.size() - 1, (int) values[EffectParam::tremoloFreqSync]);
                // The same conversion as in the comb filter, with its tempo fixed at 120.
                rate = (float) (120.0 / (effectSyncDivisions[(size_t) index] * 240.0));
            }

            lfo.setFrequency (rate);
            lfo.setSelectedIndex ((int) values[EffectParam::tremoloWave]);
            const auto depth = values[EffectParam::tremoloDepth];

            for (int i = 0; i < numSamples; ++i)
            {
                // The second term lifts the gain so that an LFO value of 1 leaves the signal
                // unchanged at any depth. At depth 0.5 a value of -1 gives 0; at depth 1 the gain
                // is the LFO value itself.
                const auto gain = lfo.processSample() * depth + (1.0f - depth);
                channels[0][i] *= gain;
                channels[1][i] *= gain;
            }
        }

        EffectLFOBank lfo;
    };

    class LongBlocksAgainstReference  : public ::testing::TestWithParam<NodeCase> {};

    TEST_P (LongBlocksAgainstReference, GivesTheReferenceBits)
    {
        const auto& testCase = GetParam();

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (testRate, longestBlock);
        processor.prepareToPlay (testRate, longestBlock);
        inside.numChannelsInUse() = testCase.numChannels;
        inside.hostBpm() = 120.0;

        ReferenceDistortion distortion;
        ReferenceDecimator decimator;
        ReferenceComb comb;
        ReferenceVibrato vibrato;
        ReferencePitchShift pitchShift;
        ReferenceTremolo tremolo;
        Values values {};

        for (int code = 0; code < EffectParam::numEffectParameters; ++code)
            values[(size_t) code] = inside.effectParameterValues()[code]->load();

        juce::Random random (71), signalRandom (72);
        auto& buffer = inside.nodeBuffers()[(size_t) testCase.node];
        std::vector<float> expectedLeft (longestBlock), expectedRight (longestBlock);
        std::int64_t samplesCompared = 0;

        for (int block = 0; block < 60; ++block)
        {
            // moving settings take a range end or a random value every third block
            for (const auto& [code, value] : testCase.settings)
            {
                auto newValue = value;

                if (testCase.changesEveryBlock && block > 0 && code != EffectParam::distMode)
                {
                    const auto range = processor.valueTreeState.getParameterRange (effectParameterIds[code]);
                    // Drawn for each moving setting even in blocks that hold it. On a change, 0
                    // takes the start of the range, 1 its end and 2 a random value between them.
                    const auto pick = random.nextInt (3);
                    newValue = block % 3 != 0 ? values[(size_t) code]
                             : pick == 0 ? range.start : pick == 1 ? range.end : range.convertFrom0to1 (random.nextFloat());
                }

                values[(size_t) code] = newValue;
                inside.effectParameterValues()[code]->store (newValue);
            }

            const auto length = longBlockLengths[(size_t) block % std::size (longBlockLengths)];

            for (int i = 0; i < length; ++i)
            {
                const auto l = (signalRandom.nextFloat() * 2.0f - 1.0f) * 3.0f;
                // Negative zeros show whether a node keeps or drops the sign of zero as the
                // reference does, which an ordinary float comparison would miss.
                const auto r = i % 13 == 0 ? -0.0f : std::sin ((float) i * 0.03f) * 1.5f;
                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
                expectedLeft[(size_t) i] = l;
                expectedRight[(size_t) i] = r;
            }

            float* expected[] = { expectedLeft.data(), expectedRight.data() };

            switch (testCase.node)
            {
                case EffectNode::distortion:  distortion.process (values, expected, length, testCase.numChannels); break;
                case EffectNode::decimator:   decimator.process (values, expected, length, testCase.numChannels); break;
                case EffectNode::combFilter:  comb.process (values, expected, length, testCase.numChannels); break;
                case EffectNode::vibrato:     vibrato.process (values, expected, length, testCase.numChannels); break;
                case EffectNode::tremolo:     tremolo.process (values, expected, length, testCase.numChannels); break;
                // Every node without a case of its own lands here, the delay included, which has
                // no reference in this test. Instantiate this test only with nodes named above or
                // with the pitch shift.
                default:                      pitchShift.process (values, expected, length, testCase.numChannels); break;
            }

            inside.currentBlockLength() = length;

            {
                ScopedAllocationCounter allocations;
                (processor.*effectCatalog[(size_t) testCase.node].process)();
                EXPECT_EQ (allocations.getCount(), 0);
            }

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (bitsOf (expected[channel][i]), bitsOf (buffer.getSample (channel, i)))
                        << "block " << block << " of " << length << ", channel " << channel << ", sample " << i
                        << ": " << expected[channel][i] << " vs " << buffer.getSample (channel, i);

            samplesCompared += length;
        }

        // The 14 lengths add up to 15474, so 60 blocks make four rounds plus the first four
        // entries: 61896 + 8199 = 70095 samples per channel. Shortening the list or the loop too
        // far fails here instead of silently testing less.
        EXPECT_GT (samplesCompared, 60000);
    }

    using namespace EffectParam;

    // Still keeps the delay at its centre of 100 samples, since a width of 0 cancels the LFO.
    INSTANTIATE_TEST_SUITE_P (Vibrato, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::vibrato, {}, false, 2 },
        NodeCase { "WidestFastest", EffectNode::vibrato, { { vibratoWidth, 1.0f }, { vibratoLfoFreq, 40.0f } }, false, 2 },
        NodeCase { "Still", EffectNode::vibrato, { { vibratoWidth, 0.0f }, { vibratoLfoFreq, 0.0f } }, false, 2 },
        NodeCase { "Saw", EffectNode::vibrato, { { vibratoWidth, 1.0f }, { vibratoLfoFreq, 13.0f }, { vibratoLfoWave, 2.0f } }, false, 2 },
        NodeCase { "Square", EffectNode::vibrato, { { vibratoWidth, 0.7f }, { vibratoLfoFreq, 21.0f }, { vibratoLfoWave, 1.0f } }, false, 2 },
        NodeCase { "Moving", EffectNode::vibrato, { { vibratoWidth, 0.5f }, { vibratoLfoFreq, 5.0f }, { vibratoLfoWave, 3.0f } }, true, 2 },
        NodeCase { "MonoMoving", EffectNode::vibrato, { { vibratoWidth, 0.5f }, { vibratoLfoFreq, 5.0f } }, true, 1 }));

    INSTANTIATE_TEST_SUITE_P (Tremolo, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::tremolo, {}, false, 2 },
        NodeCase { "DeepestFastest", EffectNode::tremolo, { { tremoloDepth, 1.0f }, { tremoloFreq, 40.0f }, { tremoloWave, 1.0f } }, false, 2 },
        NodeCase { "Synced", EffectNode::tremolo, { { tremoloSync, 1.0f }, { tremoloFreqSync, 2.0f }, { tremoloWave, 2.0f } }, false, 2 },
        NodeCase { "Moving", EffectNode::tremolo, { { tremoloDepth, 0.5f }, { tremoloFreq, 5.0f }, { tremoloWave, 3.0f } }, true, 2 }));

    // Moving lists the slide as well, so that it changes too; any value other than 0 rules out the
    // plain copy even when nothing is shifted.
    INSTANTIATE_TEST_SUITE_P (PitchShift, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "Unshifted", EffectNode::pitchShift, {}, false, 2 },
        NodeCase { "UnshiftedMono", EffectNode::pitchShift, {}, false, 1 },
        NodeCase { "UpMost", EffectNode::pitchShift, { { pitchValue, 3.0f } }, false, 2 },
        NodeCase { "DownMost", EffectNode::pitchShift, { { pitchValue, -3.0f } }, false, 2 },
        NodeCase { "Musical", EffectNode::pitchShift, { { pitchMusicalSet, 1.0f }, { pitchMusicalOctave, -1.0f }, { pitchMusicalFine, 5.0f } }, false, 2 },
        NodeCase { "Moving", EffectNode::pitchShift, { { pitchValue, 0.5f }, { pitchSlideValue, 0.0f } }, true, 2 }));

    // The prefix may repeat one from the shorter-block suites, because the fixture's name is part
    // of the full test name.
    INSTANTIATE_TEST_SUITE_P (CombFilter, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::combFilter, {}, false, 2 },
        NodeCase { "LongestDeepest", EffectNode::combFilter, { { combFilterDelay, 10.0f }, { combFilterDepth, 1.0f },
                                                               { combFilterLfoFreq, 50.0f }, { combFilterLfoWave, 3.0f } }, false, 2 },
        NodeCase { "Moving", EffectNode::combFilter, { { combFilterDelay, 3.0f }, { combFilterDepth, 0.5f },
                                                       { combFilterLfoFreq, 3.0f } }, true, 2 },
        NodeCase { "MonoMoving", EffectNode::combFilter, { { combFilterDelay, 3.0f }, { combFilterDepth, 0.5f } }, true, 1 }));

    INSTANTIATE_TEST_SUITE_P (Decimator, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "Defaults", EffectNode::decimator, {}, false, 2 },
        NodeCase { "Moving", EffectNode::decimator, { { bitDecimator, 8.0f }, { rateDecimator, 4.0f }, { cutoffDecimator, 2000.0f } }, true, 2 },
        NodeCase { "MonoMoving", EffectNode::decimator, { { bitDecimator, 3.0f }, { rateDecimator, 29.0f }, { cutoffDecimator, 900.0f } }, true, 1 }));

    // One moving case per curve is enough here, as the test itself picks range ends for a share of
    // the changes.
    std::vector<NodeCase> longDistortionCases()
    {
        std::vector<NodeCase> cases;
        static const char* const names[] = { "ByPass", "AnalogClip1", "AnalogClip2", "HardClip", "HardAnalog", "Rectifier",
                                             "FoldBack", "NonLinear1", "SquareRoot", "NonLinear2", "Waveshaper1", "Waveshaper2" };

        for (int mode = 0; mode < DistortionShaper::numModes; ++mode)
            cases.push_back ({ names[mode], EffectNode::distortion,
                               { { distMode, (float) mode }, { distDrive, 60.0f }, { distThreshold, 0.6f }, { distMix, 0.2f }, { distCutoff, 20000.0f } },
                               true, 2 });

        return cases;
    }

    INSTANTIATE_TEST_SUITE_P (Distortion, LongBlocksAgainstReference, ::testing::ValuesIn (longDistortionCases()));

    // At a low rate the ring is shorter than a block: what outruns it must come out as the
    // per-sample code leaves it, shifted or not.
    TEST (PitchShiftRing, BlocksLongerThanTheRingGiveTheReferenceBits)
    {
        // Gives a ring of 1500 slots, so a block of 4096 goes round it more than twice.
        constexpr double lowRate = 1500.0;
        constexpr int block = 4096;

        // 0 is the unshifted value. As a plain value, 1.5 is a ratio of about 2.83 and moves a
        // head by about -0.012 per sample, a full cycle in some 82 samples.
        for (const auto shift : { 0.0f, 1.5f })
        {
            _velunSynthAudioProcessor processor;
            ProcessorTestAccess inside (processor);
            processor.setRateAndBufferSizeDetails (lowRate, block);
            processor.prepareToPlay (lowRate, block);
            inside.numChannelsInUse() = 2;
            // Stored before the values are copied below, so that the reference picks up the same
            // shift.
            inside.effectParameterValues()[EffectParam::pitchValue]->store (shift);

            ReferencePitchShift reference (lowRate);
            Values values {};

            for (int code = 0; code < EffectParam::numEffectParameters; ++code)
                values[(size_t) code] = inside.effectParameterValues()[code]->load();

            auto& buffer = inside.nodeBuffers()[EffectNode::pitchShift];
            std::vector<float> left (block), right (block);

            // The lengths lie around multiples of the ring: 1499 is one short of it and 3001 one
            // more than twice. They leave the write position at 1096, 1095, 1096, 1097 and 692, so
            // most blocks start in the middle of the ring.
            for (const auto length : { 4096, 1499, 1, 3001, 4095 })
            {
                for (int i = 0; i < length; ++i)
                {
                    // A steady rise gives each sample of a block its own value, so reading the
                    // wrong slot shows at once. The right channel repeats every 97 samples, which
                    // does not divide the ring's length.
                    left[(size_t) i] = (float) i * 0.001f;
                    right[(size_t) i] = -(float) (i % 97) * 0.01f;
                    buffer.setSample (0, i, left[(size_t) i]);
                    buffer.setSample (1, i, right[(size_t) i]);
                }

                float* expected[] = { left.data(), right.data() };
                reference.process (values, expected, length, 2);
                inside.currentBlockLength() = length;
                (processor.*effectCatalog[EffectNode::pitchShift].process)();

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (bitsOf (expected[channel][i]), bitsOf (buffer.getSample (channel, i)))
                            << "shift " << shift << ", block of " << length << ", channel " << channel << ", sample " << i;
            }
        }
    }
}

//==============================================================================
// The delay node held at one time for longer than its line, in long and mostly odd blocks,
// so that its positions come round, at times from none to beyond the line's length: a pop
// reading the sample just pushed, and one reading the oldest slot the line holds.
namespace
{
    struct HeldDelayCase
    {
        const char* name;
        float delayInSamples;     // the time asked for, in samples at the test rate
        float feedback, mix;
    };

    void PrintTo (const HeldDelayCase& c, std::ostream* os)   { *os << c.name; }

    class HeldDelayAgainstReference  : public ::testing::TestWithParam<HeldDelayCase> {};

    TEST_P (HeldDelayAgainstReference, GivesTheReferenceBits)
    {
        const auto& testCase = GetParam();

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (testRate, 4096);
        processor.prepareToPlay (testRate, 4096);
        inside.numChannelsInUse() = 2;
        inside.hostBpm() = 120.0;

        ReferenceDelay reference;
        Values values {};

        for (int code = 0; code < EffectParam::numEffectParameters; ++code)
            values[(size_t) code] = inside.effectParameterValues()[code]->load();

        // the time is read as it is, beyond the parameter's range too
        const std::pair<int, float> settings[] = { { EffectParam::delayTime, testCase.delayInSamples / (float) testRate },
                                                   { EffectParam::delayFeedback, testCase.feedback },
                                                   { EffectParam::delayDryWet, testCase.mix } };

        // Only these three are replaced, once and before the first block, so what moves during the
        // test is the glide of the delay time.
        for (const auto& [code, value] : settings)
        {
            values[(size_t) code] = value;
            inside.effectParameterValues()[code]->store (value);
        }

        juce::Random random (83), signalRandom (84);
        auto& buffer = inside.nodeBuffers()[EffectNode::delay];
        std::vector<float> expectedLeft (4096), expectedRight (4096);

        // longer than the line, which holds five seconds
        for (int done = 0; done < 260000;)
        {
            // About one block in five has 1 to 8 samples; the others have an odd length from 1 to
            // 4095, so the line is entered at odd and even positions alike.
            const auto length = random.nextInt (5) == 0 ? 1 + random.nextInt (8) : 1 + 2 * random.nextInt (2048);

            for (int i = 0; i < length; ++i)
            {
                // loud, with exact and negative zeros, one infinity and a burst of NaNs
                const auto t = done + i;
                auto l = (signalRandom.nextFloat() * 2.0f - 1.0f) * 3.0f;
                // The signal runs on t, not i, so it continues across blocks. The test for 13
                // comes first, so a sample divisible by both, such as 143, is a negative zero.
                const auto r = t % 13 == 0 ? -0.0f : t % 11 == 0 ? 0.0f : std::sin ((float) t * 0.03f) * 1.5f;

                // Only the left channel gets the infinity; the right one stays finite and is
                // compared bit for bit to the end.
                if (t == 200000)
                    l = std::numeric_limits<float>::infinity();

                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
                expectedLeft[(size_t) i] = l;
                expectedRight[(size_t) i] = r;
            }

            float* expected[] = { expectedLeft.data(), expectedRight.data() };
            reference.process (values, expected, length, 2, inside.hostBpm());
            inside.currentBlockLength() = length;
            (processor.*effectCatalog[EffectNode::delay].process)();

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto theirs = expected[channel][i], ours = buffer.getSample (channel, i);

                    // Two NaNs count as equal whatever their sign and payload, which depend on how
                    // the arithmetic was carried out. A NaN on one side alone still fails, because
                    // its bits match no number.
                    if (! (std::isnan (theirs) && std::isnan (ours)))
                    {
                        ASSERT_EQ (bitsOf (theirs), bitsOf (ours))
                            << "sample " << done + i << ", channel " << channel << ": " << theirs << " vs " << ours;
                    }
                }
            }

            // Moved on after the comparison, because the failure message adds it to i to give the
            // position in the whole run.
            done += length;
        }
    }

    // the line is 240001 positions long
    INSTANTIATE_TEST_SUITE_P (Delay, HeldDelayAgainstReference, ::testing::Values (
        HeldDelayCase { "None", 0.0f, 0.8f, 0.5f },
        HeldDelayCase { "ThreeAndAHalf", 3.5f, 0.9f, 0.6f },
        HeldDelayCase { "FourAndAHalf", 4.5f, 0.9f, 0.6f },
        HeldDelayCase { "Whole", 4800.0f, 0.5f, 1.0f },
        HeldDelayCase { "Fractional", 24000.3f, 1.0f, 0.3f },
        HeldDelayCase { "NearTheLongest", 239994.5f, 0.7f, 0.5f },
        HeldDelayCase { "FourShortOfTheLongest", 239996.5f, 0.7f, 0.5f },
        HeldDelayCase { "ThreeShortOfTheLongest", 239997.5f, 0.7f, 0.5f },
        HeldDelayCase { "Longest", 240000.0f, 0.7f, 0.5f },
        HeldDelayCase { "BeyondTheLongest", 300000.0f, 0.6f, 0.4f },
        HeldDelayCase { "NoFeedback", 1000.25f, 0.0f, 1.0f }));

    // widths beyond the parameter's range reach taps far behind, even round the ring
    INSTANTIATE_TEST_SUITE_P (VibratoBeyondItsRange, LongBlocksAgainstReference, ::testing::Values (
        NodeCase { "FarWider", EffectNode::vibrato, { { EffectParam::vibratoWidth, 2500.0f }, { EffectParam::vibratoLfoFreq, 3.0f } }, false, 2 },
        NodeCase { "JustWider", EffectNode::vibrato, { { EffectParam::vibratoWidth, 1.001f }, { EffectParam::vibratoLfoFreq, 40.0f } }, false, 2 },
        NodeCase { "Negative", EffectNode::vibrato, { { EffectParam::vibratoWidth, -1.5f }, { EffectParam::vibratoLfoFreq, 7.0f },
                                                      { EffectParam::vibratoLfoWave, 2.0f } }, false, 2 }));
}
