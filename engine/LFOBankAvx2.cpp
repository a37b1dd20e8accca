#include "LFOBankAvx2.h"

#if VELUN_LFO_AVX2

#include <immintrin.h>

#include <cstdint>
#include <cstring>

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
    VELUN_LFO_TARGET VELUN_LFO_INLINE std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    VELUN_LFO_TARGET VELUN_LFO_INLINE float floatOf (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // juce::dsp::Phase::advance, step for step
    VELUN_LFO_TARGET VELUN_LFO_INLINE float stepPhase (float phase, float increment, float twoPi) noexcept
    {
        auto next = phase + increment;

        while (next >= twoPi)
            next -= twoPi;

        return next;
    }

    /*  How many samples, at most maxSamples, the phase takes from here by one and the same exact
        step, which goes into step; 0 where that cannot be shown.

        While a phase p and its sums stay within one binade [b, 2b) of positive floats, every
        sum p + increment is rounded to a multiple of the same spacing u (b * 2^-23), and p is
        such a multiple itself: the rounded sum is p + d, where d is the increment rounded to a
        multiple of u, the same for every p there unless the increment lies exactly halfway
        between two multiples (a tie, rounded to the even one, which alternates). So after k
        steps the phase is exactly p + k * d, and that sum and k * d are multiples of u below 2b,
        which float holds exactly: adding float (k) * d to p gives the very bits of k steps.
        The stretch ends before the phase would leave the binade or reach a whole cycle, where
        it wraps.
    */
    VELUN_LFO_TARGET VELUN_LFO_INLINE int steadyStretch (float phase, float increment, float twoPi, float& step,
                                                         int maxSamples) noexcept
    {
        // well away from subnormals (flush-to-zero), positive, neither NaN nor a whole cycle
        if (! (phase >= 0x1p-20f && phase < twoPi && increment >= 0x1p-100f))
            return 0;

        const auto bottom = floatOf (bitsOf (phase) & 0x7f800000u);
        const auto top = bottom * 2.0f;
        const auto halfSpacing = bottom * 0x1p-24f;
        const auto limit = top < twoPi ? top : twoPi;

        // both subtractions are exact: the step, and how far rounding moved it from the increment
        const auto d = (phase + increment) - phase;
        const auto error = d - increment;

        if (error == halfSpacing || error == -halfSpacing)
            return 0;

        int length = maxSamples;

        // mostly the whole run fits; otherwise the division finds where it ends, perhaps one
        // sample too late, which the phase after the stretch decides
        if (! (phase + (float) length * d < limit))
        {
            const auto room = ((double) limit - (double) phase) / (double) d;

            if (room < (double) length)
                length = (int) room;

            while (length > 0 && ! (phase + (float) length * d < limit))
                --length;
        }

        step = d;
        return length;
    }

    // The phase arguments of a steady stretch, phase + k * d less half a cycle. Each sum is
    // exact, so adding 32 d to the sum 32 samples back gives it too: four vectors stepped side
    // by side, so that no addition waits long on the one before.
    VELUN_LFO_TARGET VELUN_LFO_INLINE void writeStretch (float phase, float d, float pi, float* arguments,
                                                         int length) noexcept
    {
        const auto base = _mm256_set1_ps (phase), step = _mm256_set1_ps (d), half = _mm256_set1_ps (pi);
        const auto thirtyTwoSteps = _mm256_set1_ps (32.0f * d);
        const auto k = _mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
        auto q0 = _mm256_add_ps (base, _mm256_mul_ps (k, step));
        auto q1 = _mm256_add_ps (base, _mm256_mul_ps (_mm256_add_ps (k, _mm256_set1_ps (8.0f)), step));
        auto q2 = _mm256_add_ps (base, _mm256_mul_ps (_mm256_add_ps (k, _mm256_set1_ps (16.0f)), step));
        auto q3 = _mm256_add_ps (base, _mm256_mul_ps (_mm256_add_ps (k, _mm256_set1_ps (24.0f)), step));
        int i = 0;

        for (; i + 32 <= length; i += 32)
        {
            _mm256_storeu_ps (arguments + i, _mm256_sub_ps (q0, half));
            _mm256_storeu_ps (arguments + i + 8, _mm256_sub_ps (q1, half));
            _mm256_storeu_ps (arguments + i + 16, _mm256_sub_ps (q2, half));
            _mm256_storeu_ps (arguments + i + 24, _mm256_sub_ps (q3, half));
            q0 = _mm256_add_ps (q0, thirtyTwoSteps);
            q1 = _mm256_add_ps (q1, thirtyTwoSteps);
            q2 = _mm256_add_ps (q2, thirtyTwoSteps);
            q3 = _mm256_add_ps (q3, thirtyTwoSteps);
        }

        for (; i + 8 <= length; i += 8)
        {
            _mm256_storeu_ps (arguments + i, _mm256_sub_ps (q0, half));
            q0 = q1;
            q1 = q2;
            q2 = q3;
        }

        for (; i < length; ++i)
            arguments[i] = (phase + (float) i * d) - pi;
    }
}

VELUN_LFO_TARGET void advanceEightPhasesAvx2 (float* phases, const float* increments, float twoPi, float pi,
                                              float* phaseArguments, int rowLength, int numSamples) noexcept
{
    // Stepping the eight side by side waits on each addition before the next; worked out as
    // steady stretches, a bank's run is written without a chain from one sample to the next.
    // Mostly the whole run is one stretch for every bank: the tests of steadyStretch() for all
    // eight at once, in one vector, the same operations lane by lane (a step of 0 where a
    // step leaves the phase as it is). The rest take the stretches one by one, and where one
    // cannot be shown (a wrap, a change of binade, a tie, an odd increment or phase), a few
    // single steps carry it past.
    const auto phase8 = _mm256_loadu_ps (phases), increment8 = _mm256_loadu_ps (increments);
    const auto cycle = _mm256_set1_ps (twoPi);
    const auto bottom8 = _mm256_and_ps (phase8, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7f800000)));
    const auto halfSpacing8 = _mm256_mul_ps (bottom8, _mm256_set1_ps (0x1p-24f));
    const auto limit8 = _mm256_min_ps (_mm256_add_ps (bottom8, bottom8), cycle);
    const auto d8 = _mm256_sub_ps (_mm256_add_ps (phase8, increment8), phase8);
    const auto error8 = _mm256_sub_ps (d8, increment8);
    const auto end8 = _mm256_add_ps (phase8, _mm256_mul_ps (_mm256_set1_ps ((float) numSamples), d8));

    auto steady = _mm256_and_ps (_mm256_cmp_ps (phase8, _mm256_set1_ps (0x1p-20f), _CMP_GE_OQ),
                                 _mm256_cmp_ps (phase8, cycle, _CMP_LT_OQ));
    steady = _mm256_and_ps (steady, _mm256_cmp_ps (increment8, _mm256_setzero_ps(), _CMP_GE_OQ));
    steady = _mm256_and_ps (steady, _mm256_cmp_ps (error8, halfSpacing8, _CMP_NEQ_UQ));
    steady = _mm256_and_ps (steady, _mm256_cmp_ps (error8, _mm256_sub_ps (_mm256_setzero_ps(), halfSpacing8), _CMP_NEQ_UQ));
    steady = _mm256_and_ps (steady, _mm256_cmp_ps (end8, limit8, _CMP_LT_OQ));
    const auto steadyBanks = _mm256_movemask_ps (steady);

    alignas (32) float steadySteps[8], ends[8];
    _mm256_store_ps (steadySteps, d8);
    _mm256_store_ps (ends, end8);

    for (int b = 0; b < 8; ++b)
    {
        if ((steadyBanks & (1 << b)) != 0)
        {
            writeStretch (phases[b], steadySteps[b], pi, phaseArguments + b * rowLength, numSamples);
            phases[b] = ends[b];
            continue;
        }

        auto* row = phaseArguments + b * rowLength;
        const auto increment = increments[b];
        auto phase = phases[b];
        int i = 0;

        // a phase that a step leaves as it is (a rate of 0) stays there: one argument throughout
        if (bitsOf (phase + increment) == bitsOf (phase) && phase < twoPi)
        {
            const auto argument = phase - pi;

            for (; i < numSamples; ++i)
                row[i] = argument;
        }

        while (i < numSamples)
        {
            float d = 0.0f;
            const int length = steadyStretch (phase, increment, twoPi, d, numSamples - i);

            // after a stretch, one step over the edge it stopped at; where none could be shown,
            // a few
            int steps = 8;

            if (length > 0)
            {
                writeStretch (phase, d, pi, row + i, length);
                phase = phase + (float) length * d;
                i += length;
                steps = 1;
            }

            for (const int end = (numSamples - i < steps ? numSamples : i + steps); i < end; ++i)
            {
                row[i] = phase - pi;
                phase = stepPhase (phase, increment, twoPi);
            }
        }

        phases[b] = phase;
    }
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
