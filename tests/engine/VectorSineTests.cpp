/*
 * Compares the velun sine functions bit for bit with std::sin, since callers count on getting
 * exactly the library's results. ExhaustiveComparison does the heavy work: a test registers ways
 * of computing the sine, runs them over ranges of float bit patterns on several threads, then asks
 * for the report. Code paths the processor lacks are left out through availablePaths or
 * isAvailable. The sweeps over whole ranges need glibc and are compiled only there, while the
 * tests of edge values, lengths, offsets and allocations run with any library. Where loops are too
 * long for an expectation per value, mismatches are counted and only the first eight described.
 */
#include "engine/VectorSine.h"
#include "helpers/AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using velun::sinePaths::Path;

namespace
{
    // Results are compared through these bits rather than with ==, which would take -0 and +0 as
    // equal and a NaN as different from itself. For example 0.0f gives 0x00000000 and -0.0f gives
    // 0x80000000. Copying with memcpy keeps the conversion within the aliasing rules.
    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    // The inverse of bitsOf. It lets the tests walk through floats by counting up an integer,
    // including patterns that have no literal, such as a NaN with a given payload.
    float floatOf (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // Hexadecimal notation is exact, so a reported value can be pasted back into a test: 0.75f
    // gives "0x1.8p-1 (3f400000)". The bits in brackets tell NaNs apart, which the first form does
    // not.
    std::string describe (float x)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%a (%08x)", (double) x, (unsigned) bitsOf (x));
        return text;
    }

    // availablePaths draws on this list alone, so a new Path has to be added here before the tests
    // that loop over the available paths will cover it.
    const Path allPaths[] = { Path::plainScalar, Path::fusedScalar, Path::sse2, Path::avx2Fma };

    std::vector<Path> availablePaths()
    {
        std::vector<Path> paths;

        for (auto path : allPaths)
            if (velun::sinePaths::isAvailable (path))
                paths.push_back (path);

        return paths;
    }

    //==============================================================================
    /** Compares ways of computing the sine with std::sin over every float whose bit pattern,
        sign cleared, lies in [firstMagnitude, lastMagnitude], both signs, on several threads.
        Collects the first mismatches of each way.
    */
    struct ExhaustiveComparison
    {
        // One candidate and its results. The atomic member makes this type neither copyable nor
        // movable, which is why the ways are held by pointer.
        struct Way
        {
            std::string name;
            // Takes input, output and count. The threads of run() call it at the same time on
            // buffers of their own, so it must not depend on unguarded shared state.
            std::function<void (const float*, float*, int)> compute;
            // Counts every mismatch, also those no longer described, and adds up over several
            // calls of run().
            std::atomic<std::int64_t> mismatches { 0 };
            // Holds at most eight lines, guarded by reportLock. With several threads these are the
            // first ones found, not necessarily those of the smallest magnitude.
            std::vector<std::string> firstMismatches;
        };

        // Filled before run() and only read as a list while the threads work, so it needs no lock
        // itself.
        std::vector<std::unique_ptr<Way>> ways;
        // Shared by all ways. It is taken only on a mismatch, so a passing run never waits for it.
        std::mutex reportLock;

        void add (const std::string& name, std::function<void (const float*, float*, int)> compute)
        {
            auto way = std::make_unique<Way>();
            way->name = name;
            way->compute = std::move (compute);
            ways.push_back (std::move (way));
        }

        // The path is captured by value because the stored function is called long after this
        // method has returned.
        void addPath (Path path)
        {
            add (velun::sinePaths::getName (path), [path] (const float* x, float* y, int n)
            {
                velun::sinePaths::sineOfArrayUsing (path, x, y, n);
            });
        }

        // Threads take chunks from a shared counter until none are left, so a slow stretch of
        // values does not hold up the others. firstMagnitude must not exceed lastMagnitude, and
        // neither may have the sign bit set, as the sign is added here. Can be called again for
        // another range, with the results adding up.
        void run (std::uint32_t firstMagnitude, std::uint32_t lastMagnitude)
        {
            constexpr std::uint32_t chunkSize = 1u << 16;
            // Both ends are included, hence the + 1. From 2^-12 (0x39800000) to just below 120
            // (0x42efffff) there are 0x09700000 values, which makes 2416 chunks per sign and 4832
            // in all.
            const std::uint64_t valuesPerSign = (std::uint64_t) lastMagnitude - firstMagnitude + 1;
            const std::uint64_t chunksPerSign = (valuesPerSign + chunkSize - 1) / chunkSize;
            std::atomic<std::uint64_t> nextChunk { 0 };

            auto work = [&]
            {
                std::vector<float> x (chunkSize), expected (chunkSize), actual (chunkSize);

                for (;;)
                {
                    // The atomic increment hands each chunk number to exactly one thread. A thread
                    // that gets a number past the end simply stops.
                    const auto chunk = nextChunk.fetch_add (1);

                    if (chunk >= 2 * chunksPerSign)
                        return;

                    // The first half of the chunk numbers covers the positive values, the second
                    // half the same magnitudes with the sign bit set. With 2416 chunks per sign,
                    // chunk 2416 starts over at firstMagnitude, now negative.
                    const std::uint32_t sign = chunk < chunksPerSign ? 0 : 0x80000000u;
                    const auto start = firstMagnitude + (std::uint64_t) (chunk % chunksPerSign) * chunkSize;
                    // Shortens the last chunk to end exactly at lastMagnitude. From 2^-12 to 3.2
                    // (0x404ccccd) there are 1741 chunks per sign, and the last holds 52430 values
                    // instead of 65536. The sum is done in 64 bits so that it cannot wrap.
                    const auto count = (int) std::min<std::uint64_t> (chunkSize, (std::uint64_t) lastMagnitude + 1 - start);

                    for (int i = 0; i < count; ++i)
                    {
                        x[(size_t) i] = floatOf (sign | (std::uint32_t) (start + (std::uint64_t) i));
                        // Computed once per chunk and shared by all ways, so adding another way
                        // costs only its own computation and comparison.
                        expected[(size_t) i] = std::sin (x[(size_t) i]);
                    }

                    for (auto& way : ways)
                    {
                        way->compute (x.data(), actual.data(), count);

                        // A whole chunk is compared at once, as nearly all are expected to match.
                        // Only a chunk that differs is searched value by value for what to report.
                        if (std::memcmp (actual.data(), expected.data(), sizeof (float) * (size_t) count) == 0)
                            continue;

                        for (int i = 0; i < count; ++i)
                        {
                            if (bitsOf (actual[(size_t) i]) == bitsOf (expected[(size_t) i]))
                                continue;

                            ++way->mismatches;
                            // Taken after counting, since the counter is atomic and only the list
                            // of descriptions needs the lock.
                            const std::lock_guard<std::mutex> lock (reportLock);

                            if (way->firstMismatches.size() < 8)
                                way->firstMismatches.push_back ("x = " + describe (x[(size_t) i])
                                                                + ": got " + describe (actual[(size_t) i])
                                                                + ", std::sin gives " + describe (expected[(size_t) i]));
                        }
                    }
                }
            };

            // hardware_concurrency may return 0 when the number is unknown, and the lower bound
            // then still gives one thread to do the work.
            const auto numThreads = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
            std::vector<std::thread> threads;

            for (int t = 0; t < numThreads; ++t)
                threads.emplace_back (work);

            // The lambda refers to local variables of run(), so every thread must have ended
            // before it returns. Joining also makes all results visible to expectNoMismatch
            // without a lock.
            for (auto& thread : threads)
                thread.join();
        }

        // To be called after the last run(), from the test's own thread. It makes one expectation
        // per way, so one failing way does not hide the others.
        void expectNoMismatch()
        {
            for (auto& way : ways)
            {
                std::string report;

                for (auto& line : way->firstMismatches)
                    report += "\n  " + line;

                EXPECT_EQ (way->mismatches.load(), 0) << way->name << " differs from std::sin, first at:" << report;
            }
        }
    };

    // For positive floats the order of the bit patterns is the order of the values, so these serve
    // as range limits, and adding or subtracting 1 gives the neighbouring float. 120.0f is
    // 0x42f00000, so the largest float below it is 0x42efffff.
    const std::uint32_t magnitudeOf2ToTheMinus12 = bitsOf (0x1p-12f);
    const std::uint32_t magnitudeOf3_2 = bitsOf (3.2f);
    const std::uint32_t magnitudeBelow120 = bitsOf (120.0f) - 1;

    // Means something only in a process where std::sin itself runs the unfused formula. The test
    // below calls it either in a child process set up that way or on a processor where the fused
    // path is unavailable.
    void checkUnfusedFormulaAgainstTheLibrary()
    {
        ExhaustiveComparison comparison;
        comparison.addPath (Path::plainScalar);

        if (velun::sinePaths::isAvailable (Path::sse2))
            comparison.addPath (Path::sse2);

        // Below 2^-12 every path returns x itself, as checked above.
        comparison.run (magnitudeOf2ToTheMinus12, magnitudeBelow120);
        comparison.expectNoMismatch();
    }

    // Marks the child process. Only its presence is tested, not its value.
    constexpr const char* unfusedChildVariable = "VELUN_SINE_UNFUSED_LIBRARY";
}

//==============================================================================
#if defined (__GLIBC__)

// The range our LFOs call the sine in: every float, every path this processor has, in a few
// ranges of bit patterns to keep each case short.
struct MagnitudeRange
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::uint32_t first, last;   // float bit patterns without the sign, both included
};

class EveryFloatUpTo3_2  : public ::testing::TestWithParam<MagnitudeRange> {};

TEST_P (EveryFloatUpTo3_2, EveryPathGivesTheLibrarysBits)
{
    ExhaustiveComparison comparison;

    for (auto path : availablePaths())
        comparison.addPath (path);

    // The fused and unfused paths can be held to the same result here, whichever formula the
    // library runs, because they do not part in this range.
    comparison.run (GetParam().first, GetParam().last);
    comparison.expectNoMismatch();
}

// Each range begins at the pattern after the end of the one before, so together they cover zero to
// 3.2 without a gap or overlap.
INSTANTIATE_TEST_SUITE_P (VectorSine, EveryFloatUpTo3_2,
    ::testing::Values (MagnitudeRange { "ZeroToJustBelow2ToTheMinus70", 0, bitsOf (0x1p-70f) - 1 },
                       MagnitudeRange { "2ToTheMinus70ToJustBelow2ToTheMinus12", bitsOf (0x1p-70f), magnitudeOf2ToTheMinus12 - 1 },
                       MagnitudeRange { "2ToTheMinus12To3_2", magnitudeOf2ToTheMinus12, magnitudeOf3_2 }),
    [] (const ::testing::TestParamInfo<MagnitudeRange>& range) { return std::string (range.param.name); });

// Beyond 3.2 the two formulas part, on a few values: the functions we call must pick the one the
// library picked, and every path of that formula must agree with it.
TEST (VectorSine, TheChosenFormulaGivesTheLibrarysBitsUpTo120)
{
    // Asks which formula was chosen for arrays on this processor. The paths of the other formula
    // are left out below, as they would rightly differ from the library on a few values.
    const auto fused = velun::sinePaths::isFused (velun::sinePaths::getChosenArrayPath());
    ExhaustiveComparison comparison;
    comparison.add ("sineOfArray", velun::sineOfArray);
    // Wraps the scalar function as an array function so that the comparison can treat it like the
    // others.
    comparison.add ("sine", [] (const float* x, float* y, int n)
    {
        for (int i = 0; i < n; ++i)
            y[i] = velun::sine (x[i]);
    });

    for (auto path : availablePaths())
        if (velun::sinePaths::isFused (path) == fused)
            comparison.addPath (path);

    // Starts at the float right after 3.2, where the ranges of the parameterised test end.
    comparison.run (magnitudeOf3_2 + 1, magnitudeBelow120);
    comparison.expectNoMismatch();
}

// The public functions themselves, also on the range below 3.2 (a sample of it: the paths behind
// them are covered value by value above).
TEST (VectorSine, ThePublicFunctionsGiveTheLibrarysBitsBelow3_2)
{
    // A fixed seed gives the same million values on every run, so a failure can be repeated.
    std::mt19937 random (17);
    // Picks bit patterns rather than values, so small magnitudes are drawn as often as their
    // patterns occur. A uniform choice of values would almost never give one below 2^-12.
    std::uniform_int_distribution<std::uint32_t> magnitude (0, magnitudeOf3_2);
    std::vector<float> x (1 << 20), y (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = floatOf (magnitude (random) | ((i & 1) != 0 ? 0x80000000u : 0));

    velun::sineOfArray (x.data(), y.data(), (int) x.size());
    int mismatches = 0;

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto expected = bitsOf (std::sin (x[i]));

        // The increment is reached only when one of the two functions differs, so every mismatch
        // is counted once and the first eight are described.
        if ((bitsOf (y[i]) != expected || bitsOf (velun::sine (x[i])) != expected) && ++mismatches <= 8)
            ADD_FAILURE() << "x = " << describe (x[i]) << ": sineOfArray " << describe (y[i])
                          << ", sine " << describe (velun::sine (x[i]))
                          << ", std::sin " << describe (std::sin (x[i]));
    }

    EXPECT_EQ (mismatches, 0);
}

// The two formulas really are told apart by the range above, so passing it shows the choice.
TEST (VectorSine, TheTwoFormulasDifferSomewhereBelow120)
{
    if (! velun::sinePaths::isAvailable (Path::fusedScalar))
        GTEST_SKIP() << "this processor has no FMA3 and AVX2";

    // All three lie between 3.2 and 120 (the first is about 53.4), within the range in which the
    // chosen formula is compared with the library.
    const std::vector<float> x { 0x1.ab6152p+5f, 0x1.46b80ep+6f, 0x1.46ba88p+6f };
    std::vector<float> fused (x.size()), unfused (x.size());
    velun::sinePaths::sineOfArrayUsing (Path::fusedScalar, x.data(), fused.data(), (int) x.size());
    velun::sinePaths::sineOfArrayUsing (Path::plainScalar, x.data(), unfused.data(), (int) x.size());

    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NE (bitsOf (fused[i]), bitsOf (unfused[i])) << describe (x[i]);
}

// The vector path reduces by the nearest multiple of pi/2, where the library truncates a scaled
// product and shifts it: the same quadrant for every positive float in range, and its negation
// for the negative ones. Where the library's truncation toward zero takes a negative value into
// the neighbouring quadrant, its result is still the negated one of |x|, which is what we give.
TEST (VectorSine, TheVectorQuadrantIsTheLibrarysForEveryFloatInRange)
{
    std::vector<float> x (4096);
    std::vector<int> quadrants (x.size());

    // A trial call with one value, made only for its return value, which tells whether this
    // processor can run the path.
    if (! velun::sinePaths::getAvx2FmaQuadrants (x.data(), quadrants.data(), 1))
        GTEST_SKIP() << "this processor has no FMA3 and AVX2";

    const auto libraryQuadrant = [] (float value)
    {
        // The factor is 2/pi times 2^24, so one quadrant is 2^24 and adding 0x800000, half of
        // that, rounds to the nearest. For 1.0 the product truncates to 10680707, the sum is
        // 19069315, and the shift gives quadrant 1. Just below 120 the product is about 1.28e9,
        // which still fits in 32 bits.
        return ((std::int32_t) ((double) value * 0x1.45f306dc9c883p+23) + 0x800000) >> 24;
    };

    std::int64_t mismatches = 0;
    std::vector<float> truncatedAcross;

    // The counter has 64 bits, so the step past the last block cannot wrap. The final block is cut
    // to the values that remain.
    for (std::uint64_t start = magnitudeOf2ToTheMinus12; start <= magnitudeBelow120; start += x.size())
    {
        const auto count = (int) std::min<std::uint64_t> (x.size(), (std::uint64_t) magnitudeBelow120 + 1 - start);

        for (const std::uint32_t sign : { 0u, 0x80000000u })
        {
            for (int i = 0; i < count; ++i)
                x[(size_t) i] = floatOf (sign | (std::uint32_t) (start + (std::uint64_t) i));

            velun::sinePaths::getAvx2FmaQuadrants (x.data(), quadrants.data(), count);

            for (int i = 0; i < count; ++i)
            {
                const auto value = x[(size_t) i];
                const auto expected = sign == 0 ? libraryQuadrant (value) : -libraryQuadrant (-value);

                // Happens just past a boundary: a product of -8388608.5 truncates to -8388608 and
                // gives quadrant 0, while its positive twin gives 1 and so -1 is expected. These
                // values are kept for the check of their sines below.
                if (sign != 0 && libraryQuadrant (value) != expected)
                    truncatedAcross.push_back (value);

                if (quadrants[(size_t) i] != expected && ++mismatches <= 8)
                    ADD_FAILURE() << "x = " << describe (value) << ": quadrant " << quadrants[(size_t) i]
                                  << ", expected " << expected;
            }
        }
    }

    EXPECT_EQ (mismatches, 0);

    std::vector<float> sines (truncatedAcross.size());
    // A different quadrant is acceptable only if the sine still has the library's bits, which is
    // shown here for exactly the values set aside above. With none collected, the call gets a
    // length of zero.
    velun::sinePaths::sineOfArrayUsing (Path::avx2Fma, truncatedAcross.data(), sines.data(), (int) sines.size());

    for (size_t i = 0; i < sines.size(); ++i)
        EXPECT_EQ (bitsOf (sines[i]), bitsOf (std::sin (truncatedAcross[i]))) << describe (truncatedAcross[i]);
}

// The classes next to the range: every float from 120 to 256, and every infinity and NaN, go to
// the library, on every path, whatever their neighbours in the vector.
TEST (VectorSine, EveryFloatFrom120To256AndEveryNonFiniteGivesTheLibrarysBits)
{
    ExhaustiveComparison comparison;
    comparison.add ("sineOfArray", velun::sineOfArray);

    // Paths of both formulas are included, unlike in the test up to 120, because neither formula
    // is used for these values.
    for (auto path : availablePaths())
        comparison.addPath (path);

    comparison.run (bitsOf (120.0f), bitsOf (256.0f) - 1);
    // From the pattern of infinity up to the largest one without a sign lie infinity and all NaNs,
    // and run() adds the negative ones. NaNs are compared by their bits too, so the payload has to
    // match.
    comparison.run (bitsOf (std::numeric_limits<float>::infinity()), 0x7fffffffu);
    comparison.expectNoMismatch();
}

// On a processor without FMA3 or AVX2 glibc runs its unfused sine. Here we make it do so by
// telling it to ignore those features, in a child process running only this test.
TEST (VectorSine, TheUnfusedFormulaGivesTheBitsOfTheLibraryBuiltWithoutFma)
{
    // Also keeps the child from starting a child of its own, since it enters this same test.
    if (std::getenv (unfusedChildVariable) != nullptr)
    {
        // In the child: the library must really run its unfused formula now.
        if (velun::sinePaths::isAvailable (Path::fusedScalar))
        {
            const float x = 0x1.ab6152p+5f;
            float fused;
            velun::sinePaths::sineOfArrayUsing (Path::fusedScalar, &x, &fused, 1);
            // This input gives different bits in the two formulas, so a std::sin equal to the
            // fused result means the setting had no effect. The assertion then ends the test
            // before a comparison that would prove nothing.
            ASSERT_NE (bitsOf (fused), bitsOf (std::sin (x))) << "the library still runs its fused sine";
        }

        checkUnfusedFormulaAgainstTheLibrary();
        return;
    }

    if (! velun::sinePaths::isAvailable (Path::fusedScalar))
    {
        // The library already runs its unfused sine here.
        checkUnfusedFormulaAgainstTheLibrary();
        return;
    }

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    juce::ChildProcess child;
    // glibc reads its tunables when a process starts, so setting the variable in this process
    // would come too late. env sets both variables and then runs this executable. The filter has
    // to repeat this test's name exactly and must follow it when the test is renamed.
    ASSERT_TRUE (child.start (juce::StringArray { "/usr/bin/env",
                                                  "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA",
                                                  juce::String (unfusedChildVariable) + "=1",
                                                  self.getFullPathName(),
                                                  "--gtest_filter=VectorSine.TheUnfusedFormulaGivesTheBitsOfTheLibraryBuiltWithoutFma" }));
    // Reads until the child closes its output, and comes before the wait because a child blocked
    // on a full pipe would never finish.
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // An exit code of 0 is not enough: a filter that matches no test also succeeds, but then
    // reports 0 tests.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}

#endif

//==============================================================================
// Values at the edges of the classes, outside the range and not finite: the library's own bits,
// with and without denormals flushed (as during processBlock).
TEST (VectorSine, EdgeAndSpecialValuesGiveTheLibrarysResult)
{
    const auto infinity = std::numeric_limits<float>::infinity();
    // Neighbours on both sides of 2^-12, 0.75 and 120 are included, so a comparison with the wrong
    // strictness shows. The last two are NaNs with a payload, one with the quiet bit set and one
    // without.
    const std::vector<float> values {
        0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -1.0e-40f, std::numeric_limits<float>::min(),
        0x1p-12f, std::nextafter (0x1p-12f, 0.0f), -0x1p-12f, 0.75f, std::nextafter (0.75f, 0.0f),
        0.7853982f, 1.5707964f, -1.5707964f, 3.1415927f, -3.1415927f, 3.2f, -3.2f,
        std::nextafter (120.0f, 0.0f), 120.0f, -120.0f, 1000.0f, 1.0e5f, -3.0e7f, 1.0e30f,
        std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        infinity, -infinity, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
        floatOf (0x7fc12345u), floatOf (0x7f812345u)
    };

    for (const bool flushDenormals : { false, true })
    {
        // The flush mode lasts as long as this object, so it is created only in the second round
        // and undone at the end of that round. std::sin is called in the same mode, which makes
        // the expected values comparable.
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;

        if (flushDenormals)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        std::vector<float> viaArray (values.size()), addedToZero (values.size());
        velun::sineOfArray (values.data(), viaArray.data(), (int) values.size());
        velun::sineOfArrayAddedToZero (values.data(), addedToZero.data(), (int) values.size());

        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto x = values[i];
            const auto expected = std::sin (x);
            // Differs from the plain sine for -0: 0.0f + -0.0f is +0, so the expected bits change
            // from 0x80000000 to 0.
            const auto expectedAddedToZero = 0.0f + std::sin (x);
            const auto scalar = velun::sine (x);
            SCOPED_TRACE ("x = " + describe (x) + (flushDenormals ? ", denormals flushed" : ""));

            if (std::isinf (x))
            {
                EXPECT_TRUE (std::isnan (scalar));
            }

            EXPECT_EQ (bitsOf (scalar), bitsOf (expected)) << describe (scalar);
            EXPECT_EQ (bitsOf (viaArray[i]), bitsOf (expected)) << describe (viaArray[i]);
            EXPECT_EQ (bitsOf (addedToZero[i]), bitsOf (expectedAddedToZero)) << describe (addedToZero[i]);

            for (auto path : availablePaths())
            {
                float y, z;
                velun::sinePaths::sineOfArrayUsing (path, &x, &y, 1);
                velun::sinePaths::sineOfArrayAddedToZeroUsing (path, &x, &z, 1);
                EXPECT_EQ (bitsOf (y), bitsOf (expected)) << velun::sinePaths::getName (path) << ": " << describe (y);
                EXPECT_EQ (bitsOf (z), bitsOf (expectedAddedToZero))
                    << velun::sinePaths::getName (path) << " added to zero: " << describe (z);
            }
        }
    }
}

// Every length around the vector widths, from every alignment, in place and into another array,
// with values out of range and a -0 mixed in: each value right, nothing written past the end.
TEST (VectorSine, EveryLengthAndOffsetInPlaceOrNot)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> phase (-3.2f, 3.2f);
    const float guard = 12345.0f;

    for (auto path : availablePaths())
    {
        for (int n = 0; n <= 40; ++n)
        {
            // Eight consecutive float offsets reach every alignment a float can have within a
            // 32-byte vector.
            for (int offset = 0; offset < 8; ++offset)
            {
                for (const bool inPlace : { false, true })
                {
                    for (const bool addedToZero : { false, true })
                    {
                        // Laid out as offset leading values, n values to compute and one guard.
                        // For n = 40 and offset 7 that makes 48 elements.
                        std::vector<float> source ((size_t) (n + offset + 1));

                        for (auto& value : source)
                            value = phase (random);

                        // beyond the formula's range: for odd lengths only in the last lane
                        if (n > 4)
                        {
                            // Lengths above 4 keep the special positions apart: for n = 6 they are
                            // 1, 3, 4 and 5, whereas for n = 4 the NaN and the -0 would both fall
                            // on index 2.
                            if (n % 2 == 0)
                            {
                                source[(size_t) offset + 1] = 500.0f;
                                source[(size_t) (offset + n / 2)] = std::numeric_limits<float>::quiet_NaN();
                            }

                            source[(size_t) (offset + n - 1)] = std::numeric_limits<float>::infinity();
                            source[(size_t) (offset + n - 2)] = -0.0f;
                        }

                        std::vector<float> target (source.size(), guard);
                        auto* y = inPlace ? source.data() + offset : target.data() + offset;
                        // Working in place overwrites the input, so the expected values are
                        // computed from this copy.
                        const auto original = source;
                        source.back() = guard;
                        target.back() = guard;

                        if (addedToZero)
                            velun::sinePaths::sineOfArrayAddedToZeroUsing (path, source.data() + offset, y, n);
                        else
                            velun::sinePaths::sineOfArrayUsing (path, source.data() + offset, y, n);

                        const auto& written = inPlace ? source : target;
                        SCOPED_TRACE (std::string (velun::sinePaths::getName (path)) + ", n = " + std::to_string (n)
                                      + ", offset = " + std::to_string (offset) + (inPlace ? ", in place" : "")
                                      + (addedToZero ? ", added to zero" : ""));

                        for (int i = 0; i < n; ++i)
                        {
                            const auto sine = std::sin (original[(size_t) (offset + i)]);
                            EXPECT_EQ (bitsOf (written[(size_t) (offset + i)]), bitsOf (addedToZero ? 0.0f + sine : sine))
                                << "at " << i;
                        }

                        EXPECT_EQ (written.back(), guard);

                        // Catches a write before the start. In place, the element there is a
                        // random input and not the guard, and with offset 0 there is none.
                        if (! inPlace && offset > 0)
                        {
                            EXPECT_EQ (written[(size_t) offset - 1], guard);
                        }
                    }
                }
            }
        }
    }
}

TEST (VectorSine, AllocatesNothing)
{
    std::vector<float> x (1001), y (x.size());

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -4.0f + 0.008f * (float) i;

    // Lies far outside the range of the formula, so the handling of such values is also checked
    // for allocations.
    x[10] = 1.0e20f;
    std::vector<std::size_t> counts;

    for (auto path : availablePaths())
    {
        const ScopedAllocationCounter counter;
        velun::sinePaths::sineOfArrayUsing (path, x.data(), y.data(), (int) x.size());
        // The count is read before push_back runs, so an allocation by the growing vector is not
        // included. The results are checked after the loop for the same reason.
        counts.push_back (counter.getCount());
    }

    const ScopedAllocationCounter counter;
    velun::sineOfArrayAddedToZero (x.data(), y.data(), (int) x.size());
    velun::sineOfArray (x.data(), y.data(), (int) x.size());
    // Adding up the results uses every value that sine returns, so the calls cannot be dropped as
    // having no effect.
    auto sum = y[0];

    for (auto value : x)
        sum += velun::sine (value);

    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (counter.getCount(), 0u);

    for (auto count : counts)
        EXPECT_EQ (count, 0u);
}

// The vector paths take stretches of several groups at once, with one range test for all of them
// and the last values first: every length up to 80, values of one parity of quadrant or mixed, and
// one value the range test must catch (out of range, not finite, signed zero, subnormal, tiny) in
// every position, in place as the LFOs call it and into another array, denormals flushed or not.
TEST (VectorSine, EveryLengthUpTo80WithOneSpecialValueAnywhere)
{
    const auto infinity = std::numeric_limits<float>::infinity();
    const float specials[] = { 500.0f, -120.0f, std::nextafter (120.0f, 0.0f), infinity, -infinity,
                               std::numeric_limits<float>::quiet_NaN(), -0.0f, 0.0f,
                               std::numeric_limits<float>::denorm_min(), -1.0e-40f, 0x1p-13f,
                               std::nextafter (0x1p-12f, 0.0f) };
    const float guard = 12345.0f;
    std::mt19937 random (29);
    std::uniform_real_distribution<float> phase (-3.2f, 3.2f);
    std::int64_t mismatches = 0;

    // in quadrant 0, in quadrant 3 (odd), and mixed
    const std::function<float (int)> fillers[] = {
        [] (int i) { return 0.1f + 0.01f * (float) i; },
        [] (int i) { return -0.2f - 0.01f * (float) i; },
        [&] (int) { return phase (random); }
    };

    for (auto path : availablePaths())
    {
        for (const bool flushDenormals : { false, true })
        {
            std::unique_ptr<juce::ScopedNoDenormals> noDenormals;

            if (flushDenormals)
                noDenormals = std::make_unique<juce::ScopedNoDenormals>();

            for (int n = 0; n <= 80; ++n)
            {
                for (const auto& filler : fillers)
                {
                    // Position -1 stands for a run without a special value. For n = 0 it is the
                    // only one, and then just the guard is checked.
                    for (int position = -1; position < n; ++position)
                    {
                        for (const auto special : specials)
                        {
                            // without a special value, one run of the filler suffices
                            if (position < 0 && bitsOf (special) != bitsOf (specials[0]))
                                continue;

                            std::vector<float> x ((size_t) n + 1);

                            for (int i = 0; i < n; ++i)
                                x[(size_t) i] = filler (i);

                            if (position >= 0)
                                x[(size_t) position] = special;

                            // The guard is part of x, so the copy used in place carries it as
                            // well, and both kinds of output can be checked at index n in the same
                            // way.
                            x[(size_t) n] = guard;

                            for (const bool inPlace : { false, true })
                            {
                                for (const bool addedToZero : { false, true })
                                {
                                    // A fresh copy for every call, as working in place destroys
                                    // it. x itself stays unchanged and supplies the inputs for the
                                    // expected values.
                                    auto source = x;
                                    std::vector<float> target (x.size(), guard);
                                    auto& written = inPlace ? source : target;

                                    if (addedToZero)
                                        velun::sinePaths::sineOfArrayAddedToZeroUsing (path, source.data(), written.data(), n);
                                    else
                                        velun::sinePaths::sineOfArrayUsing (path, source.data(), written.data(), n);

                                    for (int i = 0; i <= n; ++i)
                                    {
                                        const auto sine = std::sin (x[(size_t) i]);
                                        const auto expected = i == n ? guard : (addedToZero ? 0.0f + sine : sine);

                                        // For n = 80 alone there are 961 inputs per filler, or
                                        // 11532 calls per path and denormal mode, so mismatches
                                        // are counted and checked once at the end.
                                        if (bitsOf (written[(size_t) i]) != bitsOf (expected) && ++mismatches <= 8)
                                            ADD_FAILURE() << velun::sinePaths::getName (path) << ", n = " << n
                                                          << ", special " << describe (special) << " at " << position
                                                          << (inPlace ? ", in place" : "") << (addedToZero ? ", added to zero" : "")
                                                          << (flushDenormals ? ", denormals flushed" : "")
                                                          << ": at " << i << " x = " << describe (x[(size_t) i])
                                                          << ", got " << describe (written[(size_t) i])
                                                          << ", expected " << describe (expected);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    EXPECT_EQ (mismatches, 0);
}
