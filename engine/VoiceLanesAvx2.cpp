#include "VoiceLanes.h"

#if VELUN_VOICE_LANES

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__GNUC__)
 // vectors pass only between this unit's own functions, all compiled for AVX2: no ABI is crossed
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_LANE_TARGET
 #define VELUN_LANE_INLINE __forceinline
#else
 #define VELUN_LANE_TARGET __attribute__ ((target ("avx2")))
 #define VELUN_LANE_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    /** Four doubles, and four floats beside them. */
    struct Avx2
    {
        static constexpr int width = 4;
        using D = __m256d;
        using F = __m128;

        VELUN_LANE_TARGET static VELUN_LANE_INLINE D set1 (double x)        { return _mm256_set1_pd (x); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D zero()                 { return _mm256_setzero_pd(); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D add (D a, D b)         { return _mm256_add_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D sub (D a, D b)         { return _mm256_sub_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D mul (D a, D b)         { return _mm256_mul_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D div (D a, D b)         { return _mm256_div_pd (a, b); }

        // ordered comparisons: false wherever a NaN is involved, as in C++
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D lt (D a, D b)          { return _mm256_cmp_pd (a, b, _CMP_LT_OQ); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D gt (D a, D b)          { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D ge (D a, D b)          { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D andMask (D a, D b)     { return _mm256_and_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D andNot (D a, D b)      { return _mm256_andnot_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D orMask (D a, D b)      { return _mm256_or_pd (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D select (D mask, D a, D b)  { return _mm256_blendv_pd (b, a, mask); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE bool any (D mask)        { return _mm256_movemask_pd (mask) != 0; }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE bool all (D mask)        { return _mm256_movemask_pd (mask) == 0xf; }

        /** Whether every lane of a holds the very bits of b's. */
        VELUN_LANE_TARGET static VELUN_LANE_INLINE bool sameBits (D a, D b)
        {
            const auto equal = _mm256_cmpeq_epi64 (_mm256_castpd_si256 (a), _mm256_castpd_si256 (b));
            return _mm256_movemask_pd (_mm256_castsi256_pd (equal)) == 0xf;
        }

        VELUN_LANE_TARGET static VELUN_LANE_INLINE D load (const double* x) { return _mm256_loadu_pd (x); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D lanes (const double* x) { return _mm256_set_pd (x[3], x[2], x[1], x[0]); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE void store (double* x, D a)  { _mm256_storeu_pd (x, a); }

        static bool laneIsSet (const double* storedMask, int lane)
        {
            std::uint64_t bits;
            std::memcpy (&bits, storedMask + lane, sizeof (bits));
            return bits != 0;
        }

        VELUN_LANE_TARGET static VELUN_LANE_INLINE void truncate (int* out, D a)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), _mm256_cvttpd_epi32 (a));
        }

        VELUN_LANE_TARGET static VELUN_LANE_INLINE D fromInts (const int* x)
        {
            return _mm256_cvtepi32_pd (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (x)));
        }

        /** a, as a value the compiler cannot see into: it has to compute anything from it anew. */
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D opaque (D a)
        {
           #if defined (__GNUC__)
            __asm__ ("" : "+x" (a));
           #endif
            return a;
        }

        /** Each lane truncated to an int and back, as truncate() and fromInts() give it. */
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D truncated (D a)        { return _mm256_cvtepi32_pd (_mm256_cvttpd_epi32 (a)); }

        VELUN_LANE_TARGET static VELUN_LANE_INLINE F toFloat (D a)          { return _mm256_cvtpd_ps (a); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D toDouble (F a)         { return _mm256_cvtps_pd (a); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE F set1F (float x)        { return _mm_set1_ps (x); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE F addF (F a, F b)        { return _mm_add_ps (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE F subF (F a, F b)        { return _mm_sub_ps (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE F mulF (F a, F b)        { return _mm_mul_ps (a, b); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE void storeFloat (float* x, F a)  { _mm_storeu_ps (x, a); }
        VELUN_LANE_TARGET static VELUN_LANE_INLINE F loadFloat (const float* x)     { return _mm_loadu_ps (x); }

        /** a = each lane's *at[lane], b = the value after it. */
        VELUN_LANE_TARGET static VELUN_LANE_INLINE void neighbours (const double* const* at, D& a, D& b)
        {
            const auto p02 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (at[0])), _mm_loadu_pd (at[2]), 1);
            const auto p13 = _mm256_insertf128_pd (_mm256_castpd128_pd256 (_mm_loadu_pd (at[1])), _mm_loadu_pd (at[3]), 1);
            a = _mm256_unpacklo_pd (p02, p13);
            b = _mm256_unpackhi_pd (p02, p13);
        }
    };

    #include "VoiceLanesSse2Type.h"

    /** SSE2's two lanes beside AVX2's four: the same, but for a select in one instruction. */
    struct Sse2WithBlend : Sse2
    {
        VELUN_LANE_TARGET static VELUN_LANE_INLINE D select (D mask, D a, D b)  { return _mm_blendv_pd (b, a, mask); }
    };

    #define VELUN_LANE_WIDE_LOADS 1   // the runs interleaved with 256-bit loads
    #include "VoiceLaneKernel.h"

    /** Six lanes' two layers in three 256-bit vectors: both layers' SSE2 parts in one. */
    template <>
    struct BothLayers<Pair<Avx2, Sse2WithBlend>>
    {
        using type = Pair<Twice<Avx2>, Avx2>;
    };
}

VELUN_LANE_TARGET void renderVoiceLanesAvx2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept
{
    renderLanes<Avx2> (lanes, settings, numSamples);
}

VELUN_LANE_TARGET void renderVoiceLanesAvx2Sse2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings,
                                                 int numSamples) noexcept
{
    renderLanes<Pair<Avx2, Sse2WithBlend>> (lanes, settings, numSamples);
}

#endif
