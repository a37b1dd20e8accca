/*
 * Applies gains to blocks of float samples and tests blocks for infinities and NaN, with portable
 * loops that also serve as the fallback for the AVX2 versions. The public functions at the end do
 * no arithmetic: they pass their arguments on to one of two twins, picked by a flag that is set
 * once. The checked baseline kernels run the plain kernel first and then scan the source, whereas
 * the mix checks its own results as it writes them. Apart from that flag no state is kept between
 * calls.
 */
#include "BlockKernels.h"
#include "EffectLanes.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if defined (__x86_64__) || defined (_M_X64)
 // This condition has to match the one around BlockKernelsAvx2.cpp. If the two differed, the Avx2
 // functions would be defined twice or not at all.
 #define VELUN_BLOCK_KERNELS_AVX2 1
#else
 #define VELUN_BLOCK_KERNELS_AVX2 0
#endif

namespace velun::blockKernels
{
    namespace paths
    {
        bool hasAvx2() noexcept
        {
           #if VELUN_BLOCK_KERNELS_AVX2
            // An x86-64 build can still run on a processor without AVX2, so the processor is asked
            // at run time.
            return juce::SystemStats::hasAVX2();
           #else
            return false;
           #endif
        }

        // An empty block counts as finite, since both sums stay 0. The test relies on strict IEEE
        // arithmetic: a compiler allowed to fold x - x to 0 would make it always true.
        bool allFiniteBaseline (const float* samples, int numSamples) noexcept
        {
            // x - x is 0 for a finite x and NaN otherwise; the sums are 0 exactly when every term is
            int i = 0;
            // Without SSE2 this stays true and i stays 0, so the scalar loop below decides alone.
            bool isFinite = true;

           #if VELUN_EFFECT_LANES_SSE2
            auto a = _mm_setzero_ps(), b = a, c = a, d = a;

            // Four separate sums let the additions overlap instead of waiting on each other. With
            // 37 samples this loop takes 0 to 31 and the scalar loop the last 5.
            for (; i + 16 <= numSamples; i += 16)
            {
                const auto w = _mm_loadu_ps (samples + i);
                const auto x = _mm_loadu_ps (samples + i + 4);
                const auto y = _mm_loadu_ps (samples + i + 8);
                const auto z = _mm_loadu_ps (samples + i + 12);
                a = _mm_add_ps (a, _mm_sub_ps (w, w));
                b = _mm_add_ps (b, _mm_sub_ps (x, x));
                c = _mm_add_ps (c, _mm_sub_ps (y, y));
                d = _mm_add_ps (d, _mm_sub_ps (z, z));
            }

            const auto sum = _mm_add_ps (_mm_add_ps (a, b), _mm_add_ps (c, d));
            // NaN compares unequal to 0, so a lane that met a bad sample leaves its bit clear; 0xf
            // means that all four lanes are still 0.
            isFinite = _mm_movemask_ps (_mm_cmpeq_ps (sum, _mm_setzero_ps())) == 0xf;
           #endif

            float tail = 0.0f;

            for (; i < numSamples; ++i)
                tail += samples[i] - samples[i];

            return isFinite && tail == 0.0f;
        }

        // The 0.0f + is not redundant: with gain -1 and a source of 0 the product is -0, and the
        // addition makes it +0.
        void addScaledToZeroBaseline (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            if (gain != 1.0f)
            {
                for (int i = 0; i < numSamples; ++i)
                    destination[i] = 0.0f + gain * source[i];
            }
            else
            {
                for (int i = 0; i < numSamples; ++i)
                    destination[i] = 0.0f + source[i];
            }
        }

        void copyScaledBaseline (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            if (gain != 1.0f)
            {
                for (int i = 0; i < numSamples; ++i)
                    destination[i] = gain * source[i];
            }
            else
            {
                // A plain copy leaves the sign of a -0 as it is, unlike the unity case of
                // addScaledToZeroBaseline().
                std::copy (source, source + numSamples, destination);
            }
        }

        // The result speaks of the source, not of what was written: 1e38 with a gain of 10 stores
        // infinity and still returns true. The source is read again after the destination is
        // written, so an overlap would make the check see scaled samples.
        bool copyScaledCheckedBaseline (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            copyScaledBaseline (destination, source, gain, numSamples);
            return allFiniteBaseline (source, numSamples);
        }

        bool addScaledToZeroCheckedBaseline (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            addScaledToZeroBaseline (destination, source, gain, numSamples);
            return allFiniteBaseline (source, numSamples);
        }

        // Here the check is on the final value, so an overflow caused by the gains is reported
        // too. Sample i is read before destination[i] is written, which lets the mix run in place;
        // a destination shifted against an input would overwrite samples not read yet.
        bool mixScaledBaseline (float* destination, const float* wet, const float* dry,
                                float wetGain, float dryGain, float gain, int numSamples) noexcept
        {
            // the finite check as allFiniteBaseline() makes it: a sum of x - x
            float check = 0.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                // With wet 0.5, wetGain 0.25, dry 1, dryGain 0.75 and gain 0.5 this gives 0.125 +
                // 0.75 = 0.875, then 0.4375. A null dry is no shorthand for a dryGain of 0, which
                // would add a zero and could turn -0 into +0.
                const auto mixed = dry != nullptr ? wet[i] * wetGain + dry[i] * dryGain : wet[i] * wetGain;
                const auto x = mixed * gain;
                destination[i] = x;
                check += x - x;
            }

            return check == 0.0f;
        }

       #if ! VELUN_BLOCK_KERNELS_AVX2
        bool allFiniteAvx2 (const float* samples, int numSamples) noexcept
        {
            return allFiniteBaseline (samples, numSamples);
        }

        void addScaledToZeroAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            addScaledToZeroBaseline (destination, source, gain, numSamples);
        }

        void copyScaledAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            copyScaledBaseline (destination, source, gain, numSamples);
        }

        bool copyScaledCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            return copyScaledCheckedBaseline (destination, source, gain, numSamples);
        }

        bool addScaledToZeroCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept
        {
            return addScaledToZeroCheckedBaseline (destination, source, gain, numSamples);
        }

        bool mixScaledAvx2 (float* destination, const float* wet, const float* dry,
                            float wetGain, float dryGain, float gain, int numSamples) noexcept
        {
            return mixScaledBaseline (destination, wet, dry, wetGain, dryGain, gain, numSamples);
        }
       #endif
    }

    namespace
    {
        // chosen while the library loads, so that the audio thread only reads it
        const bool useAvx2 = paths::hasAvx2();
    }

    // A call from another static initialiser may come before useAvx2 is set. It then reads false
    // and takes the baseline path, which needs no AVX2.
    bool allFinite (const float* samples, int numSamples) noexcept
    {
        return useAvx2 ? paths::allFiniteAvx2 (samples, numSamples)
                       : paths::allFiniteBaseline (samples, numSamples);
    }

    void addScaledToZero (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        if (useAvx2)
            paths::addScaledToZeroAvx2 (destination, source, gain, numSamples);
        else
            paths::addScaledToZeroBaseline (destination, source, gain, numSamples);
    }

    void copyScaled (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        if (useAvx2)
            paths::copyScaledAvx2 (destination, source, gain, numSamples);
        else
            paths::copyScaledBaseline (destination, source, gain, numSamples);
    }

    bool mixScaled (float* destination, const float* wet, const float* dry,
                    float wetGain, float dryGain, float gain, int numSamples) noexcept
    {
        return useAvx2 ? paths::mixScaledAvx2 (destination, wet, dry, wetGain, dryGain, gain, numSamples)
                       : paths::mixScaledBaseline (destination, wet, dry, wetGain, dryGain, gain, numSamples);
    }

    bool copyScaledChecked (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        return useAvx2 ? paths::copyScaledCheckedAvx2 (destination, source, gain, numSamples)
                       : paths::copyScaledCheckedBaseline (destination, source, gain, numSamples);
    }

    bool addScaledToZeroChecked (float* destination, const float* source, float gain, int numSamples) noexcept
    {
        return useAvx2 ? paths::addScaledToZeroCheckedAvx2 (destination, source, gain, numSamples)
                       : paths::addScaledToZeroCheckedBaseline (destination, source, gain, numSamples);
    }
}
