#include "engine/VoiceFilter.h"
#include "engine/VoiceLanes.h"
#include "engine/WaveTableOscillator.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if VELUN_VOICE_LANES
namespace
{
    constexpr int longestCall = 4096;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    using LaneRender = void (*) (VoiceLane* const*, const VoiceLaneSettings&, int) noexcept;

    struct LaneWay
    {
        const char* name;
        LaneRender render;
        int width;
        bool needsAvx2;
    };

    /** The same bits, or both NaN: where two NaNs meet, which one comes out depends on the order
        the compiler gives a product's or sum's operands, in the voice's code as in the lanes'
        (and the voice drops a stretch that is not finite).
    */
    bool sameBits (double a, double b)  { return std::memcmp (&a, &b, sizeof (double)) == 0 || (std::isnan (a) && std::isnan (b)); }
    bool sameBits (float a, float b)    { return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b)); }

    /** One layer of one lane: its runs for the whole test, and the scalar oscillator and filter
        that say what the lane must give.
    */
    struct ModelLayer
    {
        std::vector<float> pitchFrequency, ratio, amplitude;
        std::vector<double> cutoff, feedback, noise;
        std::unique_ptr<WaveTableOscillator> oscillator;
        VoiceFilter filter;
        double pitch = 1.0, velocityFactor = 0.0, levelFactor = 1.0;
    };

    struct ModelLane
    {
        ModelLayer layers[2];
        double fm = 0.0, ring = 0.0, ringComplement = 1.0, upperBound = inf, lowerBound = -inf;
    };

    /** A pitch run of one of the kinds the lanes take apart: held for the whole call, moving
        every sample, moving and back where it began, held with a step now and then.
    */
    std::vector<float> pitchRun (juce::Random& random, int total)
    {
        const float starts[] { 55.0f, 261.6f, 1800.0f, 9000.0f, -700.0f, 0.0f };
        auto f = starts[random.nextInt ((int) std::size (starts))] * (0.5f + random.nextFloat());
        const auto kind = random.nextInt (4);
        std::vector<float> run;

        for (int i = 0; i < total; ++i)
        {
            switch (kind)
            {
                case 0:  break;
                case 1:  f *= 1.0f + 0.002f * (random.nextFloat() - 0.5f); break;
                case 2:  f = run.empty() ? f : run.front() * (1.0f + 0.01f * std::sin ((float) i * 0.3f)); break;
                default: if (random.nextInt (50) == 0) f *= 1.0f + 0.1f * random.nextFloat(); break;
            }

            run.push_back (f);
        }

        return run;
    }

    /** Filter stages to start from: mostly usual values, now and then not finite, signed zero
        or subnormal, so that one lane's NaN is seen not to reach another's.
    */
    double startingStage (juce::Random& random)
    {
        const double odd[] { nan, inf, -inf, -0.0, 0.0, 4.9e-324, -2.2e-308, 1.0e300 };

        if (random.nextInt (10) == 0)
            return odd[random.nextInt ((int) std::size (odd))];

        return random.nextDouble() * 2.0 - 1.0;
    }

    /** Draws a lane's settings and runs over total samples. */
    void drawLane (ModelLane& lane, juce::Random& random, const WaveTableSet& tables, double sampleRate,
                   bool oddStates, int total)
    {
        lane.fm = random.nextInt (3) == 0 ? 0.0 : random.nextDouble() * 2.0;
        lane.ring = random.nextBool() ? 0.0 : random.nextDouble();
        lane.ringComplement = 1.0 - lane.ring;

        // the bounds as the voice has them, floats, or none
        const auto threshold = (float) (random.nextDouble() * 0.6);
        lane.upperBound = random.nextInt (4) == 0 ? inf : (double) (1.0f - threshold);
        lane.lowerBound = random.nextInt (4) == 0 ? -inf : (double) (threshold - 1.0f);

        for (int y = 0; y < 2; ++y)
        {
            auto& l = lane.layers[y];
            l.oscillator = std::make_unique<WaveTableOscillator> (&tables, 1024.0, sampleRate);
            l.oscillator->phase = random.nextDouble() * 1024.0;
            l.oscillator->masterPhase = random.nextDouble() * 1024.0;
            l.pitch = random.nextBool() ? 1.0 : 0.5 + random.nextDouble();
            l.velocityFactor = random.nextBool() ? 0.0 : random.nextDouble();
            l.levelFactor = random.nextDouble();

            const auto stage = [&] { return oddStates ? startingStage (random) : random.nextDouble() * 0.2 - 0.1; };
            l.filter.stage1 = stage();
            l.filter.stage2 = stage();
            l.filter.stage3 = stage();
            l.filter.stage4 = stage();

            l.pitchFrequency = pitchRun (random, total);
            const float ratios[] { 1.0f, 1.0f, 1.0f, 2.0f, 3.5f, 12.0f };
            auto ratio = ratios[random.nextInt ((int) std::size (ratios))];
            const auto ratioMoves = random.nextInt (4) == 0;
            const auto cutoffHeld = random.nextBool();
            auto cutoff = VoiceFilter::limitCutoff (random.nextDouble());
            const auto resonance = random.nextDouble();
            const auto negativeAmplitude = random.nextInt (4) == 0;   // b = -0 from a silent wave
            juce::Random noise (random.nextInt64());
            l.oscillator->random.setSeed (noise.nextInt64());
            juce::Random sameNoise = l.oscillator->random;

            for (int i = 0; i < total; ++i)
            {
                if (ratioMoves && random.nextInt (16) == 0)
                    ratio = ratios[random.nextInt ((int) std::size (ratios))];

                if (! cutoffHeld)
                    cutoff = VoiceFilter::limitCutoff (cutoff + 0.02 * (random.nextDouble() - 0.5));

                l.ratio.push_back (ratio);
                l.amplitude.push_back ((negativeAmplitude ? -1.0f : 1.0f) * random.nextFloat());
                l.cutoff.push_back (cutoff);
                l.feedback.push_back (resonance / (1.0 - cutoff) + resonance);
                l.noise.push_back (sameNoise.nextDouble() * 0.25 - 0.125);
            }
        }
    }

    /** The voice's own sample, as its run loop computes it, with the noise wave's draw taken
        from the oscillator's source (the lanes take the same draws as a run).
    */
    float modelSample (ModelLane& lane, const int* waves, size_t k, bool& folded)
    {
        double sum = 0.0, previous = 0.0;

        for (int y = 0; y < 2; ++y)
        {
            auto& l = lane.layers[y];
            const auto ratio = (double) l.ratio[k];
            const auto frequency = lane.fm * previous * l.pitch + (double) l.pitchFrequency[k];
            const auto o = l.oscillator->nextSample (static_cast<float> (ratio * frequency), ratio, waves[y]);
            auto b = (double) l.amplitude[k] * o;
            b = b + l.velocityFactor * b;
            const auto yIn = y == 0 ? b * l.levelFactor
                                    : previous * b * lane.ring * 0.25 + lane.ringComplement * (b * l.levelFactor);
            sum += l.filter.processSampleWith (yIn, l.cutoff[k], l.feedback[k]);
            previous = b;
        }

        folded = sum > lane.upperBound || sum < lane.lowerBound;

        if (sum > lane.upperBound)
            sum = lane.upperBound - (sum - lane.upperBound);
        else if (sum < lane.lowerBound)
            sum = (lane.lowerBound - sum) + lane.lowerBound;

        return static_cast<float> (sum);
    }

    void setUpLane (VoiceLane& v, const ModelLane& m, const WaveTableSet& tables, float* output)
    {
        v.fm = m.fm;
        v.ring = m.ring;
        v.ringComplement = m.ringComplement;
        v.upperBound = m.upperBound;
        v.lowerBound = m.lowerBound;
        v.output = output;

        for (int y = 0; y < 2; ++y)
        {
            auto& x = v.layers[y];
            const auto& l = m.layers[y];
            x.pitch = l.pitch;
            x.velocityFactor = l.velocityFactor;
            x.levelFactor = l.levelFactor;
            x.sampleRate = l.oscillator->sampleRate;
            x.sine = tables.sine.begin();
            x.saw = tables.saw.begin();
            x.triangle = tables.triangle.begin();
            x.square = tables.square.begin();
            x.sineWrapped = tables.sineWrapped.begin();
            x.triangleWrapped = tables.triangleWrapped.begin();
            x.tableLength = tables.sine.size();
            x.phase = l.oscillator->phase;
            x.masterPhase = l.oscillator->masterPhase;
            x.increment = l.oscillator->increment;
            x.syncLength = l.oscillator->syncLength;
            x.stage1 = l.filter.stage1;
            x.stage2 = l.filter.stage2;
            x.stage3 = l.filter.stage3;
            x.stage4 = l.filter.stage4;
        }
    }
}

/** Each lane of every vector loop against the voice's own run loop (its oscillators, FM from
    the first layer into the second, ring, both filters, the sum from 0 and the fold-back),
    sample for sample and bit for bit, and the oscillator and filter state after each call:
    every wave and filter mode on each layer, the two layers' modes apart or alike, pitches held
    or moving (the two ways the oscillators divide), cutoffs held or moving, filter stages that
    start not finite, signed zero or subnormal in some lanes, and calls of 1 to 4096 samples,
    over stretch edges.
*/
TEST (VoiceLaneKernel, EveryLaneIsTheVoicesWholeSampleBitForBit)
{
    const LaneWay ways[] { { "SSE2", renderVoiceLanesSse2, 2, false },
                           { "SSE2 twice", renderVoiceLanesSse2Twice, 4, false },
                           { "AVX2", renderVoiceLanesAvx2, 4, true },
                           { "AVX2 and SSE2", renderVoiceLanesAvx2Sse2, 6, true } };

    WaveTableSet tables;
    const juce::ScopedNoDenormals noDenormals;   // as on the audio thread
    juce::Random random (20261228);
    static float outputs[6][longestCall];
    const int lengths[] { 1, 2, 3, 5, 31, 63, 64, 65, 127, 128, 129, 191, 256, 1000, 4095, 4096 };
    const double sampleRates[] { 44100.0, 48000.0, 96000.0 };
    const int modes[] { 0, 1, 2, 3, 7, -1 };   // beyond 2: silent
    int sounding = 0, folds = 0, notFinite = 0;

    for (const auto& way : ways)
    {
        if (way.needsAvx2 && ! juce::SystemStats::hasAVX2())
            continue;

        for (int round = 0; round < 60; ++round)
        {
            // every wave and mode on each layer over the rounds, the layers' modes alike now and then
            const int waves[2] { round % 6, (round / 6) % 6 };
            const auto firstMode = modes[random.nextInt ((int) std::size (modes))];
            const int modeOf[2] { firstMode, random.nextInt (3) == 0 ? firstMode : modes[random.nextInt ((int) std::size (modes))] };
            const auto oddStates = round % 5 == 4;
            const auto sampleRate = sampleRates[random.nextInt ((int) std::size (sampleRates))];

            std::vector<int> calls;
            int total = 0;

            for (int c = 1 + random.nextInt (3); --c >= 0;)
            {
                calls.push_back (random.nextBool() ? lengths[random.nextInt ((int) std::size (lengths))]
                                                   : 1 + random.nextInt (longestCall));
                total += calls.back();
            }

            SCOPED_TRACE (testing::Message() << way.name << ", waves " << waves[0] << " and " << waves[1] << ", modes "
                                             << modeOf[0] << " and " << modeOf[1] << ", round " << round);

            ModelLane model[6];
            VoiceLane lanes[6] {};
            VoiceLane* pointers[6];

            for (int lane = 0; lane < way.width; ++lane)
            {
                drawLane (model[lane], random, tables, sampleRate, oddStates, total);

                for (int y = 0; y < 2; ++y)
                    model[lane].layers[y].filter.mode = modeOf[y];

                setUpLane (lanes[lane], model[lane], tables, outputs[lane]);
                pointers[lane] = &lanes[lane];
            }

            VoiceLaneSettings settings {};
            settings.waves[0] = waves[0];
            settings.waves[1] = waves[1];
            settings.modes[0] = modeOf[0];
            settings.modes[1] = modeOf[1];

            int start = 0;

            for (const auto length : calls)
            {
                for (int lane = 0; lane < way.width; ++lane)
                {
                    for (int y = 0; y < 2; ++y)
                    {
                        auto& x = lanes[lane].layers[y];
                        const auto& l = model[lane].layers[y];
                        const auto at = (size_t) start;
                        x.pitchFrequency = l.pitchFrequency.data() + at;
                        x.ratio = l.ratio.data() + at;
                        x.amplitude = l.amplitude.data() + at;
                        x.cutoff = l.cutoff.data() + at;
                        x.feedback = l.feedback.data() + at;
                        x.noise = l.noise.data() + at;
                    }
                }

                {
                    ScopedAllocationCounter counter;
                    way.render (pointers, settings, length);
                    ASSERT_EQ (counter.getCount(), 0u) << "the lanes allocate nothing";
                }

                for (int lane = 0; lane < way.width; ++lane)
                {
                    auto& m = model[lane];

                    for (int i = 0; i < length; ++i)
                    {
                        bool folded = false;
                        const auto expected = modelSample (m, waves, (size_t) (start + i), folded);
                        sounding += expected != 0.0f ? 1 : 0;
                        folds += folded ? 1 : 0;
                        notFinite += std::isfinite (expected) ? 0 : 1;
                        ASSERT_TRUE (sameBits (expected, outputs[lane][i]))
                            << "lane " << lane << ", sample " << start + i << ": " << expected << " expected, "
                            << outputs[lane][i] << " rendered";
                    }

                    for (int y = 0; y < 2; ++y)
                    {
                        const auto& x = lanes[lane].layers[y];
                        const auto& o = *m.layers[y].oscillator;
                        const auto& f = m.layers[y].filter;
                        ASSERT_TRUE (sameBits (x.phase, o.phase) && sameBits (x.masterPhase, o.masterPhase)
                                     && sameBits (x.increment, o.increment) && sameBits (x.syncLength, o.syncLength))
                            << "lane " << lane << ", layer " << y << ": oscillator state after " << start + length << " samples";
                        ASSERT_TRUE (sameBits (x.stage1, f.stage1) && sameBits (x.stage2, f.stage2)
                                     && sameBits (x.stage3, f.stage3) && sameBits (x.stage4, f.stage4))
                            << "lane " << lane << ", layer " << y << ": filter stages after " << start + length
                            << " samples: " << x.stage1 << ", " << x.stage4 << " for " << f.stage1 << ", " << f.stage4;
                    }
                }

                start += length;
            }
        }
    }

    // the cases drawn must reach what they are drawn for
    EXPECT_GT (sounding, 0) << "the lanes must sound for the comparison to mean anything";
    EXPECT_GT (folds, 0) << "some samples must fold back at the bounds";
    EXPECT_GT (notFinite, 0) << "some lanes must start from stages that are not finite";
}
/** The layers' sum starts from +0, as the voice's does: where both layers' filtered samples are
    -0 (a high-passed silent wave with a level or a sample of negative sign on each), the lanes
    give +0, not the -0 that adding the two alone gives.
*/
TEST (VoiceLaneKernel, TwoNegativeZeroLayersSumToPositiveZero)
{
    const LaneWay ways[] { { "SSE2", renderVoiceLanesSse2, 2, false },
                           { "SSE2 twice", renderVoiceLanesSse2Twice, 4, false },
                           { "AVX2", renderVoiceLanesAvx2, 4, true },
                           { "AVX2 and SSE2", renderVoiceLanesAvx2Sse2, 6, true } };

    WaveTableSet tables;
    const juce::ScopedNoDenormals noDenormals;
    juce::Random random (4711);
    constexpr int length = 100;
    static float outputs[6][length];
    const int waves[2] { 5, 5 };   // silent: +0 from the oscillator

    // the high-pass of a -0 input from stages at +0 is -0
    VoiceFilter highPass;
    highPass.mode = 1;
    ASSERT_TRUE (std::signbit (highPass.processSampleWith (-0.0, 0.5, 1.0)));

    for (const auto& way : ways)
    {
        if (way.needsAvx2 && ! juce::SystemStats::hasAVX2())
            continue;

        SCOPED_TRACE (way.name);
        ModelLane model[6];
        VoiceLane lanes[6] {};
        VoiceLane* pointers[6];

        for (int lane = 0; lane < way.width; ++lane)
        {
            auto& m = model[lane];
            drawLane (m, random, tables, 48000.0, false, length);
            m.ring = 0.5;
            m.ringComplement = 0.5;
            m.upperBound = inf;
            m.lowerBound = -inf;

            // layer one: +0 times a negative level, -0 in; layer two: +0 times a negative
            // amplitude, -0, and so a ring product of -0 as well
            for (int y = 0; y < 2; ++y)
            {
                auto& l = m.layers[y];
                l.levelFactor = y == 0 ? -0.5 : 0.5;
                l.velocityFactor = 0.0;
                std::fill (l.amplitude.begin(), l.amplitude.end(), y == 0 ? 0.5f : -0.5f);
                l.filter.mode = 1;
                l.filter.stage1 = l.filter.stage2 = l.filter.stage3 = l.filter.stage4 = 0.0;
            }

            setUpLane (lanes[lane], m, tables, outputs[lane]);
            pointers[lane] = &lanes[lane];

            for (int y = 0; y < 2; ++y)
            {
                auto& x = lanes[lane].layers[y];
                const auto& l = m.layers[y];
                x.pitchFrequency = l.pitchFrequency.data();
                x.ratio = l.ratio.data();
                x.amplitude = l.amplitude.data();
                x.cutoff = l.cutoff.data();
                x.feedback = l.feedback.data();
                x.noise = l.noise.data();
            }
        }

        VoiceLaneSettings settings {};
        settings.waves[0] = waves[0];
        settings.waves[1] = waves[1];
        settings.modes[0] = 1;
        settings.modes[1] = 1;
        way.render (pointers, settings, length);

        for (int lane = 0; lane < way.width; ++lane)
        {
            for (int i = 0; i < length; ++i)
            {
                bool folded = false;
                const auto expected = modelSample (model[lane], waves, (size_t) i, folded);
                ASSERT_TRUE (expected == 0.0f && ! std::signbit (expected)) << "the voice gives +0 here";
                ASSERT_TRUE (sameBits (expected, outputs[lane][i])) << "lane " << lane << ", sample " << i << ": "
                                                                    << outputs[lane][i] << " rendered";
            }
        }
    }
}
#endif
