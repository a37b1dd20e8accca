/*
 * Drives pairs of processors, mostly a JUCE class and the effect that stands in for it, with
 * identical input and identical setter calls, and compares the bit patterns of their outputs.
 * makeSignal or makeEdgeSignal supplies two channels, each side gets its own copy, and a driver
 * loop cuts them into blocks, changes settings between blocks and processes in place. Filters and
 * delay lines carry state from block to block, so both sides must see the same calls in the same
 * order. Random values are therefore drawn once and handed to both, from generators with fixed
 * seeds that make a failure repeatable.
 */
#include "engine/DistortionShaper.h"
#include "engine/EffectChorus.h"
#include "engine/EffectDelayLine.h"
#include "engine/EffectLFOBank.h"
#include "engine/EffectPhaser.h"
#include "engine/EffectReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <functional>
#include <tuple>
#include <limits>

// Our stereo effects against the framework classes they replace: the same settings and the
// same signal must give the same bits, sample for sample.

namespace
{
    constexpr double testRate = 48000.0;
    // The block length promised to prepare. Blocks sent to an effect prepared this way must not be
    // longer, and the largest entry of blockLengths is exactly this.
    constexpr int maximumBlock = 512;

    // odd sizes and single samples cross the phaser's four-sample update step in every phase
    constexpr int blockLengths[] = { 1, 7, 512, 3, 64, 1, 333, 2, 511, 5 };

    // Comparing the bits as an integer is stricter than comparing floats: 0.0 and -0.0 count as
    // different, and a NaN equals another NaN when their bits agree. The memcpy reads the pattern
    // without breaking the aliasing rules.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    /** Two different channels: noise under a sine on the left, a louder chirp-like square on
        the right, so a channel mix-up or a shared state shows at once.
    */
    std::vector<float> makeSignal (int channel, int numSamples, int seed)
    {
        // Each pair of seed and channel gets a random stream of its own: seed 3 uses 6 and 7, seed
        // 4 uses 8 and 9.
        juce::Random random (seed * 2 + channel);
        std::vector<float> signal ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (float) i / (float) testRate;
            // The right channel takes the sign of a sine whose angular frequency, 80 t + 3, rises
            // with time, so its edges come closer and closer together.
            const auto tone = channel == 0 ? 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * t)
                                           : (std::sin (40.0f * t * t + 3.0f * t) > 0.0f ? 0.8f : -0.8f);
            // The noise stays within 0.3 either way, so the left channel reaches about 0.8 and the
            // right about 1.1, slightly past full scale.
            signal[(size_t) i] = tone + 0.3f * (random.nextFloat() * 2.0f - 1.0f);
        }

        return signal;
    }

    /** Runs `theirs` and `ours` over the same two channels in blocks of varying length,
        calling `between` before each block, and reports the first sample that differs.
    */
    void expectSameBits (const std::function<void (float*, float*, int)>& theirs,
                         const std::function<void (float*, float*, int)>& ours,
                         const std::function<void (int block)>& between,
                         int numSamples, int seed)
    {
        auto theirLeft = makeSignal (0, numSamples, seed), theirRight = makeSignal (1, numSamples, seed);
        // Both sides process in place, so each needs its own copy of the input before the first
        // block runs.
        auto ourLeft = theirLeft, ourRight = theirRight;

        // The lengths in blockLengths add up to 1439 and repeat until the signal is used up, and
        // jmin cuts the last block to what is left. With 20000 samples, thirteen rounds and eight
        // more blocks cover 19630, so the 511 that comes next is cut to 370.
        for (int start = 0, block = 0; start < numSamples; ++block)
        {
            const auto length = juce::jmin (blockLengths[(size_t) block % std::size (blockLengths)], numSamples - start);
            // Settings change before either side processes the block, so both meet the change at
            // the same sample.
            between (block);
            theirs (theirLeft.data() + start, theirRight.data() + start, length);
            ours (ourLeft.data() + start, ourRight.data() + start, length);
            start += length;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // An ASSERT in a helper returns from the helper alone. The comparison ends at the
            // first difference, but the calling test carries on with its next run, where
            // differences may be no more than a consequence of the first.
            ASSERT_EQ (bitsOf (theirLeft[(size_t) i]), bitsOf (ourLeft[(size_t) i]))
                << "left sample " << i << ": " << theirLeft[(size_t) i] << " vs " << ourLeft[(size_t) i];
            ASSERT_EQ (bitsOf (theirRight[(size_t) i]), bitsOf (ourRight[(size_t) i]))
                << "right sample " << i << ": " << theirRight[(size_t) i] << " vs " << ourRight[(size_t) i];
        }
    }

    template <typename Effect>
    void processFramework (Effect& effect, float* left, float* right, int numSamples)
    {
        // The block refers to the caller's two channels without owning or copying them, and the
        // replacing context makes the framework write over its input, just as our effects do.
        float* channels[] = { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
        effect.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    const juce::dsp::ProcessSpec testSpec { testRate, (juce::uint32) maximumBlock, 2 };

    //==============================================================================
    struct PhaserSettings
    {
        float rate, depth, centre, feedback, mix;
        // When false, the same values are set again before each block, which also shows that
        // repeating a setting disturbs nothing on one side alone. When true, the given values
        // serve the first block and random ones the rest.
        bool changesEveryBlock;
    };

    class PhaserLanes  : public ::testing::TestWithParam<PhaserSettings> {};

    TEST_P (PhaserLanes, GivesTheFrameworkPhasersBits)
    {
        const auto settings = GetParam();
        juce::dsp::Phaser<float> theirs;
        EffectPhaser ours;
        theirs.prepare (testSpec);
        ours.prepare (testSpec);
        juce::Random random (17);

        // Each value arrives as an argument, already drawn, so both phasers receive the same
        // number. Drawing inside the setter calls would give them different ones.
        auto apply = [&] (float rate, float depth, float centre, float feedback, float mix)
        {
            theirs.setRate (rate);                ours.setRate (rate);
            theirs.setDepth (depth);              ours.setDepth (depth);
            theirs.setCentreFrequency (centre);   ours.setCentreFrequency (centre);
            theirs.setFeedback (feedback);        ours.setFeedback (feedback);
            theirs.setMix (mix);                  ours.setMix (mix);
        };

        auto between = [&] (int block)
        {
            if (block == 0 || ! settings.changesEveryBlock)
                apply (settings.rate, settings.depth, settings.centre, settings.feedback, settings.mix);
            else
                apply (random.nextFloat() * 20.0f, random.nextFloat(), 20.0f + random.nextFloat() * 15000.0f,
                       random.nextFloat() * 2.0f - 1.0f, random.nextFloat());
        };

        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                        between, 20000, 3);

        // a reset mid-stream clears both the same way
        theirs.reset();
        ours.reset();
        // The callback does nothing, so the settings last applied stay in force, and the run also
        // shows that both sides keep them through a reset. The new seed brings a signal the
        // phasers have not seen.
        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                        [] (int) {}, 3000, 4);
    }

    INSTANTIATE_TEST_SUITE_P (Settings, PhaserLanes, ::testing::Values (
        PhaserSettings { 1.0f, 0.5f, 1300.0f, 0.0f, 0.5f, false },       // the framework's defaults
        PhaserSettings { 0.0f, 0.0f, 20.0f, -1.0f, 0.0f, false },        // every setting at its bottom
        PhaserSettings { 99.0f, 1.0f, 20000.0f, 1.0f, 1.0f, false },     // and at its top
        PhaserSettings { 12.5f, 1.0f, 300.0f, 0.95f, 1.0f, false },      // deep, resonant, fully wet
        PhaserSettings { 0.3f, 0.7f, 5000.0f, -0.6f, 0.25f, false },
        PhaserSettings { 2.0f, 0.4f, 800.0f, 0.3f, 0.6f, true }));       // new settings every block

    // A plain test beside the parameterised ones. Those are listed under Settings/PhaserLanes and
    // this one under PhaserLanes, so a filter has to cover both names to run them together.
    TEST (PhaserLanes, FollowsANewSampleRateAfterPreparingAgain)
    {
        juce::dsp::Phaser<float> theirs;
        EffectPhaser ours;
        auto setBoth = [&]
        {
            // The two phasers are unrelated types with setters of the same names, so a generic
            // lambda can set both. Depth is left alone, which puts the default of each side to the
            // test as well.
            auto set = [] (auto& phaser)
            {
                phaser.setRate (3.0f);
                phaser.setCentreFrequency (2000.0f);
                phaser.setMix (0.8f);
                phaser.setFeedback (0.5f);
            };

            set (theirs);
            set (ours);
        };

        theirs.prepare (testSpec);
        ours.prepare (testSpec);
        setBoth();
        // 2001 is one more than a multiple of four, so this run stops one sample into the phaser's
        // four-sample update step, and preparing again happens from there.
        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); }, [] (int) {}, 2001, 5);

        // the cutoff the stages last had stays, at the new rate's coefficient
        const juce::dsp::ProcessSpec otherSpec { 44100.0, 256, 2 };
        theirs.prepare (otherSpec);
        // No setter is called after this, so the rate, centre, mix and feedback set earlier have
        // to survive the second prepare on both sides.
        ours.prepare (otherSpec);
        // The total of 256 keeps the blocks within the smaller maximum just prepared: they come
        // out as 1, 7 and 248 samples. A longer run could send up to 512 samples at once, more
        // than either phaser was prepared for.
        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); }, [] (int) {}, 256, 6);
    }

    //==============================================================================
    struct ReverbSettings
    {
        // The values stand in the framework's order: room size, damping, wet level, dry level,
        // width and freeze mode. Freeze acts as a switch, on from 0.5 upwards, so the tests give
        // it 0 or 1.
        juce::Reverb::Parameters parameters;
        double sampleRate;
        bool changesEveryBlock;
    };

    class ReverbLanes  : public ::testing::TestWithParam<ReverbSettings> {};

    TEST_P (ReverbLanes, GivesTheFrameworkReverbsBits)
    {
        const auto settings = GetParam();
        juce::Reverb theirs;
        EffectReverb ours;
        // The reverb takes a sample rate in place of a process spec, and its line lengths follow
        // from that rate, so it has to be set before anything is processed.
        theirs.setSampleRate (settings.sampleRate);
        ours.setSampleRate (settings.sampleRate);
        juce::Random random (29);

        auto between = [&] (int block)
        {
            auto parameters = settings.parameters;

            // The first block uses the given parameters. After that, block numbers divisible by
            // seven freeze the reverb and the next block releases it, so both transitions occur
            // repeatedly. A braced list is evaluated from left to right, so each draw always lands
            // in the same parameter.
            if (block > 0 && settings.changesEveryBlock)
                parameters = { random.nextFloat(), random.nextFloat(), random.nextFloat(), random.nextFloat(),
                               random.nextFloat(), block % 7 == 0 ? 1.0f : 0.0f };

            theirs.setParameters (parameters);
            ours.setParameters (parameters);
        };

        // long enough for every comb to come round several times
        auto run = [&] (int numSamples, int seed, auto&& before)
        {
            expectSameBits ([&] (float* l, float* r, int n) { theirs.processStereo (l, r, n); },
                            [&] (float* l, float* r, int n) { ours.processStereo (l, r, n); },
                            before, numSamples, seed);
        };

        run (12000, 7, between);

        theirs.reset();
        ours.reset();
        // Nothing sets parameters here, so the last ones from the run above stay. For the changing
        // case those are the random values of its final block.
        run (5000, 8, [] (int) {});

        // preparing again at the same rate clears the lines but keeps where they stand
        theirs.setSampleRate (settings.sampleRate);
        ours.setSampleRate (settings.sampleRate);
        run (5000, 9, [] (int) {});
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ReverbLanes, ::testing::Values (
        ReverbSettings { {}, 48000.0, false },                                        // the framework's defaults
        ReverbSettings { { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 48000.0, false },    // everything at its bottom
        ReverbSettings { { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f }, 48000.0, false },    // and at its top
        ReverbSettings { { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f }, 48000.0, false },    // frozen
        ReverbSettings { { 0.8f, 0.3f, 0.6f, 0.5f, 0.2f, 0.0f }, 44100.0, false },
        ReverbSettings { { 0.4f, 0.7f, 0.2f, 0.9f, 0.6f, 0.0f }, 96000.0, true }));  // new settings every block

    //==============================================================================
    struct ChorusSettings
    {
        // The centre delay is in milliseconds: 99.9 at 48 kHz is about 4795 samples.
        float rate, depth, centreDelay, feedback, mix;
        double sampleRate;
        bool changesEveryBlock;
    };

    class ChorusLanes  : public ::testing::TestWithParam<ChorusSettings> {};

    TEST_P (ChorusLanes, GivesTheFrameworkChorusBits)
    {
        const auto settings = GetParam();
        juce::dsp::Chorus<float> theirs;
        EffectChorus ours;
        // The settings bring their own sample rates, so testSpec with its fixed 48 kHz would not
        // do here.
        const juce::dsp::ProcessSpec spec { settings.sampleRate, (juce::uint32) maximumBlock, 2 };
        theirs.prepare (spec);
        ours.prepare (spec);
        juce::Random random (41);

        auto apply = [&] (float rate, float depth, float centreDelay, float feedback, float mix)
        {
            theirs.setRate (rate);                  ours.setRate (rate);
            theirs.setDepth (depth);                ours.setDepth (depth);
            theirs.setCentreDelay (centreDelay);    ours.setCentreDelay (centreDelay);
            theirs.setFeedback (feedback);          ours.setFeedback (feedback);
            theirs.setMix (mix);                    ours.setMix (mix);
        };

        auto between = [&] (int block)
        {
            if (block == 0 || ! settings.changesEveryBlock)
                apply (settings.rate, settings.depth, settings.centreDelay, settings.feedback, settings.mix);
            else
                apply (random.nextFloat() * 20.0f, random.nextFloat(), 1.0f + random.nextFloat() * 98.0f,
                       random.nextFloat() * 2.0f - 1.0f, random.nextFloat());
        };

        // long enough for the line to come round several times
        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                        between, 30000, 11);

        theirs.reset();
        ours.reset();
        // At the longest centre delay 6000 samples are more than the 4795 the line holds back, so
        // the comparison covers both the emptied line and the new input coming back out of it.
        expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                        [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                        [] (int) {}, 6000, 12);
    }

    INSTANTIATE_TEST_SUITE_P (Settings, ChorusLanes, ::testing::Values (
        ChorusSettings { 1.0f, 0.25f, 7.0f, 0.0f, 0.5f, 48000.0, false },      // the framework's defaults
        ChorusSettings { 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 48000.0, false },      // every setting at its bottom
        ChorusSettings { 99.0f, 1.0f, 99.9f, 1.0f, 1.0f, 48000.0, false },     // and at its top: the longest delay
        ChorusSettings { 5.0f, 1.0f, 1.0f, 0.9f, 1.0f, 44100.0, false },       // the read point near the write point
        ChorusSettings { 0.4f, 0.6f, 30.0f, -0.5f, 0.3f, 96000.0, false },
        ChorusSettings { 2.0f, 0.5f, 20.0f, 0.2f, 0.5f, 48000.0, true }));     // new settings every block

    //==============================================================================
    // Long and odd blocks up to 4096 samples, with settings at their extremes that jump now
    // and then and are otherwise held, so that stretches with moving ramps and stretches
    // with settled ones follow each other, starting and ending anywhere in a block.
    constexpr int longestBlock = 4096;

    // Fills the total with block lengths of three kinds: a quarter of the draws give 1 to 5
    // samples, a quarter 4094 to 4096, and half anything from 1 to 4096. The lengths add up to
    // exactly the total, and a total of 0 gives an empty list.
    std::vector<int> randomBlockLengths (juce::Random& random, int total)
    {
        std::vector<int> lengths;

        for (int sum = 0; sum < total;)
        {
            const auto kind = random.nextInt (4);
            auto length = kind == 0 ? 1 + random.nextInt (5)
                        : kind == 1 ? longestBlock - random.nextInt (3)
                                    : 1 + random.nextInt (longestBlock);
            // The last length is cut to the remainder, so the callers can run through the list
            // without checking for the end of the signal.
            length = juce::jmin (length, total - sum);
            lengths.push_back (length);
            sum += length;
        }

        return lengths;
    }

    /** One of the given values, mostly an extreme. */
    float pick (juce::Random& random, std::initializer_list<float> values)
    {
        // nextInt returns an index from 0 up to one less than the size, so the list must hold at
        // least one value. Listing a value twice doubles its chance.
        return *(values.begin() + random.nextInt ((int) values.size()));
    }

    // Works like expectSameBits, but draws the block lengths and the moments of change at random.
    // One generator serves both these and the settings, so a new draw anywhere shifts the lengths
    // or values that come after it.
    template <typename Theirs, typename Ours, typename Apply>
    void expectSameBitsInLongBlocks (Theirs&& theirs, Ours&& ours, Apply&& applyRandomSettings, int seed)
    {
        juce::Random random (seed);
        constexpr int total = 120000;
        const auto lengths = randomBlockLengths (random, total);
        auto theirLeft = makeSignal (0, total, seed), theirRight = makeSignal (1, total, seed);
        auto ourLeft = theirLeft, ourRight = theirRight;

        // The start has to advance before the block index does. In the other order each step would
        // add the next block's length, and the last one would read past the end of the list.
        for (size_t block = 0, start = 0; block < lengths.size(); start += (size_t) lengths[block], ++block)
        {
            // The first block always gets settings, so no run depends on defaults. Later blocks
            // change them one time in four, and otherwise hold them long enough for ramps to
            // settle.
            if (block == 0 || random.nextInt (4) == 0)
                applyRandomSettings (random);

            theirs (theirLeft.data() + start, theirRight.data() + start, lengths[block]);
            ours (ourLeft.data() + start, ourRight.data() + start, lengths[block]);
        }

        for (int i = 0; i < total; ++i)
        {
            ASSERT_EQ (bitsOf (theirLeft[(size_t) i]), bitsOf (ourLeft[(size_t) i])) << "left sample " << i;
            ASSERT_EQ (bitsOf (theirRight[(size_t) i]), bitsOf (ourRight[(size_t) i])) << "right sample " << i;
        }
    }

    // Both sides must be prepared for 4096 samples before they meet blocks of that length;
    // testSpec allows just 512.
    const juce::dsp::ProcessSpec longSpec { testRate, (juce::uint32) longestBlock, 2 };

    TEST (LongBlocks, PhaserGivesTheFrameworkPhasersBits)
    {
        juce::dsp::Phaser<float> theirs;
        EffectPhaser ours;
        theirs.prepare (longSpec);
        ours.prepare (longSpec);

        expectSameBitsInLongBlocks ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                                    [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                                    [&] (juce::Random& random)
                                    {
                                        // Each value is drawn in a statement of its own, so the
                                        // order of the draws is fixed and the same seed gives the
                                        // same settings in any build.
                                        const auto rate = pick (random, { 0.0f, 99.0f, 3.0f });
                                        const auto depth = pick (random, { 0.0f, 1.0f, 0.6f });
                                        const auto centre = pick (random, { 20.0f, 20000.0f, 900.0f });
                                        const auto feedback = pick (random, { -1.0f, 1.0f, 0.0f, 0.75f });
                                        const auto mix = pick (random, { 0.0f, 1.0f, 0.4f });
                                        theirs.setRate (rate);                ours.setRate (rate);
                                        theirs.setDepth (depth);              ours.setDepth (depth);
                                        theirs.setCentreFrequency (centre);   ours.setCentreFrequency (centre);
                                        theirs.setFeedback (feedback);        ours.setFeedback (feedback);
                                        theirs.setMix (mix);                  ours.setMix (mix);
                                    }, 91);
    }

    TEST (LongBlocks, ChorusGivesTheFrameworkChorusBits)
    {
        juce::dsp::Chorus<float> theirs;
        EffectChorus ours;
        theirs.prepare (longSpec);
        ours.prepare (longSpec);

        expectSameBitsInLongBlocks ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                                    [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                                    [&] (juce::Random& random)
                                    {
                                        const auto rate = pick (random, { 0.0f, 99.0f, 2.0f });
                                        const auto depth = pick (random, { 0.0f, 1.0f, 0.3f });
                                        // Delays of 0 and 99.9 ms can follow one another directly,
                                        // which sends the read point across nearly the whole line
                                        // while feedback may be at either extreme.
                                        const auto centreDelay = pick (random, { 0.0f, 1.0f, 99.9f, 12.0f });
                                        const auto feedback = pick (random, { -1.0f, 1.0f, 0.0f, 0.6f });
                                        const auto mix = pick (random, { 0.0f, 1.0f, 0.5f });
                                        theirs.setRate (rate);                  ours.setRate (rate);
                                        theirs.setDepth (depth);                ours.setDepth (depth);
                                        theirs.setCentreDelay (centreDelay);    ours.setCentreDelay (centreDelay);
                                        theirs.setFeedback (feedback);          ours.setFeedback (feedback);
                                        theirs.setMix (mix);                    ours.setMix (mix);
                                    }, 92);
    }

    // with eight samples at a time where the processor can, and with four
    class LongBlocksReverb  : public ::testing::TestWithParam<bool> {};

    TEST_P (LongBlocksReverb, GivesTheFrameworkReverbsBits)
    {
        juce::Reverb theirs;
        EffectReverb ours;
        // Both instances are held to the same framework output with the same seed, so passing them
        // also shows that wide and narrow processing agree with each other.
        ours.setWideLanes (GetParam());
        theirs.setSampleRate (testRate);
        ours.setSampleRate (testRate);

        expectSameBitsInLongBlocks ([&] (float* l, float* r, int n) { theirs.processStereo (l, r, n); },
                                    [&] (float* l, float* r, int n) { ours.processStereo (l, r, n); },
                                    [&] (juce::Random& random)
                                    {
                                        const juce::Reverb::Parameters parameters { pick (random, { 0.0f, 1.0f, 0.5f }),
                                                                                    pick (random, { 0.0f, 1.0f, 0.5f }),
                                                                                    pick (random, { 0.0f, 1.0f, 0.33f }),
                                                                                    pick (random, { 0.0f, 1.0f, 0.4f }),
                                                                                    pick (random, { 0.0f, 1.0f, 0.5f }),
                                                                                    pick (random, { 0.0f, 0.0f, 1.0f }) };
                                        theirs.setParameters (parameters);
                                        ours.setParameters (parameters);
                                    }, 93);
    }

    // The names Wide and Narrow replace the running index in the test's full name, so a failure
    // says at once which form went wrong.
    INSTANTIATE_TEST_SUITE_P (Lanes, LongBlocksReverb, ::testing::Values (true, false),
                              [] (const ::testing::TestParamInfo<bool>& lanes) { return lanes.param ? "Wide" : "Narrow"; });

    //==============================================================================
    // The delay node's pattern: per sample, each channel pushes, sets the delay and pops;
    // some stretches run the left channel alone, so the channels' positions part.
    TEST (DelayLineLanes, GivesTheFrameworkLinesBits)
    {
        // The run of 40000 samples is about 57 times this long, so the write position wraps round
        // the line many times.
        constexpr int maximumDelay = 700;
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> theirs (maximumDelay);
        theirs.prepare (testSpec);
        EffectDelayLine ours (maximumDelay);
        // The delays tried below include one past the maximum, so the two lines have to agree on
        // where that maximum lies before their outputs can be compared.
        ASSERT_EQ (theirs.getMaximumDelayInSamples(), ours.getMaximumDelayInSamples());

        juce::Random random (53);
        const auto left = makeSignal (0, 40000, 13), right = makeSignal (1, 40000, 13);
        // Each side feeds its own last output into its next push, so an error would travel on
        // through the line. These values are kept outside the lines, and the reset further down
        // does not clear them.
        float theirFeedback[2] {}, ourFeedback[2] {};

        // whole, fractional, zero, longest and beyond-range delays, held and swept
        auto delayAt = [&] (int i)
        {
            // The case changes every 2000 samples and the six repeat after 12000, so the run meets
            // each at least three times. The sweep goes from 1 to about 660.7 samples, and the
            // third case asks for 705.5, which is past the maximum.
            switch ((i / 2000) % 6)
            {
                case 0:  return 0.0f;
                case 1:  return (float) maximumDelay;
                case 2:  return (float) maximumDelay + 5.5f;
                case 3:  return 1.0f + (float) (i % 2000) * 0.33f;
                case 4:  return random.nextFloat() * (float) maximumDelay;
                default: return 37.25f;
            }
        };

        for (int i = 0; i < (int) left.size(); ++i)
        {
            // Called once per sample, outside the channel loops, so that in the random case both
            // lines and both channels work with the same drawn delay.
            const auto delay = delayAt (i);
            // The left channel runs alone for samples 3000 to 5999, 15000 to 17999, 27000 to 29999
            // and from 39000 to the end. Meanwhile the right channel's line and feedback stand
            // still.
            const auto numChannels = (i / 3000) % 4 == 1 ? 1 : 2;

            // a mono stretch parts the channels' positions (until they meet again a whole
            // line further on, or a reset)
            if (i <= 3000 || i == 3001 || i == 30001)
            {
                // The check comes before sample i is pushed. At 3000 the channels are therefore
                // still together, at 3001 the left is one ahead, and at 30001 the reset has joined
                // them again.
                EXPECT_EQ (ours.channelsTogether(), i != 3001) << "sample " << i;
            }

            // both channels at once wherever they stand together, every other few hundred samples
            if (numChannels == 2 && ours.channelsTogether() && (i / 700) % 2 == 0)
            {
                // The framework's line works on one channel at a time, so it gets two rounds while
                // ours takes the pair. Samples 0 to 699 go this way and 700 to 1399 through the
                // single-channel branch, so our line must keep its state intact when changing
                // between them.
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto x = (channel == 0 ? left : right)[(size_t) i];
                    theirs.pushSample (channel, (x + theirFeedback[channel]) * 0.7f);
                    theirs.setDelay (delay);
                    theirFeedback[channel] = theirs.popSample (channel);
                }

                // One delay serves both channels, so it is set once, and it has to be in place
                // before the combined call because the pop inside reads with it.
                ours.setDelay (delay);
                // The first two lanes carry left and right, and the other two are filled with
                // zeros. storePair writes the first two results back into the pair of feedback
                // values.
                const auto pushed = FloatLanes::of ((left[(size_t) i] + ourFeedback[0]) * 0.7f,
                                                    (right[(size_t) i] + ourFeedback[1]) * 0.7f, 0.0f, 0.0f);
                ours.pushAndPopBoth (pushed).storePair (ourFeedback);

                for (int channel = 0; channel < 2; ++channel)
                    ASSERT_EQ (bitsOf (theirFeedback[channel]), bitsOf (ourFeedback[channel]))
                        << "both channels at once, channel " << channel << " sample " << i;
            }
            else for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto x = (channel == 0 ? left : right)[(size_t) i];

                theirs.pushSample (channel, (x + theirFeedback[channel]) * 0.7f);
                theirs.setDelay (delay);
                theirFeedback[channel] = theirs.popSample (channel);

                // The push comes before the pop, so that a delay of 0 can return the sample just
                // written. The delay is set between the two, as it affects where the pop reads and
                // not where the push writes.
                ours.pushSample (channel, (x + ourFeedback[channel]) * 0.7f);
                ours.setDelay (delay);
                ourFeedback[channel] = ours.popSample (channel);

                ASSERT_EQ (bitsOf (theirFeedback[channel]), bitsOf (ourFeedback[channel]))
                    << "channel " << channel << " sample " << i;
            }

            if (i == 30000)
            {
                // Placed after sample 30000 has been processed, two-channel again since the mono
                // stretch ended at 29999. The next pass then checks that the reset brought the
                // channels' positions back together.
                theirs.reset();
                ours.reset();
            }
        }
    }

    //==============================================================================
    // The shaper's block form works out the per-setting constants once; each sample must
    // still come out as the per-sample form gives it, at every curve's edges too.
    TEST (ShaperBlock, GivesThePerSampleBitsInEveryMode)
    {
        // Each row is drive, threshold and mix. The mix runs from -1, the dry signal alone, over
        // 0, the average, to 1, the shaped signal alone.
        const float settings[][3] = { { 1.0f, 0.02f, -1.0f }, { 100.0f, 1.0f, 1.0f }, { 50.5f, 0.5f, 0.0f },
                                      { 1.0f, 1.0f, 1.0f }, { 100.0f, 0.02f, 0.3f } };
        // Both zeros, a subnormal, values close to the largest float, the infinities and NaN are
        // placed first, and 2000 random samples follow, making 2012 in all. Every third random one
        // reaches up to 20, far into clipping, and the others stay within 1.2.
        std::vector<float> inputs { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.75f, 1.0e-40f, 3.0e38f, -3.0e38f,
                                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::quiet_NaN() };
        juce::Random random (71);

        for (int i = 0; i < 2000; ++i)
            inputs.push_back ((random.nextFloat() * 2.0f - 1.0f) * (i % 3 == 0 ? 20.0f : 1.2f));

        // The first and last value lie outside the list of modes, where the shaper passes its
        // input, so the block form is held to that as well.
        for (int mode = -1; mode <= DistortionShaper::numModes; ++mode)
        {
            // After the fixed rows come twenty random settings, with drive from 1 to 100,
            // threshold from 0.02 to 1 and mix from -1 to 1.
            for (int setting = 0; setting < (int) std::size (settings) + 20; ++setting)
            {
                DistortionShaper shaper;
                shaper.mode = mode;

                if (setting < (int) std::size (settings))
                {
                    shaper.drive = settings[setting][0];
                    shaper.threshold = settings[setting][1];
                    shaper.mix = settings[setting][2];
                }
                else
                {
                    shaper.drive = 1.0f + random.nextFloat() * 99.0f;
                    shaper.threshold = 0.02f + random.nextFloat() * 0.98f;
                    shaper.mix = random.nextFloat() * 2.0f - 1.0f;
                }

                // processBlock overwrites its data, so it works on a copy and the untouched inputs
                // remain for the per-sample form.
                auto block = inputs;
                shaper.processBlock (block.data(), (int) block.size());

                for (size_t j = 0; j < inputs.size(); ++j)
                {
                    // The reference here is the shaper's own per-sample form, not a framework
                    // class. The same object can serve both forms, since a sample's result depends
                    // on the settings and the input alone.
                    const auto expected = shaper.processSample (inputs[j]);

                    // any NaN stands for any other
                    if (std::isnan (expected) && std::isnan (block[j]))
                        continue;

                    ASSERT_EQ (bitsOf (expected), bitsOf (block[j]))
                        << "mode " << mode << ", setting " << setting << ", input " << inputs[j];
                }
            }
        }
    }

    //==============================================================================
    /** The effect LFO as first written: the framework's oscillators, one per waveform. */
    struct ReferenceLFOBank
    {
        void prepare (const juce::dsp::ProcessSpec& spec)
        {
            // The order fixes what an index means and has to match the bank's own: 0 sine, 1
            // square, 2 saw, 3 inverse saw. A swap would compare different waveforms.
            float (*const functions[EffectLFOBank::numWaveforms]) (float) noexcept
                { EffectLFOBank::sine, EffectLFOBank::square, EffectLFOBank::saw, EffectLFOBank::inverseSaw };

            for (size_t i = 0; i < oscillators.size(); ++i)
            {
                oscillators[i].initialise (functions[i]);
                oscillators[i].prepare (spec);
            }
        }

        void setFrequency (float newRateHz)
        {
            // NaN and infinity leave the old rate standing, and a negative rate becomes 0, so -4
            // stops the oscillator. Only the selected oscillator is told, and the others keep the
            // rates they had.
            if (std::isfinite (newRateHz))
                oscillators[(size_t) selectedIndex].setFrequency (juce::jmax (0.0f, newRateHz));
        }

        void setSelectedIndex (int newIndex)   { selectedIndex = juce::jlimit (0, EffectLFOBank::numWaveforms - 1, newIndex); }
        // The oscillator adds its input to the wave, so 0 gives the wave alone. The unselected
        // oscillators are not stepped and keep their phases until they are chosen again.
        float processSample()                  { return oscillators[(size_t) selectedIndex].processSample (0.0f); }

        std::array<juce::dsp::Oscillator<float>, EffectLFOBank::numWaveforms> oscillators;
        int selectedIndex = 0;
    };

    TEST (EffectLFOLanes, GivesTheFrameworkOscillatorsBits)
    {
        EffectLFOBank ours;
        ReferenceLFOBank theirs;
        juce::Random random (83);

        // rates from still to far past the sample rate, bad ones among them, waveforms switched
        const float rates[] = { 0.0f, 0.01f, 1.0f, 7.3f, 100.0f, 23999.0f, 48000.0f, 150000.0f, -4.0f,
                                std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };

        for (const auto rate : { 48000.0, 44100.0 })
        {
            const juce::dsp::ProcessSpec spec { rate, (juce::uint32) maximumBlock, 2 };
            // On the second pass the same objects are prepared again at 44.1 kHz, carrying
            // whatever rates, phases and selection the first 400 blocks left behind.
            ours.prepare (spec);
            theirs.prepare (spec);

            for (int block = 0; block < 400; ++block)
            {
                // One block in five takes a rate from the list, which includes invalid ones. The
                // others stay below 30 Hz, the range where the phase moves slowly.
                const auto newRate = block % 5 == 0 ? rates[(size_t) random.nextInt ((int) std::size (rates))]
                                                    : random.nextFloat() * 30.0f;
                // The end of the range is excluded, so the index runs from -2 to 5. After
                // limiting, -2 to 0 all give the sine and 3 to 5 the inverse saw.
                const auto newIndex = random.nextInt ({ -2, 6 });

                // The rate is set before the selection, so it goes to the waveform of the previous
                // block, and the newly selected one runs at the rate it was last given. Swapping
                // the calls on one side alone would make the outputs part.
                ours.setFrequency (newRate);
                theirs.setFrequency (newRate);
                ours.setSelectedIndex (newIndex);
                theirs.setSelectedIndex (newIndex);

                // every other block is taken whole, as the nodes take it
                const auto n = blockLengths[(size_t) block % std::size (blockLengths)];
                std::vector<float> values ((size_t) n);

                // Ten lengths repeat and the two forms alternate, so processBlock always meets 1,
                // 512, 64, 333 or 511 samples, and the sample-by-sample form 7, 3, 1, 2 or 5. A
                // length added to the table at an odd position would not reach processBlock.
                if (block % 2 == 0)
                    ours.processBlock (values.data(), n);
                else
                    for (auto& value : values)
                        value = ours.processSample();

                for (int i = 0; i < n; ++i)
                {
                    const auto expected = theirs.processSample(), actual = values[(size_t) i];

                    if (std::isnan (expected) && std::isnan (actual))
                        continue;

                    ASSERT_EQ (bitsOf (expected), bitsOf (actual)) << "block " << block << ", sample " << i;
                }
            }
        }
    }

    //==============================================================================
    // Signals that carry the phaser's stages to the edges of the float range: decays into
    // and through the subnormals, tiny and huge inputs, NaN and infinity. The stages must
    // give the framework's bits there too, with and without denormals flushed.
    struct PhaserEdgeSignal
    {
        // Used in failure messages and, stripped to letters and digits, as the test's name. Two
        // signals must still differ after that stripping, because test names have to be unique.
        const char* name;
        // Gets the channel, the sample's index and the value makeSignal has at that place, and
        // returns the sample to use. It may scale the value, replace it or ignore it.
        std::function<float (int channel, int index, float noise)> sample;
    };

    // GoogleTest finds this overload through the type's namespace and prints the name in its
    // reports. It has to stay in the same namespace as the struct to be found.
    void PrintTo (const PhaserEdgeSignal& edge, std::ostream* out)
    {
        *out << edge.name;
    }

    std::vector<float> makeEdgeSignal (const PhaserEdgeSignal& edge, int channel, int numSamples, int seed)
    {
        const auto noise = makeSignal (channel, numSamples, seed);
        std::vector<float> signal ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            signal[(size_t) i] = edge.sample (channel, i, noise[(size_t) i]);

        return signal;
    }

    // Also the divisor of the two sweeps, so they span their whole range whatever the length. The
    // falling sweep scales by 2^-126, where the subnormals begin, at sample 21696 of 24000.
    constexpr int edgeLength = 24000;

    const PhaserEdgeSignal phaserEdgeSignals[] = {
        { "burst then silence",   [] (int, int i, float x) { return i < 3000 ? x : 0.0f; } },
        { "sweep from 2^100 down past the subnormals",
                                  [] (int, int i, float x) { return x * std::exp2 (100.0f - 250.0f * (float) i / (float) edgeLength); } },
        { "sweep up from below the subnormals",
                                  [] (int, int i, float x) { return x * std::exp2 (-150.0f + 260.0f * (float) i / (float) edgeLength); } },
        { "tiny normal input",    [] (int, int, float x) { return x * 1.0e-38f; } },
        { "subnormal input",      [] (int, int, float x) { return x * 1.0e-40f; } },
        { "huge input",           [] (int, int, float x) { return x * 1.0e30f; } },
        { "near the largest float", [] (int, int i, float x) { return x * (i < 9000 ? 1.5e38f : 1.0e-3f); } },
        // a step the fast stages follow with a state past half the largest float
        { "steps to near the largest float", [] (int channel, int i, float) { return (i / (500 + channel)) % 2 == 0 ? 0.0f : 1.5e38f; } },
        { "one channel silent",   [] (int channel, int, float x) { return channel == 0 ? x : 0.0f; } },
        // the stages settle on a level whose last bits the differences come down to, so
        // slow stages make products far smaller than their states
        { "level near 2^-98",     [] (int, int, float x) { return 0x1p-98f * (1.0f + 0x1p-21f * x); } },
        { "steps near 2^-100",    [] (int, int i, float x) { return x * ((i / 700) % 2 == 0 ? 0x1p-95f : 0x1p-101f); } },
        { "infinity",             [] (int channel, int i, float x) { return channel == 1 && i == 5000 ? INFINITY : x; } },
        { "NaN",                  [] (int channel, int i, float x) { return channel == 0 && i == 7001 ? NAN : x; } },
    };

    struct PhaserEdgeSettings
    {
        float rate, depth, centre, feedback, mix;
    };

    const PhaserEdgeSettings phaserEdgeSettings[] = {
        { 0.0f, 0.0f, 20.0f, 1.0f, 1.0f },          // the slowest stages, the loop at its edge
        { 0.0f, 0.0f, 20000.0f, -1.0f, 0.5f },      // the fastest, fed back inverted
        { 7.0f, 1.0f, 1300.0f, 0.75f, 0.8f },       // swept over the whole range
    };

    class PhaserEdges  : public ::testing::TestWithParam<PhaserEdgeSignal> {};

    TEST_P (PhaserEdges, GiveTheFrameworkPhasersBits)
    {
        const auto& edge = GetParam();

        // Three rates, three settings and two denormal modes make 18 runs for each signal, each
        // with freshly prepared phasers.
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto& settings : phaserEdgeSettings)
            {
                for (const bool flushed : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << edge.name << ", " << rate << " Hz, centre " << settings.centre
                                                     << ", feedback " << settings.feedback << (flushed ? ", flushed" : ", gradual underflow"));
                    // The optional lets the guard exist in just one of the two modes. It is
                    // declared inside the loop body, so the processor's earlier mode returns at
                    // the end of the pass and cannot leak into the next. The signal is made under
                    // the same mode too.
                    std::optional<juce::ScopedNoDenormals> noDenormals;

                    if (flushed)
                        noDenormals.emplace();

                    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) longestBlock, 2 };
                    juce::dsp::Phaser<float> theirs;
                    EffectPhaser ours;
                    theirs.prepare (spec);
                    ours.prepare (spec);

                    auto apply = [&] (auto& phaser)
                    {
                        phaser.setRate (settings.rate);
                        phaser.setDepth (settings.depth);
                        phaser.setCentreFrequency (settings.centre);
                        phaser.setFeedback (settings.feedback);
                        phaser.setMix (settings.mix);
                    };

                    apply (theirs);
                    apply (ours);

                    // The seed depends on the rate and the centre but not on the denormal mode, so
                    // the flushed and the gradual run of one setting are cut into the same blocks.
                    juce::Random random ((juce::int64) rate + (juce::int64) settings.centre);
                    auto theirLeft = makeEdgeSignal (edge, 0, edgeLength, 8), theirRight = makeEdgeSignal (edge, 1, edgeLength, 8);
                    auto ourLeft = theirLeft, ourRight = theirRight;

                    for (int start = 0; start < edgeLength;)
                    {
                        // mostly odd lengths, from single samples to the longest block
                        const auto length = juce::jmin (edgeLength - start, random.nextBool() ? 1 + 2 * random.nextInt (8)
                                                                                              : 1 + 2 * random.nextInt (longestBlock / 2));
                        // Block lengths are 1 to 15 or 1 to 4095, and odd except perhaps for the
                        // last one. Odd lengths keep shifting where the four-sample update step
                        // falls within a block.
                        processFramework (theirs, theirLeft.data() + start, theirRight.data() + start, length);
                        ours.process (ourLeft.data() + start, ourRight.data() + start, length);
                        start += length;
                    }

                    for (int i = 0; i < edgeLength; ++i)
                    {
                        // NaN gets no exception here, so its sign and payload must match too.
                        // Being in the test's own body, a failed ASSERT ends the whole test for
                        // this signal, and the remaining rates and settings are not run.
                        ASSERT_EQ (bitsOf (theirLeft[(size_t) i]), bitsOf (ourLeft[(size_t) i]))
                            << "left sample " << i << ": " << theirLeft[(size_t) i] << " vs " << ourLeft[(size_t) i];
                        ASSERT_EQ (bitsOf (theirRight[(size_t) i]), bitsOf (ourRight[(size_t) i]))
                            << "right sample " << i << ": " << theirRight[(size_t) i] << " vs " << ourRight[(size_t) i];
                    }

                    // after a reset both start over from silence alike, NaN or not
                    theirs.reset();
                    ours.reset();
                    // The denormal mode is still in force, and the settings applied before remain.
                    // A NaN or infinity left in a filter state or in the feedback would show from
                    // the first samples.
                    expectSameBits ([&] (float* l, float* r, int n) { processFramework (theirs, l, r, n); },
                                    [&] (float* l, float* r, int n) { ours.process (l, r, n); },
                                    [] (int) {}, 2000, 9);
                }
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P (Signals, PhaserEdges, ::testing::ValuesIn (phaserEdgeSignals),
                              [] (const auto& signal)
                              {
                                  std::string name;

                                  // Test names may hold just letters, digits and underscores, so
                                  // spaces and signs are dropped: "level near 2^-98" becomes
                                  // levelnear298. The cast is needed because isalnum is undefined
                                  // for negative char values.
                                  for (auto* c = signal.param.name; *c != 0; ++c)
                                      if (std::isalnum ((unsigned char) *c))
                                          name += *c;

                                  return name;
                              });

    //==============================================================================
    // Settings held for long stretches, so that the reverb runs eight samples at a time right
    // across its lines' ends, groups crossing each line's end at every offset; at rates whose
    // shortest line is near or below the length such a group needs, and at the usual ones.
    struct HeldReverbSettings
    {
        double sampleRate;
        // Asks for eight samples at a time; when false the reverb uses four.
        bool wideLanes;
    };

    class HeldReverb  : public ::testing::TestWithParam<HeldReverbSettings> {};

    TEST_P (HeldReverb, GivesTheFrameworkReverbsBitsAcrossTheLinesEnds)
    {
        const auto settings = GetParam();
        juce::Reverb theirs;
        EffectReverb ours;
        ours.setWideLanes (settings.wideLanes);
        theirs.setSampleRate (settings.sampleRate);
        ours.setSampleRate (settings.sampleRate);

        juce::Random random (61);
        constexpr int total = 60000;
        auto theirLeft = makeSignal (0, total, 17), theirRight = makeSignal (1, total, 17);

        // a burst of huge, tiny, infinite and NaN samples halfway, then a reset clears them
        for (int i = 30000; i < 30040; ++i)
        {
            // The left channel alone gets the burst. Its 40 samples hold each of the five values
            // eight times, and they are planted before the copy for our side is made, so both
            // reverbs receive them.
            const float extremes[] = { 1.0e30f, -1.0e-40f, std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN(), -0.0f };
            theirLeft[(size_t) i] = extremes[(size_t) i % std::size (extremes)];
        }

        auto ourLeft = theirLeft, ourRight = theirRight;

        // Keeps the reset to a single one. Without it, each block after sample 32000 would empty
        // the lines again and little of the held reverb would be left to compare.
        bool cleared = false;

        for (int start = 0, block = 0; start < total; ++block)
        {
            // mostly odd lengths up to 4096; the settings jump now and then and are held between
            if (block % 9 == 0)
            {
                // A set is held for nine blocks. The third set in every three is frozen, starting
                // with blocks 18 to 26, so the reverb also runs long stretches without decay.
                const juce::Reverb::Parameters parameters { pick (random, { 0.0f, 1.0f, 0.7f }), pick (random, { 0.0f, 1.0f, 0.3f }),
                                                            pick (random, { 0.0f, 1.0f, 0.5f }), pick (random, { 0.0f, 1.0f, 0.4f }),
                                                            pick (random, { 0.0f, 1.0f, 0.5f }), block % 27 == 18 ? 1.0f : 0.0f };
                theirs.setParameters (parameters);
                ours.setParameters (parameters);
            }

            // A quarter of the lengths are multiples of eight, from 8 to 4096, and divide evenly
            // into groups. The others are odd, up to 4095, and move the point where the next group
            // starts.
            const auto length = juce::jmin (total - start, random.nextInt (4) == 0 ? 8 * (1 + random.nextInt (512))
                                                                                    : 1 + 2 * random.nextInt (2048));

            // Blocks have at most 4096 samples, so the reset falls somewhere between samples 32000
            // and 36095. Until then the NaN from the burst can circulate in the lines, and from
            // there on ordinary values are compared again.
            if (start >= 32000 && ! cleared)
            {
                cleared = true;
                theirs.reset();
                ours.reset();
            }

            theirs.processStereo (theirLeft.data() + start, theirRight.data() + start, length);
            ours.processStereo (ourLeft.data() + start, ourRight.data() + start, length);
            start += length;
        }

        for (int i = 0; i < total; ++i)
        {
            // NaN where the framework gives NaN, whatever its bits; everything else bit for bit
            for (auto [theirs_, ours_, name] : { std::tuple { theirLeft[(size_t) i], ourLeft[(size_t) i], "left" },
                                                 std::tuple { theirRight[(size_t) i], ourRight[(size_t) i], "right" } })
            {
                // The exception needs NaN on both sides. If one side alone gives NaN, its bits
                // differ from the other's number and the assertion fails.
                if (! (std::isnan (theirs_) && std::isnan (ours_)))
                {
                    ASSERT_EQ (bitsOf (theirs_), bitsOf (ours_)) << name << " sample " << i;
                }
            }
        }
    }

    // The lines get shorter in step with the rate: the shortest all-pass is about 1/196 of a
    // second, so 16 samples at 3136 Hz, 10 at 1960 Hz and about 5 at 1000 Hz, which is less than
    // one group of eight.
    INSTANTIATE_TEST_SUITE_P (Rates, HeldReverb, ::testing::Values (
        HeldReverbSettings { 44100.0, true },  HeldReverbSettings { 48000.0, true },
        HeldReverbSettings { 96000.0, true },  HeldReverbSettings { 48000.0, false },
        HeldReverbSettings { 3136.0, true },   // the shortest all-pass 16 samples long
        HeldReverbSettings { 1960.0, true },   // and 10: a group crossing its end would overlap itself
        HeldReverbSettings { 1000.0, true }));
}
