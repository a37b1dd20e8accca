// The fused formula of the C library's sine, for processors with AVX2 and FMA3 (see VectorSine.h).
//
// Every function here is compiled for AVX2 and FMA3 through its own target attribute, never for
// the whole file, and calls only intrinsics and functions of this file: no shared inline function
// is compiled here for those instruction sets, so the linker can never hand one to baseline code.
// Built with -ffp-contract=off (see the top-level CMakeLists.txt): the only fused operations are
// the ones written out, exactly where the library fuses.

#include "VectorSineCoefficients.h"

#if defined (__x86_64__) || defined (_M_X64)

#include <cstddef>
#include <immintrin.h>

#if defined (__GNUC__) || defined (__clang__)
 #define VELUN_AVX2_FMA __attribute__ ((target ("avx2,fma")))
 #define VELUN_FORCE_INLINE inline __attribute__ ((always_inline))
#else
 #define VELUN_AVX2_FMA
 #define VELUN_FORCE_INLINE __forceinline
#endif

namespace velun
{
namespace
{
    using namespace sineCoefficients;

    //==============================================================================
    /*  The quadrant. The library takes n = ((int) (x * twoOverPiScaled) + 2^23) >> 24 and reduces
        by n * pi/2; we take n = x * twoOverPi rounded to the nearest integer, the product exact
        inside the fused add of quadrantShifter. For x > 0 the two are the same: the truncation of
        a positive t and the shift are one floor, so the library's n is floor (RN (p) + 1/2) for
        the exact product p = x * twoOverPi, which can differ from p rounded to nearest only where
        a half-integer lies within half an ulp of p (2^-47 below 120). Every float in [2^-12, 120)
        has been checked to keep clear of that (VectorSineTests compares the quadrants of every
        one of them). For x < 0 rounding to nearest is symmetric, so we take -n(|x|): the reduced
        argument is then exactly -r(|x|), and as the sine polynomial is odd in r and the cosine
        even, with the sign of the quadrant's parity following, the result is exactly the one at
        |x| negated. The library truncates toward zero there, which puts a handful of negative
        values into the neighbouring quadrant, but its sine is odd on every float below 120 as
        well, so the bits are the same for every input (VectorSineTests goes through all of them).
    */
    struct Reduced
    {
        __m256d r, r2;
        __m256i shifted;   // 1.5 * 2^52 + n as a bit pattern: n mod 4 in the low two bits
    };

    VELUN_AVX2_FMA VELUN_FORCE_INLINE Reduced reduce (__m256d x) noexcept
    {
        const auto shifter = _mm256_set1_pd (quadrantShifter);
        const auto shifted = _mm256_fmadd_pd (x, _mm256_set1_pd (twoOverPi), shifter);
        const auto r = _mm256_fnmadd_pd (_mm256_sub_pd (shifted, shifter), _mm256_set1_pd (halfPi), x);
        return { r, _mm256_mul_pd (r, r), _mm256_castpd_si256 (shifted) };
    }

    // The library's two polynomials, in its order of operations.
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256d sinePolynomial (__m256d r, __m256d r2) noexcept
    {
        const auto x3 = _mm256_mul_pd (r, r2);
        const auto x7 = _mm256_mul_pd (x3, r2);
        const auto sp = _mm256_fmadd_pd (r2, _mm256_set1_pd (s3), _mm256_set1_pd (s2));
        const auto s = _mm256_fmadd_pd (x3, _mm256_set1_pd (s1), r);
        return _mm256_fmadd_pd (sp, x7, s);
    }

    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256d cosinePolynomial (__m256d r2) noexcept
    {
        const auto x4 = _mm256_mul_pd (r2, r2);
        const auto cp1 = _mm256_fmadd_pd (r2, _mm256_set1_pd (c1), _mm256_set1_pd (c0));
        const auto cp2 = _mm256_fmadd_pd (r2, _mm256_set1_pd (c4), _mm256_set1_pd (c3));
        const auto x6 = _mm256_mul_pd (r2, x4);
        const auto c = _mm256_fmadd_pd (x4, _mm256_set1_pd (c2), cp1);
        return _mm256_fmadd_pd (cp2, x6, c);
    }

    // The sign bit of each lane set where the quadrant is 2 or 3.
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256d negativeQuadrants (__m256i shifted) noexcept
    {
        return _mm256_and_pd (_mm256_castsi256_pd (_mm256_slli_epi64 (shifted, 62)), _mm256_set1_pd (-0.0));
    }

    // The sines of count reduced quarters of a group of values. LFO phases move slowly, so the
    // group almost always shares the parity of its quadrants and needs only one of the polynomials.
    // The library negates the reduced argument of the sine, or the coefficients of the cosine,
    // in quadrants 2 and 3; both polynomials are odd in those, and rounding to nearest is
    // symmetric, so negating the cosine's or the blend's rounded result gives the same bits.
    template <std::size_t count>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE void polynomials (const Reduced (&parts)[count], __m256d (&results)[count]) noexcept
    {
        const auto one = _mm256_set1_epi64x (1);
        auto any = parts[0].shifted;
        auto all = parts[0].shifted;

        for (std::size_t k = 1; k < count; ++k)
        {
            any = _mm256_or_si256 (any, parts[k].shifted);
            all = _mm256_and_si256 (all, parts[k].shifted);
        }

        if (_mm256_testz_si256 (any, one))
        {
            // All even: with bit 0 clear, bit 1 of the quadrant shifted to the top is the sign alone.
            for (std::size_t k = 0; k < count; ++k)
                results[k] = sinePolynomial (_mm256_xor_pd (parts[k].r, _mm256_castsi256_pd (_mm256_slli_epi64 (parts[k].shifted, 62))),
                                             parts[k].r2);
            return;
        }

        if (_mm256_testc_si256 (all, one))
        {
            for (std::size_t k = 0; k < count; ++k)
                results[k] = cosinePolynomial (parts[k].r2);
        }
        else
        {
            // Odd quadrants take the cosine: bit 0 shifted to the sign bit picks.
            for (std::size_t k = 0; k < count; ++k)
                results[k] = _mm256_blendv_pd (sinePolynomial (parts[k].r, parts[k].r2), cosinePolynomial (parts[k].r2),
                                               _mm256_castsi256_pd (_mm256_slli_epi64 (parts[k].shifted, 63)));
        }

        for (std::size_t k = 0; k < count; ++k)
            results[k] = _mm256_xor_pd (results[k], negativeQuadrants (parts[k].shifted));
    }

    // The float patterns without their signs bound the classes of VectorSineCoefficients.h.
    constexpr int smallMagnitude = (int) (smallTop << 20);
    constexpr int largeMagnitude = (int) (largeTop << 20);

    // The callers that add the sine to a silent input get 0 + sine: -0 becomes +0.
    template <bool addToZero>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256 finish (__m256 values) noexcept
    {
        return addToZero ? _mm256_add_ps (_mm256_setzero_ps(), values) : values;
    }

    // The eight floats of two halves' results, in order.
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256 narrow (__m256d low, __m256d high) noexcept
    {
        return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (low)), _mm256_cvtpd_ps (high), 1);
    }

    // The sines of groups of eight values of which some lie out of range (see sinesOfEights()),
    // those lanes kept. Rare, and out of line, so that the common case keeps nothing for it.
    template <std::size_t groups, bool addToZero>
    VELUN_AVX2_FMA __attribute__ ((noinline)) void sinesOfEightsKeeping (const float* source, __m256 (&values)[groups]) noexcept
    {
        Reduced parts[2 * groups];

        for (std::size_t g = 0; g < groups; ++g)
        {
            parts[2 * g] = reduce (_mm256_cvtps_pd (_mm_loadu_ps (source + 8 * g)));
            parts[2 * g + 1] = reduce (_mm256_cvtps_pd (_mm_loadu_ps (source + 8 * g + 4)));
        }

        __m256d results[2 * groups];
        polynomials (parts, results);

        for (std::size_t g = 0; g < groups; ++g)
        {
            // in range when magnitude - small < large - small, unsigned: shift both by 2^31, compare signed
            const auto x = _mm256_loadu_ps (source + 8 * g);
            const auto magnitude = _mm256_and_si256 (_mm256_castps_si256 (x), _mm256_set1_epi32 (INT32_MAX));
            const auto biased = _mm256_add_epi32 (magnitude, _mm256_set1_epi32 ((int) (0x80000000u - (unsigned) smallMagnitude)));
            const auto keep = _mm256_cmpgt_epi32 (biased, _mm256_set1_epi32 ((int) (0x80000000u + (unsigned) (largeMagnitude - smallMagnitude)) - 1));
            values[g] = finish<addToZero> (_mm256_blendv_ps (narrow (results[2 * g], results[2 * g + 1]), x, _mm256_castsi256_ps (keep)));
        }
    }

    // The sines of groups of eight values, finished for the caller (see finish()). Lanes below
    // 2^-12 keep x, as the library does; lanes from 120 up (and not finite) keep x too, for the
    // library to finish, and largest collects their magnitudes' patterns. LFO phases are nearly
    // always all in range, which one test over the whole groups tells before any work: then no
    // lane is kept, and no result is zero, so adding zero would change nothing either.
    template <std::size_t groups, bool addToZero>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE void sinesOfEights (const float* source, __m256 (&values)[groups], __m256i& largest) noexcept
    {
        __m256i smallest, greatest;

        for (std::size_t g = 0; g < groups; ++g)
        {
            const auto magnitude = _mm256_and_si256 (_mm256_castps_si256 (_mm256_loadu_ps (source + 8 * g)),
                                                     _mm256_set1_epi32 (INT32_MAX));
            smallest = g == 0 ? magnitude : _mm256_min_epi32 (smallest, magnitude);
            greatest = g == 0 ? magnitude : _mm256_max_epi32 (greatest, magnitude);
        }

        const auto outside = _mm256_or_si256 (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (smallMagnitude), smallest),
                                              _mm256_cmpgt_epi32 (greatest, _mm256_set1_epi32 (largeMagnitude - 1)));

        if (! _mm256_testz_si256 (outside, outside))
        {
            largest = _mm256_max_epi32 (largest, greatest);
            sinesOfEightsKeeping<groups, addToZero> (source, values);
            return;
        }

        Reduced parts[2 * groups];

        for (std::size_t g = 0; g < groups; ++g)
        {
            parts[2 * g] = reduce (_mm256_cvtps_pd (_mm_loadu_ps (source + 8 * g)));
            parts[2 * g + 1] = reduce (_mm256_cvtps_pd (_mm_loadu_ps (source + 8 * g + 4)));
        }

        __m256d results[2 * groups];
        polynomials (parts, results);

        for (std::size_t g = 0; g < groups; ++g)
            values[g] = narrow (results[2 * g], results[2 * g + 1]);
    }

    template <bool addToZero>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256 sineOfEight (const float* x, __m256i& largest) noexcept
    {
        __m256 values[1];
        sinesOfEights<1, addToZero> (x, values, largest);
        return values[0];
    }

    // The sines of groups of eight, stored.
    template <std::size_t groups, bool addToZero>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE void storeSinesOfEights (const float* x, float* y, __m256i& largest) noexcept
    {
        __m256 values[groups];
        sinesOfEights<groups, addToZero> (x, values, largest);

        for (std::size_t g = 0; g < groups; ++g)
            _mm256_storeu_ps (y + 8 * g, values[g]);
    }

    // Lanes to read for the first n values, n in [0, 8].
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m256i firstLanes (int n) noexcept
    {
        return _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n), _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7));
    }

    template <bool addToZero>
    VELUN_AVX2_FMA VELUN_FORCE_INLINE void sineOfArray (const float* x, float* y, int n,
                                                        float (*librarySine) (float)) noexcept
    {
        if (n <= 0)
            return;

        auto largest = _mm256_setzero_si256();
        if (n < 8)
        {
            float results[8];
            _mm256_storeu_ps (results, _mm256_maskload_ps (x, firstLanes (n)));
            _mm256_storeu_ps (results, sineOfEight<addToZero> (results, largest));

            for (int i = 0; i < n; ++i)
                y[i] = results[i];
        }
        else if (n < 16)
        {
            // The last eight first, while x is still unchanged where it overlaps y, stored last.
            const auto last = sineOfEight<addToZero> (x + n - 8, largest);
            storeSinesOfEights<1, addToZero> (x, y, largest);
            _mm256_storeu_ps (y + n - 8, last);
        }
        else
        {
            // The last sixteen first, while x is still unchanged where it overlaps y, stored last;
            // then sixteen at a time while more than that remain before them: one parity and one
            // range test for two groups, and more independent work in flight (with more, the
            // halves no longer fit the registers)
            __m256 last[2];
            sinesOfEights<2, addToZero> (x + n - 16, last, largest);

            for (int i = 0; i + 16 < n; i += 16)
                storeSinesOfEights<2, addToZero> (x + i, y + i, largest);

            _mm256_storeu_ps (y + n - 16, last[0]);
            _mm256_storeu_ps (y + n - 8, last[1]);
        }

        if (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (largest, _mm256_set1_epi32 (largeMagnitude - 1)))) == 0)
            return;

        // Rare: the kept values from 120 up are the only ones so large, a sine being at most 1.
        for (int i = 0; i < n; ++i)
        {
            const auto value = _mm_load_ss (y + i);
            const auto magnitude = _mm_and_si128 (_mm_castps_si128 (value), _mm_set1_epi32 (INT32_MAX));

            if (_mm_cvtsi128_si32 (magnitude) >= largeMagnitude)
                y[i] = addToZero ? 0.0f + librarySine (y[i]) : librarySine (y[i]);
        }
    }
}

namespace sineDetail
{
    VELUN_AVX2_FMA float sineFusedInRange (float x) noexcept
    {
        const auto xd = _mm_set_sd ((double) x);
        const auto n = (_mm_cvttsd_si32 (_mm_mul_sd (xd, _mm_set_sd (twoOverPiScaled))) + roundingOffset)
                         >> quadrantShift;
        const auto r = _mm_fnmadd_sd (_mm_set_sd ((double) n), _mm_set_sd (halfPi), xd);
        const auto r2 = _mm_mul_sd (r, r);

        if ((n & 1) == 0)
        {
            const auto rs = (n & 2) != 0 ? _mm_xor_pd (r, _mm_set_sd (-0.0)) : r;
            const auto x3 = _mm_mul_sd (rs, r2);
            const auto x7 = _mm_mul_sd (x3, r2);
            const auto sp = _mm_fmadd_sd (r2, _mm_set_sd (s3), _mm_set_sd (s2));
            const auto s = _mm_fmadd_sd (x3, _mm_set_sd (s1), rs);
            return (float) _mm_cvtsd_f64 (_mm_fmadd_sd (sp, x7, s));
        }

        const auto x4 = _mm_mul_sd (r2, r2);
        const auto cp1 = _mm_fmadd_sd (r2, _mm_set_sd (c1), _mm_set_sd (c0));
        const auto cp2 = _mm_fmadd_sd (r2, _mm_set_sd (c4), _mm_set_sd (c3));
        const auto x6 = _mm_mul_sd (r2, x4);
        const auto c = _mm_fmadd_sd (x4, _mm_set_sd (c2), cp1);
        const auto cosine = _mm_cvtsd_f64 (_mm_fmadd_sd (cp2, x6, c));
        return (float) ((n & 2) != 0 ? -cosine : cosine);
    }

    VELUN_AVX2_FMA void sineOfArrayAvx2Fma (const float* x, float* y, int n, float (*librarySine) (float)) noexcept
    {
        sineOfArray<false> (x, y, n, librarySine);
    }

    VELUN_AVX2_FMA void sineOfArrayAddedToZeroAvx2Fma (const float* x, float* y, int n,
                                                       float (*librarySine) (float)) noexcept
    {
        sineOfArray<true> (x, y, n, librarySine);
    }

    VELUN_AVX2_FMA void quadrantsAvx2Fma (const float* x, int* quadrants, int n) noexcept
    {
        for (int i = 0; i < n; i += 4)
        {
            const auto count = n - i < 4 ? n - i : 4;
            const auto lanes = _mm_cmpgt_epi32 (_mm_set1_epi32 (count), _mm_setr_epi32 (0, 1, 2, 3));
            const auto reduced = reduce (_mm256_cvtps_pd (_mm_maskload_ps (x + i, lanes)));

            // the low halves of the four 64-bit patterns
            const auto low = _mm256_permutevar8x32_epi32 (reduced.shifted, _mm256_setr_epi32 (0, 2, 4, 6, 0, 2, 4, 6));
            _mm_maskstore_epi32 (quadrants + i, lanes, _mm256_castsi256_si128 (low));
        }
    }
}
}

#endif
