/*
 * Bends samples through a chosen waveshaping curve and blends the result with the input.
 * processSample() calls shape() for one sample; processBlock() picks the curve once, works out its
 * constants and runs it over the array in place. The node moves between the two as drive and
 * threshold start or stop gliding, so both must round alike. A change to a curve belongs in both
 * places, except for waveshaper1, which processBlock() takes from shape().
 */
#include "DistortionShaper.h"
#include "VectorSine.h"

#include <juce_core/juce_core.h>

#include <cmath>

float DistortionShaper::processSample (float x) const noexcept
{
    const auto s = shape (x);
    // The weights add up to 2, hence the half: mix 0.5 gives 0.75 of the shaped value and 0.25 of
    // the input.
    return ((mix + 1.0f) * s + (1.0f - mix) * x) * 0.5f;
}

// Single precision throughout, except where a curve promotes to double on purpose: the sums
// and products below keep the exact literal types the curves were tuned with.
float DistortionShaper::shape (float x) const noexcept
{
    const auto d = drive;
    const auto a = threshold;

    // drive mapped from 1 .. 100 onto 1 .. m
    auto scaledDrive = [d] (float m) { return (d - 1.0f) * m / 99.0f + 1.0f; };

    switch (mode)
    {
        case analogClip1:
            // The gain runs from 1 at drive 1 to 20 at drive 100. Past a quarter turn the sine
            // comes back down, so loud samples fold within +-a / 3.
            return std::sin (scaledDrive (19.0f) * x) * a / 3.0f;

        case analogClip2:
            return (float) (std::atan (scaledDrive (19.0f) * x) * (a * 0.6366197723675814) / 3.0);

        case hardClip:
        {
            // Threshold 0.02 .. 1 becomes a clip level of 1 .. 0.01, which stays above 0 for the
            // division below. That division brings the clipped peak to 0.1 at each threshold.
            const auto c = 1.0f - (a - 0.02f) * 0.99f / 0.98f;
            const auto driven = ((d - 1.0f) * 9.5f / 99.0f + 0.5f) * x;
            return (1.0f / c) * juce::jlimit (-c, c, driven) / 10.0f;
        }

        case hardAnalog:
        {
            // The added 0.001 keeps the divisor tanh (g) above zero at drive 1. Dividing by it
            // makes x = 1 give a / 10 whatever the drive.
            const auto g = (d - 1.0f) * 99.999f / 99.0f + 0.001f;
            return std::tanh (g * x) * a / std::tanh (g) / 10.0f;
        }

        case rectifier:
        {
            const auto c = 1.0f - (a - 0.02f) / 0.98f;
            const auto driven = scaledDrive (19.0f) * x;
            // Values below -c are mirrored about -c: with c = 0.5, -0.8 becomes -0.2 before the
            // division by 10. At threshold 1, c is 0 and the whole negative half turns positive.
            return driven < -c ? (-c - driven - c) / 10.0f : driven / 10.0f;
        }

        case foldBack:
        {
            // Drive plays no part here. The added 0.2 keeps c, and with it the fmod period of 4c,
            // above zero at threshold 1.
            const double c = (1.0f - a) + 0.2;

            if (-c <= x && x <= c)
                return x;

            // A triangle of period 4c reflects the excess at both limits: with c = 0.2, x = 0.3
            // gives |0.1 - 0.4| - 0.2 = 0.1.
            return (float) (std::abs (std::abs (std::fmod (x - c, 4.0 * c)) - 2.0 * c) - c);
        }

        case nonLinear1:
        {
            // k runs from -0.99 to 0.99, so 1 - k stays above zero. At drive 50.5 it is 0 and the
            // curve is a straight line.
            const auto k = (d - 1.0f) * 1.98f / 99.0f - 0.99f;
            const auto q = k / (1.0f - k);
            const auto denominator = 2.0f * q * std::abs (x) + 1.0f;

            // Below drive 50.5 the curve has a pole just beyond |x| = 1; hit exactly, it would
            // send an infinity into the tone filter, which never recovers from one.
            if (denominator == 0.0f)
                return 0.0f;

            return (2.0f * q + 1.0f) * x / denominator * a / 10.0f;
        }

        case squareRoot:
        {
            // The gain runs from 0 to 4, so at drive 1 the shaped part is silent.
            const auto driven = (d - 1.0f) * 4.0f / 99.0f * x;

            if (driven > 0.0f)
            {
                // A quarter circle: driven 0.5 gives t = -0.5 and a root of about 0.866. Without
                // the clamp, a driven value above 2 would put a negative number under the root.
                const auto t = juce::jmin (driven, 1.0f) - 1.0f;
                return std::sqrt (1.0f - t * t) * a / 10.0f;
            }

            const auto t = juce::jmax (driven, -1.0f) + 1.0f;
            return -std::sqrt (1.0f - t * t) * a / 10.0f;
        }

        case nonLinear2:
        {
            const auto c = 1.0f - (d - 1.0f) * 0.9999f / 99.0f;
            auto y = std::abs (x);

            if (y > c)
            {
                // With c = 0.5, y = 0.75 gives over = 0.5 and 0.25 / 1.25 + 0.5 = 0.7. The bend
                // peaks at y = 1, and louder samples sink back towards c.
                const auto over = (y - c) / (1.0f - c);
                y = (y - c) / (1.0f + over * over) + c;
            }

            if (y > 1.0f)
                y = (c + 1.0f) * 0.5f;

            return x < 0.0f ? -(y * a) : y * a;
        }

        case waveshaper1:
        {
            const double v = (double) (scaledDrive (49.0f) * x) * 0.686306;
            const double bent = std::exp (-v * (std::exp (-0.75 * std::sqrt (std::abs (v))) + 1.0));
            const double shaped = (std::exp (v) - bent) / (std::exp (-v) + std::exp (v)) * a / 20.0;

            // Far beyond full scale the exponentials overflow; the curve's limit there is +-A / 20.
            if (! std::isfinite (shaped) && std::isfinite (v))
                return (float) ((v > 0.0 ? 1.0 : -1.0) * a / 20.0);

            return (float) shaped;
        }

        case waveshaper2:
        {
            // The square makes the curve lopsided: before the last gain, y = 1 gives 0.7 but y =
            // -1 gives -1.
            const auto y = scaledDrive (19.0f) * x;
            // the powers first, then their weights
            return (y - 0.15f * (y * y) - 0.15f * (y * y * y)) * (a / 100.0f);
        }

        case byPass:
        default:
            return x;
    }
}

// The curves of shape() with what depends only on drive and threshold worked out once: the
// same values, so the same bits.
void DistortionShaper::processBlock (float* samples, int numSamples) const noexcept
{
    const auto d = drive;
    const auto a = threshold;
    const auto wetWeight = mix + 1.0f;
    const auto dryWeight = 1.0f - mix;

    auto scaledDrive = [d] (float m) { return (d - 1.0f) * m / 99.0f + 1.0f; };

    // Mixes with the same weights and order of operations as processSample(), so a case supplies
    // only its curve.
    auto run = [&] (auto&& shapeOne)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            samples[i] = (wetWeight * shapeOne (x) + dryWeight * x) * 0.5f;
        }
    };

    switch (mode)
    {
        case analogClip1:
        {
            // the sines many at a time: sineOfArray() gives std::sin's bits
            const auto k = scaledDrive (19.0f);
            // A fixed chunk keeps the scratch array on the stack, whatever the block length.
            constexpr int chunkLength = 64;
            float sines[chunkLength];

            for (int start = 0; start < numSamples; start += chunkLength)
            {
                const auto n = juce::jmin (chunkLength, numSamples - start);
                auto* chunk = samples + start;

                for (int i = 0; i < n; ++i)
                    sines[i] = k * chunk[i];

                // Works in place on the driven copy; the dry samples stay in chunk until the mix
                // below.
                velun::sineOfArray (sines, sines, n);

                for (int i = 0; i < n; ++i)
                    chunk[i] = (wetWeight * (sines[i] * a / 3.0f) + dryWeight * chunk[i]) * 0.5f;
            }

            break;
        }

        case analogClip2:
        {
            const auto k = scaledDrive (19.0f);
            // Stays double, like the bracketed product in shape(); a float would round
            // differently.
            const auto gain = a * 0.6366197723675814;
            run ([=] (float x) { return (float) (std::atan (k * x) * gain / 3.0); });
            break;
        }

        case hardClip:
        {
            const auto c = 1.0f - (a - 0.02f) * 0.99f / 0.98f;
            const auto k = (d - 1.0f) * 9.5f / 99.0f + 0.5f;
            // Kept apart from the division by 10, since one combined factor could change the last
            // bit.
            const auto inverse = 1.0f / c;
            run ([=] (float x) { return inverse * juce::jlimit (-c, c, k * x) / 10.0f; });
            break;
        }

        case hardAnalog:
        {
            const auto g = (d - 1.0f) * 99.999f / 99.0f + 0.001f;
            const auto top = std::tanh (g);
            run ([=] (float x) { return std::tanh (g * x) * a / top / 10.0f; });
            break;
        }

        case rectifier:
        {
            const auto c = 1.0f - (a - 0.02f) / 0.98f;
            const auto k = scaledDrive (19.0f);

            run ([=] (float x)
            {
                const auto driven = k * x;
                return driven < -c ? (-c - driven - c) / 10.0f : driven / 10.0f;
            });
            break;
        }

        case foldBack:
        {
            const double c = (1.0f - a) + 0.2;

            run ([=] (float x)
            {
                if (-c <= x && x <= c)
                    return x;

                return (float) (std::abs (std::abs (std::fmod (x - c, 4.0 * c)) - 2.0 * c) - c);
            });
            break;
        }

        case nonLinear1:
        {
            const auto k = (d - 1.0f) * 1.98f / 99.0f - 0.99f;
            const auto q = k / (1.0f - k);
            const auto twoQ = 2.0f * q;
            const auto numeratorGain = 2.0f * q + 1.0f;

            run ([=] (float x)
            {
                const auto denominator = twoQ * std::abs (x) + 1.0f;
                return denominator == 0.0f ? 0.0f : numeratorGain * x / denominator * a / 10.0f;
            });
            break;
        }

        case squareRoot:
        {
            const auto k = (d - 1.0f) * 4.0f / 99.0f;

            run ([=] (float x)
            {
                const auto driven = k * x;

                if (driven > 0.0f)
                {
                    const auto t = juce::jmin (driven, 1.0f) - 1.0f;
                    return std::sqrt (1.0f - t * t) * a / 10.0f;
                }

                const auto t = juce::jmax (driven, -1.0f) + 1.0f;
                return -std::sqrt (1.0f - t * t) * a / 10.0f;
            });
            break;
        }

        case nonLinear2:
        {
            const auto c = 1.0f - (d - 1.0f) * 0.9999f / 99.0f;

            run ([=] (float x)
            {
                auto y = std::abs (x);

                if (y > c)
                {
                    const auto over = (y - c) / (1.0f - c);
                    y = (y - c) / (1.0f + over * over) + c;
                }

                if (y > 1.0f)
                    y = (c + 1.0f) * 0.5f;

                return x < 0.0f ? -(y * a) : y * a;
            });
            break;
        }

        case waveshaper1:
            run ([this] (float x) { return shape (x); });
            break;

        case waveshaper2:
        {
            const auto k = scaledDrive (19.0f);
            const auto gain = a / 100.0f;

            run ([=] (float x)
            {
                const auto y = k * x;
                return (y - 0.15f * (y * y) - 0.15f * (y * y * y)) * gain;
            });
            break;
        }

        case byPass:
        default:
            // Still goes through the mix, so that it rounds as processSample() does.
            run ([] (float x) { return x; });
            break;
    }
}
