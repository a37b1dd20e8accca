#include "VoiceLanes.h"

#if VELUN_VOICE_LANES

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// every x86-64 processor has SSE2: no attribute needed
#define VELUN_LANE_TARGET

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_LANE_INLINE __forceinline
#else
 #define VELUN_LANE_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    /** Two doubles, and two floats in the low half of a float vector. */
    struct Sse2
    {
        static constexpr int width = 2;
        using D = __m128d;
        using F = __m128;

        static VELUN_LANE_INLINE D set1 (double x)        { return _mm_set1_pd (x); }
        static VELUN_LANE_INLINE D zero()                 { return _mm_setzero_pd(); }
        static VELUN_LANE_INLINE D add (D a, D b)         { return _mm_add_pd (a, b); }
        static VELUN_LANE_INLINE D sub (D a, D b)         { return _mm_sub_pd (a, b); }
        static VELUN_LANE_INLINE D mul (D a, D b)         { return _mm_mul_pd (a, b); }
        static VELUN_LANE_INLINE D div (D a, D b)         { return _mm_div_pd (a, b); }

        // ordered comparisons: false wherever a NaN is involved, as in C++
        static VELUN_LANE_INLINE D lt (D a, D b)          { return _mm_cmplt_pd (a, b); }
        static VELUN_LANE_INLINE D gt (D a, D b)          { return _mm_cmpgt_pd (a, b); }
        static VELUN_LANE_INLINE D ge (D a, D b)          { return _mm_cmpge_pd (a, b); }
        static VELUN_LANE_INLINE D andMask (D a, D b)     { return _mm_and_pd (a, b); }
        static VELUN_LANE_INLINE D andNot (D a, D b)      { return _mm_andnot_pd (a, b); }
        static VELUN_LANE_INLINE D select (D mask, D a, D b)  { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
        static VELUN_LANE_INLINE bool any (D mask)        { return _mm_movemask_pd (mask) != 0; }
        static VELUN_LANE_INLINE bool all (D mask)        { return _mm_movemask_pd (mask) == 0x3; }

        static VELUN_LANE_INLINE D load (const double* x) { return _mm_loadu_pd (x); }
        static VELUN_LANE_INLINE D lanes (const double* x) { return _mm_set_pd (x[1], x[0]); }
        static VELUN_LANE_INLINE void store (double* x, D a)  { _mm_storeu_pd (x, a); }

        static bool laneIsSet (const double* storedMask, int lane)
        {
            std::uint64_t bits;
            std::memcpy (&bits, storedMask + lane, sizeof (bits));
            return bits != 0;
        }

        static VELUN_LANE_INLINE void truncate (int* out, D a)
        {
            int four[4];
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (four), _mm_cvttpd_epi32 (a));
            out[0] = four[0];
            out[1] = four[1];
        }

        static VELUN_LANE_INLINE D fromInts (const int* x)
        {
            return _mm_cvtepi32_pd (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
        }

        static VELUN_LANE_INLINE F toFloat (D a)          { return _mm_cvtpd_ps (a); }
        static VELUN_LANE_INLINE D toDouble (F a)         { return _mm_cvtps_pd (a); }
        static VELUN_LANE_INLINE F set1F (float x)        { return _mm_set1_ps (x); }
        static VELUN_LANE_INLINE F addF (F a, F b)        { return _mm_add_ps (a, b); }
        static VELUN_LANE_INLINE F subF (F a, F b)        { return _mm_sub_ps (a, b); }
        static VELUN_LANE_INLINE F mulF (F a, F b)        { return _mm_mul_ps (a, b); }

        /** a = each lane's *at[lane], b = the value after it. */
        static VELUN_LANE_INLINE void neighbours (const double* const* at, D& a, D& b)
        {
            const auto p0 = _mm_loadu_pd (at[0]);
            const auto p1 = _mm_loadu_pd (at[1]);
            a = _mm_unpacklo_pd (p0, p1);
            b = _mm_unpackhi_pd (p0, p1);
        }

        static VELUN_LANE_INLINE F loadFloat (const float* x)
        {
            return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
        }

        static VELUN_LANE_INLINE void storeFloat (float* x, F a)
        {
            float four[4];
            _mm_storeu_ps (four, a);
            x[0] = four[0];
            x[1] = four[1];
        }
    };

    #include "VoiceLaneKernel.h"

    // the scalar forms of the two run fills below, for the samples after the last pair
    double cutoffCandidate (float value, float range, double cutoffStart, double filterEnvelope,
                            double velocityFactor) noexcept
    {
        const auto v = range == 0.0f ? 0.0f : value;
        auto m = v * range + cutoffStart;
        m = m + velocityFactor * m;

        if (filterEnvelope >= 1.0)
            m = 1.0;

        return std::abs (m + 0.01);
    }

    double limitCutoff (double cutoff) noexcept
    {
        const auto upper = 0.99 < cutoff ? 0.99 : cutoff;
        return upper < 0.01 ? 0.01 : upper;
    }

    // two floats into the low half of a vector
    __m128 loadTwoFloats (const float* x) noexcept
    {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
    }
}

bool fillCutoffCandidatesSse2 (const float* value, const float* range, const double* cutoffStart,
                               const double* filterEnvelope, double velocityFactor, double* candidates,
                               int numSamples) noexcept
{
    const auto smallest = _mm_set1_pd (0.001);
    auto small = _mm_setzero_pd();
    const auto factor = _mm_set1_pd (velocityFactor);
    const auto one = _mm_set1_pd (1.0);
    const auto offset = _mm_set1_pd (0.01);
    const auto signBit = _mm_set1_pd (-0.0);
    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
    {
        const auto r = loadTwoFloats (range + i);
        const auto v = _mm_andnot_ps (_mm_cmpeq_ps (r, _mm_setzero_ps()), loadTwoFloats (value + i));
        auto m = _mm_add_pd (_mm_cvtps_pd (_mm_mul_ps (v, r)), _mm_loadu_pd (cutoffStart + i));
        m = _mm_add_pd (m, _mm_mul_pd (factor, m));

        const auto open = _mm_cmpge_pd (_mm_loadu_pd (filterEnvelope + i), one);
        m = _mm_or_pd (_mm_and_pd (open, one), _mm_andnot_pd (open, m));
        const auto candidate = _mm_andnot_pd (signBit, _mm_add_pd (m, offset));
        _mm_storeu_pd (candidates + i, candidate);

        // not above 0.001, NaN too; gathered in the vector, read once after the loop
        small = _mm_or_pd (small, _mm_cmpngt_pd (candidate, smallest));
    }

    auto anySmall = _mm_movemask_pd (small) != 0;

    for (; i < numSamples; ++i)
    {
        candidates[i] = cutoffCandidate (value[i], range[i], cutoffStart[i], filterEnvelope[i], velocityFactor);
        anySmall = anySmall || ! (candidates[i] > 0.001);
    }

    return anySmall;
}

void fillLimitedCutoffsAndFeedbackSse2 (double* cutoffs, double* feedback, double resonance, int numSamples) noexcept
{
    const auto r = _mm_set1_pd (resonance);
    const auto one = _mm_set1_pd (1.0);
    const auto upper = _mm_set1_pd (0.99);
    const auto lower = _mm_set1_pd (0.01);
    int i = 0;

    for (; i + 2 <= numSamples; i += 2)
    {
        // minpd and maxpd give their second operand where a NaN is involved, as the scalar
        // comparisons do with the cutoff in that place
        const auto limited = _mm_max_pd (lower, _mm_min_pd (upper, _mm_loadu_pd (cutoffs + i)));
        _mm_storeu_pd (cutoffs + i, limited);
        _mm_storeu_pd (feedback + i, _mm_add_pd (_mm_div_pd (r, _mm_sub_pd (one, limited)), r));
    }

    for (; i < numSamples; ++i)
    {
        const auto limited = limitCutoff (cutoffs[i]);
        cutoffs[i] = limited;
        feedback[i] = resonance / (1.0 - limited) + resonance;
    }
}

void renderVoiceLanesSse2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept
{
    renderLanes<Sse2> (lanes, settings, numSamples);
}

void renderVoiceLanesSse2Twice (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept
{
    renderLanes<Twice<Sse2>> (lanes, settings, numSamples);
}

#endif
