/*
 * Steps the LFO bank's waveforms, numbered 0 sine, 1 square, 2 saw and 3 inverse saw, first as
 * plain functions of a phase from -pi to pi, then through a prepared bank. makeBank prepares,
 * selects and sets the rate; the tests then call processSample and look at the values or at where
 * cycles start. The last two tests switch waveforms midway and select indices outside the range.
 */
#include "engine/EffectLFOBank.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // The waveform is selected before the rate is set, because the rate goes to whichever waveform
    // is selected at that moment.
    EffectLFOBank makeBank (double sampleRate, int waveform, float rateHz)
    {
        EffectLFOBank bank;
        bank.prepare ({ sampleRate, 512, 2 });
        bank.setSelectedIndex (waveform);
        bank.setFrequency (rateHz);
        return bank;
    }
}

TEST (EffectLFOBankTests, EachWaveformTakesItsValueAtKnownPhases)
{
    EXPECT_FLOAT_EQ (EffectLFOBank::saw (-pi), -1.0f);
    EXPECT_FLOAT_EQ (EffectLFOBank::saw (pi), 1.0f);
    EXPECT_FLOAT_EQ (EffectLFOBank::saw (pi / 2.0f), 0.5f);
    EXPECT_FLOAT_EQ (EffectLFOBank::inverseSaw (-pi), 1.0f);
    EXPECT_FLOAT_EQ (EffectLFOBank::inverseSaw (pi / 2.0f), -0.5f);
    EXPECT_EQ (EffectLFOBank::square (-0.001f), -1.0f);
    EXPECT_EQ (EffectLFOBank::square (0.0f), 1.0f);   // the cycle's midpoint is high
    EXPECT_EQ (EffectLFOBank::square (2.0f), 1.0f);
    EXPECT_NEAR (EffectLFOBank::sine (pi / 2.0f), 1.0f, 1.0e-6f);
    EXPECT_NEAR (EffectLFOBank::sine (-pi / 6.0f), -0.5f, 1.0e-6f);
}

TEST (EffectLFOBankTests, FirstSampleIsTheStartOfTheCycle)
{
    struct Case { int waveform; float expected; };
    // A cycle starts at phase -pi, where the ramps stand at their ends and the square is low. Pi
    // is rounded in single precision, so the sine gives about 1e-7 there instead of 0, hence the
    // tolerance.
    const Case cases[] = { { 0, 0.0f }, { 1, -1.0f }, { 2, -1.0f }, { 3, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveform);
        auto bank = makeBank (48000.0, c.waveform, 2.0f);
        EXPECT_NEAR (bank.processSample(), c.expected, 1.0e-6f);
    }

    // the sine starts at 0 going negative
    auto sine = makeBank (48000.0, 0, 2.0f);
    sine.processSample();
    EXPECT_LT (sine.processSample(), 0.0f);
}

TEST (EffectLFOBankTests, EveryWaveformCompletesACycleAtTheSetRate)
{
    // 2 Hz at 96 kHz: 48000 samples per cycle (to 0.1 %) once the 50 ms rate glide from 440 Hz is over.
    for (int waveform = 0; waveform < EffectLFOBank::numWaveforms; ++waveform)
    {
        SCOPED_TRACE (waveform);
        auto bank = makeBank (96000.0, waveform, 2.0f);

        // 9600 samples at 96 kHz are 100 ms, twice the length of the glide.
        for (int i = 0; i < 9600; ++i)
            bank.processSample();

        // The square and both ramps jump once per cycle; the sine crosses zero upwards once.
        std::vector<int> cycleStarts;
        float previous = bank.processSample();

        for (int i = 1; i < 200000 && cycleStarts.size() < 3; ++i)
        {
            const auto value = bank.processSample();
            // The square also rises at its midpoint, so its fall alone counts as a start. The
            // ramps jump by about 2, well over the limit of 1.
            const bool starts = waveform == 0 ? (previous < 0.0f && value >= 0.0f)
                              : waveform == 1 ? (previous > 0.0f && value < 0.0f)
                              : waveform == 2 ? (value < previous - 1.0f)
                                              : (value > previous + 1.0f);
            if (starts)
                cycleStarts.push_back (i);

            previous = value;
        }

        // the oscillator accumulates its phase in single precision: about 0.06 % fast here
        ASSERT_EQ (cycleStarts.size(), 3u);
        EXPECT_NEAR (cycleStarts[1] - cycleStarts[0], 48000, 48);
        EXPECT_NEAR (cycleStarts[2] - cycleStarts[1], 48000, 48);
    }
}

TEST (EffectLFOBankTests, SwitchingBackContinuesFromTheKeptPhase)
{
    auto switched = makeBank (44100.0, 0, 5.0f);
    auto reference = makeBank (44100.0, 0, 5.0f);

    for (int i = 0; i < 3000; ++i)
    {
        switched.processSample();
        reference.processSample();
    }

    // the saw runs meanwhile; the sine does not move
    switched.setSelectedIndex (2);

    for (int i = 0; i < 1234; ++i)
        switched.processSample();

    // 1234 samples are about 0.14 of the 8820-sample cycle at 5 Hz, so a sine that had moved along
    // with the saw would now differ clearly from the reference.
    switched.setSelectedIndex (0);

    for (int i = 0; i < 100; ++i)
        EXPECT_FLOAT_EQ (switched.processSample(), reference.processSample());
}

TEST (EffectLFOBankTests, OutOfRangeWaveformsAreLimited)
{
    EffectLFOBank bank;
    bank.prepare ({ 44100.0, 64, 2 });

    bank.setSelectedIndex (7);
    EXPECT_EQ (bank.getSelectedIndex(), 3);
    bank.setSelectedIndex (-2);
    EXPECT_EQ (bank.getSelectedIndex(), 0);
}
