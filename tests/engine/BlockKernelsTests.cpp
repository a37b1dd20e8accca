/*
 * Feeds the same random and edge-case blocks to each available implementation of the block kernels
 * and demands identical results. Each test walks a table of function pointers holding the
 * unqualified functions, the baseline ones and, where the processor supports them, the AVX2 ones.
 * The references come from a plain loop written here, from JUCE's vector operations or from the
 * baseline path. Outputs are compared as bit patterns, and output buffers carry one guard element
 * behind the last sample to catch a write past the end.
 */
#include "engine/BlockKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

// Each path of the block loops against the plain per-sample loop it replaces: the same verdict
// on every block with a non-finite sample anywhere, the same bits from every scaled copy.

namespace
{
    using namespace velun::blockKernels;

    // One row of the table: three kernels of one implementation plus the name that failure
    // messages print. All rows share the same signatures, so a test body never needs to know which
    // path it is running.
    struct Path
    {
        const char* name;
        bool (*allFinite) (const float*, int) noexcept;
        void (*addScaledToZero) (float*, const float*, float, int) noexcept;
        void (*copyScaled) (float*, const float*, float, int) noexcept;
    };

    std::vector<Path> availablePaths()
    {
        std::vector<Path> result { { "chosen", &allFinite, &addScaledToZero, &copyScaled },
                                   { "baseline", &paths::allFiniteBaseline, &paths::addScaledToZeroBaseline, &paths::copyScaledBaseline } };

        // The AVX2 row must stay behind this test, since executing those instructions on a
        // processor without them would crash the run. On such a machine the tests still pass, but
        // cover two rows only.
        if (paths::hasAvx2())
            result.push_back ({ "avx2", &paths::allFiniteAvx2, &paths::addScaledToZeroAvx2, &paths::copyScaledAvx2 });

        return result;
    }

    // Gives the representation of a float so that comparisons see what == hides: 0.0f and -0.0f
    // are equal as floats but differ here (0x00000000 against 0x80000000), while a NaN, unequal
    // even to itself, matches an identical NaN. memcpy keeps this defined where a pointer cast
    // would break the aliasing rules.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    // Lengths at, just below and just above multiples of 8, 16, 32 and 64 exercise whole vector
    // steps as well as leftover samples; 4099, for example, is 4096 plus a tail of 3. Zero checks
    // the empty block.
    constexpr int lengths[] = { 0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 512, 4096, 4099 };

    TEST (BlockKernels, EveryPathFindsANonFiniteSampleWhereverItIs)
    {
        const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };
        // A fixed seed makes a failure repeat with the same samples.
        juce::Random random (9);

        for (const auto& path : availablePaths())
        {
            for (const auto length : lengths)
            {
                // finite extremes among the samples must not be taken for non-finite ones
                std::vector<float> samples ((size_t) length + 1);

                // About one sample in nine is plus or minus the largest float. Adding two of the
                // same sign gives infinity, so a check that merely summed the block would wrongly
                // report it here.
                for (auto& x : samples)
                    x = random.nextInt (9) == 0 ? std::numeric_limits<float>::max() * (random.nextBool() ? 1.0f : -1.0f)
                                                : random.nextFloat() - 0.5f;

                // one past the end, where no path may look
                samples[(size_t) length] = badValues[0];
                // For length 0 this also fixes the answer for an empty block: it counts as finite,
                // even with a NaN at index 0.
                ASSERT_TRUE (path.allFinite (samples.data(), length)) << path.name << ", length " << length;

                // Long blocks are sampled to save time: length 4099 tries 111 positions. The
                // stride of 37 shares no factor with 8, so the positions still fall on each of the
                // eight lanes of an AVX2 register.
                for (int position = 0; position < length; position += (length > 100 ? 37 : 1))
                {
                    for (const auto bad : badValues)
                    {
                        // The good value is put back after each try, so that exactly one bad
                        // sample is present. Leaving earlier ones in place would hide a path that
                        // misses a later position.
                        const auto kept = samples[(size_t) position];
                        samples[(size_t) position] = bad;
                        ASSERT_FALSE (path.allFinite (samples.data(), length)) << path.name << ", length " << length << ", at " << position;
                        samples[(size_t) position] = kept;
                    }
                }

                // the last sample too, which the stride may skip
                if (length > 0)
                {
                    // No restore is needed here, because the samples are built anew for the next
                    // length.
                    samples[(size_t) length - 1] = badValues[1];
                    ASSERT_FALSE (path.allFinite (samples.data(), length)) << path.name << ", length " << length << ", last";
                }
            }
        }
    }

    TEST (BlockKernels, EveryPathAddsToZeroAndCopiesAsThePlainLoopsDo)
    {
        // A gain of 1 takes the branch without a multiplication in the reference below. The zeros
        // and the negative gain decide the sign of zero products, and 1.0e-30f makes products with
        // the tiny samples underflow.
        const float gains[] = { 1.0f, 0.5f, -0.25f, 0.0f, -0.0f, 1.0e-30f, 0.999999f, 3.0f };
        juce::Random random (10);

        for (const auto& path : availablePaths())
        {
            for (const auto length : lengths)
            {
                std::vector<float> source ((size_t) length), expected ((size_t) length), actual ((size_t) length + 1);

                // signed zeros and tiny values, whose signs the sum with zero decides
                for (auto& x : source)
                {
                    const auto pick = random.nextInt (6);
                    x = pick == 0 ? -0.0f : pick == 1 ? 0.0f : pick == 2 ? -1.0e-38f : (random.nextFloat() - 0.5f) * 4.0f;
                }

                for (const auto gain : gains)
                {
                    // Adding to 0.0f turns a negative zero into a positive one: a source of 0.0f
                    // with gain -0.25f gives the product -0.0f and the sum 0.0f. A kernel that
                    // left out the addition would fail on the sign bit alone.
                    for (int i = 0; i < length; ++i)
                        expected[(size_t) i] = gain != 1.0f ? 0.0f + gain * source[(size_t) i] : 0.0f + source[(size_t) i];

                    // Refilling before each call keeps results of the previous gain or kernel from
                    // passing as fresh ones, and sets the guard element again.
                    std::fill (actual.begin(), actual.end(), 7.0f);
                    path.addScaledToZero (actual.data(), source.data(), gain, length);

                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (bitsOf (expected[(size_t) i]), bitsOf (actual[(size_t) i]))
                            << path.name << ", length " << length << ", gain " << gain << ", sample " << i;

                    ASSERT_EQ (actual[(size_t) length], 7.0f) << path.name << ": wrote past the end";

                    // the copy keeps the product's sign, zero or not, as the framework's scaled copy does
                    std::vector<float> framework ((size_t) length);

                    if (gain != 1.0f)
                        juce::FloatVectorOperations::copyWithMultiply (framework.data(), source.data(), gain, length);
                    else
                        juce::FloatVectorOperations::copy (framework.data(), source.data(), length);

                    std::fill (actual.begin(), actual.end(), 7.0f);
                    path.copyScaled (actual.data(), source.data(), gain, length);

                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (bitsOf (framework[(size_t) i]), bitsOf (actual[(size_t) i]))
                            << path.name << " copy, length " << length << ", gain " << gain << ", sample " << i;

                    ASSERT_EQ (actual[(size_t) length], 7.0f) << path.name << ": copied past the end";
                }
            }
        }
    }

    TEST (BlockKernels, EveryPathChecksWhileItCopiesAsTheSeparateLoopsDo)
    {
        struct CheckedPath
        {
            const char* name;
            bool (*copyScaled) (float*, const float*, float, int) noexcept;
            bool (*addScaledToZero) (float*, const float*, float, int) noexcept;
        };

        std::vector<CheckedPath> checkedPaths { { "chosen", &copyScaledChecked, &addScaledToZeroChecked },
                                                { "baseline", &paths::copyScaledCheckedBaseline, &paths::addScaledToZeroCheckedBaseline } };

        if (paths::hasAvx2())
            checkedPaths.push_back ({ "avx2", &paths::copyScaledCheckedAvx2, &paths::addScaledToZeroCheckedAvx2 });

        // a gain that overflows finite samples to infinity must not count them as non-finite
        const float gains[] = { 1.0f, 0.5f, -0.25f, 1.0e30f, -0.0f };
        // The index follows the trial below, so trial 1 places the NaN, trial 2 positive infinity
        // and trial 3 negative infinity.
        const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };
        juce::Random random (12);

        for (const auto& path : checkedPaths)
        {
            for (const auto length : lengths)
            {
                std::vector<float> source ((size_t) length), expected ((size_t) length + 1), actual ((size_t) length + 1);

                for (auto& x : source)
                {
                    const auto pick = random.nextInt (6);
                    x = pick == 0 ? -0.0f : pick == 1 ? std::numeric_limits<float>::max() : (random.nextFloat() - 0.5f) * 4.0f;
                }

                // clean, then bad at the start, in the middle and at the end
                for (int trial = 0; trial < 4; ++trial)
                {
                    // Each trial starts from an unspoilt copy, so at most one bad sample is
                    // present. With length 1 the three bad trials all hit index 0, and with length
                    // 0 all four trials are alike.
                    auto samples = source;

                    if (trial > 0 && length > 0)
                        samples[(size_t) (trial == 1 ? 0 : trial == 2 ? length / 2 : length - 1)] = badValues[(size_t) trial - 1];

                    for (const auto gain : gains)
                    {
                        for (int kind = 0; kind < 2; ++kind)
                        {
                            std::fill (expected.begin(), expected.end(), 7.0f);
                            std::fill (actual.begin(), actual.end(), 7.0f);

                            // The unchecked baseline is the reference for the output even when a
                            // sample is bad. A checked kernel therefore has to finish the block:
                            // stopping at the first bad sample would leave 7s behind it.
                            if (kind == 0)
                                paths::copyScaledBaseline (expected.data(), samples.data(), gain, length);
                            else
                                paths::addScaledToZeroBaseline (expected.data(), samples.data(), gain, length);

                            const auto isFinite = (kind == 0 ? path.copyScaled : path.addScaledToZero) (actual.data(), samples.data(), gain, length);

                            // The verdict is about the input, not the output. The largest float
                            // times 1.0e30f writes infinity, yet the block must still be reported
                            // as finite.
                            ASSERT_EQ (isFinite, paths::allFiniteBaseline (samples.data(), length))
                                << path.name << ", kind " << kind << ", length " << length << ", trial " << trial << ", gain " << gain;

                            // The loop runs to length inclusive, so the guard element, 7 in both
                            // buffers, is compared too.
                            for (int i = 0; i <= length; ++i)
                                ASSERT_EQ (bitsOf (expected[(size_t) i]), bitsOf (actual[(size_t) i]))
                                    << path.name << ", kind " << kind << ", length " << length << ", gain " << gain << ", sample " << i;
                        }
                    }
                }
            }
        }
    }

    TEST (BlockKernels, EveryPathMixesAsTheFrameworksScaledCopyAddAndGainDo)
    {
        using MixFunction = bool (*) (float*, const float*, const float*, float, float, float, int) noexcept;
        std::vector<std::pair<const char*, MixFunction>> mixPaths { { "chosen", &mixScaled }, { "baseline", &paths::mixScaledBaseline } };

        if (paths::hasAvx2())
            mixPaths.push_back ({ "avx2", &paths::mixScaledAvx2 });

        // The second row multiplies dry by zero, which is not the same as having no dry input: a
        // wet -0.0f plus a dry +0.0f gives +0.0f, while without dry it stays -0.0f. The last row
        // overflows for ordinary samples.
        const float gains[][3] = { { 0.5f, 0.5f, 0.8f }, { 1.0f, 0.0f, 1.0f }, { 0.3f, 0.7f, 1.0f }, { 1.0e20f, 1.0e20f, 1.0e20f } };
        juce::Random random (13);

        for (const auto& [name, mix] : mixPaths)
        {
            for (const auto length : lengths)
            {
                std::vector<float> wet ((size_t) length), dry ((size_t) length), expected ((size_t) length + 1), actual ((size_t) length + 1);

                for (size_t i = 0; i < wet.size(); ++i)
                {
                    wet[i] = random.nextInt (5) == 0 ? -0.0f : random.nextFloat() - 0.5f;
                    dry[i] = random.nextInt (5) == 0 ? -0.0f : random.nextFloat() - 0.5f;
                }

                for (const auto& g : gains)
                {
                    for (const bool withDry : { true, false })
                    {
                        // the framework's own passes: a scaled copy, a scaled add, a gain
                        std::fill (expected.begin(), expected.end(), 7.0f);
                        juce::FloatVectorOperations::copyWithMultiply (expected.data(), wet.data(), g[0], length);

                        if (withDry)
                            juce::FloatVectorOperations::addWithMultiply (expected.data(), dry.data(), g[1], length);

                        // The final gain has to come after the sum. Folding it into the others
                        // would turn 1.0e20f * 1.0e20f into infinity, and a wet -0.0f would then
                        // give NaN instead of -0.0f.
                        juce::FloatVectorOperations::multiply (expected.data(), g[2], length);

                        std::fill (actual.begin(), actual.end(), 7.0f);
                        // A null dry pointer stands for no dry signal; g[1] is still passed but
                        // has no part in the expected result.
                        const auto isFinite = mix (actual.data(), wet.data(), withDry ? dry.data() : nullptr, g[0], g[1], g[2], length);

                        // Unlike the checked copies, the mix reports on what it wrote: a finite
                        // 0.25f with the last row's gains becomes 2.5e39, beyond the float range,
                        // and must yield false.
                        ASSERT_EQ (isFinite, paths::allFiniteBaseline (expected.data(), length)) << name << ", length " << length;

                        for (int i = 0; i <= length; ++i)
                            ASSERT_EQ (bitsOf (expected[(size_t) i]), bitsOf (actual[(size_t) i]))
                                << name << ", length " << length << ", gains " << g[0] << " " << g[1] << " " << g[2]
                                << (withDry ? "" : ", no dry") << ", sample " << i;
                    }
                }
            }
        }
    }
}
