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
    #include "VoiceLanesSse2Type.h"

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
