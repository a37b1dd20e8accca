#include "engine/LFOBank.h"
#include "engine/VoiceRunFills.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if VELUN_VOICE_RUN_FILLS
namespace
{
    bool sameBits (float a, float b)   { return std::memcmp (&a, &b, sizeof (float)) == 0; }

    // where both operands of a step are NaNs, which one's sign passes on is the compiler's
    // choice; any NaN silences the voice's stretch, so a NaN stands for any NaN
    bool sameValue (float a, float b)  { return sameBits (a, b) || (std::isnan (a) && std::isnan (b)); }

    float pickArgument (juce::Random& random)
    {
        constexpr auto pi = juce::MathConstants<float>::pi;

        switch (random.nextInt (14))
        {
            case 0:  return 0.0f;
            case 1:  return -0.0f;
            case 2:  return std::numeric_limits<float>::quiet_NaN();
            case 3:  return random.nextBool() ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            case 4:  return std::numeric_limits<float>::denorm_min() * (float) (random.nextInt (1000) - 500);
            case 5:  return -pi;
            case 6:  return std::nextafter (pi, 0.0f);
            case 7:  return 3.0e38f * (random.nextBool() ? 1.0f : -1.0f);
            default: return (random.nextFloat() * 2.0f - 1.0f) * pi;
        }
    }

    float pickSetting (juce::Random& random, float typical)
    {
        switch (random.nextInt (10))
        {
            case 0:  return 0.0f;
            case 1:  return -0.0f;
            case 2:  return std::numeric_limits<float>::quiet_NaN();
            case 3:  return std::numeric_limits<float>::infinity();
            default: return random.nextFloat() * typical;
        }
    }
}

/** The runs filled straight from a ramp's or the square's phase arguments give the bits of the
    two passes they stand for (the LFO's one-sample value, then the plain loop of the run), for
    arguments and settings of every kind, the ratio pushed past both limits, the amplitude's
    level and gain each held or moving (the level read from the run it writes), and every length
    up to 300: they fill exactly the whole vectors, leave the rest as it was, and leave a sine or
    an odd waveform entirely to the two passes.
*/
TEST (FusedLfoFills, GiveTheBitsOfTheValueThenTheRunsPlainLoop)
{
    if (! juce::SystemStats::hasAVX2())
        GTEST_SKIP() << "no AVX2 here";

    juce::Random random (4711);
    constexpr int most = 300;
    constexpr float untouched = 5.0f;

    for (int trial = 0; trial < 800; ++trial)
    {
        const int n = trial < 64 ? trial : random.nextInt (most + 1);
        const int waveform = trial % 7 - 1;   // -1 and 0 (the sine) are not for these fills
        const bool fills = waveform >= 1 && waveform <= 4;
        const int wanted = fills ? n - n % 8 : 0;
        SCOPED_TRACE (testing::Message() << "trial " << trial << ", waveform " << waveform << ", " << n << " samples");

        std::vector<float> arguments ((size_t) most), levels ((size_t) most), gains ((size_t) most), values ((size_t) most);

        for (int i = 0; i < most; ++i)
        {
            arguments[(size_t) i] = pickArgument (random);
            levels[(size_t) i] = random.nextInt (8) == 0 ? pickSetting (random, 1.0f) : random.nextFloat();
            gains[(size_t) i] = random.nextInt (8) == 0 ? pickSetting (random, 2.0f) : random.nextFloat() * 1.5f;
            values[(size_t) i] = 0.0f + LFOBank::evaluate (waveform, arguments[(size_t) i]);
        }

        const auto pitch = random.nextInt (5) == 0 ? pickSetting (random, 2000.0f) : random.nextFloat() * 2000.0f;
        const auto depth = random.nextInt (5) == 0 ? pickSetting (random, 200.0f) : random.nextFloat() * 12.0f;
        const auto syncRatio = random.nextInt (5) == 0 ? pickSetting (random, 12.0f) : 1.0f + (float) random.nextInt (12);
        const auto heldLevel = pickSetting (random, 1.0f), heldGain = pickSetting (random, 1.5f);

        std::vector<float> actual ((size_t) most), expected ((size_t) most);

        const auto check = [&] (const char* what, int done, const std::vector<float>& before)
        {
            ASSERT_EQ (done, wanted) << what;

            for (int i = 0; i < most; ++i)
                ASSERT_TRUE (i < wanted ? sameValue (actual[(size_t) i], expected[(size_t) i])
                                        : sameBits (actual[(size_t) i], before[(size_t) i]))
                    << what << ", sample " << i << " at " << arguments[(size_t) i] << ": " << actual[(size_t) i]
                    << " instead of " << (i < wanted ? expected[(size_t) i] : before[(size_t) i]);
        };

        const std::vector<float> blank ((size_t) most, untouched);

        for (int i = 0; i < most; ++i)
            expected[(size_t) i] = pitch + values[(size_t) i] * depth;

        actual = blank;
        check ("pitch", fillPitchFrequenciesOfRampAvx2 (waveform, arguments.data(), pitch, depth, actual.data(), n), blank);

        for (int i = 0; i < most; ++i)
            expected[(size_t) i] = juce::jlimit (1.0f, 12.0f, syncRatio + depth * values[(size_t) i]);

        actual = blank;
        check ("ratio", fillRatiosOfRampAvx2 (waveform, arguments.data(), syncRatio, depth, actual.data(), n), blank);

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
                    expected[(size_t) i] = (values[(size_t) i] * depth + 1.0f) * (a * a) * g;
                }

                // the moving levels wait in the run the amplitudes are written to
                const auto before = levelsMove ? levels : blank;
                actual = before;
                const auto done = fillAmplitudesOfRampAvx2 (waveform, arguments.data(), depth,
                                                            levelsMove ? actual.data() : nullptr, heldLevel,
                                                            gainsMove ? gains.data() : nullptr, heldGain, actual.data(), n);
                check ("amplitude", done, before);
            }
        }
    }
}
#endif
