#include "engine/LFOBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Prepared at 96 kHz and run past the 0.05 s frequency ramp (4800 samples) so the rate holds.
    LFOBank makeSettledBank (int waveform, float rateHz)
    {
        LFOBank bank;
        bank.prepare (96000.0, 512);
        bank.select ((float) waveform);
        bank.setFrequency (rateHz);

        for (int i = 0; i < 5000; ++i)
            bank.getNextSample();

        return bank;
    }

    // Sample positions of one event per cycle, chosen to suit each waveform.
    std::vector<int> findCycleMarks (LFOBank& bank, int waveform, int numSamples)
    {
        std::vector<int> marks;
        float older = bank.getNextSample();
        float previous = bank.getNextSample();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto current = bank.getNextSample();
            bool isMark = false;

            switch (waveform)
            {
                case 0:
                case 3:  isMark = previous < 0.0f && current >= 0.0f; break;      // upward through 0
                case 1:  isMark = current < previous - 1.0f; break;               // ramp drops back
                case 4:  isMark = current > previous + 1.0f; break;               // ramp jumps back
                case 2:  isMark = previous < older && current > previous; break;  // lowest point
                default: break;
            }

            if (isMark)
                marks.push_back (i);

            older = previous;
            previous = current;
        }

        return marks;
    }
}

TEST (LFOBankTests, TwoHertzAt96kCompletesACycleIn48000SamplesForEveryWaveform)
{
    for (int waveform = 0; waveform < LFOBank::numWaveforms; ++waveform)
    {
        SCOPED_TRACE (testing::Message() << "waveform " << waveform);
        auto bank = makeSettledBank (waveform, 2.0f);
        const auto marks = findCycleMarks (bank, waveform, 48000 * 4 + 100);

        ASSERT_EQ (marks.size(), 4u);

        // the framework accumulates its phase in single precision, which costs about 0.06 %
        for (size_t i = 1; i < marks.size(); ++i)
            EXPECT_NEAR (marks[i] - marks[i - 1], 48000, 48);
    }
}

TEST (LFOBankTests, VoiceSawPeaksJustBeyondOneBecauseItDividesBy314)
{
    // pi / 3.14 = 1.000507...: a saw divided by pi would stop at exactly +-1
    for (const int waveform : { 1, 4 })
    {
        SCOPED_TRACE (testing::Message() << "waveform " << waveform);
        auto bank = makeSettledBank (waveform, 2.0f);
        float lowest = 0.0f, highest = 0.0f;

        for (int i = 0; i < 48000; ++i)
        {
            const auto v = bank.getNextSample();
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }

        // one step at 2 Hz / 96 kHz is 1.3e-4 rad, so the sampled ends fall at most that far short
        EXPECT_NEAR (highest, 1.000507f, 1.0e-4f);
        EXPECT_NEAR (lowest, -1.000507f, 1.0e-4f);
        EXPECT_GT (highest, 1.0003f);
        EXPECT_LT (lowest, -1.0003f);
    }
}

TEST (LFOBankTests, FirstSampleAfterPrepareIsTheWaveformAtMinusPi)
{
    struct Case { int waveform; float first; };
    const Case cases[] = { { 0, 0.0f }, { 1, -1.000507f }, { 2, -1.000507f }, { 3, -1.0f }, { 4, 1.000507f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "waveform " << c.waveform);
        LFOBank bank;
        bank.prepare (48000.0, 256);
        bank.select ((float) c.waveform);
        bank.setFrequency (5.0f);
        EXPECT_NEAR (bank.getNextSample(), c.first, 1.0e-5f);
    }

    // the sine goes negative from there
    LFOBank bank;
    bank.prepare (48000.0, 256);
    bank.setFrequency (5.0f);
    bank.getNextSample();
    EXPECT_LT (bank.getNextSample(), 0.0f);
}

TEST (LFOBankTests, WaveformsAtTheMiddleOfTheCycle)
{
    EXPECT_EQ (LFOBank::evaluate (3, 0.0f), 1.0f);
    EXPECT_EQ (LFOBank::evaluate (3, -1.0e-6f), -1.0f);
    EXPECT_EQ (LFOBank::evaluate (2, 0.0f), 0.0f);
    EXPECT_EQ (LFOBank::evaluate (0, 0.0f), 0.0f);
    EXPECT_NEAR (LFOBank::evaluate (0, 1.5707964f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (LFOBank::evaluate (1, 1.57f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (LFOBank::evaluate (4, 1.57f), -0.5f, 1.0e-6f);
    EXPECT_NEAR (LFOBank::evaluate (2, -1.57f), -0.5f, 1.0e-6f);
}

TEST (LFOBankTests, WaveformChangeKeepsEachOscillatorsPhase)
{
    // Reference: a bank that only ever runs its sine.
    LFOBank reference;
    reference.prepare (48000.0, 256);
    reference.setFrequency (3.0f);

    LFOBank bank;
    bank.prepare (48000.0, 256);
    bank.setFrequency (3.0f);

    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (bank.getNextSample(), reference.getNextSample());

    // The saw has not run yet: it starts from its own beginning at -pi.
    bank.select (1.0f);
    bank.setFrequency (3.0f);
    EXPECT_NEAR (bank.getNextSample(), -1.000507f, 1.0e-5f);

    for (int i = 0; i < 499; ++i)
        bank.getNextSample();

    // Back on the sine, which continues where it stopped, as if it had never been left.
    bank.select (0.0f);

    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (bank.getNextSample(), reference.getNextSample());
}

TEST (LFOBankTests, OddWaveformValuesStayInsideTheBank)
{
    LFOBank bank;
    bank.prepare (48000.0, 256);

    struct Case { float value; int expected; };
    const Case cases[] = { { 4.9f, 4 }, { 2.7f, 2 }, { 7.0f, 4 }, { -3.0f, 0 }, { std::nanf (""), 0 } };

    for (const auto& c : cases)
    {
        bank.select (c.value);
        EXPECT_EQ (bank.selectedIndex, c.expected) << "value " << c.value;
        EXPECT_TRUE (std::isfinite (bank.getNextSample()));
    }
}

TEST (LFOBankTests, SamplesMatchTheFrameworkOscillatorExactly)
{
    // The bank steps its phases itself; the framework's oscillator with the same waveform is
    // the reference, through rate changes both during and after the 0.05 s ramp.
    for (int waveform = 0; waveform < LFOBank::numWaveforms; ++waveform)
    {
        SCOPED_TRACE (testing::Message() << "waveform " << waveform);

        juce::dsp::Oscillator<float> reference ([waveform] (float x) { return LFOBank::evaluate (waveform, x); });
        reference.prepare ({ 44100.0, 512, 1 });

        LFOBank bank;
        bank.prepare (44100.0, 512);
        bank.select ((float) waveform);

        const float rates[] = { 3.0f, 7.5f, 0.25f, 19.0f, 19.0f };
        int mismatches = 0;

        for (int block = 0; block < 40; ++block)
        {
            const auto rate = rates[(size_t) (block / 3) % 5];
            reference.setFrequency (rate);
            bank.setFrequency (rate);

            for (int i = 0; i < 512; ++i)
                if (bank.getNextSample() != reference.processSample (0.0f))
                    ++mismatches;
        }

        EXPECT_EQ (mismatches, 0);
    }
}

TEST (LFOBankTests, SkippedSamplesAdvanceThePhaseAndTheRampAsSampledOnesDo)
{
    LFOBank sampled, skipping;

    for (auto* bank : { &sampled, &skipping })
    {
        bank->prepare (48000.0, 256);
        bank->select (0.0f);
        bank->setFrequency (4.0f);
    }

    // skip through part of the frequency ramp and beyond a phase wrap
    for (int i = 0; i < 20000; ++i)
    {
        const auto value = sampled.getNextSample();

        if (i % 3 == 0)
            EXPECT_EQ (skipping.getNextSample(), value);
        else
            skipping.skipSample();
    }

    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (skipping.getNextSample(), sampled.getNextSample());
}
