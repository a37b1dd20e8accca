#include "engine/LFOBank.h"
#include "engine/LFOBankAvx2.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if VELUN_LFO_AVX2
namespace
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr auto pi = juce::MathConstants<float>::pi;

    bool sameBits (float a, float b)   { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    float withBits (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // the spacing of floats in the binade holding x (x positive and normal)
    float spacingAt (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return withBits (bits & 0x7f800000u) * 0x1p-23f;
    }

    // juce::dsp::Phase::advance one sample at a time: what the phases must give
    void stepPlainly (float& phase, float increment, float* arguments, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            arguments[i] = phase - pi;
            auto next = phase + increment;

            while (next >= twoPi)
                next -= twoPi;

            phase = next;
        }
    }

    /** Phases and increments of the kinds where stepping by one same amount is and is not exact:
        phases at and just below powers of two and a whole cycle, increments halfway between two
        floats of the phase's spacing (ties, rounded to the even one), steps that land exactly on
        a binade's end or on a whole cycle, tiny, subnormal, zero, negative and NaN increments.
    */
    struct Case
    {
        float phase, increment;
    };

    Case pickCase (juce::Random& random)
    {
        const auto anyPhase = random.nextFloat() * twoPi;

        switch (random.nextInt (12))
        {
            case 0:
            {
                // a power of two or just below, stepping across it
                const auto power = std::ldexp (1.0f, random.nextInt (23) - 20);
                const auto phase = random.nextBool() ? power : std::nextafter (power, 0.0f);
                return { phase, spacingAt (phase) * (float) (1 + random.nextInt (40)) };
            }
            case 1:
            {
                // a tie in the phase's binade: rounds one way, then the other
                const auto phase = anyPhase < 0.001f ? 1.0f : anyPhase;
                return { phase, spacingAt (phase) * ((float) random.nextInt (2000) + 0.5f) };
            }
            case 2:
            {
                // an exact number of steps onto the binade's end or onto a whole cycle
                const auto end = random.nextBool() ? twoPi : std::ldexp (1.0f, random.nextInt (3) + 1);
                const auto below = end == twoPi ? 4.0f : end * 0.5f;
                const auto step = spacingAt (below) * (float) (1 + random.nextInt (1000));
                const auto steps = 1 + random.nextInt (300);
                const auto phase = end - step * (float) steps;
                return { phase >= below ? phase : end - step, step };
            }
            case 3:  return { std::nextafter (twoPi, 0.0f), random.nextFloat() * 0.01f };
            case 4:  return { anyPhase, 0.0f };
            case 5:  return { random.nextBool() ? -0.0f : 0.0f, random.nextBool() ? -0.0f : 0.0f };
            case 6:  return { anyPhase, std::numeric_limits<float>::denorm_min() * (float) (1 + random.nextInt (100)) };
            case 7:  return { std::numeric_limits<float>::min() * 0.25f, random.nextFloat() * 0.001f };
            case 8:  return { anyPhase, -random.nextFloat() * 0.01f };
            case 9:  return { anyPhase, random.nextBool() ? std::numeric_limits<float>::quiet_NaN() : twoPi * 1.5f };
            case 10: return { anyPhase, 1.0e-9f * (float) (1 + random.nextInt (1000)) };
            default: return { anyPhase, random.nextFloat() * (random.nextBool() ? 0.002f : 0.2f) };
        }
    }

    void compareWithPlainSteps (int seed, bool flushDenormals)
    {
        juce::Random random (seed);
        constexpr int rowLength = 4096;
        std::vector<float> arguments (8 * rowLength), expected (arguments.size());
        int numCompared = 0;

        for (int trial = 0; trial < 300; ++trial)
        {
            const int numSamples = trial < 64 ? 1 + trial : 1 + random.nextInt (random.nextBool() ? rowLength : 300);
            float phases[8], increments[8], expectedPhases[8];

            for (int b = 0; b < 8; ++b)
            {
                const auto c = pickCase (random);
                phases[b] = expectedPhases[b] = c.phase;
                increments[b] = c.increment;
            }

            std::fill (arguments.begin(), arguments.end(), -1.0f);
            std::fill (expected.begin(), expected.end(), -1.0f);

            {
                // the audio thread flushes subnormals; the steps must agree either way
                std::unique_ptr<juce::ScopedNoDenormals> flush;

                if (flushDenormals)
                    flush = std::make_unique<juce::ScopedNoDenormals>();

                for (int b = 0; b < 8; ++b)
                    stepPlainly (expectedPhases[b], increments[b], expected.data() + b * rowLength, numSamples);

                // some calls continue where the last one left off, from the phases it leaves
                for (int done = 0; done < numSamples;)
                {
                    const int part = random.nextInt (3) == 0 ? juce::jmin (numSamples - done, 1 + random.nextInt (40))
                                                             : numSamples - done;
                    advanceEightPhasesAvx2 (phases, increments, twoPi, pi, arguments.data() + done, rowLength, part);
                    done += part;
                }
            }

            for (int b = 0; b < 8; ++b)
            {
                ASSERT_TRUE (sameBits (phases[b], expectedPhases[b]))
                    << "trial " << trial << " bank " << b << ": phase " << phases[b] << " instead of " << expectedPhases[b]
                    << " (increment " << increments[b] << ", " << numSamples << " samples)";

                for (int i = 0; i < rowLength; ++i)
                {
                    const auto k = (size_t) (b * rowLength + i);
                    ASSERT_TRUE (sameBits (arguments[k], expected[k]))
                        << "trial " << trial << " bank " << b << " sample " << i << ": " << arguments[k]
                        << " instead of " << expected[k] << " (increment " << increments[b] << ")";
                }

                ++numCompared;
            }
        }

        EXPECT_EQ (numCompared, 300 * 8);
    }
}

/** The eight phases worked out a stretch at a time give the bits of the plain steps, one sample
    after another, for every kind of phase and increment, for every length up to a chunk of 4096,
    in calls that continue one another, with subnormals flushed and without.
*/
TEST (LfoPhaseStretches, GiveThePlainStepsBitsForEveryKindOfPhaseAndIncrement)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    for (const auto seed : { 3, 5, 8 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        compareWithPlainSteps (seed, false);
        compareWithPlainSteps (seed, true);
    }
}

/** A tie (an increment exactly halfway between two multiples of the phase's spacing) rounds to
    the even one: from an odd multiple of the phase's spacing the first step differs from the
    rest, so a stretch that took one step for all would drift. The plain steps here do differ,
    so the case is a real one.
*/
TEST (LfoPhaseStretches, AnIncrementHalfwayBetweenTwoSpacingsAlternatesAsThePlainSteps)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    constexpr int numSamples = 200;

    // odd multiples of the spacing: from an even one every tie rounds the same way
    for (const auto even : { 1.0f, 2.5f, 4.0f, 5.0f, 0.75f })
    {
        const auto start = std::nextafter (even, 8.0f);
        const auto increment = spacingAt (start) * 3.5f;
        float phases[8], increments[8];
        std::vector<float> arguments (8 * numSamples), expected (numSamples);

        for (int b = 0; b < 8; ++b)
        {
            phases[b] = start;
            increments[b] = increment;
        }

        auto expectedPhase = start;
        stepPlainly (expectedPhase, increment, expected.data(), numSamples);

        // the steps alternate between 3 and 4 spacings
        const auto second = start + increment, third = second + increment;
        ASSERT_NE (second - start, third - second) << "at " << start;

        advanceEightPhasesAvx2 (phases, increments, twoPi, pi, arguments.data(), numSamples, numSamples);

        for (int b = 0; b < 8; ++b)
        {
            EXPECT_TRUE (sameBits (phases[b], expectedPhase)) << "at " << start;
            EXPECT_EQ (0, std::memcmp (arguments.data() + b * numSamples, expected.data(), sizeof (float) * numSamples))
                << "at " << start << ", bank " << b;
        }
    }
}
#endif

/** Eight LFOs stepped together while some of them ramp to a new rate (each bank at its own
    sample rate, the ramps starting and ending at different samples, some rates beyond the sample
    rate so that a phase wraps more than once a step) give each bank's own samples and phases,
    over runs of every length that cross the pieces the ramps are worked out in.
*/
TEST (LfoPhaseStretches, BanksInARateRampSteppedTogetherGiveEachBanksOwnSamples)
{
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    constexpr int numBanks = 8, rowLength = 700;
    const double sampleRates[] = { 48000.0, 44100.0, 96000.0, 48000.0, 22050.0, 48000.0, 192000.0, 8000.0 };

    for (const auto seed : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random random (seed);
        std::vector<LFOBank> together (numBanks), reference (numBanks);
        LFOBank* banks[numBanks];

        for (int b = 0; b < numBanks; ++b)
        {
            together[(size_t) b].prepare (sampleRates[b], 512);
            reference[(size_t) b].prepare (sampleRates[b], 512);
            banks[b] = &together[(size_t) b];
        }

        std::vector<float> arguments ((size_t) (numBanks * rowLength)), values ((size_t) rowLength);

        for (int call = 0; call < 60; ++call)
        {
            // every bank ramps from its first rate; later, now and then, to another
            for (int b = 0; b < numBanks; ++b)
            {
                if (call == 0 || random.nextInt (6) == 0)
                {
                    const auto pick = random.nextInt (10);
                    const auto rate = pick == 0 ? (float) sampleRates[b] * (1.0f + 2.0f * random.nextFloat())
                                    : pick == 1 ? 0.0f : random.nextFloat() * 20.0f;
                    const auto waveform = (float) random.nextInt (5);

                    for (auto* bank : { &together[(size_t) b], &reference[(size_t) b] })
                    {
                        bank->select (waveform);
                        bank->setFrequency (rate);
                    }
                }
            }

            const int length = call < 20 ? 1 + call * 7 : 1 + random.nextInt (rowLength);
            LFOBank::advanceRunsTogether<numBanks> (banks, arguments.data(), rowLength, length);

            for (int b = 0; b < numBanks; ++b)
            {
                together[(size_t) b].evaluateRun (arguments.data() + b * rowLength, 1, values.data(), length);

                for (int i = 0; i < length; ++i)
                {
                    const auto expected = reference[(size_t) b].getNextSample();
                    ASSERT_TRUE (sameBits (values[(size_t) i], expected) || (std::isnan (expected) && std::isnan (values[(size_t) i])))
                        << "call " << call << " bank " << b << " sample " << i << ": " << values[(size_t) i]
                        << " instead of " << expected;
                }

                const auto& a = together[(size_t) b].oscillators[(size_t) together[(size_t) b].selectedIndex];
                const auto& e = reference[(size_t) b].oscillators[(size_t) reference[(size_t) b].selectedIndex];
                ASSERT_TRUE (sameBits (a.phase.phase, e.phase.phase)) << "call " << call << " bank " << b;
                ASSERT_TRUE (sameBits (a.frequency.getCurrentValue(), e.frequency.getCurrentValue())) << "call " << call << " bank " << b;
            }
        }
    }
}
