#include "BlockKernels.h"

#if defined (__x86_64__) || defined (_M_X64)

#include <immintrin.h>

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_KERNEL_TARGET
#else
 #define VELUN_KERNEL_TARGET __attribute__ ((target ("avx2")))
#endif

// Only intrinsics here: no inline function shared with the baseline code is compiled for AVX2.
namespace velun::blockKernels::paths
{
    VELUN_KERNEL_TARGET bool allFiniteAvx2 (const float* samples, int numSamples) noexcept
    {
        // x - x is 0 for a finite x and NaN otherwise; the sums are 0 exactly when every term is
        int i = 0;
        auto a = _mm256_setzero_ps(), b = a, c = a, d = a;

        for (; i + 32 <= numSamples; i += 32)
        {
            const auto w = _mm256_loadu_ps (samples + i);
            const auto x = _mm256_loadu_ps (samples + i + 8);
            const auto y = _mm256_loadu_ps (samples + i + 16);
            const auto z = _mm256_loadu_ps (samples + i + 24);
            a = _mm256_add_ps (a, _mm256_sub_ps (w, w));
            b = _mm256_add_ps (b, _mm256_sub_ps (x, x));
            c = _mm256_add_ps (c, _mm256_sub_ps (y, y));
            d = _mm256_add_ps (d, _mm256_sub_ps (z, z));
        }

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto w = _mm256_loadu_ps (samples + i);
            a = _mm256_add_ps (a, _mm256_sub_ps (w, w));
        }

        const auto sum = _mm256_add_ps (_mm256_add_ps (a, b), _mm256_add_ps (c, d));
        const bool isFinite = _mm256_movemask_ps (_mm256_cmp_ps (sum, _mm256_setzero_ps(), _CMP_EQ_OQ)) == 0xff;

        float tail = 0.0f;

        for (; i < numSamples; ++i)
            tail += samples[i] - samples[i];

        return isFinite && tail == 0.0f;
    }

    VELUN_KERNEL_TARGET void copyScaledAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        int i = 0;

        if (gain != 1.0f)
        {
            const auto g = _mm256_set1_ps (gain);

            for (; i + 8 <= numSamples; i += 8)
                _mm256_storeu_ps (destination + i, _mm256_mul_ps (g, _mm256_loadu_ps (source + i)));

            for (; i < numSamples; ++i)
                destination[i] = gain * source[i];
        }
        else
        {
            for (; i + 8 <= numSamples; i += 8)
                _mm256_storeu_ps (destination + i, _mm256_loadu_ps (source + i));

            for (; i < numSamples; ++i)
                destination[i] = source[i];
        }
    }

    VELUN_KERNEL_TARGET void addScaledToZeroAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        const auto zero = _mm256_setzero_ps();
        int i = 0;

        if (gain != 1.0f)
        {
            const auto g = _mm256_set1_ps (gain);

            for (; i + 8 <= numSamples; i += 8)
                _mm256_storeu_ps (destination + i, _mm256_add_ps (zero, _mm256_mul_ps (g, _mm256_loadu_ps (source + i))));

            for (; i < numSamples; ++i)
                destination[i] = 0.0f + gain * source[i];
        }
        else
        {
            for (; i + 8 <= numSamples; i += 8)
                _mm256_storeu_ps (destination + i, _mm256_add_ps (zero, _mm256_loadu_ps (source + i)));

            for (; i < numSamples; ++i)
                destination[i] = 0.0f + source[i];
        }
    }

    VELUN_KERNEL_TARGET bool mixScaledAvx2 (float* destination, const float* wet, const float* dry,
                                            float wetGain, float dryGain, float gain, int numSamples) noexcept
    {
        const auto w = _mm256_set1_ps (wetGain), d = _mm256_set1_ps (dryGain), g = _mm256_set1_ps (gain);
        auto a = _mm256_setzero_ps(), b = a;
        int i = 0;

        for (; i + 16 <= numSamples; i += 16)
        {
            const auto x = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (wet + i), w),
                                                         _mm256_mul_ps (_mm256_loadu_ps (dry + i), d)), g);
            const auto y = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (wet + i + 8), w),
                                                         _mm256_mul_ps (_mm256_loadu_ps (dry + i + 8), d)), g);
            _mm256_storeu_ps (destination + i, x);
            _mm256_storeu_ps (destination + i + 8, y);
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
            b = _mm256_add_ps (b, _mm256_sub_ps (y, y));
        }

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto x = _mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (wet + i), w),
                                                         _mm256_mul_ps (_mm256_loadu_ps (dry + i), d)), g);
            _mm256_storeu_ps (destination + i, x);
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
        }

        const bool isFinite = _mm256_movemask_ps (_mm256_cmp_ps (_mm256_add_ps (a, b), _mm256_setzero_ps(), _CMP_EQ_OQ)) == 0xff;
        float tail = 0.0f;

        for (; i < numSamples; ++i)
        {
            const auto mixed = wet[i] * wetGain + dry[i] * dryGain;
            const auto x = mixed * gain;
            destination[i] = x;
            tail += x - x;
        }

        return isFinite && tail == 0.0f;
    }
}

#endif
