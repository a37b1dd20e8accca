#include "engine/DistortionShaper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    DistortionShaper makeShaper (int mode, float drive, float threshold, float mix)
    {
        DistortionShaper shaper;
        shaper.mode = mode;
        shaper.drive = drive;
        shaper.threshold = threshold;
        shaper.mix = mix;
        return shaper;
    }

    struct ShapeCase
    {
        int mode;
        float drive, threshold, input;
        double expected;
    };

    // Expected values worked out from each curve's definition in double precision; the comments
    // show the ones that follow by hand.
    const ShapeCase shapeCases[] =
    {
        {  0,  15.0f, 0.5f,   0.37f,   0.37 },
        {  0, 100.0f, 0.02f, -0.9f,   -0.9 },
        {  1,   1.0f, 0.9f,   0.5f,    0.143827662 },      // sin (0.5) * 0.9 / 3
        {  1, 100.0f, 0.6f,   0.1f,    0.181859485 },      // sin (20 * 0.1) * 0.6 / 3
        {  1,  50.5f, 1.0f,  -0.25f,  -0.1646401 },
        {  2,   1.0f, 1.0f,   1.0f,    1.0 / 6.0 },        // atan (1) * (2 / pi) / 3
        {  2, 100.0f, 0.75f, -0.5f,   -0.234137241 },
        {  2,  20.0f, 0.3f,   0.05f,   0.0145323598 },
        {  3,   1.0f, 1.0f,   0.5f,    0.1 },              // c = 0.01: clipped, then / c / 10
        {  3,   1.0f, 1.0f,   0.01f,   0.05 },             // 0.005 / 0.01 / 10
        {  3, 100.0f, 0.02f,  0.05f,   0.05 },             // c = 1, d = 0.5
        {  3, 100.0f, 0.02f, -0.2f,   -0.1 },              // d = -2 clipped to -1
        {  3,  50.0f, 0.5f,   0.02f,   0.0201980182 },
        {  4, 100.0f, 1.0f,   0.01f,   0.0761594156 },     // tanh (1) / tanh (100) / 10
        {  4,   1.0f, 1.0f,   0.5f,    0.0500000125 },
        {  4,   1.0f, 1.0f,   1.0f,    0.1 },
        {  4,  30.0f, 0.4f,  -0.03f,  -0.0282328883 },
        {  5,   1.0f, 1.0f,  -0.4f,    0.04 },             // c = 0: full-wave rectified
        {  5,   1.0f, 1.0f,   0.3f,    0.03 },
        {  5,   1.0f, 0.51f, -0.8f,   -0.02 },             // c = 0.5: (-0.5 + 0.8 - 0.5) / 10
        {  5,   1.0f, 0.51f, -0.3f,   -0.03 },
        {  5,  10.0f, 0.3f,  -0.2f,   -0.0545454545 },
        {  6,  15.0f, 1.0f,   0.3f,    0.1 },              // c = 0.2: |0.1 - 0.4| - 0.2
        {  6,  15.0f, 1.0f,   0.15f,   0.15 },             // inside the fold level: unchanged
        {  6,  15.0f, 1.0f,  -0.3f,   -0.1 },
        {  6,  15.0f, 1.0f,   0.9f,    0.1 },              // |fmod (0.7, 0.8) - 0.4| - 0.2
        {  6,  15.0f, 1.0f,   1.0f,    0.2 },
        {  6,  15.0f, 0.5f,   1.0f,    0.4 },              // c = 0.7: |0.3 - 1.4| - 0.7
        {  7,  50.5f, 1.0f,   0.6f,    0.06 },             // a = 0: linear, x / 10
        {  7, 100.0f, 1.0f,   0.5f,    0.0995 },           // q = 99: 99.5 / 100 / 10
        {  7,   1.0f, 1.0f,   0.5f,    0.0005 },
        {  7,  30.0f, 0.7f,  -0.8f,   -0.0438196286 },
        {  8, 100.0f, 1.0f,   0.125f,  0.0866025404 },     // sqrt (0.75) / 10
        {  8, 100.0f, 1.0f,   0.5f,    0.1 },
        {  8, 100.0f, 1.0f,  -0.125f, -0.0866025404 },
        {  8,   1.0f, 1.0f,   0.3f,    0.0 },              // no drive: d = 0
        {  8,  50.0f, 0.5f,  -0.9f,   -0.05 },
        {  9,   1.0f, 0.5f,   0.7f,    0.35 },             // c = 1: scaled by A
        {  9,   1.0f, 0.5f,  -1.5f,   -0.5 },              // beyond 1: set to 1 * A
        {  9, 100.0f, 1.0f,   0.5f,    0.400035998 },
        {  9, 100.0f, 1.0f,   2.0f,    0.400048 },
        {  9,  40.0f, 0.8f,  -0.3f,   -0.24 },
        { 10,   1.0f, 1.0f,   0.5f,    0.0198362646 },
        { 10,   1.0f, 1.0f,   0.0f,    0.0 },
        { 10, 100.0f, 0.5f,  -0.2f,   -0.0654284439 },
        { 10,  60.0f, 1.0f,   0.9f,    0.05 },             // saturated: A / 20
        { 11,   1.0f, 1.0f,   0.5f,    0.0044375 },        // 0.5 - 0.0375 - 0.01875, / 100
        { 11, 100.0f, 0.5f,   0.1f,    0.001 },            // y = 2: 2 - 0.6 - 1.2, * 0.005
        { 11,  30.0f, 1.0f,  -0.4f,   -0.00943750329 },
    };
}

TEST (DistortionShaperTests, EachModeShapesKnownInputsToKnownValues)
{
    for (const auto& c : shapeCases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", drive " << c.drive << ", threshold "
                                         << c.threshold << ", input " << c.input);

        // fully shaped: the mix passes the shaped value alone
        const auto shaper = makeShaper (c.mode, c.drive, c.threshold, 1.0f);
        EXPECT_NEAR (shaper.processSample (c.input), c.expected, 2.0e-6 + std::abs (c.expected) * 2.0e-6);
    }
}

TEST (DistortionShaperTests, ModesOutsideTheListPassTheInput)
{
    for (const int mode : { -1, 12, 100 })
    {
        SCOPED_TRACE (mode);
        const auto shaper = makeShaper (mode, 50.0f, 0.5f, 1.0f);
        EXPECT_FLOAT_EQ (shaper.processSample (0.42f), 0.42f);
        EXPECT_FLOAT_EQ (shaper.processSample (-0.8f), -0.8f);
    }
}

TEST (DistortionShaperTests, MixMovesFromDryThroughAverageToShaped)
{
    // "AnalogClip 1" at drive 1, threshold 0.9: 0.5 shapes to sin (0.5) * 0.3 = 0.143827662
    const double shaped = 0.143827662;
    const double dry = 0.5;

    struct Case { float mix; double expected; };
    const Case cases[] =
    {
        { -1.0f, dry },
        {  0.0f, (shaped + dry) / 2.0 },
        {  0.5f, (1.5 * shaped + 0.5 * dry) / 2.0 },
        {  1.0f, shaped },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mix);
        EXPECT_NEAR (makeShaper (1, 1.0f, 0.9f, c.mix).processSample (0.5f), c.expected, 1.0e-6);
    }
}

TEST (DistortionShaperTests, ByPassReturnsTheInputAtAnyMix)
{
    for (const float mix : { -1.0f, -0.3f, 0.0f, 0.7f, 1.0f })
    {
        SCOPED_TRACE (mix);
        const auto shaper = makeShaper (0, 37.0f, 0.4f, mix);

        for (const float x : { -1.0f, -0.25f, 0.0f, 0.61f, 1.0f })
            EXPECT_NEAR (shaper.processSample (x), x, 1.0e-6f);
    }
}

TEST (DistortionShaperTests, HardClipAtFullThresholdLimitsToATenth)
{
    // threshold 1: the clip level is 0.01, so every clipped sample comes out at +-0.1
    for (const float drive : { 1.0f, 15.0f, 100.0f })
    {
        SCOPED_TRACE (drive);
        const auto shaper = makeShaper (3, drive, 1.0f, 1.0f);

        for (const float x : { 0.1f, 0.5f, 1.0f, 3.0f })
        {
            EXPECT_NEAR (shaper.processSample (x), 0.1f, 1.0e-5f);
            EXPECT_NEAR (shaper.processSample (-x), -0.1f, 1.0e-5f);
        }
    }
}

TEST (DistortionShaperTests, FoldBackReflectsAtTheFoldLevel)
{
    // threshold 1: fold level 0.2. Inputs beyond it reflect back inside +-0.2 with period 0.8.
    const auto shaper = makeShaper (6, 15.0f, 1.0f, 1.0f);

    struct Case { float input; double expected; };
    const Case cases[] =
    {
        { 0.2f, 0.2 }, { 0.25f, 0.15 }, { 0.3f, 0.1 }, { 0.4f, 0.0 }, { 0.6f, -0.2 },
        { 0.7f, -0.1 }, { 1.1f, 0.1 }, { -0.3f, -0.1 }, { -0.6f, 0.2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_NEAR (shaper.processSample (c.input), c.expected, 1.0e-6);
    }
}

TEST (DistortionShaperTests, WaveshaperTwoWeighsTheSquareAndCubeInSinglePrecision)
{
    // Drive 1, threshold 1: y = x and s = (y - 0.15 * y^2 - 0.15 * y^3) * 0.01, the powers
    // formed before their weights, each step rounded to single precision (worked out step by
    // step in float32). Weighting y first, (0.15 * y) * y, lands one step off for these inputs.
    const auto shaper = makeShaper (11, 1.0f, 1.0f, 1.0f);

    struct Case { float input, expected; };
    const Case cases[] = { { 0.66f, 0x1.697452p-8f }, { -0.91f, -0x1.2dda1ep-7f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (shaper.processSample (c.input), c.expected);
    }
}

TEST (DistortionShaperTests, CurvesStayFiniteAtTheirPolesAndFarBeyondFullScale)
{
    // "Non Linear 1" at drive 1: q = -0.99 / 1.99, so 2q |x| + 1 is exactly 0 at this input.
    // "Waveshaper 1" at drive 100: a = 49 x * 0.686306 overflows exp () beyond |x| = 21, where
    // the curve has long settled at +-A / 20.
    struct Case { int mode; float drive, threshold, input, expected; };
    const Case cases[] = { {  7,   1.0f, 1.0f,   1.00505054f,  0.0f },
                           {  7,   1.0f, 1.0f,  -1.00505054f,  0.0f },
                           { 10, 100.0f, 1.0f,  30.0f,         0.05f },
                           { 10, 100.0f, 0.5f, -30.0f,        -0.025f },
                           { 10, 100.0f, 1.0f, -21.1f,        -0.05f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", input " << c.input);
        EXPECT_FLOAT_EQ (makeShaper (c.mode, c.drive, c.threshold, 1.0f).shape (c.input), c.expected);
    }
}
