// Prints the time per value of each way of computing our sine on this machine, on LFO phases in
// [-pi, pi), and checks each against std::sin on the same values (exit code 1 if any differs).
//
// Usage: velun-sine-check [--values N] [--rounds R]
//        velun-sine-check --short [--rounds R]: sineOfArrayAddedToZero on 64 and 256 values a call,
//        as the LFOs call it (in place and into another array), on ramps and random phases

#include "engine/VectorSine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    using velun::sinePaths::Path;

    template <typename Function>
    double bestNanosecondsPerValue (int numValues, int rounds, Function&& function)
    {
        auto best = 1.0e300;

        for (int round = 0; round < rounds; ++round)
        {
            const auto start = std::chrono::steady_clock::now();
            function();
            const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
            best = std::min (best, elapsed.count() / numValues);
        }

        return best;
    }
}

namespace
{
    // Calls of the length an LFO makes, over a buffer that stays in the first-level cache: the
    // time per value includes each call's overhead and its tail.
    int measureShortArrays (int rounds)
    {
        const auto pi = juce::MathConstants<float>::pi;
        constexpr int bufferSize = 4096;
        std::vector<float> x ((size_t) bufferSize), y (x.size()), work (x.size()), expected (x.size());
        int failures = 0;

        for (const bool randomOrder : { false, true })
        {
            std::mt19937 random (1);
            std::uniform_real_distribution<float> phase (-pi, pi);

            for (size_t i = 0; i < x.size(); ++i)
            {
                x[i] = randomOrder ? phase (random) : -pi + std::fmod (0.003f * (float) i, 2.0f * pi);
                expected[i] = 0.0f + std::sin (x[i]);
            }

            for (const int n : { 64, 256 })
            {
                for (const bool inPlace : { false, true })
                {
                    const auto nanoseconds = bestNanosecondsPerValue (bufferSize, rounds, [&]
                    {
                        if (inPlace)
                            std::memcpy (work.data(), x.data(), sizeof (float) * x.size());

                        for (int start = 0; start < bufferSize; start += n)
                            velun::sineOfArrayAddedToZero ((inPlace ? work.data() : x.data()) + start,
                                                           (inPlace ? work.data() : y.data()) + start, n);
                    });

                    const auto& result = inPlace ? work : y;
                    const auto same = std::memcmp (result.data(), expected.data(), sizeof (float) * x.size()) == 0;
                    failures += same ? 0 : 1;
                    std::printf ("%-7s n = %3d %-9s %6.3f ns per value%s\n", randomOrder ? "random" : "ramp", n,
                                 inPlace ? "in place" : "", nanoseconds, same ? "" : ", DIFFERENT FROM std::sin");
                }
            }
        }

        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    const juce::ArgumentList arguments (argc, argv);

    if (arguments.containsOption ("--short"))
        return measureShortArrays (juce::jmax (1, arguments.getValueForOption ("--rounds").getIntValue() > 0
                                                      ? arguments.getValueForOption ("--rounds").getIntValue() : 2000));

    const auto numValues = juce::jmax (1, arguments.getValueForOption ("--values").getIntValue() > 0
                                              ? arguments.getValueForOption ("--values").getIntValue() : 4096);
    const auto rounds = juce::jmax (1, arguments.getValueForOption ("--rounds").getIntValue() > 0
                                           ? arguments.getValueForOption ("--rounds").getIntValue() : 2000);

    std::printf ("%d values, best of %d rounds; processor: AVX2 %s, FMA3 %s\n", numValues, rounds,
                 juce::SystemStats::hasAVX2() ? "yes" : "no", juce::SystemStats::hasFMA3() ? "yes" : "no");
    std::printf ("sineOfArray uses %s, sine uses %s\n",
                 velun::sinePaths::getName (velun::sinePaths::getChosenArrayPath()),
                 velun::sinePaths::getName (velun::sinePaths::getChosenScalarPath()));

    const auto pi = juce::MathConstants<float>::pi;
    std::vector<float> x ((size_t) numValues), expected (x.size()), y (x.size());
    int failures = 0;

    // An LFO's phases (a slow ramp through [-pi, pi), wrapping), then phases in random order,
    // which defeat the branch predictor of the one-value-at-a-time ways.
    for (const bool randomOrder : { false, true })
    {
        std::mt19937 random (1);
        std::uniform_real_distribution<float> phase (-pi, pi);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = randomOrder ? phase (random)
                               : -pi + std::fmod (0.001f * (float) i, 2.0f * pi);

        const auto library = bestNanosecondsPerValue (numValues, rounds, [&]
        {
            for (size_t i = 0; i < x.size(); ++i)
                expected[i] = std::sin (x[i]);
        });

        std::printf ("%s:\n", randomOrder ? "random phases in [-pi, pi)" : "a ramp through [-pi, pi)");
        std::printf ("  %-22s %6.2f ns per value\n", "std::sin", library);

        auto report = [&] (const char* name, double nanoseconds)
        {
            const auto same = std::memcmp (y.data(), expected.data(), sizeof (float) * y.size()) == 0;
            failures += same ? 0 : 1;
            std::printf ("  %-22s %6.2f ns per value, %5.1fx as fast, %s\n", name, nanoseconds, library / nanoseconds,
                         same ? "same bits as std::sin" : "DIFFERENT FROM std::sin");
        };

        report ("sineOfArray", bestNanosecondsPerValue (numValues, rounds, [&] { velun::sineOfArray (x.data(), y.data(), numValues); }));
        // no -0 among these phases, so adding the sine to 0 keeps std::sin's bits
        report ("sineOfArrayAddedToZero", bestNanosecondsPerValue (numValues, rounds, [&]
        {
            velun::sineOfArrayAddedToZero (x.data(), y.data(), numValues);
        }));
        report ("sine, one by one", bestNanosecondsPerValue (numValues, rounds, [&]
        {
            for (size_t i = 0; i < x.size(); ++i)
                y[i] = velun::sine (x[i]);
        }));

        for (auto path : { Path::plainScalar, Path::fusedScalar, Path::sse2, Path::avx2Fma })
        {
            if (! velun::sinePaths::isAvailable (path))
                continue;

            const auto name = juce::String ("path ") + velun::sinePaths::getName (path);
            report (name.toRawUTF8(), bestNanosecondsPerValue (numValues, rounds, [&]
            {
                velun::sinePaths::sineOfArrayUsing (path, x.data(), y.data(), numValues);
            }));
        }
    }

    return failures == 0 ? 0 : 1;
}
