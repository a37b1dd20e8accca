// The fused formula of the C library's sine, for processors with AVX2 and FMA3 (see VectorSine.h).
//
// Every function here is compiled for AVX2 and FMA3 through its own target attribute, never for
// the whole file, and calls only intrinsics and functions of this file: no shared inline function
// is compiled here for those instruction sets, so the linker can never hand one to baseline code.
// Built with -ffp-contract=off (see the top-level CMakeLists.txt): the only fused operations are
// the ones written out, exactly where the library fuses.

#include "VectorSineCoefficients.h"

#if defined (__x86_64__) || defined (_M_X64)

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
    // Four doubles, in the library's order of operations. The library negates the reduced
    // argument of the sine, or the coefficients of the cosine, in quadrants 2 and 3; both
    // polynomials are odd in those, and rounding to nearest is symmetric, so negating the
    // rounded result instead gives the same bits.
    VELUN_AVX2_FMA VELUN_FORCE_INLINE __m128 sineOfFour (__m256d x) noexcept
    {
        const auto t = _mm256_mul_pd (x, _mm256_set1_pd (twoOverPiScaled));
        const auto quadrant = _mm_srai_epi32 (_mm_add_epi32 (_mm256_cvttpd_epi32 (t),
                                                             _mm_set1_epi32 (roundingOffset)),
                                              quadrantShift);
        const auto r = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (quadrant), _mm256_set1_pd (halfPi), x);
        const auto r2 = _mm256_mul_pd (r, r);

        const auto x3 = _mm256_mul_pd (r, r2);
        const auto x7 = _mm256_mul_pd (x3, r2);
        const auto sp = _mm256_fmadd_pd (r2, _mm256_set1_pd (s3), _mm256_set1_pd (s2));
        const auto s = _mm256_fmadd_pd (x3, _mm256_set1_pd (s1), r);
        const auto sine = _mm256_fmadd_pd (sp, x7, s);

        const auto x4 = _mm256_mul_pd (r2, r2);
        const auto cp1 = _mm256_fmadd_pd (r2, _mm256_set1_pd (c1), _mm256_set1_pd (c0));
        const auto cp2 = _mm256_fmadd_pd (r2, _mm256_set1_pd (c4), _mm256_set1_pd (c3));
        const auto x6 = _mm256_mul_pd (r2, x4);
        const auto c = _mm256_fmadd_pd (x4, _mm256_set1_pd (c2), cp1);
        const auto cosine = _mm256_fmadd_pd (cp2, x6, c);

        // Odd quadrants take the cosine (the sign bit of each 64-bit lane picks), quadrants 2 and 3
        // are negative.
        const auto isOdd = _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_slli_epi32 (quadrant, 31)));
        const auto isNegative = _mm_and_si128 (_mm_slli_epi32 (quadrant, 30), _mm_set1_epi32 (INT32_MIN));
        const auto result = _mm256_cvtpd_ps (_mm256_blendv_pd (sine, cosine, isOdd));
        return _mm_xor_ps (result, _mm_castsi128_ps (isNegative));
    }

    // Eight values from x to y. Lanes with |x| >= 120 (or not finite) keep x and are marked in the
    // returned bits, for the library to finish; y may be x.
    VELUN_AVX2_FMA VELUN_FORCE_INLINE int sineOfEight (const float* x, float* y) noexcept
    {
        const auto xf = _mm256_loadu_ps (x);
        const auto top = _mm256_and_si256 (_mm256_srli_epi32 (_mm256_castps_si256 (xf), 20),
                                           _mm256_set1_epi32 (0x7ff));
        const auto isLarge = _mm256_cmpgt_epi32 (top, _mm256_set1_epi32 ((int) largeTop - 1));
        const auto isSmall = _mm256_cmpgt_epi32 (_mm256_set1_epi32 ((int) smallTop), top);
        const auto keep = _mm256_castsi256_ps (_mm256_or_si256 (isSmall, isLarge));

        const auto low = sineOfFour (_mm256_cvtps_pd (_mm256_castps256_ps128 (xf)));
        const auto high = sineOfFour (_mm256_cvtps_pd (_mm256_extractf128_ps (xf, 1)));
        const auto result = _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);

        _mm256_storeu_ps (y, _mm256_blendv_ps (result, xf, keep));
        return _mm256_movemask_ps (_mm256_castsi256_ps (isLarge));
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
        int i = 0;

        for (; i + 8 <= n; i += 8)
            if (const auto large = sineOfEight (x + i, y + i))
                for (int k = 0; k < 8; ++k)
                    if ((large & (1 << k)) != 0)
                        y[i + k] = librarySine (y[i + k]);

        if (i < n)
        {
            // The last few values through a padded copy.
            float padded[8] = {};
            const auto remaining = n - i;

            for (int k = 0; k < remaining; ++k)
                padded[k] = x[i + k];

            const auto large = sineOfEight (padded, padded);

            for (int k = 0; k < remaining; ++k)
                y[i + k] = (large & (1 << k)) != 0 ? librarySine (padded[k]) : padded[k];
        }
    }
}
}

#endif
