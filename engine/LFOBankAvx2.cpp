#include "LFOBankAvx2.h"

#if VELUN_LFO_AVX2

#include <immintrin.h>

// MSVC compiles AVX2 intrinsics anywhere; GCC and Clang need the function marked
#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_LFO_TARGET
 #define VELUN_LFO_INLINE __forceinline
#else
 #define VELUN_LFO_TARGET __attribute__ ((target ("avx2")))
 #define VELUN_LFO_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    // one sample's step of all eight, as juce::dsp::Phase::advance takes it; returns the
    // argument, the phase before the step less half a cycle
    VELUN_LFO_TARGET VELUN_LFO_INLINE __m256 stepPhases (__m256& phase, __m256 increment, __m256 cycle, __m256 half,
                                                         float twoPi) noexcept
    {
        const auto argument = _mm256_sub_ps (phase, half);
        auto next = _mm256_add_ps (phase, increment);
        const auto wrap = _mm256_cmp_ps (next, cycle, _CMP_GE_OQ);

        // a wrap comes once a cycle: the predicted branch keeps the chain to the addition alone
        if (_mm256_movemask_ps (wrap) != 0)
        {
            next = _mm256_blendv_ps (next, _mm256_sub_ps (next, cycle), wrap);

            // an increment of a cycle or more wraps more than once: lane by lane
            if (_mm256_movemask_ps (_mm256_cmp_ps (next, cycle, _CMP_GE_OQ)) != 0)
            {
                alignas (32) float lanes[8];
                _mm256_store_ps (lanes, next);

                for (auto& lane : lanes)
                    while (lane >= twoPi)
                        lane -= twoPi;

                next = _mm256_load_ps (lanes);
            }
        }

        phase = next;
        return argument;
    }

    // banks 0 to 3 of four samples' arguments in the low halves, 4 to 7 in the high ones, turned
    // into one run of four per bank: each 128-bit half is transposed on its own
    VELUN_LFO_TARGET VELUN_LFO_INLINE void storeFourSamples (__m256 a0, __m256 a1, __m256 a2, __m256 a3,
                                                             float* phaseArguments, int rowLength) noexcept
    {
        const auto t0 = _mm256_unpacklo_ps (a0, a1), t1 = _mm256_unpackhi_ps (a0, a1);
        const auto t2 = _mm256_unpacklo_ps (a2, a3), t3 = _mm256_unpackhi_ps (a2, a3);
        a0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        a1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        a2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        a3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));

        _mm_storeu_ps (phaseArguments, _mm256_castps256_ps128 (a0));
        _mm_storeu_ps (phaseArguments + rowLength, _mm256_castps256_ps128 (a1));
        _mm_storeu_ps (phaseArguments + 2 * rowLength, _mm256_castps256_ps128 (a2));
        _mm_storeu_ps (phaseArguments + 3 * rowLength, _mm256_castps256_ps128 (a3));
        _mm_storeu_ps (phaseArguments + 4 * rowLength, _mm256_extractf128_ps (a0, 1));
        _mm_storeu_ps (phaseArguments + 5 * rowLength, _mm256_extractf128_ps (a1, 1));
        _mm_storeu_ps (phaseArguments + 6 * rowLength, _mm256_extractf128_ps (a2, 1));
        _mm_storeu_ps (phaseArguments + 7 * rowLength, _mm256_extractf128_ps (a3, 1));
    }
}

VELUN_LFO_TARGET void advanceEightPhasesAvx2 (float* phases, const float* increments, float twoPi, float pi,
                                              float* phaseArguments, int rowLength, int numSamples) noexcept
{
    const auto increment = _mm256_loadu_ps (increments);
    const auto cycle = _mm256_set1_ps (twoPi), half = _mm256_set1_ps (pi);
    auto phase = _mm256_loadu_ps (phases);
    int i = 0;

    // four samples at a time, turned from one vector per sample into one run per bank
    for (; i + 4 <= numSamples; i += 4)
    {
        // Four plain additions, their arguments stored, then one test for a wrap anywhere among
        // them. Adding the same increment again and again moves a phase one way only (rounding
        // keeps the order), so the largest of the four sums is the first or the last: if neither
        // reached a cycle, none did, and the steps are exactly those with the wrap test at every
        // sample. A NaN never wraps either way. Where one did (once a cycle at an LFO's rates),
        // the four steps are taken again with the test and stored over the first ones.
        const auto start = phase;
        auto p = _mm256_add_ps (phase, increment);
        auto reached = _mm256_cmp_ps (p, cycle, _CMP_GE_OQ);
        const auto a0 = _mm256_sub_ps (phase, half);
        const auto a1 = _mm256_sub_ps (p, half);
        p = _mm256_add_ps (p, increment);
        const auto a2 = _mm256_sub_ps (p, half);
        p = _mm256_add_ps (p, increment);
        const auto a3 = _mm256_sub_ps (p, half);
        p = _mm256_add_ps (p, increment);
        reached = _mm256_or_ps (reached, _mm256_cmp_ps (p, cycle, _CMP_GE_OQ));
        phase = p;
        storeFourSamples (a0, a1, a2, a3, phaseArguments + i, rowLength);

        if (_mm256_movemask_ps (reached) != 0)
        {
            phase = start;
            const auto b0 = stepPhases (phase, increment, cycle, half, twoPi);
            const auto b1 = stepPhases (phase, increment, cycle, half, twoPi);
            const auto b2 = stepPhases (phase, increment, cycle, half, twoPi);
            const auto b3 = stepPhases (phase, increment, cycle, half, twoPi);
            storeFourSamples (b0, b1, b2, b3, phaseArguments + i, rowLength);
        }
    }

    for (; i < numSamples; ++i)
    {
        alignas (32) float lanes[8];
        _mm256_store_ps (lanes, stepPhases (phase, increment, cycle, half, twoPi));

        for (int b = 0; b < 8; ++b)
            phaseArguments[b * rowLength + i] = lanes[b];
    }

    _mm256_storeu_ps (phases, phase);
}

namespace
{
    // four ramp values from four arguments: the sign bit set (2) or flipped (4) in double, then
    // times 1 / 3.14, which gives float (x / 3.14) for every float x
    template <int waveform>
    VELUN_LFO_TARGET VELUN_LFO_INLINE __m128 rampOfFour (__m128 four) noexcept
    {
        auto wide = _mm256_cvtps_pd (four);

        if constexpr (waveform == 2)
            wide = _mm256_or_pd (wide, _mm256_set1_pd (-0.0));
        else if constexpr (waveform == 4)
            wide = _mm256_xor_pd (wide, _mm256_set1_pd (-0.0));

        return _mm256_cvtpd_ps (_mm256_mul_pd (wide, _mm256_set1_pd (1.0 / 3.14)));
    }

    template <int waveform>
    VELUN_LFO_TARGET VELUN_LFO_INLINE int evaluateEights (const float* x, float* values, int numSamples) noexcept
    {
        // the same operations as the four-at-a-time loops beside the bank, eight at a time
        const auto zero = _mm256_setzero_ps();
        const auto minusOne = _mm256_set1_ps (-1.0f), one = _mm256_set1_ps (1.0f);

        int i = 0;

        for (; i + 8 <= numSamples; i += 8)
        {
            __m256 y;

            if constexpr (waveform == 3)
            {
                // a NaN or -0 is not below 0, so gives 1
                const auto below = _mm256_cmp_ps (_mm256_loadu_ps (x + i), zero, _CMP_LT_OQ);
                y = _mm256_blendv_ps (one, minusOne, below);
            }
            else
            {
                y = _mm256_set_m128 (rampOfFour<waveform> (_mm_loadu_ps (x + i + 4)), rampOfFour<waveform> (_mm_loadu_ps (x + i)));
            }

            _mm256_storeu_ps (values + i, _mm256_add_ps (zero, y));
        }

        return i;
    }
}

VELUN_LFO_TARGET int evaluateRampOrSquareAvx2 (int waveform, const float* phaseArguments, float* values,
                                               int numSamples) noexcept
{
    switch (waveform)
    {
        case 1:  return evaluateEights<1> (phaseArguments, values, numSamples);
        case 2:  return evaluateEights<2> (phaseArguments, values, numSamples);
        case 3:  return evaluateEights<3> (phaseArguments, values, numSamples);
        case 4:  return evaluateEights<4> (phaseArguments, values, numSamples);
        default: return 0;
    }
}

#endif
