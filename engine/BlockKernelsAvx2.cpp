/*
 * Scales, mixes and checks blocks eight floats at a time with AVX2, leaving the remainder of up to
 * seven samples to scalar loops that do the same arithmetic. Two templates hold the shared work:
 * one mixes whole groups and hands its position and check sums back to its caller, the other does
 * a scaled copy and a check of the source in one pass. Their flags settle at compile time whether
 * a dry term or an added zero is present. Callers must first know that the processor has AVX2,
 * because nothing here tests for it.
 */
#include "BlockKernels.h"

#if defined (__x86_64__) || defined (_M_X64)

#include <immintrin.h>

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_KERNEL_TARGET
#else
 // The attribute enables AVX2 for single functions, so the rest of the program can be built for
 // older processors. It does not itself enable fused multiply-add, which would round a product and
 // sum once instead of twice.
 #define VELUN_KERNEL_TARGET __attribute__ ((target ("avx2")))
#endif

// Only intrinsics here: no inline function shared with the baseline code is compiled for AVX2.
namespace
{
    /** mixScaledAvx2() over whole groups of eight, with or without the dry term; a and b take
        the sums of x - x of the finite check. Returns where the groups end.
    */
    template <bool withDry>
    VELUN_KERNEL_TARGET int mixEights (float* destination, const float* wet, const float* dry, float wetGain,
                                       float dryGain, float gain, int numSamples, __m256& a, __m256& b) noexcept
    {
        const auto w = _mm256_set1_ps (wetGain), d = _mm256_set1_ps (dryGain), g = _mm256_set1_ps (gain);
        int i = 0;

        // The lambda carries the target attribute itself because it is a function of its own and
        // may not inherit the one of mixEights().
        const auto mixAt = [=] (int index) VELUN_KERNEL_TARGET
        {
            const auto scaled = _mm256_mul_ps (_mm256_loadu_ps (wet + index), w);

            // With withDry false the load from dry is not compiled in, so a null pointer is never
            // read.
            if constexpr (withDry)
                return _mm256_mul_ps (_mm256_add_ps (scaled, _mm256_mul_ps (_mm256_loadu_ps (dry + index), d)), g);
            else
                return _mm256_mul_ps (scaled, g);
        };

        // Both groups are read before either is stored, so the destination may be wet or dry
        // itself. With 45 samples this loop covers 0 to 31, the next one 32 to 39, and 40 is
        // returned.
        for (; i + 16 <= numSamples; i += 16)
        {
            const auto x = mixAt (i);
            const auto y = mixAt (i + 8);
            _mm256_storeu_ps (destination + i, x);
            _mm256_storeu_ps (destination + i + 8, y);
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
            b = _mm256_add_ps (b, _mm256_sub_ps (y, y));
        }

        // Fewer than 16 samples are left, so this runs at most once.
        for (; i + 8 <= numSamples; i += 8)
        {
            const auto x = mixAt (i);
            _mm256_storeu_ps (destination + i, x);
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
        }

        return i;
    }

    /** destination = 0 + gain * source (withZero) or gain * source, gain 1 leaving out the
        product, with the finite check of the source as allFiniteAvx2() makes it.
    */
    template <bool withZero>
    VELUN_KERNEL_TARGET bool scaleChecked (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        const auto zero = _mm256_setzero_ps(), g = _mm256_set1_ps (gain);
        // Tested once for the block; the vector and scalar parts both follow it, so one block
        // never mixes copied and multiplied samples.
        const bool isUnity = gain == 1.0f;
        auto a = zero, b = zero;
        int i = 0;

        const auto scaleAt = [=] (__m256 x) VELUN_KERNEL_TARGET
        {
            const auto product = isUnity ? x : _mm256_mul_ps (g, x);

            // Adding zero changes only a -0, which becomes +0; the plain copy has to keep it.
            if constexpr (withZero)
                return _mm256_add_ps (zero, product);
            else
                return product;
        };

        for (; i + 16 <= numSamples; i += 16)
        {
            const auto x = _mm256_loadu_ps (source + i);
            const auto y = _mm256_loadu_ps (source + i + 8);
            _mm256_storeu_ps (destination + i, scaleAt (x));
            _mm256_storeu_ps (destination + i + 8, scaleAt (y));
            // The sums take the loaded source, not the scaled value, so a product that overflows
            // does not make the check fail. Keeping x from the load also means the source is read
            // only once.
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
            b = _mm256_add_ps (b, _mm256_sub_ps (y, y));
        }

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto x = _mm256_loadu_ps (source + i);
            _mm256_storeu_ps (destination + i, scaleAt (x));
            a = _mm256_add_ps (a, _mm256_sub_ps (x, x));
        }

        // The ordered comparison is false for NaN, so 0xff needs all eight lanes at 0. A NaN in
        // either a or b survives their addition.
        const bool isFinite = _mm256_movemask_ps (_mm256_cmp_ps (_mm256_add_ps (a, b), zero, _CMP_EQ_OQ)) == 0xff;
        float tail = 0.0f;

        for (; i < numSamples; ++i)
        {
            const auto x = source[i];
            const auto product = isUnity ? x : gain * x;
            // Same order of operations as in scaleAt(), so a sample's result does not depend on
            // whether it falls in a group or in the tail.
            destination[i] = withZero ? 0.0f + product : product;
            tail += x - x;
        }

        return isFinite && tail == 0.0f;
    }
}

namespace velun::blockKernels::paths
{
    VELUN_KERNEL_TARGET bool allFiniteAvx2 (const float* samples, int numSamples) noexcept
    {
        // x - x is 0 for a finite x and NaN otherwise; the sums are 0 exactly when every term is
        int i = 0;
        auto a = _mm256_setzero_ps(), b = a, c = a, d = a;

        // With 77 samples this loop takes 64, the next takes one group of eight up to 72, and the
        // scalar loop the last 5.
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

        // At most three groups are left. They can all go into a, since a NaN once added stays in
        // the sum.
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

    // No finite check is made here; copyScaledCheckedAvx2() goes through scaleChecked() instead.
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
            // Loads and stores do no arithmetic, so a -0 passes through unchanged.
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
            // The addition stays even without a product: a source of -0 has to come out as +0.
            for (; i + 8 <= numSamples; i += 8)
                _mm256_storeu_ps (destination + i, _mm256_add_ps (zero, _mm256_loadu_ps (source + i)));

            for (; i < numSamples; ++i)
                destination[i] = 0.0f + source[i];
        }
    }

    VELUN_KERNEL_TARGET bool copyScaledCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        return scaleChecked<false> (destination, source, gain, numSamples);
    }

    VELUN_KERNEL_TARGET bool addScaledToZeroCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        return scaleChecked<true> (destination, source, gain, numSamples);
    }

    // The groups are mixed by mixEights() and the rest here, and the block counts as finite only
    // if both parts do.
    VELUN_KERNEL_TARGET bool mixScaledAvx2 (float* destination, const float* wet, const float* dry,
                                            float wetGain, float dryGain, float gain, int numSamples) noexcept
    {
        // These must start at zero: mixEights() only adds to them, and below eight samples it
        // leaves them untouched, so the tail alone decides.
        auto a = _mm256_setzero_ps(), b = a;
        const int i = dry != nullptr ? mixEights<true> (destination, wet, dry, wetGain, dryGain, gain, numSamples, a, b)
                                     : mixEights<false> (destination, wet, dry, wetGain, dryGain, gain, numSamples, a, b);

        const bool isFinite = _mm256_movemask_ps (_mm256_cmp_ps (_mm256_add_ps (a, b), _mm256_setzero_ps(), _CMP_EQ_OQ)) == 0xff;
        float tail = 0.0f;

        // Starts where the groups ended; starting earlier would apply the gains twice when the
        // destination is also an input.
        for (int k = i; k < numSamples; ++k)
        {
            // The choice made for the groups is repeated here, so a null dry is not read in the
            // tail either.
            const auto mixed = dry != nullptr ? wet[k] * wetGain + dry[k] * dryGain : wet[k] * wetGain;
            const auto x = mixed * gain;
            destination[k] = x;
            tail += x - x;
        }

        return isFinite && tail == 0.0f;
    }
}

#endif
