#pragma once

//==============================================================================
/**
    Small loops over a block of samples that the effect network runs many times a block, each
    written out for AVX2 and for SSE2 and chosen once, when the library loads, by what the
    processor has. Every path gives the same result: the checks do not depend on the order in
    which they look at the samples, and the arithmetic is one IEEE operation per sample, which
    rounds alike in any lane. Real-time safe: no allocation, no lock.
*/
namespace velun::blockKernels
{
    /** True when none of the numSamples samples is infinite or NaN. */
    bool allFinite (const float* samples, int numSamples) noexcept;

    /** destination[i] = 0 + gain * source[i]: what adding a scaled source to a zeroed block
        leaves (a negative zero product turns into +0). With a gain of exactly 1 there is no
        product: 0 + source[i]. The two must not overlap.
    */
    void addScaledToZero (float* destination, const float* source, float gain, int numSamples) noexcept;

    /** destination[i] = gain * source[i], or source[i] itself with a gain of exactly 1: what
        adding a scaled source to a block marked clear leaves. The two must not overlap.
    */
    void copyScaled (float* destination, const float* source, float gain, int numSamples) noexcept;

    /** copyScaled() and addScaledToZero(), each also giving allFinite() of the source. */
    bool copyScaledChecked (float* destination, const float* source, float gain, int numSamples) noexcept;
    bool addScaledToZeroChecked (float* destination, const float* source, float gain, int numSamples) noexcept;

    /** destination[i] = (wet[i] * wetGain + dry[i] * dryGain) * gain, each product and sum
        rounded on its own, as a scaled copy, a scaled add and a gain applied in turn leave it;
        without a dry block (nullptr) there is no sum: wet[i] * wetGain * gain. True when every
        result is finite. destination may be wet or dry itself.
    */
    bool mixScaled (float* destination, const float* wet, const float* dry,
                    float wetGain, float dryGain, float gain, int numSamples) noexcept;

    //==============================================================================
    /** The paths on their own, for tests. */
    namespace paths
    {
        /** True where this build and processor can run the AVX2 path. */
        bool hasAvx2() noexcept;

        bool allFiniteBaseline (const float* samples, int numSamples) noexcept;
        void addScaledToZeroBaseline (float* destination, const float* source, float gain, int numSamples) noexcept;
        void copyScaledBaseline (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool copyScaledCheckedBaseline (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool addScaledToZeroCheckedBaseline (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool mixScaledBaseline (float* destination, const float* wet, const float* dry,
                                float wetGain, float dryGain, float gain, int numSamples) noexcept;

        /** Only where hasAvx2(). */
        bool allFiniteAvx2 (const float* samples, int numSamples) noexcept;
        void addScaledToZeroAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept;
        void copyScaledAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool copyScaledCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool addScaledToZeroCheckedAvx2 (float* destination, const float* source, float gain, int numSamples) noexcept;
        bool mixScaledAvx2 (float* destination, const float* wet, const float* dry,
                            float wetGain, float dryGain, float gain, int numSamples) noexcept;
    }
}
