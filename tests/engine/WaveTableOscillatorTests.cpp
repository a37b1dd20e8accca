#include "engine/WaveTableOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    // 441 Hz at 44.1 kHz advances exactly 10.24 table positions per sample, so dt = 0.01.
    constexpr double sampleRate = 44100.0;
    constexpr double frequency = 441.0;

    struct OscillatorTest  : public testing::Test
    {
        WaveTableSet tables;

        WaveTableOscillator makeOscillator() { return WaveTableOscillator (&tables, 1024.0, sampleRate); }

        // One sample from a given starting phase (master and slave together).
        double sampleFrom (double startPhase, int wave)
        {
            auto osc = makeOscillator();
            osc.phase = startPhase;
            osc.masterPhase = startPhase;
            return osc.nextSample (frequency, 1.0, wave);
        }
    };
}

using WaveTableOscillatorTests = OscillatorTest;

TEST_F (WaveTableOscillatorTests, WholeNumberSyncRatiosMatchAFreeRunningSine)
{
    for (const double ratio : { 1.0, 2.0, 3.0 })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio);
        auto osc = makeOscillator();
        double worstError = 0.0;

        for (int k = 1; k <= 5000; ++k)
        {
            const auto out = osc.nextSample (frequency, ratio, 0);
            worstError = std::max (worstError, std::abs (out - std::sin (twoPi * frequency * k / sampleRate)));
        }

        // linear interpolation of a 1024-point sine, in single precision
        EXPECT_LT (worstError, 2.0e-5);
    }
}

TEST_F (WaveTableOscillatorTests, SyncRatioOneAndAHalfRestartsTheSlaveEvery1536Positions)
{
    auto osc = makeOscillator();
    double worstError = 0.0;
    int restarts = 0;
    double previousPhase = 0.0;

    for (int k = 1; k <= 2925; ++k)
    {
        const auto out = osc.nextSample (frequency, 1.5, 0);

        // master runs over 1.5 slave cycles; the slave follows it modulo one table
        const auto master = std::fmod (10.24 * k, 1536.0);
        const auto slave = std::fmod (master, 1024.0);
        worstError = std::max (worstError, std::abs (out - std::sin (twoPi * slave / 1024.0)));

        EXPECT_GE (osc.masterPhase, 0.0);
        EXPECT_LT (osc.masterPhase, 1536.0);

        if (osc.phase < previousPhase)
            ++restarts;

        previousPhase = osc.phase;
    }

    EXPECT_LT (worstError, 1.0e-4);
    // master restarts after 150, 300 .. 2850 samples, the slave wraps by itself after 100,
    // 250 .. 2800: 19 of each
    EXPECT_EQ (restarts, 38);
}

TEST_F (WaveTableOscillatorTests, SyncCutsTheSecondCycleInTheMiddle)
{
    // At ratio 1.5 each master cycle plays a whole sine cycle and then only its positive half
    // before the restart: two thirds of the samples are positive instead of one half.
    auto osc = makeOscillator();
    int positive = 0;
    constexpr int numSamples = 150 * 40;

    for (int k = 0; k < numSamples; ++k)
        if (osc.nextSample (frequency, 1.5, 0) > 0.0)
            ++positive;

    EXPECT_NEAR (positive / (double) numSamples, 2.0 / 3.0, 0.01);
}

TEST_F (WaveTableOscillatorTests, NegativeFrequenciesRunBackwardsInsideTheRanges)
{
    for (const double ratio : { 1.0, 1.5, 12.0 })
    {
        SCOPED_TRACE (testing::Message() << "ratio " << ratio);
        auto osc = makeOscillator();

        for (int k = 1; k <= 20000; ++k)
        {
            const auto f = -3000.0 - 7.0 * (k % 13);
            osc.nextSample (f, ratio, 0);
            ASSERT_GE (osc.phase, 0.0);
            ASSERT_LT (osc.phase, 1024.0);
            ASSERT_GE (osc.masterPhase, 0.0);
            ASSERT_LT (osc.masterPhase, ratio * 1024.0);
        }
    }

    // backwards from 0: the first step lands just below the end of the table, on a falling sine
    auto osc = makeOscillator();
    const auto first = osc.nextSample (-frequency, 1.0, 0);
    EXPECT_NEAR (osc.phase, 1024.0 - 10.24, 1.0e-9);
    EXPECT_NEAR (first, std::sin (-twoPi * 0.01), 2.0e-5);
}

TEST_F (WaveTableOscillatorTests, SawCarriesPolyBlepOnlyAtItsEdge)
{
    // After the step from 1020 the phase is 6.24: t = 0.00609375, x = t / dt = 0.609375,
    // correction 2x - x^2 - 1 = -0.152587890625 against the raw table value saw[6] = -0.98828125.
    EXPECT_NEAR (sampleFrom (1020.0, 1), -0.98828125 + 0.152587890625, 1.0e-9);

    // Just before the wrap, at 1015.24: x = -8.76 / 10.24 = -0.85546875, correction (x + 1)^2
    // = 0.0208892822265625 against saw[1015] = 0.982421875.
    EXPECT_NEAR (sampleFrom (1005.0, 1), 0.982421875 - 0.0208892822265625, 1.0e-9);

    // In between: the bare table value at the truncated position, not interpolated.
    EXPECT_DOUBLE_EQ (sampleFrom (500.0, 1), 510.0 * 2.0 / 1024.0 - 1.0);
}

TEST_F (WaveTableOscillatorTests, SquareCarriesOppositeCorrectionsAtItsTwoEdges)
{
    struct Case { double start, expected; const char* where; };
    const Case cases[] = {
        { 1020.0,  1.0 - 0.152587890625,     "just after the rise at t = 0" },
        { 1005.0, -1.0 + 0.0208892822265625, "just before the rise at t = 1" },
        { 508.0,  -1.0 + 0.152587890625,     "just after the fall at t = 0.5" },
        { 493.0,   1.0 - 0.0208892822265625, "just before the fall at t = 0.5" },
        { 240.0,   1.0,                      "inside the high half" },
        { 740.0,  -1.0,                      "inside the low half" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        EXPECT_NEAR (sampleFrom (c.start, 3), c.expected, 1.0e-9);
    }
}

TEST_F (WaveTableOscillatorTests, PolyBlepIsZeroAwayFromTheEdges)
{
    auto osc = makeOscillator();
    osc.nextSample (frequency, 1.0, 1);   // sets dt = 0.01

    EXPECT_EQ (osc.polyBlep (0.5), 0.0);
    EXPECT_EQ (osc.polyBlep (0.011), 0.0);
    EXPECT_EQ (osc.polyBlep (0.989), 0.0);
    EXPECT_NEAR (osc.polyBlep (0.0), -1.0, 1.0e-12);
    EXPECT_NEAR (osc.polyBlep (0.005), 2.0 * 0.5 - 0.25 - 1.0, 1.0e-12);
    EXPECT_NEAR (osc.polyBlep (0.995), 0.25 - 1.0 + 1.0, 1.0e-12);
}

TEST_F (WaveTableOscillatorTests, NoiseStaysInRangeAndEachOscillatorHasItsOwnSequence)
{
    auto first = makeOscillator();
    auto second = makeOscillator();
    double lowest = 1.0, highest = -1.0, sum = 0.0;
    int identical = 0;
    constexpr int numSamples = 100000;

    for (int k = 0; k < numSamples; ++k)
    {
        const auto a = first.nextSample (frequency, 1.0, 4);
        const auto b = second.nextSample (frequency, 1.0, 4);
        ASSERT_GE (a, -0.125);
        ASSERT_LT (a, 0.125);
        lowest = std::min (lowest, a);
        highest = std::max (highest, a);
        sum += a;

        if (a == b)
            ++identical;
    }

    EXPECT_LT (lowest, -0.124);
    EXPECT_GT (highest, 0.124);
    EXPECT_NEAR (sum / numSamples, 0.0, 0.002);
    EXPECT_LT (identical, 10);

    // the phase still advances under noise
    EXPECT_NEAR (first.phase, std::fmod (10.24 * numSamples, 1024.0), 1.0e-3);
}

TEST_F (WaveTableOscillatorTests, SineAndTriangleAreInterpolatedBetweenTablePoints)
{
    // From 0 the first step reaches 10.24: 0.76 of triangle[10] = 0.9609375 plus 0.24 of
    // triangle[11] = 0.95703125 gives 0.96; the truncated table alone would give 0.9609375.
    auto triangle = makeOscillator();
    EXPECT_NEAR (triangle.nextSample (frequency, 1.0, 2), 0.96, 1.0e-6);

    // a quarter table plus 0.5: halfway between sine[256] = 1 and sine[257] = cos(2 pi / 1024)
    auto sine = makeOscillator();
    sine.phase = sine.masterPhase = 256.5 - 10.24;
    EXPECT_NEAR (sine.nextSample (frequency, 1.0, 0), 0.5 * (1.0 + std::cos (twoPi / 1024.0)), 1.0e-6);
}

TEST_F (WaveTableOscillatorTests, UnknownWaveNumbersAreSilent)
{
    auto osc = makeOscillator();

    for (const int wave : { -1, 5, 9 })
        EXPECT_EQ (osc.nextSample (frequency, 1.0, wave), 0.0);
}

TEST_F (WaveTableOscillatorTests, PolyBlepNearTheCycleEndAddsTwoXBeforeOne)
{
    // x^2 + 2x + 1 rounds differently from x^2 + x + x + 1 at these phases (values worked out
    // in double precision, in that order, outside this code base)
    struct Case { double increment, t, expected; };
    const Case cases[] = {
        { 23.21995464852608, 0x1.fdf14d021a6c0p-1, 0x1.5a9d4b69ac0a0p-1 },
        { 10.0,              0x1.ffd673cab9522p-1, 0x1.df4d215e17c97p-1 },
        { 1.0,               0x1.ffea90553d723p-1, 0x1.62debfb72090ap-1 },
        { 5.5,               0x1.ffb67c3fb575cp-1, 0x1.9aa714980a5d9p-1 },
        { 5.5,               0x1.ffcc78ca0e8a3p-1, 0x1.b7caf92e934e9p-1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "t " << c.t);
        auto osc = makeOscillator();
        osc.increment = c.increment;
        EXPECT_EQ (osc.polyBlep (c.t), c.expected);
    }
}

TEST_F (WaveTableOscillatorTests, PositionsBeyondTheTableReadAsZeroButKeepTheirCorrections)
{
    // 66150 Hz at 44.1 kHz steps 1536 positions (dt = 1.5). From 600.25 (ratio 12, so no
    // restart) the phase reaches 2136.25 and one wrap leaves it at 1112.25: t = 1.086181640625,
    // beyond the table, whose neighbour 1113 wraps to 89.
    const auto stepFrom600 = [this] (int wave)
    {
        auto osc = makeOscillator();
        osc.phase = osc.masterPhase = 600.25;
        const auto out = osc.nextSample (66150.0, 12.0, wave);
        EXPECT_EQ (osc.phase, 1112.25);
        return out;
    };

    // saw: 0 - (2x - x^2 - 1) = (1 - x)^2 with 1 - x = (1.5 - t) / 1.5 = 0.27587890625
    EXPECT_NEAR (stepFrom600 (1), 0.0761091709136962890625, 1.0e-12);

    // square: 0 + (-(1 - x)^2) - (-(1 - x2)^2), x2 from fmod (t + 0.5, 1) = 0.586181640625,
    // 1 - x2 = 0.913818359375 / 1.5
    EXPECT_NEAR (stepFrom600 (3), -0.0761091709136962890625 + 0.913818359375 * 0.913818359375 / 2.25, 1.0e-12);

    // sine and triangle: 0.75 of the missing value plus 0.25 of the wrapped neighbour
    EXPECT_NEAR (stepFrom600 (0), 0.25 * std::sin (89.0 * twoPi / 1024.0), 1.0e-7);
    EXPECT_EQ (stepFrom600 (2), 0.25 * (423.0 / 256.0 - 1.0));
}

TEST_F (WaveTableOscillatorTests, NaNFrequencyIsSilent)
{
    auto osc = makeOscillator();

    for (const int wave : { 0, 1, 2, 3 })
        EXPECT_EQ (osc.nextSample (std::numeric_limits<double>::quiet_NaN(), 1.0, wave), 0.0);
}
