/*
 * Checks, bit for bit, that the code filling whole runs of samples gives what stepping one sample
 * at a time gives. Each test builds twins, one stepped plainly and one driven through a run
 * function, feeds both the same seeded random events, and compares their outputs and, where there
 * is any, the state left behind. The first tests take envelopes and smoothers against the JUCE
 * classes, the middle ones LFO phases and waveforms, and others the cutoff, pitch, ratio and
 * amplitude fills against loops written out here. Vector variants are compiled in by macro and
 * called after a check that the processor has them. The twins must receive identical calls in
 * identical order, because one extra step on either side shifts the samples that follow.
 */
#include "engine/LFOBank.h"
#include "engine/LFOBankAvx2.h"
#include "engine/VoiceEnvelope.h"
#include "engine/VoiceRunFills.h"
#include "engine/VoiceRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    // Compares the representation and not the value, so +0 and -0 count as different and a NaN
    // equals a NaN with the same bits. An ordinary == would let the first pass and fail the
    // second.
    bool sameBits (float a, float b)   { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    /** Times from 0 (a skipped stage) to a few hundred milliseconds, mostly short so that every
        stage comes and goes within a render.
    */
    float randomTime (juce::Random& random)
    {
        // One draw in six gives 0 and one in six up to 0.3 s; the other four give up to 10 ms,
        // which is at most 480 samples at 48 kHz. Runs of up to 4096 samples can therefore cross
        // several stage changes.
        const auto pick = random.nextInt (6);
        return pick == 0 ? 0.0f : (pick == 1 ? random.nextFloat() * 0.3f : random.nextFloat() * 0.01f);
    }

    juce::ADSR::Parameters randomParameters (juce::Random& random)
    {
        // One time in five the sustain is exactly 0 or exactly 1, the ends where a decay has its
        // full distance to fall or none at all. A plain nextFloat() would hardly ever give 0 and
        // never gives 1.
        const auto sustain = random.nextInt (5) == 0 ? (float) random.nextInt (2) : random.nextFloat();
        // The braces fill attack, decay, sustain and release in that order. Arguments in a braced
        // list are evaluated left to right, so a seed always yields the same parameters.
        return { randomTime (random), randomTime (random), sustain, randomTime (random) };
    }
}

//==============================================================================
TEST (SynthVoiceRuns, EnvelopeRunsStepExactlyAsTheFrameworksEnvelope)
{
    for (const auto seed : { 1, 2, 3, 17, 99, 1234, 65537, 424242 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random random (seed);

        // The JUCE envelope sets the expected values. Both objects get the same rate and
        // parameters before the first step, and after that each event goes to both, so a
        // difference can come only from how the samples are rendered.
        juce::ADSR reference;
        VoiceEnvelope envelope;
        const double sampleRates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };
        const auto sampleRate = sampleRates[random.nextInt (4)];
        reference.setSampleRate (sampleRate);
        envelope.setSampleRate (sampleRate);

        const auto first = randomParameters (random);
        reference.setParameters (first);
        envelope.setParameters (first);

        std::vector<float> run (4096);
        int compared = 0;

        for (int step = 0; step < 300; ++step)
        {
            // what a voice does between runs: notes on and off (in any stage, mid-attack too),
            // new parameters in any stage, a reset
            switch (random.nextInt (8))
            {
                case 0:  reference.noteOn();  envelope.noteOn();  break;
                case 1:  reference.noteOff(); envelope.noteOff(); break;
                case 2:
                {
                    const auto p = randomParameters (random);
                    reference.setParameters (p);
                    envelope.setParameters (p);
                    break;
                }
                // A reset comes about once in 80 steps (one in eight, then one in ten), so that
                // the envelopes are mostly left to run through their stages and are not put back
                // to idle again and again.
                case 3:  if (random.nextInt (10) == 0) { reference.reset(); envelope.reset(); } break;
                default: break;
            }

            const auto length = random.nextInt (5) == 0 ? random.nextInt (4096) + 1 : random.nextInt (64) + 1;
            const auto way = random.nextInt (3);   // sample by sample, as a run, or held where it can be
            const bool asRun = way != 0;

            // The run starts out full of 0.5, so a sample that renderRun() left unwritten shows up
            // as a mismatch and does not pass as a leftover from the step before.
            for (int i = 0; i < length; ++i)
                run[(size_t) i] = 0.5f;

            float heldLevel = 0.0f;

            // Where getHeldLevel() says yes, the level is filled in and the envelope is not
            // advanced at all, while the reference still takes its steps below. The later steps
            // thus also prove that skipping a held stretch leaves the envelope where stepping
            // would. Where it says no, way 2 falls through to renderRun(), since asRun is true for
            // it as well.
            if (way == 2 && envelope.getHeldLevel (heldLevel))
                std::fill (run.begin(), run.begin() + length, heldLevel);
            else if (asRun)
                envelope.renderRun (run.data(), length);

            for (int i = 0; i < length; ++i)
            {
                // The reference steps once per sample whichever way was drawn. The envelope under
                // test steps here only in the sample-by-sample way, because in the other two its
                // samples are already in the run.
                const auto expected = reference.getNextSample();
                const auto actual = asRun ? run[(size_t) i] : envelope.getNextSample();

                if (! sameBits (expected, actual))
                {
                    ADD_FAILURE() << "step " << step << " sample " << i << ": " << actual << " instead of " << expected;
                    return;
                }

                ++compared;
            }

            // Equal samples do not prove equal stages: an envelope that is idle and one that
            // sustains at 0 both give 0. Comparing isActive() after each step catches a run that
            // ends in the wrong stage.
            ASSERT_EQ (envelope.isActive(), reference.isActive()) << "step " << step;
        }

        EXPECT_GT (compared, 0);
    }
}

// Holds the paired form of renderRunsTogether() to two separate JUCE envelopes. The interesting
// moments are stage ends that fall at different samples in the two, since a shared loop has to
// stop for whichever comes first and still leave the other one exactly where it would have been.
TEST (SynthVoiceRuns, TwoEnvelopesRenderedTogetherStepAsEachOnItsOwn)
{
    // each pair gets its own notes and parameters, so that either may end a stage first, both in
    // the same sample, or one sit in sustain or idle while the other moves
    for (const auto seed : { 3, 4, 77, 2024, 31337 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random random (seed);

        juce::ADSR references[2];
        VoiceEnvelope envelopes[2];

        for (int e = 0; e < 2; ++e)
        {
            references[e].setSampleRate (48000.0);
            envelopes[e].setSampleRate (48000.0);
            const auto p = randomParameters (random);
            references[e].setParameters (p);
            envelopes[e].setParameters (p);
        }

        std::vector<float> runs[2] { std::vector<float> (4096), std::vector<float> (4096) };
        int compared = 0;

        for (int step = 0; step < 300; ++step)
        {
            for (int e = 0; e < 2; ++e)
            {
                switch (random.nextInt (6))
                {
                    case 0:  references[e].noteOn();  envelopes[e].noteOn();  break;
                    case 1:  references[e].noteOff(); envelopes[e].noteOff(); break;
                    case 2:
                    {
                        const auto p = randomParameters (random);
                        references[e].setParameters (p);
                        envelopes[e].setParameters (p);
                        break;
                    }
                    default: break;
                }
            }

            const auto length = random.nextInt (5) == 0 ? random.nextInt (4096) + 1 : random.nextInt (256) + 1;
            // One call advances both envelopes by the full length and writes one buffer each. The
            // references are stepped afterwards, one after the other, which is fine because they
            // share no state.
            VoiceEnvelope::renderRunsTogether (envelopes[0], runs[0].data(), envelopes[1], runs[1].data(), length);

            for (int e = 0; e < 2; ++e)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto expected = references[e].getNextSample();

                    if (! sameBits (expected, runs[e][(size_t) i]))
                    {
                        ADD_FAILURE() << "envelope " << e << ", step " << step << " sample " << i << ": "
                                      << runs[e][(size_t) i] << " instead of " << expected;
                        return;
                    }

                    ++compared;
                }

                ASSERT_EQ (envelopes[e].isActive(), references[e].isActive()) << "envelope " << e << ", step " << step;
            }
        }

        EXPECT_GT (compared, 0);
    }
}

// The same comparison for the form that takes its envelope count as a template argument, which
// receives arrays of pointers: pointers[e] for the envelope and levels[e] for the buffer it fills.
TEST (SynthVoiceRuns, FourEnvelopesRenderedTogetherStepAsEachOnItsOwn)
{
    constexpr int numEnvelopes = 4;

    for (const auto seed : { 8, 9, 515, 90210 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random random (seed);

        juce::ADSR references[numEnvelopes];
        VoiceEnvelope envelopes[numEnvelopes];
        VoiceEnvelope* pointers[numEnvelopes];
        std::vector<float> runs[numEnvelopes];
        float* levels[numEnvelopes];

        for (int e = 0; e < numEnvelopes; ++e)
        {
            references[e].setSampleRate (44100.0);
            envelopes[e].setSampleRate (44100.0);
            const auto p = randomParameters (random);
            references[e].setParameters (p);
            envelopes[e].setParameters (p);
            pointers[e] = &envelopes[e];
            // The buffers get their full size once, before levels[e] takes the address. Resizing
            // one later could move its storage and leave that pointer dangling.
            runs[e].resize (4096);
            levels[e] = runs[e].data();
        }

        for (int step = 0; step < 300; ++step)
        {
            for (int e = 0; e < numEnvelopes; ++e)
            {
                switch (random.nextInt (6))
                {
                    case 0:  references[e].noteOn();  envelopes[e].noteOn();  break;
                    case 1:  references[e].noteOff(); envelopes[e].noteOff(); break;
                    case 2:
                    {
                        const auto p = randomParameters (random);
                        references[e].setParameters (p);
                        envelopes[e].setParameters (p);
                        break;
                    }
                    default: break;
                }
            }

            const auto length = random.nextInt (5) == 0 ? random.nextInt (4096) + 1 : random.nextInt (256) + 1;
            VoiceEnvelope::renderRunsTogether<numEnvelopes> (pointers, levels, length);

            for (int e = 0; e < numEnvelopes; ++e)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto expected = references[e].getNextSample();
                    ASSERT_TRUE (sameBits (expected, runs[e][(size_t) i]))
                        << "envelope " << e << ", step " << step << " sample " << i << ": " << runs[e][(size_t) i]
                        << " instead of " << expected;
                }

                ASSERT_EQ (envelopes[e].isActive(), references[e].isActive()) << "envelope " << e << ", step " << step;
            }
        }
    }
}

// Holds fillSmoothedRun() to getNextValue() called once per sample. What matters is where a run
// begins or ends inside a ramp, and where the ramp reaches its target partway through a run and
// the rest must be the target itself.
TEST (SynthVoiceRuns, SmootherRunsGiveTheSmoothersOwnSequence)
{
    for (const auto seed : { 5, 6, 7, 8080 })
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        juce::Random random (seed);

        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reference, smoother;
        // In a third of the cases, on average, the ramp has 0 steps, where a JUCE smoother jumps
        // straight to a new target. Otherwise it takes up to 5000 steps, and since a run is at
        // most 2048 samples, the longest ramps spread over three runs or more.
        const auto steps = random.nextInt (3) == 0 ? 0 : random.nextInt (5000) + 1;
        reference.reset (steps);
        smoother.reset (steps);

        std::vector<float> run (2048);

        for (int step = 0; step < 200; ++step)
        {
            // new targets mid-ramp and after it, a jump now and then
            if (random.nextInt (3) == 0)
            {
                const auto target = random.nextFloat() * 2.0f - 0.5f;
                reference.setTargetValue (target);
                smoother.setTargetValue (target);
            }
            else if (random.nextInt (20) == 0)
            {
                reference.setCurrentAndTargetValue (0.25f);
                smoother.setCurrentAndTargetValue (0.25f);
            }

            const auto length = random.nextInt (2048) + 1;
            fillSmoothedRun (smoother, run.data(), length);

            for (int i = 0; i < length; ++i)
            {
                const auto expected = reference.getNextValue();

                if (! sameBits (expected, run[(size_t) i]))
                {
                    ADD_FAILURE() << "step " << step << " sample " << i << ": " << run[(size_t) i]
                                  << " instead of " << expected;
                    return;
                }
            }

            // The state after the run has to agree too, so that the next target starts its ramp
            // from the same value. A fill that wrote the right samples but left the smoother
            // behind would be caught here.
            ASSERT_EQ (smoother.getCurrentValue(), reference.getCurrentValue());
        }
    }
}

// Splits an LFO's work in two, as the run code does: advanceRunsTogether() steps eight phases and
// stores the waveform arguments, then evaluateRun() turns each bank's arguments into samples. The
// reference banks do both at once through getNextSample(), and must give the same bits.
TEST (SynthVoiceRuns, LfosSteppedTogetherGiveEachBanksOwnSamples)
{
    constexpr int numBanks = 8;

    for (const auto seed : { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100 })
    {
        // every other seed steps the eight in one AVX2 vector, where the processor has it
        const auto withAvx2 = seed % 20 != 0 && LFOBank::canStepWithAvx2();
        SCOPED_TRACE (testing::Message() << "seed " << seed << (withAvx2 ? ", AVX2" : ", SSE2 or plain"));
        juce::Random random (seed);
        const auto sampleRate = random.nextBool() ? 48000.0 : 44100.0;

        std::vector<LFOBank> together (numBanks), reference (numBanks);
        LFOBank* banks[numBanks];

        for (int b = 0; b < numBanks; ++b)
        {
            together[(size_t) b].prepare (sampleRate, 512);
            reference[(size_t) b].prepare (sampleRate, 512);
            banks[b] = &together[(size_t) b];
        }

        // The arguments are eight rows of 4096, so bank b starts at b * 4096 however short the run
        // is. The third argument of advanceRunsTogether() is this distance between rows and the
        // fourth is the number of samples.
        std::vector<float> arguments (4096 * numBanks), values (4096);

        for (int step = 0; step < 40; ++step)
        {
            // new waveforms and rates now and then, so some runs start mid-ramp; a rate beyond
            // the sample rate wraps the phase more than once a sample
            for (int b = 0; b < numBanks; ++b)
            {
                if (random.nextInt (4) == 0)
                {
                    const auto waveform = (float) random.nextInt (5);
                    const auto pick = random.nextInt (8);
                    // One new rate in eight lies between one and three times the sample rate. At
                    // twice the rate, for example, a sample moves the phase by two whole cycles,
                    // so a single subtraction of 2 pi would not bring it back into range.
                    const auto rate = pick == 0 ? (float) sampleRate * (1.0f + 2.0f * random.nextFloat())
                                                : random.nextFloat() * 40.0f;
                    // Each change goes to the bank in the group and to its twin, waveform first
                    // and then rate. A change made to only one of them would show up as a false
                    // mismatch.
                    together[(size_t) b].select (waveform);
                    reference[(size_t) b].select (waveform);
                    together[(size_t) b].setFrequency (rate);
                    reference[(size_t) b].setFrequency (rate);
                }
            }

            const auto length = 1 + random.nextInt (random.nextBool() ? 4096 : 300);
            LFOBank::advanceRunsTogether<numBanks> (banks, arguments.data(), 4096, length, withAvx2);

            for (int b = 0; b < numBanks; ++b)
            {
                together[(size_t) b].evaluateRun (arguments.data() + b * 4096, 1, values.data(), length);

                for (int i = 0; i < length; ++i)
                {
                    const auto expected = reference[(size_t) b].getNextSample();

                    if (! sameBits (expected, values[(size_t) i]))
                    {
                        ADD_FAILURE() << "step " << step << " bank " << b << " sample " << i << ": "
                                      << values[(size_t) i] << " instead of " << expected;
                        return;
                    }
                }

                // Compares the phase left behind in the selected oscillator, since the run may
                // have worked on a copy that has to be written back. The indices are read from
                // each bank and not assumed.
                const auto& selected = together[(size_t) b].oscillators[(size_t) together[(size_t) b].selectedIndex];
                const auto& expectedSelected = reference[(size_t) b].oscillators[(size_t) reference[(size_t) b].selectedIndex];
                ASSERT_TRUE (sameBits (selected.phase.phase, expectedSelected.phase.phase)) << "step " << step << " bank " << b;
            }
        }
    }
}

// Tables the phases and rates for which holdsStill() must say yes or no. A wrong yes would freeze
// a moving LFO, because callers may then use one value for a whole stretch; a wrong no only costs
// time, but is held to the table as well.
TEST (SynthVoiceRuns, AnLfoHoldsStillOnlyWhereStepsLeaveItsPhaseAsItIs)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto subnormal = std::numeric_limits<float>::denorm_min() * 8.0f;
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { float phase, rate; bool ramping, holds; };
    const Case cases[] {
        { 0.0f,                           0.0f,  false, true },
        { 1.5f,                           0.0f,  false, true },
        { std::nextafter (twoPi, 0.0f),   0.0f,  false, true },
        { -2.0f,                          0.0f,  false, true },
        { 1.5f,                           -0.0f, false, true },
        { -0.0f,                          -0.0f, false, true },
        { -0.0f,                          0.0f,  false, false },   // -0 + 0 is +0
        { subnormal,                      0.0f,  false, false },   // flushed to 0 where denormals are off
        { nan,                            0.0f,  false, false },
        { twoPi,                          0.0f,  false, false },   // wraps on the next step
        { 1.5f,                           2.0f,  false, false },
        { 1.5f,                           1.0e-30f, false, false },
        { 1.5f,                           0.0f,  true,  false },   // still ramping down to 0
        { 1.5f,                           nan,   false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "phase " << c.phase << ", rate " << c.rate << (c.ramping ? ", ramping" : ""));

        for (int waveform = 0; waveform < LFOBank::numWaveforms; ++waveform)
        {
            LFOBank bank;
            bank.prepare (48000.0, 512);
            bank.select ((float) waveform);
            auto& oscillator = bank.oscillators[(size_t) waveform];

            if (c.ramping)
            {
                // Starts the rate at 3 and sets the target after it, so the smoother is still on
                // its way. The case with target 0 must not count as still: the rate is not yet 0,
                // although its target is.
                oscillator.frequency.setCurrentAndTargetValue (3.0f);
                oscillator.frequency.setTargetValue (c.rate);
            }
            else
            {
                oscillator.frequency.setCurrentAndTargetValue (c.rate);
            }

            // The phase is written directly, after prepare() and select(), so that awkward values
            // such as -0, a subnormal or exactly 2 pi are in place when holdsStill() looks at
            // them.
            oscillator.phase.phase = c.phase;
            ASSERT_EQ (bank.holdsStill(), c.holds) << "waveform " << waveform;

            if (! c.holds)
                continue;

            // what it promises: every step gives the argument and the value of the first
            const auto argument = bank.getNextPhaseArgument();
            float firstValue = 0.0f;
            bank.evaluateRun (&argument, 1, &firstValue, 1);

            for (int i = 0; i < 3000; ++i)
            {
                // Each turn asks for a phase argument and then for a sample, so the bank is
                // stepped in both ways, 6000 steps in all, and must give the first answer each
                // time. Even a tiny drift per step would show.
                ASSERT_TRUE (sameBits (bank.getNextPhaseArgument(), argument)) << "waveform " << waveform << ", step " << i;
                ASSERT_TRUE (sameBits (bank.getNextSample(), firstValue)) << "waveform " << waveform << ", step " << i;
            }

            ASSERT_TRUE (bank.holdsStill());
        }
    }
}

#if VELUN_VOICE_RUN_FILLS
namespace
{
    bool sameBits (double a, double b)   { return std::memcmp (&a, &b, sizeof (double)) == 0; }

    // the plain loops the vector fills stand for, written out as the voice's fallback has them
    double plainCandidate (float value, float range, double cutoffStart, double filterEnvelope, double velocityFactor)
    {
        // A range of 0 counts the LFO value as 0, since an infinite or NaN value times 0 would be
        // NaN. With value infinity, range 0 and start 0.3, the sum stays 0.3.
        const auto v = range == 0.0f ? 0.0f : value;
        // The product is taken in single precision and widened only for the addition. A fill that
        // widened first would round differently and fail the bit comparison.
        auto m = v * range + cutoffStart;
        // The order of operations is part of the contract: m + f * m may differ in the last bit
        // from m * (1 + f). With value 0.5, range 0.4, start 0.3 and velocity factor 0.5, m goes
        // from 0.5 to 0.75, and the result is 0.76.
        m = m + velocityFactor * m;
        // A fully open envelope overrides the sum, so the result is 1.01 whatever the LFO and
        // velocity say. A NaN envelope fails the comparison and leaves m as it was.
        m = filterEnvelope >= 1.0 ? 1.0 : m;
        // Taking the absolute value also clears the sign of a NaN, so NaNs that differ only in
        // sign come out alike and can be compared bit for bit.
        return std::abs (m + 0.01);
    }

    /** Mostly ordinary values, with the ones where the comparisons and the signs matter mixed in. */
    float oddFloat (juce::Random& random, float typical)
    {
        // Seven draws in 24 give a special value; the others lie between -0.5 and 1.5 times
        // typical, so that ordinary samples also reach both signs and go past the nominal range.
        switch (random.nextInt (24))
        {
            case 0:  return 0.0f;
            case 1:  return -0.0f;
            case 2:  return std::numeric_limits<float>::quiet_NaN();
            case 3:  return std::numeric_limits<float>::infinity();
            case 4:  return -std::numeric_limits<float>::infinity();
            case 5:  return -typical;
            case 6:  return 1.0e30f;
            default: return (random.nextFloat() * 2.0f - 0.5f) * typical;
        }
    }

    // The double-precision counterpart, with values chosen around the constants in the cutoff
    // sums. The two aimed at 0 and at the small bound get there when the LFO adds nothing and the
    // velocity factor is 0; otherwise they are ordinary small numbers. Used directly as cutoffs,
    // 0.99 sits on the upper limit and 1.0 just beyond it.
    double oddDouble (juce::Random& random, double typical)
    {
        switch (random.nextInt (24))
        {
            case 0:  return 0.0;
            case 1:  return -0.0;
            case 2:  return std::numeric_limits<double>::quiet_NaN();
            case 3:  return std::numeric_limits<double>::infinity();
            case 4:  return 1.0;
            case 5:  return -0.01;     // m + 0.01 is 0 here
            case 6:  return 0.001 - 0.01 + random.nextDouble() * 1.0e-17;   // a candidate at the small bound
            case 7:  return 0.99;
            default: return (random.nextDouble() * 2.0 - 0.5) * typical;
        }
    }

    // One instruction set's three fills behind function pointers, so that one test body serves
    // both. The types come from the SSE2 functions, which means that an AVX2 version with a
    // different signature does not compile here.
    struct FillSet
    {
        const char* name;
        decltype (&fillCutoffCandidatesSse2) candidates;
        decltype (&fillHeldCutoffCandidatesSse2) heldCandidates;
        decltype (&fillLimitedCutoffsAndFeedbackSse2) limited;
    };

    std::vector<FillSet> fillSets()
    {
        std::vector<FillSet> sets { { "SSE2", fillCutoffCandidatesSse2, fillHeldCutoffCandidatesSse2, fillLimitedCutoffsAndFeedbackSse2 } };

        // The AVX2 entries join the list only after asking the processor, since running them on
        // one without AVX2 would stop the program with an illegal instruction.
        if (juce::SystemStats::hasAVX2())
            sets.push_back ({ "AVX2", fillCutoffCandidatesAvx2, fillHeldCutoffCandidatesAvx2, fillLimitedCutoffsAndFeedbackAvx2 });

        return sets;
    }
}

TEST (SynthVoiceRuns, VectorCutoffFillsGiveThePlainLoopsBits)
{
    // The furthest sample written is at offset 3 plus 256, that is index 258, so at least 41
    // elements after the run keep their filler and betray a fill that writes past its end.
    constexpr int capacity = 300;

    for (const auto& set : fillSets())
    {
        SCOPED_TRACE (set.name);
        juce::Random random (77);

        for (int trial = 0; trial < 3000; ++trial)
        {
            // every length around the vector widths, from anywhere in the buffers
            const auto n = trial % 4 == 0 ? 256 : random.nextInt (40);
            // An offset of 0 to 3 elements moves the data off the vector boundaries, so that a
            // fill which assumed aligned buffers would fail here.
            const auto offset = random.nextInt (4);
            std::vector<float> value (capacity), range (capacity);
            // The outputs start at -1, which no candidate can be, as it is an absolute value.
            // Comparing whole buffers then shows both samples left out and samples written outside
            // the run.
            std::vector<double> start (capacity), envelope (capacity), candidates (capacity, -1.0),
                                expected (capacity, -1.0), feedback (capacity, -1.0);
            const auto velocityFactor = random.nextInt (8) == 0 ? 0.0 : random.nextDouble() * 3.0;
            const auto zeroRanges = random.nextInt (4) == 0;   // an LFO with no room, as at the defaults

            for (int i = offset; i < offset + n; ++i)
            {
                value[(size_t) i] = oddFloat (random, 1.0f);
                range[(size_t) i] = zeroRanges ? 0.0f : oddFloat (random, 0.5f);
                start[(size_t) i] = oddDouble (random, 1.0);
                envelope[(size_t) i] = random.nextInt (6) == 0 ? 1.0 : oddDouble (random, 1.0);
            }

            bool expectedSmall = false;

            for (int i = offset; i < offset + n; ++i)
            {
                const auto k = (size_t) i;
                expected[k] = plainCandidate (value[k], range[k], start[k], envelope[k], velocityFactor);
                // Written as "not greater than" so that a NaN candidate counts as small too; with
                // candidate <= 0.001 a NaN would slip through. One such sample anywhere sets the
                // flag for the whole run, and an empty run leaves it false.
                expectedSmall = expectedSmall || ! (expected[k] > 0.001);
            }

            const auto small = set.candidates (value.data() + offset, range.data() + offset, start.data() + offset,
                                               envelope.data() + offset, velocityFactor, candidates.data() + offset, n);
            ASSERT_EQ (small, expectedSmall) << "trial " << trial;

            for (int i = 0; i < capacity; ++i)
                ASSERT_TRUE (sameBits (candidates[(size_t) i], expected[(size_t) i]))
                    << "trial " << trial << ", sample " << i - offset << " of " << n << ": " << candidates[(size_t) i]
                    << " instead of " << expected[(size_t) i];

            // the held envelope's form: one range and start for all
            const auto heldRange = oddFloat (random, 0.5f) + 0.0f;
            const auto heldStart = oddDouble (random, 1.0);

            // The held form has no rule for a range of 0, so such ranges are left out here. Adding
            // 0.0f above made a -0 into +0, and a NaN range passes this check and is tested.
            if (heldRange != 0.0f)
            {
                std::fill (expected.begin(), expected.end(), -1.0);
                std::fill (candidates.begin(), candidates.end(), -1.0);
                expectedSmall = false;

                for (int i = offset; i < offset + n; ++i)
                {
                    const auto k = (size_t) i;
                    // The held fill takes no envelope argument. Passing 0.0 to the plain version
                    // keeps its fully open branch out of play, so both work out the same sum.
                    expected[k] = plainCandidate (value[k], heldRange, heldStart, 0.0, velocityFactor);
                    expectedSmall = expectedSmall || ! (expected[k] > 0.001);
                }

                ASSERT_EQ (set.heldCandidates (value.data() + offset, heldRange, heldStart, velocityFactor,
                                               candidates.data() + offset, n), expectedSmall) << "trial " << trial;

                for (int i = 0; i < capacity; ++i)
                    ASSERT_TRUE (sameBits (candidates[(size_t) i], expected[(size_t) i]))
                        << "held, trial " << trial << ", sample " << i - offset << " of " << n;
            }

            // limits and feedback, over cutoffs beyond both bounds, NaN among them
            const auto resonance = random.nextInt (5) == 0 ? 0.999 : random.nextDouble();
            std::vector<double> cutoffs (capacity, -1.0), limited (capacity, -1.0), expectedFeedback (capacity, -1.0);

            for (int i = offset; i < offset + n; ++i)
            {
                const auto k = (size_t) i;
                cutoffs[k] = oddDouble (random, 1.2);
                // The order of min and max decides what becomes of a NaN: std::min and std::max
                // return their first argument when the comparison is false, so a NaN cutoff stays
                // NaN. A vector min or max with its operands swapped would turn it into a limit.
                limited[k] = std::max (std::min (cutoffs[k], 0.99), 0.01);
                // The limit of 0.99 keeps the divisor away from 0. With resonance 0.5, a cutoff of
                // 1.2 is limited to 0.99 and gives a feedback of about 50.5, while a cutoff of 0.5
                // gives 1.5.
                expectedFeedback[k] = resonance / (1.0 - limited[k]) + resonance;
            }

            std::fill (feedback.begin(), feedback.end(), -1.0);
            // Works in place: the cutoffs are overwritten with their limited values, and the
            // feedback goes to a buffer of its own. That is why the expected values were worked
            // out first.
            set.limited (cutoffs.data() + offset, feedback.data() + offset, resonance, n);

            for (int i = 0; i < capacity; ++i)
            {
                ASSERT_TRUE (sameBits (cutoffs[(size_t) i], limited[(size_t) i])) << "limit, trial " << trial << ", sample " << i - offset;
                ASSERT_TRUE (sameBits (feedback[(size_t) i], expectedFeedback[(size_t) i])) << "feedback, trial " << trial << ", sample " << i - offset;
            }
        }
    }
}
#endif

// Checks evaluateRun() against evaluate() on arguments well outside the range an LFO produces,
// because vector comparisons and conversions tend to differ from scalar ones at the extremes, not
// in the middle.
TEST (SynthVoiceRuns, RampAndSquareRunsGiveTheOneSampleValuesForEveryKindOfArgument)
{
    // the run form of the ramps and the square against the one-sample form, over floats of every
    // exponent the arguments can have (and far beyond), at a prime stride through their bit patterns
    std::vector<float> arguments, values;
    arguments.reserve (1 << 22);

    // The counter has 64 bits because the condition would hold for any 32-bit value, and the loop
    // would never end. The stride gives about 4.2 million arguments, infinitesimal to huge, of
    // both signs, with NaNs among them.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 1021)
    {
        float x;
        const auto b = (std::uint32_t) bits;
        // Copies the bit pattern into the float. A pointer cast would break the aliasing rules,
        // and an ordinary conversion would give the integer's value and not the float with those
        // bits.
        std::memcpy (&x, &b, sizeof (x));
        arguments.push_back (x);
    }

    // Added by hand because the stride steps over some of them: the patterns of -0 (0x80000000)
    // and infinity (0x7f800000) are not multiples of 1021. The values at and next to pi are the
    // edges of a cycle.
    for (const auto odd : { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -juce::MathConstants<float>::pi,
                                std::nextafter (juce::MathConstants<float>::pi, 0.0f), std::numeric_limits<float>::quiet_NaN() })
        arguments.push_back (odd);

    values.resize (arguments.size());

    for (const auto waveform : { 1, 2, 3, 4 })
    {
        LFOBank bank;
        bank.select ((float) waveform);
        bank.evaluateRun (arguments.data(), 1, values.data(), (int) arguments.size());

        for (size_t i = 0; i < arguments.size(); ++i)
        {
            // Adding to 0.0f turns a -0 from the one-sample form into +0, which is what the run
            // form is expected to write, and leaves other values as they are.
            const auto wanted = 0.0f + LFOBank::evaluate (waveform, arguments[i]);

            if (! sameBits (values[i], wanted))
            {
                ADD_FAILURE() << "waveform " << waveform << " at " << arguments[i] << ": " << values[i] << " instead of " << wanted;
                // Leaves only the loop over the arguments. One mismatch is enough to report a
                // waveform, and the remaining waveforms are still checked.
                break;
            }
        }
    }

    // arguments spread out as well as side by side, for every waveform, the sine included
    for (int waveform = 0; waveform < LFOBank::numWaveforms; ++waveform)
    {
        LFOBank bank;
        bank.select ((float) waveform);
        constexpr int stride = 3, count = 1001;
        bank.evaluateRun (arguments.data() + 1, stride, values.data(), count);

        // Sample i is read from arguments[1 + 3 * i] and written to values[i]: the stride applies
        // to the input alone, and the output is packed.
        for (int i = 0; i < count; ++i)
        {
            const auto x = arguments[(size_t) (1 + i * stride)];
            ASSERT_TRUE (sameBits (values[(size_t) i], bank.evaluate (waveform, x) + 0.0f))
                << "waveform " << waveform << ", stride " << stride << ", at " << x;
        }
    }
}

#if VELUN_LFO_AVX2
/** A phase that lands exactly on a whole cycle wraps to 0, as juce::dsp::Phase does (the wrap
    is taken at >= twoPi), whether the step falls in the four-at-a-time part or the rest.
*/
TEST (SynthVoiceRuns, EightPhasesSteppedWithAvx2WrapWhereTheyLandOnAWholeCycle)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr auto pi = juce::MathConstants<float>::pi;
    // The expected values rest on sums that land on 2 pi without rounding. If this did not hold,
    // the phases would stop just short of the wrap and the test would check nothing of interest.
    ASSERT_EQ ((twoPi - 0.5f) + 0.5f, twoPi);   // the landing is exact in float

    // The lengths cover a remainder alone (1 and 3), one full group of four (4), and groups
    // followed by one more sample (5 and 9), with the landing placed at each position in turn.
    for (int numSamples : { 1, 3, 4, 5, 9 })
    {
        for (int landing = 0; landing < numSamples; ++landing)
        {
            SCOPED_TRACE (testing::Message() << numSamples << " samples, landing after step " << landing);
            float phases[8], increments[8], expectedPhases[8];
            std::vector<float> arguments ((size_t) (8 * numSamples)), expected (arguments.size());

            for (int b = 0; b < 8; ++b)
            {
                // bank b steps by 0.5 and lands on twoPi after step `landing`, the odd banks one later
                const auto steps = juce::jmin (numSamples - 1, landing + (b % 2));
                increments[b] = 0.5f;
                // The start lies steps + 1 increments below 2 pi. For landing 2 an even bank
                // starts at 2 pi - 1.5, and its third step hits 2 pi and wraps to 0. The clamp to
                // numSamples - 1 keeps the odd banks' later landing inside the run.
                phases[b] = twoPi - 0.5f * (float) (steps + 1);
                expectedPhases[b] = phases[b];

                for (int i = 0; i < numSamples; ++i)
                {
                    // The argument is the phase before the step, shifted by pi to be centred on 0.
                    // Storing it after the step would put the whole run one sample early.
                    expected[(size_t) (b * numSamples + i)] = expectedPhases[b] - pi;
                    auto next = expectedPhases[b] + increments[b];

                    // A loop and not a single subtraction, as a step longer than a cycle needs
                    // several. The comparison includes equality, so a phase of exactly 2 pi
                    // becomes 0.
                    while (next >= twoPi)
                        next -= twoPi;

                    expectedPhases[b] = next;
                }
            }

            advanceEightPhasesAvx2 (phases, increments, twoPi, pi, arguments.data(), numSamples, numSamples);

            for (int b = 0; b < 8; ++b)
                EXPECT_TRUE (sameBits (phases[b], expectedPhases[b])) << "bank " << b << ": " << phases[b]
                                                                      << " instead of " << expectedPhases[b];

            EXPECT_EQ (0, std::memcmp (arguments.data(), expected.data(), sizeof (float) * arguments.size()));
        }
    }
}
#endif

/** Runs of every length up to a few vectors hand over from the eight-at-a-time loop to the
    four-at-a-time loop and the single samples with nothing skipped or written twice.
*/
TEST (SynthVoiceRuns, RampAndSquareRunsOfEveryShortLengthGiveTheOneSampleValues)
{
    juce::Random random (5);
    std::vector<float> arguments (64);

    for (auto& x : arguments)
        x = (random.nextFloat() * 2.0f - 1.0f) * juce::MathConstants<float>::pi;

    // The run is read from arguments + 1, so these land on samples 2, 8 and 16: inside the first
    // group of eight, and at the start of the second and of the third. As the length grows, the
    // same sample moves from the single-sample loop into the wider ones.
    arguments[3] = -0.0f;
    arguments[9] = 0.0f;
    arguments[17] = std::numeric_limits<float>::quiet_NaN();

    for (const auto waveform : { 1, 2, 3, 4 })
    {
        LFOBank bank;
        bank.select ((float) waveform);

        for (int length = 0; length <= 40; ++length)
        {
            std::vector<float> values (arguments.size(), 7.0f);
            bank.evaluateRun (arguments.data() + 1, 1, values.data(), length);

            for (int i = 0; i < (int) values.size(); ++i)
            {
                // Past the length the filler 7 must still be there, so each short run is checked
                // for writing too far as well as for its values. Length 0 must write nothing.
                const auto wanted = i < length ? 0.0f + LFOBank::evaluate (waveform, arguments[(size_t) i + 1]) : 7.0f;
                ASSERT_TRUE (sameBits (values[(size_t) i], wanted)) << "waveform " << waveform << ", length " << length
                                                                    << ", sample " << i;
            }
        }
    }
}

#if VELUN_VOICE_RUN_FILLS
/** The LFO-fed runs with AVX2 against the plain loops they stand for, bit for bit: values of every
    kind (±0, NaN, infinities, subnormals, huge), ratios driven below 1 and above 12, the
    amplitude's level and gain each held or moving (the level read from the run it writes), and
    lengths that leave every remainder.
*/
TEST (SynthVoiceRuns, LfoFedRunsWithAvx2GiveThePlainLoopsBits)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    juce::Random random (2024);

    const auto pick = [&random] (float typical)
    {
        switch (random.nextInt (12))
        {
            case 0:  return 0.0f;
            case 1:  return -0.0f;
            case 2:  return std::numeric_limits<float>::quiet_NaN();
            case 3:  return random.nextBool() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            case 4:  return std::numeric_limits<float>::denorm_min() * (float) random.nextInt (1000);
            // Close to the largest float, so that multiplying by a depth or gain above about 1.13
            // overflows to infinity. The fills must overflow at the same step as the plain loops
            // do.
            case 5:  return 3.0e38f * (random.nextBool() ? 1.0f : -1.0f);
            default: return (random.nextFloat() * 2.0f - 1.0f) * typical;
        }
    };

    constexpr int most = 300;

    for (int trial = 0; trial < 600; ++trial)
    {
        // The first 40 trials take the lengths 0 to 39 in order, so that no remainder after the
        // vector loop is left to chance; later ones draw up to 300.
        const int n = trial < 40 ? trial : random.nextInt (most + 1);
        SCOPED_TRACE (testing::Message() << "trial " << trial << ", " << n << " samples");
        std::vector<float> value ((size_t) most), levels ((size_t) most), gains ((size_t) most);

        for (int i = 0; i < most; ++i)
        {
            value[(size_t) i] = random.nextInt (4) == 0 ? pick (1.0f) : random.nextFloat() * 2.0f - 1.0f;
            levels[(size_t) i] = random.nextInt (6) == 0 ? pick (1.0f) : random.nextFloat();
            gains[(size_t) i] = random.nextInt (6) == 0 ? pick (2.0f) : random.nextFloat() * 1.5f;
        }

        const auto pitch = random.nextInt (5) == 0 ? pick (2000.0f) : random.nextFloat() * 2000.0f;
        const auto depth = random.nextInt (5) == 0 ? pick (200.0f) : random.nextFloat() * 12.0f;
        const auto syncRatio = random.nextInt (5) == 0 ? pick (12.0f) : 1.0f + (float) random.nextInt (12);
        const auto heldLevel = pick (1.0f), heldGain = pick (1.5f);

        std::vector<float> expected ((size_t) most, 5.0f), actual ((size_t) most, 5.0f);

        // Where both operands of a step are NaNs the processor passes on the first one's sign, and
        // which operand comes first is the compiler's choice; any NaN here silences the voice's
        // stretch and resets it, so a NaN stands for any NaN.
        const auto expectSame = [&] (const char* what)
        {
            for (int i = 0; i < most; ++i)
                ASSERT_TRUE (sameBits (actual[(size_t) i], expected[(size_t) i])
                             || (std::isnan (actual[(size_t) i]) && std::isnan (expected[(size_t) i])))
                    << what << ", sample " << i << ": " << actual[(size_t) i] << " instead of " << expected[(size_t) i];
        };

        for (int i = 0; i < n; ++i)
            expected[(size_t) i] = pitch + value[(size_t) i] * depth;

        fillPitchFrequenciesAvx2 (value.data(), pitch, depth, actual.data(), n);
        expectSame ("pitch");

        // The order of the comparisons in jlimit lets a NaN through unchanged. With ratio 4 and
        // depth 12, an LFO value of -0.5 gives -2 and is raised to 1, and a value of 1 gives 16
        // and is cut to 12.
        for (int i = 0; i < n; ++i)
            expected[(size_t) i] = juce::jlimit (1.0f, 12.0f, syncRatio + depth * value[(size_t) i]);

        fillRatiosAvx2 (value.data(), syncRatio, depth, actual.data(), n);
        expectSame ("ratio");

        for (const bool levelsMove : { false, true })
        {
            for (const bool gainsMove : { false, true })
            {
                SCOPED_TRACE (testing::Message() << "level " << (levelsMove ? "moving" : "held") << ", gain "
                                                 << (gainsMove ? "moving" : "held"));

                for (int i = 0; i < most; ++i)
                {
                    const auto a = levelsMove ? levels[(size_t) i] : heldLevel;
                    const auto g = gainsMove ? gains[(size_t) i] : heldGain;
                    // The level enters squared and the LFO as a factor around 1: value 0.5, depth
                    // 1, level 0.5 and gain 1 give 1.5 * 0.25 = 0.375. Past n the buffer must
                    // still hold what it started with, the levels where they move and the filler
                    // where they are held.
                    expected[(size_t) i] = i < n ? (value[(size_t) i] * depth + 1.0f) * (a * a) * g
                                                 : (levelsMove ? levels[(size_t) i] : 5.0f);
                }

                // the moving levels wait in the run the amplitudes are written to
                actual = levelsMove ? levels : std::vector<float> ((size_t) most, 5.0f);
                // A null pointer selects the held value for the level or the gain. With moving
                // levels, input and output are the same buffer, so the fill has to read each group
                // of levels before it writes the amplitudes over them.
                fillAmplitudesAvx2 (value.data(), depth, levelsMove ? actual.data() : nullptr, heldLevel,
                                    gainsMove ? gains.data() : nullptr, heldGain, actual.data(), n);
                expectSame ("amplitude");
            }
        }

        std::fill (actual.begin(), actual.end(), 5.0f);
        std::fill (expected.begin(), expected.end(), 5.0f);
    }
}
#endif

#if VELUN_LFO_AVX2
/** Eight phases stepped with AVX2 give the bits of juce::dsp::Phase's steps, sample by sample:
    over phases just below a cycle (a wrap inside or at the edge of a four-sample stretch), steps
    of 0, -0, subnormal, negative, a cycle or more, NaN, and run lengths that leave every remainder.
*/
TEST (SynthVoiceRuns, EightPhasesSteppedWithAvx2GiveThePhasesOwnStepsForEveryKindOfStep)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr auto pi = juce::MathConstants<float>::pi;
    constexpr int rowLength = 300;
    juce::Random random (77);

    const auto pickIncrement = [&random]
    {
        switch (random.nextInt (10))
        {
            case 0:  return 0.0f;
            case 1:  return -0.0f;
            case 2:  return std::numeric_limits<float>::denorm_min() * 3.0f;
            // A negative step can take the phase below 0, and it stays there: the wrap looks only
            // at the upper end. The vector code must not fold it back up.
            case 3:  return -random.nextFloat() * 0.01f;
            // Between 1 and 2.5 cycles a sample, so that one step may need two or three
            // subtractions of 2 pi.
            case 4:  return twoPi * (1.0f + random.nextFloat() * 1.5f);
            case 5:  return std::numeric_limits<float>::quiet_NaN();
            case 6:  return twoPi;
            default: return random.nextFloat() * (random.nextBool() ? 0.002f : 0.9f);
        }
    };

    const auto pickPhase = [&random]
    {
        switch (random.nextInt (5))
        {
            case 0:  return std::nextafter (twoPi, 0.0f);
            case 1:  return twoPi - random.nextFloat() * 0.01f;
            case 2:  return 0.0f;
            default: return random.nextFloat() * twoPi;
        }
    };

    for (int trial = 0; trial < 400; ++trial)
    {
        const int numGroups = 1 + trial % 7;
        // The first 20 trials run through the lengths 1 to 20 in order; the rest are drawn up to
        // the full row.
        const int numSamples = trial < 20 ? 1 + trial : 1 + random.nextInt (rowLength);
        SCOPED_TRACE (testing::Message() << "trial " << trial << ": " << numGroups << " sets, " << numSamples << " samples");

        std::vector<float> phases ((size_t) (8 * numGroups)), increments (phases.size()), expectedPhases;
        // Each phase has a row of 300 arguments whatever the run's length. The unused end of a row
        // keeps its -1, and the comparison over whole rows shows a write that strays into it.
        std::vector<float> arguments ((size_t) (8 * numGroups * rowLength), -1.0f), expected (arguments);

        for (size_t k = 0; k < phases.size(); ++k)
        {
            phases[k] = pickPhase();
            increments[k] = pickIncrement();
        }

        expectedPhases = phases;

        for (size_t k = 0; k < phases.size(); ++k)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                expected[k * rowLength + (size_t) i] = expectedPhases[k] - pi;
                auto next = expectedPhases[k] + increments[k];

                // A NaN step ends this loop at once, since the comparison is false, and the phase
                // then stays NaN for the rest of the run.
                while (next >= twoPi)
                    next -= twoPi;

                expectedPhases[k] = next;
            }
        }

        std::vector<float*> phasePointers, argumentPointers;
        std::vector<const float*> incrementPointers;

        // Each set of eight phases has its own slice of the three buffers and is advanced by its
        // own call, so a call that touched a neighbouring set would spoil that set's expected
        // values.
        for (int g = 0; g < numGroups; ++g)
        {
            phasePointers.push_back (phases.data() + 8 * g);
            incrementPointers.push_back (increments.data() + 8 * g);
            argumentPointers.push_back (arguments.data() + 8 * g * rowLength);
        }

        for (int g = 0; g < numGroups; ++g)
            advanceEightPhasesAvx2 (phasePointers[(size_t) g], incrementPointers[(size_t) g], twoPi, pi,
                                    argumentPointers[(size_t) g], rowLength, numSamples);

        for (size_t k = 0; k < phases.size(); ++k)
        {
            ASSERT_TRUE (sameBits (phases[k], expectedPhases[k])) << "phase " << k << ": " << phases[k]
                                                                  << " instead of " << expectedPhases[k];

            for (int i = 0; i < rowLength; ++i)
                ASSERT_TRUE (sameBits (arguments[k * rowLength + (size_t) i], expected[k * rowLength + (size_t) i]))
                    << "phase " << k << ", sample " << i << " (increment " << increments[k] << ")";
        }
    }
}
#endif

#if VELUN_VOICE_RUN_FILLS
/** The held envelope's candidates, limits and feedback in one pass give the bits of the plain
    loops one after another (the candidates, then the limits and the feedback), the last
    candidate before it is limited, and the same answer on small candidates; with SSE2 and AVX2.
*/
TEST (SynthVoiceRuns, HeldCutoffsAndFeedbackInOnePassGiveThePlainLoopsBits)
{
    struct Fused
    {
        const char* name;
        decltype (&fillHeldCutoffsAndFeedbackSse2) fill;
    };

    std::vector<Fused> fills { { "SSE2", fillHeldCutoffsAndFeedbackSse2 } };

    if (juce::SystemStats::hasAVX2())
        fills.push_back ({ "AVX2", fillHeldCutoffsAndFeedbackAvx2 });

    constexpr int capacity = 300;

    for (const auto& fused : fills)
    {
        SCOPED_TRACE (fused.name);
        juce::Random random (99);

        for (int trial = 0; trial < 3000; ++trial)
        {
            const auto n = trial % 4 == 0 ? 256 : random.nextInt (40);
            SCOPED_TRACE (testing::Message() << "trial " << trial << ", " << n << " samples");
            std::vector<float> value ((size_t) capacity);

            for (auto& v : value)
                v = random.nextInt (3) == 0 ? oddFloat (random, 1.0f) : random.nextFloat() * 2.0f - 1.0f;

            // Adding 0.0f makes a -0 into +0 and changes nothing else. Infinite and NaN ranges are
            // kept and go through the fill.
            const auto range = oddFloat (random, 0.5f) + 0.0f;

            if (range == 0.0f)
                continue;   // a range of 0 gives one candidate for all, worked out apart

            const auto start = oddDouble (random, 1.0);
            const auto velocityFactor = random.nextInt (8) == 0 ? 0.0 : random.nextDouble() * 3.0;
            const auto resonance = random.nextInt (5) == 0 ? 0.999 : random.nextDouble();

            std::vector<double> expectedCutoffs ((size_t) capacity, -1.0), expectedFeedback (expectedCutoffs),
                                cutoffs (expectedCutoffs), feedback (expectedCutoffs);
            bool expectedSmall = false;

            for (int i = 0; i < n; ++i)
            {
                const auto k = (size_t) i;
                const auto candidate = plainCandidate (value[k], range, start, 0.0, velocityFactor);
                expectedSmall = expectedSmall || ! (candidate > 0.001);
                // The limit is applied to a copy in the expected run, while the candidate itself
                // decides the small flag. A candidate of 0.0005 is therefore reported as small
                // although its limited value is 0.01.
                expectedCutoffs[k] = std::max (std::min (candidate, 0.99), 0.01);
                expectedFeedback[k] = resonance / (1.0 - expectedCutoffs[k]) + resonance;
            }

            // The fill hands back the last candidate before the limit, which the limited run no
            // longer holds: a candidate of 1.01 is stored as 0.99. For an empty run the marker -2
            // must come back untouched.
            const auto expectedLast = n > 0 ? plainCandidate (value[(size_t) n - 1], range, start, 0.0, velocityFactor) : -2.0;
            auto last = -2.0;
            const auto small = fused.fill (value.data(), range, start, velocityFactor, resonance, cutoffs.data(),
                                           feedback.data(), last, n);

            ASSERT_EQ (small, expectedSmall);

            // where a candidate is small the voice does not use what was written
            if (small)
                continue;

            ASSERT_TRUE (sameBits (last, expectedLast)) << last << " instead of " << expectedLast;

            for (int i = 0; i < capacity; ++i)
            {
                const auto k = (size_t) i;
                ASSERT_TRUE (sameBits (cutoffs[k], expectedCutoffs[k])) << "cutoff, sample " << i;
                ASSERT_TRUE (sameBits (feedback[k], expectedFeedback[k])) << "feedback, sample " << i;
            }
        }
    }
}
#endif

#if VELUN_VOICE_RUN_FILLS
/** The moving envelope's candidates, limits and feedback in one pass give the bits of the plain
    loops one after another, the last candidate before it is limited, and the same answer on small
    candidates; with SSE2 and AVX2, ranges of 0 and envelopes fully open among the samples.
*/
TEST (SynthVoiceRuns, CutoffsAndFeedbackInOnePassGiveThePlainLoopsBits)
{
    struct Fused
    {
        const char* name;
        decltype (&fillCutoffsAndFeedbackSse2) fill;
    };

    std::vector<Fused> fills { { "SSE2", fillCutoffsAndFeedbackSse2 } };

    if (juce::SystemStats::hasAVX2())
        fills.push_back ({ "AVX2", fillCutoffsAndFeedbackAvx2 });

    constexpr int capacity = 300;

    for (const auto& fused : fills)
    {
        SCOPED_TRACE (fused.name);
        juce::Random random (123);
        // Counts the trials that get past the early exit for small candidates. Without it, inputs
        // that nearly always held a small candidate would let the test pass while comparing hardly
        // any runs.
        int numUsed = 0;

        for (int trial = 0; trial < 3000; ++trial)
        {
            const auto n = trial % 4 == 0 ? 256 : random.nextInt (40);
            SCOPED_TRACE (testing::Message() << "trial " << trial << ", " << n << " samples");
            std::vector<float> value ((size_t) capacity), range ((size_t) capacity);
            std::vector<double> start ((size_t) capacity), envelope ((size_t) capacity);

            for (int i = 0; i < capacity; ++i)
            {
                const auto k = (size_t) i;
                value[k] = random.nextInt (3) == 0 ? oddFloat (random, 1.0f) : random.nextFloat() * 2.0f - 1.0f;
                // One range in eight is exactly 0, mixed in among the others, so a vector holds
                // lanes that must ignore their LFO value next to lanes that must use it. A choice
                // made once for the whole vector would fail.
                range[k] = random.nextInt (8) == 0 ? 0.0f : (random.nextInt (6) == 0 ? oddFloat (random, 0.5f) : random.nextFloat() * 0.5f);
                start[k] = random.nextInt (6) == 0 ? oddDouble (random, 1.0) : random.nextDouble();
                envelope[k] = random.nextInt (6) == 0 ? 1.0 : (random.nextInt (6) == 0 ? oddDouble (random, 1.0) : random.nextDouble());
            }

            const auto velocityFactor = random.nextInt (8) == 0 ? 0.0 : random.nextDouble() * 3.0;
            const auto resonance = random.nextInt (5) == 0 ? 0.999 : random.nextDouble();

            std::vector<double> expectedCutoffs ((size_t) capacity, -1.0), expectedFeedback (expectedCutoffs),
                                cutoffs (expectedCutoffs), feedback (expectedCutoffs);
            bool expectedSmall = false;

            for (int i = 0; i < n; ++i)
            {
                const auto k = (size_t) i;
                const auto candidate = plainCandidate (value[k], range[k], start[k], envelope[k], velocityFactor);
                expectedSmall = expectedSmall || ! (candidate > 0.001);
                expectedCutoffs[k] = std::max (std::min (candidate, 0.99), 0.01);
                expectedFeedback[k] = resonance / (1.0 - expectedCutoffs[k]) + resonance;
            }

            // For an empty run n - 1 would be -1, and as a size_t an enormous index. The clamp
            // gives 0, and the next line then does not use it.
            const auto k = (size_t) juce::jmax (0, n - 1);
            const auto expectedLast = n > 0 ? plainCandidate (value[k], range[k], start[k], envelope[k], velocityFactor) : -2.0;
            auto last = -2.0;
            const auto small = fused.fill (value.data(), range.data(), start.data(), envelope.data(), velocityFactor,
                                           resonance, cutoffs.data(), feedback.data(), last, n);

            ASSERT_EQ (small, expectedSmall);

            // where a candidate is small the voice does not use what was written
            if (small)
                continue;

            ++numUsed;
            ASSERT_TRUE (sameBits (last, expectedLast)) << last << " instead of " << expectedLast;

            for (int i = 0; i < capacity; ++i)
            {
                const auto j = (size_t) i;
                ASSERT_TRUE (sameBits (cutoffs[j], expectedCutoffs[j])) << "cutoff, sample " << i;
                ASSERT_TRUE (sameBits (feedback[j], expectedFeedback[j])) << "feedback, sample " << i;
            }
        }

        EXPECT_GT (numUsed, 1000) << "most trials must reach the comparison of the runs";
    }
}
#endif

// Builds the rare case in which a bank's running sum equals 2 pi exactly, where >= and > differ.
// Random rates would hardly ever meet it, so the starting phases are searched for.
TEST (SynthVoiceRuns, EightLfosSteppedExactlyOntoTwoPiWrapAsEachBankDoes)
{
    constexpr int numBanks = 8;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr double sampleRate = 48000.0;

    for (const auto withAvx2 : { false, LFOBank::canStepWithAvx2() })
    {
        SCOPED_TRACE (withAvx2 ? "AVX2" : "SSE2 or plain");
        std::vector<LFOBank> together (numBanks), reference (numBanks);
        LFOBank* banks[numBanks];

        for (int b = 0; b < numBanks; ++b)
        {
            // Bank b lands exactly on 2 pi at its (b + 1)th step and no other bank does then, so
            // that each lane's wrap is seen on its own. Float steps are monotonic in the start, so
            // nudging the start an ulp at a time finds one, where the rate allows.
            auto rate = 0.5f + 2.5f * (float) b;
            float phase = 0.0f;
            bool found = false;

            // Adds the increment b + 1 times, one step after another, because each addition
            // rounds. Multiplying by b + 1 rounds once and can end an ulp away from where the bank
            // will be.
            const auto landing = [&] (float start, float increment)
            {
                for (int k = 0; k <= b; ++k)
                    start = start + increment;

                return start;
            };

            for (int attempt = 0; attempt < 50 && ! found; ++attempt)
            {
                if (attempt > 0)
                    rate += 0.01f;

                // The search is of use only if the bank arrives at this same float increment, so
                // the expression is evaluated in single precision and in this order.
                const auto increment = twoPi * rate / (float) sampleRate;
                phase = twoPi - (float) (b + 1) * increment;

                for (int nudge = 0; nudge < 256 && ! found; ++nudge)
                {
                    const auto end = landing (phase, increment);
                    found = end == twoPi;

                    // Moves the start by one ulp, up if the sum fell short and down if it
                    // overshot. If 256 moves do not hit 2 pi exactly, the next attempt raises the
                    // rate by 0.01 and begins again.
                    if (! found)
                        phase = std::nextafter (phase, end < twoPi ? twoPi : 0.0f);
                }
            }

            ASSERT_TRUE (found) << "bank " << b;

            for (auto* bank : { &together[(size_t) b], &reference[(size_t) b] })
            {
                bank->prepare (sampleRate, 512);
                bank->select ((float) (b % 5));
                auto& oscillator = bank->oscillators[(size_t) bank->selectedIndex];
                // Sets the rate without a ramp, so the increment is the same at each step. A rate
                // still gliding from its old value would miss the landing that was searched for.
                oscillator.frequency.setCurrentAndTargetValue (rate);
                oscillator.phase.phase = phase;
            }

            banks[b] = &together[(size_t) b];
        }

        // An argument shows the phase before its step, so bank 7, which lands at its eighth step,
        // shows the wrapped phase only in the ninth sample. With eight samples its wrap would
        // appear in the final phase alone.
        constexpr int length = 9;
        std::vector<float> arguments (length * numBanks), values (length);
        LFOBank::advanceRunsTogether<numBanks> (banks, arguments.data(), length, length, withAvx2);

        for (int b = 0; b < numBanks; ++b)
        {
            together[(size_t) b].evaluateRun (arguments.data() + b * length, 1, values.data(), length);

            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (sameBits (values[(size_t) i], reference[(size_t) b].getNextSample()))
                    << "bank " << b << " sample " << i;

            EXPECT_TRUE (sameBits (together[(size_t) b].oscillators[(size_t) together[(size_t) b].selectedIndex].phase.phase,
                                   reference[(size_t) b].oscillators[(size_t) reference[(size_t) b].selectedIndex].phase.phase))
                << "bank " << b;
        }
    }
}
