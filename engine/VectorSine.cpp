// Built with -ffp-contract=off (see the top-level CMakeLists.txt): every multiply and add below
// must round on its own, as in the C library's unfused sine.

#include "VectorSine.h"
#include "VectorSineCoefficients.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

#if defined (__x86_64__) || defined (_M_X64)
 // Defined as 1 or 0 rather than left undefined, because it is tested both by #if and inside
 // ordinary expressions such as those in isAvailable().
 #define VELUN_SINE_X86 1
 #include <emmintrin.h>
#else
 #define VELUN_SINE_X86 0
#endif

namespace velun
{
namespace sineDetail
{
    // In VectorSineAvx2.cpp; only called where the processor has AVX2 and FMA3.
    float sineFusedInRange (float x) noexcept;   // 2^-12 <= |x| < 120
    // The callers in this file pass librarySine as the last argument, so values outside the
    // formula's range can get the C library's result.
    void sineOfArrayAvx2Fma (const float* x, float* y, int n, float (*librarySine) (float)) noexcept;
    void sineOfArrayAddedToZeroAvx2Fma (const float* x, float* y, int n, float (*librarySine) (float)) noexcept;
    void quadrantsAvx2Fma (const float* x, int* quadrants, int n) noexcept;
}

namespace
{
    using namespace sineCoefficients;
    using sinePaths::Path;

    // The sign bit is masked off, leaving the eight exponent bits and the top three mantissa bits.
    // These order floats by magnitude, so one integer comparison replaces a test on |x|: 120.0f
    // and -120.0f both give 0x42f, and infinities and NaNs give 0x7f8 or more.
    std::uint32_t topBits (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return (bits >> 20) & 0x7ff;
    }

    // 2^-12 <= |x| < 120
    float sinePlainInRange (float x) noexcept
    {
        const double xd = x;
        // Rounds x / (pi/2) to the nearest integer in fixed point: the cast truncates, then the
        // offset and the arithmetic shift round. For x = 3 the quotient 1.91 gives n = 2; for x =
        // -2, -1.27 gives n = -1. The range limit keeps the product inside an int32.
        const auto n = (static_cast<std::int32_t> (xd * twoOverPiScaled) + roundingOffset) >> quadrantShift;
        // The remainder stays within about pi/4 of zero, where the short polynomials are accurate.
        // With x = 3 and n = 2 it is about -0.1416.
        const auto r = xd - static_cast<double> (n) * halfPi;
        const auto r2 = r * r;

        // The low two bits of n pick the case, and two's complement makes this work for negative n
        // too. For x = 3, n = 2 negates r to 0.1416, whose sine is 0.1411, the sine of 3.
        if ((n & 1) == 0)
        {
            // Quadrants 0 and 2: sine, negative in quadrant 2 (the sign flip is exact).
            const auto rs = (n & 2) != 0 ? -r : r;
            const auto x3 = rs * r2;
            const auto x7 = x3 * r2;
            const auto sp = s3 * r2 + s2;
            // The two leading terms are summed first and the higher ones added last. Regrouping
            // would round differently and lose the bit-for-bit match.
            const auto s = x3 * s1 + rs;
            return static_cast<float> (s + sp * x7);
        }

        // Odd quadrants use the cosine of the remainder. For x = -2, n = -1 has both low bits set
        // and r is about -0.429, so the result is -cos (-0.429) = -0.909.
        const auto x4 = r2 * r2;
        const auto cp1 = c1 * r2 + c0;
        const auto c = cp1 + c2 * x4;
        const auto cp2 = c4 * r2 + c3;
        const auto x6 = r2 * x4;
        const auto cosine = c + cp2 * x6;
        return static_cast<float> ((n & 2) != 0 ? -cosine : cosine);
    }

    // The range checks shared by the scalar paths; inRange supplies the plain or the fused formula
    // and is called only inside its valid range.
    template <typename InRange>
    float sineOfOne (float x, InRange inRange) noexcept
    {
        const auto top = topBits (x);

        // Below 2^-12 the cubic term is less than half a unit in the last place, so x is already
        // the rounded sine. This also keeps the sign of -0.
        if (top < smallTop)
            return x;

        // Infinities and NaNs land here as well, so the integer conversion in the formula never
        // sees them.
        if (top >= largeTop)
            return std::sin (x);

        return inRange (x);
    }

    void sineOfArrayPlain (const float* x, float* y, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            y[i] = sineOfOne (x[i], sinePlainInRange);
    }

    void sineOfArrayLibrary (const float* x, float* y, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            y[i] = std::sin (x[i]);
    }

    // The addition is not a no-op: it turns -0 into +0, so it must not be simplified away.
    void addToZero (float* y, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            y[i] = 0.0f + y[i];
    }

   #if VELUN_SINE_X86
    // Out of line, so that the vector code calls the library through a plain pointer.
    float librarySine (float x) noexcept
    {
        return std::sin (x);
    }

    void sineOfArrayFusedScalar (const float* x, float* y, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            y[i] = sineOfOne (x[i], sineDetail::sineFusedInRange);
    }

    //==============================================================================
    // The unfused formula on two doubles, step for step as sinePlainInRange, except that the sign
    // of quadrants 2 and 3 is given to the rounded result: both polynomials are odd in what the
    // library negates, and rounding to nearest is symmetric, so the bits are the same.
    __m128 sineOfTwo (__m128d x) noexcept
    {
        const auto t = _mm_mul_pd (x, _mm_set1_pd (twoOverPiScaled));
        // Lanes outside the formula's range also pass through here. The SSE2 conversion gives them
        // 0x80000000 instead of the undefined behaviour of a C++ cast, and sineOfFour() discards
        // their results.
        const auto quadrant = _mm_srai_epi32 (_mm_add_epi32 (_mm_cvttpd_epi32 (t),
                                                             _mm_set1_epi32 (roundingOffset)),
                                              quadrantShift);
        const auto r = _mm_sub_pd (x, _mm_mul_pd (_mm_cvtepi32_pd (quadrant), _mm_set1_pd (halfPi)));
        const auto r2 = _mm_mul_pd (r, r);

        // Both polynomials are worked out for both lanes, since each lane may need a different
        // one; the choice is made by mask at the end.
        const auto x3 = _mm_mul_pd (r, r2);
        const auto x7 = _mm_mul_pd (x3, r2);
        const auto sp = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (s3), r2), _mm_set1_pd (s2));
        const auto s = _mm_add_pd (_mm_mul_pd (x3, _mm_set1_pd (s1)), r);
        const auto sine = _mm_add_pd (s, _mm_mul_pd (sp, x7));

        const auto x4 = _mm_mul_pd (r2, r2);
        const auto cp1 = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c1), r2), _mm_set1_pd (c0));
        const auto c = _mm_add_pd (cp1, _mm_mul_pd (_mm_set1_pd (c2), x4));
        const auto cp2 = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (c4), r2), _mm_set1_pd (c3));
        const auto x6 = _mm_mul_pd (r2, x4);
        const auto cosine = _mm_add_pd (c, _mm_mul_pd (cp2, x6));

        // Odd quadrants take the cosine, quadrants 2 and 3 are negative (one float lane each).
        const auto isOdd = _mm_castsi128_pd (_mm_shuffle_epi32 (_mm_srai_epi32 (_mm_slli_epi32 (quadrant, 31), 31),
                                                                _MM_SHUFFLE (1, 1, 0, 0)));
        // Bit 1 of the quadrant moves to the float's sign position and the mask drops bit 0, which
        // lands just below it. Quadrant 3 gives 0xc0000000 after the shift and 0x80000000 after
        // the mask.
        const auto isNegative = _mm_and_si128 (_mm_slli_epi32 (quadrant, 30), _mm_set1_epi32 (INT32_MIN));
        const auto result = _mm_cvtpd_ps (_mm_or_pd (_mm_and_pd (isOdd, cosine), _mm_andnot_pd (isOdd, sine)));
        return _mm_xor_ps (result, _mm_castsi128_ps (isNegative));
    }

    // Four values from x to y. Lanes with |x| >= 120 (or not finite) keep x and are marked in the
    // returned bits, for the library to finish; y may be x.
    int sineOfFour (const float* x, float* y) noexcept
    {
        const auto xf = _mm_loadu_ps (x);
        // The same key as topBits(), four at a time. It never exceeds 0x7ff, so SSE2's signed
        // comparisons are enough.
        const auto top = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (xf), 20), _mm_set1_epi32 (0x7ff));
        // SSE2 has no integer "greater or equal", hence the comparison with largeTop - 1.
        const auto isLarge = _mm_cmpgt_epi32 (top, _mm_set1_epi32 ((int) largeTop - 1));
        // Small lanes are finished by keeping x, while large ones keep it only so that the caller
        // can read it back from y.
        const auto keep = _mm_castsi128_ps (_mm_or_si128 (_mm_cmplt_epi32 (top, _mm_set1_epi32 ((int) smallTop)), isLarge));

        const auto low = sineOfTwo (_mm_cvtps_pd (xf));
        // The conversion to double reads just the low two floats, so the upper pair is moved down
        // first.
        const auto high = sineOfTwo (_mm_cvtps_pd (_mm_movehl_ps (xf, xf)));
        const auto result = _mm_movelh_ps (low, high);

        _mm_storeu_ps (y, _mm_or_ps (_mm_and_ps (keep, xf), _mm_andnot_ps (keep, result)));
        // One bit for each lane: 4 means that only the third value needs the library.
        return _mm_movemask_ps (_mm_castsi128_ps (isLarge));
    }

    void sineOfArraySse2 (const float* x, float* y, int n) noexcept
    {
        int i = 0;

        // The library's argument is read from y, where sineOfFour() left it. When working in
        // place, x has already been overwritten by then.
        for (; i + 4 <= n; i += 4)
            if (const auto large = sineOfFour (x + i, y + i))
                for (int k = 0; k < 4; ++k)
                    if ((large & (1 << k)) != 0)
                        y[i + k] = librarySine (y[i + k]);

        if (i < n)
        {
            // The last few values through a padded copy.
            float padded[4] = {};
            // With n = 7 the loop handles four values and three remain. The padding zeros count as
            // small and pass through, and copying back only the remaining results keeps writes
            // inside y.
            const auto remaining = n - i;
            std::memcpy (padded, x + i, sizeof (float) * (size_t) remaining);
            const auto large = sineOfFour (padded, padded);

            for (int k = 0; k < remaining; ++k)
                y[i + k] = (large & (1 << k)) != 0 ? librarySine (padded[k]) : padded[k];
        }
    }
   #endif

    //==============================================================================
    // Chosen once, while the library loads, with the processor features glibc chooses its sine by.
    bool processorUsesFusedSine() noexcept
    {
       #if VELUN_SINE_X86
        // Both features are required, to match the library's own choice; testing one alone could
        // select a formula the library does not use.
        return juce::SystemStats::hasAVX2() && juce::SystemStats::hasFMA3();
       #else
        return false;
       #endif
    }

    // Single values and arrays read the same flag, so sine() and sineOfArray() use the same
    // formula and agree bit for bit.
    const bool useFused = processorUsesFusedSine();
}

//==============================================================================
float sine (float x) noexcept
{
   #if VELUN_SINE_X86
    return useFused ? sineOfOne (x, sineDetail::sineFusedInRange) : sineOfOne (x, sinePlainInRange);
   #else
    return std::sin (x);
   #endif
}

void sineOfArray (const float* x, float* y, int n) noexcept
{
   #if VELUN_SINE_X86
    if (useFused)
        sineDetail::sineOfArrayAvx2Fma (x, y, n, librarySine);
    else
        sineOfArraySse2 (x, y, n);
   #else
    sineOfArrayLibrary (x, y, n);
   #endif
}

void sineOfArrayAddedToZero (const float* x, float* y, int n) noexcept
{
   #if VELUN_SINE_X86
    if (useFused)
    {
        // Does the sine and the addition in one call, so the separate addToZero() pass is not
        // needed.
        sineDetail::sineOfArrayAddedToZeroAvx2Fma (x, y, n, librarySine);
        return;
    }
   #endif

    sineOfArray (x, y, n);
    addToZero (y, n);
}

//==============================================================================
namespace sinePaths
{
    bool isAvailable (Path path) noexcept
    {
        switch (path)
        {
            case Path::libraryLoop:
            case Path::plainScalar:  return true;
            // SSE2 is part of every x86-64 processor, so the build check is enough.
            case Path::sse2:         return VELUN_SINE_X86 != 0;
            case Path::fusedScalar:
            case Path::avx2Fma:      return VELUN_SINE_X86 != 0 && processorUsesFusedSine();
        }

        return false;
    }

    bool isFused (Path path) noexcept
    {
        return path == Path::fusedScalar || path == Path::avx2Fma;
    }

    // Repeats the branches of sineOfArray() instead of being consulted by it, so the two must be
    // changed together.
    Path getChosenArrayPath() noexcept
    {
       #if VELUN_SINE_X86
        return useFused ? Path::avx2Fma : Path::sse2;
       #else
        return Path::libraryLoop;
       #endif
    }

    // Likewise mirrors the branches of sine().
    Path getChosenScalarPath() noexcept
    {
       #if VELUN_SINE_X86
        return useFused ? Path::fusedScalar : Path::plainScalar;
       #else
        return Path::libraryLoop;
       #endif
    }

    const char* getName (Path path) noexcept
    {
        switch (path)
        {
            case Path::libraryLoop:  return "libraryLoop";
            case Path::plainScalar:  return "plainScalar";
            case Path::fusedScalar:  return "fusedScalar";
            case Path::sse2:         return "sse2";
            case Path::avx2Fma:      return "avx2Fma";
        }

        return "unknown";
    }

    void sineOfArrayUsing (Path path, const float* x, float* y, int n) noexcept
    {
        // Replacing the path before the switch keeps AVX2 and FMA3 instructions from running on a
        // processor that lacks them.
        if (! isAvailable (path))
            path = Path::libraryLoop;

        switch (path)
        {
            case Path::plainScalar:  sineOfArrayPlain (x, y, n); return;
           #if VELUN_SINE_X86
            case Path::fusedScalar:  sineOfArrayFusedScalar (x, y, n); return;
            case Path::sse2:         sineOfArraySse2 (x, y, n); return;
            case Path::avx2Fma:      sineDetail::sineOfArrayAvx2Fma (x, y, n, librarySine); return;
           #else
            // These labels keep the switch complete in builds without the vector code; they share
            // the library loop's exit.
            case Path::fusedScalar:
            case Path::sse2:
            case Path::avx2Fma:
           #endif
            case Path::libraryLoop:  break;
        }

        sineOfArrayLibrary (x, y, n);
    }

    void sineOfArrayAddedToZeroUsing (Path path, const float* x, float* y, int n) noexcept
    {
       #if VELUN_SINE_X86
        // An unavailable avx2Fma request skips this branch and reaches sineOfArrayUsing(), which
        // falls back to the library loop before the zero is added.
        if (path == Path::avx2Fma && isAvailable (path))
        {
            sineDetail::sineOfArrayAddedToZeroAvx2Fma (x, y, n, librarySine);
            return;
        }
       #endif

        sineOfArrayUsing (path, x, y, n);
        addToZero (y, n);
    }

    bool getAvx2FmaQuadrants (const float* x, int* quadrants, int n) noexcept
    {
       #if VELUN_SINE_X86
        // When this test fails, control drops to the final return with quadrants untouched.
        if (isAvailable (Path::avx2Fma))
        {
            sineDetail::quadrantsAvx2Fma (x, quadrants, n);
            return true;
        }
       #else
        juce::ignoreUnused (x, quadrants, n);
       #endif

        return false;
    }
}
}
