/*
 * Drives a four-stage filter with known inputs and compares its results with hand-worked values.
 * One helper builds a configured filter at rest; the tests then read the derived feedback, the
 * output of processSample and the stage values it leaves behind. The early tests pin exact
 * arithmetic over one or two samples, the later ones what thousands of samples lead to. Because
 * processSample changes the stages, each case starts from a new filter.
 */
#include "engine/VoiceFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The feedback is derived from cutoff and resonance, so updateCoefficients has to run after
    // the fields are assigned; without it the filter would keep the feedback of its defaults.
    VoiceFilter makeFilter (double cutoff, double resonance, int mode)
    {
        VoiceFilter filter;
        filter.cutoff = cutoff;
        filter.resonance = resonance;
        filter.mode = mode;
        filter.updateCoefficients();
        return filter;
    }
}

TEST (VoiceFilterTests, DefaultsAreOpenLowPassWithMatchingFeedback)
{
    // updateCoefficients is deliberately not called here: a filter used straight after
    // construction must already hold the feedback that its default cutoff and resonance give.
    VoiceFilter filter;
    EXPECT_DOUBLE_EQ (filter.cutoff, 0.99);
    EXPECT_DOUBLE_EQ (filter.resonance, 0.3);
    EXPECT_EQ (filter.mode, 0);
    // 0.3 / (1 - 0.99) + 0.3
    EXPECT_NEAR (filter.feedback, 30.3, 1.0e-9);
    EXPECT_EQ (filter.stage1, 0.0);
    EXPECT_EQ (filter.stage4, 0.0);
}

TEST (VoiceFilterTests, FeedbackFollowsResonanceAndLimitedCutoff)
{
    struct Case { double cutoff, resonance, expectedFeedback; };
    const Case cases[] = {
        { 0.99,  0.99, 99.99 },                // 0.99 / 0.01 + 0.99
        { 0.99,  1.0, 100.899 },               // resonance 1 is used as 0.999: 0.999 / 0.01 + 0.999
        { 0.5,   0.3, 0.9 },                   // 0.3 / 0.5 + 0.3
        { 1.5,   0.99, 99.99 },                // above the range: used as 0.99
        { 0.005, 0.3, 0.3 / 0.99 + 0.3 },      // below the range: used as 0.01
        { -2.0,  0.5, 0.5 / 0.99 + 0.5 },      // negative: used as 0.01
        { 0.75,  0.01, 0.05 },                 // 0.01 / 0.25 + 0.01
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "cutoff " << c.cutoff << " resonance " << c.resonance);
        const auto filter = makeFilter (c.cutoff, c.resonance, 0);
        EXPECT_NEAR (filter.feedback, c.expectedFeedback, 1.0e-9);
    }
}

TEST (VoiceFilterTests, FirstSampleOfAStepShowsTheLimitedCutoffPerStage)
{
    // Without resonance each stage moves by f times its input's distance: from rest a unit step
    // gives f, f^2, f^3, f^4 after one sample.
    struct Case { double cutoff, usedCutoff; };
    // With cutoff 0.5 the first outputs are 0.0625 low-pass, 1 - 0.0625 = 0.9375 high-pass and 0.5
    // - 0.0625 = 0.4375 band-pass.
    const Case cases[] = { { 0.5, 0.5 }, { 0.99, 0.99 }, { 4.0, 0.99 }, { 0.001, 0.01 }, { -1.0, 0.01 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "cutoff " << c.cutoff);
        const auto f = c.usedCutoff;

        auto lowPass = makeFilter (c.cutoff, 0.0, 0);
        EXPECT_NEAR (lowPass.processSample (1.0), f * f * f * f, 1.0e-12);
        EXPECT_NEAR (lowPass.stage1, f, 1.0e-12);
        EXPECT_NEAR (lowPass.stage2, f * f, 1.0e-12);
        EXPECT_NEAR (lowPass.stage3, f * f * f, 1.0e-12);

        auto highPass = makeFilter (c.cutoff, 0.0, 1);
        EXPECT_NEAR (highPass.processSample (1.0), 1.0 - f * f * f * f, 1.0e-12);

        auto bandPass = makeFilter (c.cutoff, 0.0, 2);
        EXPECT_NEAR (bandPass.processSample (1.0), f - f * f * f * f, 1.0e-12);
    }
}

TEST (VoiceFilterTests, ResonanceFeedsBackTheGapBetweenTheFirstTwoStages)
{
    // f = 0.5, resonance 0.3 -> feedback 0.9. Sample 1 from rest with input 1:
    //   s1 = 0.5, s2 = 0.25, s3 = 0.125, s4 = 0.0625.
    // Sample 2 with input 1, using the old s2 (0.25) in the feedback term:
    //   s1 = 0.5 + 0.5 * ((1 - 0.5) + 0.9 * (0.5 - 0.25)) = 0.8625
    //   s2 = 0.25 + 0.5 * (0.8625 - 0.25) = 0.55625
    //   s3 = 0.125 + 0.5 * (0.55625 - 0.125) = 0.340625
    //   s4 = 0.0625 + 0.5 * (0.340625 - 0.0625) = 0.2015625
    auto filter = makeFilter (0.5, 0.3, 0);
    // From rest the first two stages are equal, so this sample has no feedback part. The second is
    // the first to show it: 0.75 without feedback, plus 0.5 * 0.9 * 0.25 = 0.1125, makes 0.8625.
    EXPECT_NEAR (filter.processSample (1.0), 0.0625, 1.0e-12);
    EXPECT_NEAR (filter.processSample (1.0), 0.2015625, 1.0e-12);
    EXPECT_NEAR (filter.stage1, 0.8625, 1.0e-12);
    EXPECT_NEAR (filter.stage2, 0.55625, 1.0e-12);
    EXPECT_NEAR (filter.stage3, 0.340625, 1.0e-12);
}

TEST (VoiceFilterTests, ConstantInputSettlesInEveryMode)
{
    struct Case { int mode; double expected; };
    // Once every stage has reached 0.7, the gap that feeds back is zero, so resonance no longer
    // matters: low-pass gives 0.7, while high-pass (input minus stage 4) and band-pass (stage 1
    // minus stage 4) cancel to 0.
    const Case modes[] = { { 0, 0.7 }, { 1, 0.0 }, { 2, 0.0 } };
    const double settings[][2] = { { 0.99, 0.3 }, { 0.2, 0.3 }, { 0.05, 0.8 }, { 0.5, 0.01 } };

    for (const auto& m : modes)
    {
        for (const auto& s : settings)
        {
            SCOPED_TRACE (testing::Message() << "mode " << m.mode << " cutoff " << s[0]
                                             << " resonance " << s[1]);
            auto filter = makeFilter (s[0], s[1], m.mode);
            double out = 0.0;

            for (int i = 0; i < 20000; ++i)
                out = filter.processSample (0.7);

            EXPECT_NEAR (out, m.expected, 1.0e-9);
        }
    }
}

TEST (VoiceFilterTests, ModeOutsideTheThreeFilterTypesIsSilent)
{
    for (const int mode : { -1, 3, 7 })
    {
        SCOPED_TRACE (testing::Message() << "mode " << mode);
        auto filter = makeFilter (0.3, 0.5, mode);

        // Compared exactly, since silence means zero and not merely a small value.
        for (int i = 0; i < 500; ++i)
            EXPECT_EQ (filter.processSample (std::sin (i * 0.1) + 0.5), 0.0);

        // the stages still ran, so the state is there when a valid mode returns
        EXPECT_NE (filter.stage4, 0.0);
    }
}

TEST (VoiceFilterTests, LowCutoffAttenuatesFastSineAndHighPassKeepsIt)
{
    auto measurePeak = [] (int mode)
    {
        auto filter = makeFilter (0.02, 0.3, mode);
        double peak = 0.0;

        // a sine at a quarter of the sample rate
        for (int i = 0; i < 8000; ++i)
        {
            const auto out = filter.processSample (std::sin (i * 3.141592653589793 / 2.0));

            // The first half is left out so that the start-up transient doesn't count towards the
            // peak.
            if (i > 4000)
                peak = std::max (peak, std::abs (out));
        }

        return peak;
    };

    // Feedback aside, each stage passes about 0.02 / 1.4 = 0.014 of this sine, and four in a row
    // about 4e-8, far below the bound. Subtracting so little from the input leaves the high-pass
    // peak near 1.
    EXPECT_LT (measurePeak (0), 1.0e-4);
    EXPECT_NEAR (measurePeak (1), 1.0, 0.01);
}
