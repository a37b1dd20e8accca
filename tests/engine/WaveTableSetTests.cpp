#include "engine/WaveTableSet.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (WaveTableSetTests, EveryTableHoldsOneCycleOf1024Values)
{
    WaveTableSet set;

    for (int wave = 0; wave < 5; ++wave)
    {
        SCOPED_TRACE (testing::Message() << "wave " << wave);
        EXPECT_EQ (set.getTable (wave).size(), 1024);
    }
}

TEST (WaveTableSetTests, TablesHoldTheirShapesAtNamedPositions)
{
    WaveTableSet set;
    const double r = std::sqrt (0.5);

    struct Case { int wave, index; double expected; };
    const Case cases[] = {
        // sine: quarter, half and three-quarter cycle points, and one eighth
        { 0, 0, 0.0 }, { 0, 128, r }, { 0, 256, 1.0 }, { 0, 512, 0.0 }, { 0, 768, -1.0 },
        // saw: a rising ramp from -1 that stops one step short of 1
        { 1, 0, -1.0 }, { 1, 256, -0.5 }, { 1, 512, 0.0 }, { 1, 1023, 0.998046875 },
        // triangle: 1 at the start, -1 halfway, one step short of 1 at the end
        { 2, 0, 1.0 }, { 2, 256, 0.0 }, { 2, 512, -1.0 }, { 2, 768, 0.0 }, { 2, 1023, 0.99609375 },
        // square: high for the first half, low for the second
        { 3, 0, 1.0 }, { 3, 511, 1.0 }, { 3, 512, -1.0 }, { 3, 1023, -1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wave " << c.wave << " index " << c.index);
        EXPECT_NEAR (set.getTable (c.wave)[c.index], c.expected, 1.0e-15);
    }
}

TEST (WaveTableSetTests, TablesUseTheirWaveNumberOrder)
{
    WaveTableSet set;
    EXPECT_EQ (&set.getTable (0), &set.sine);
    EXPECT_EQ (&set.getTable (1), &set.saw);
    EXPECT_EQ (&set.getTable (2), &set.triangle);
    EXPECT_EQ (&set.getTable (3), &set.square);
    EXPECT_EQ (&set.getTable (4), &set.noise);
}

TEST (WaveTableSetTests, NoiseTableIsCentredUniformAndDiffersBetweenSets)
{
    WaveTableSet first, second;
    double sum = 0.0, lowest = 1.0, highest = -1.0;
    int identical = 0;

    for (int i = 0; i < 1024; ++i)
    {
        const auto v = first.noise[i];
        ASSERT_GE (v, -0.5);
        ASSERT_LT (v, 0.5);
        sum += v;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);

        if (v == second.noise[i])
            ++identical;
    }

    // a uniform [-0.5, 0.5) table of 1024 values: mean within a few standard errors of 0
    EXPECT_NEAR (sum / 1024.0, 0.0, 0.04);
    EXPECT_LT (lowest, -0.45);
    EXPECT_GT (highest, 0.45);
    EXPECT_LT (identical, 10);
}
