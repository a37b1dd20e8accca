#pragma once

namespace velun
{
    //==============================================================================
    /** A sine that gives exactly the bits of the C library's single-precision sine (glibc's
        sinf, as on our Linux builds) for every float with |x| < 120, and std::sin's own result
        beyond that (including NaN for NaN and for infinities).

        The C library evaluates in double precision: the argument is reduced by the nearest
        multiple of pi/2, then a short sine or cosine polynomial is chosen by quadrant and the
        sum is rounded to float once. glibc ships this formula twice, picked when the library is
        loaded: built with fused multiply-adds on processors that have both FMA3 and AVX2, and
        with separate multiplies and adds everywhere else. The two agree on every float in
        [-3.2, 3.2] (the phase range our LFOs use) and differ on a handful of larger ones, so we
        carry both formulas and pick by the same processor features: with FMA3 and AVX2 the
        fused formula (AVX2 for arrays), otherwise the unfused one (SSE2 for arrays). A library
        told to ignore those features (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA) therefore
        still matches us on [-3.2, 3.2], but may differ in the last bit on a few larger values.

        On Windows builds the formula is the same as on Linux, so both platforms give the same
        bits. On processors other than x86-64 these functions call std::sin.

        Exact in the default rounding mode (round to nearest; flushing denormals changes nothing).
        Real-time safe: no allocation, no lock. The processor check is made once, when the
        library loads. One value costs about what std::sin costs; sineOfArray() is the fast way.
    */
    float sine (float x) noexcept;

    /** Writes sine (x[i]) to y[i] for i in [0, n). y may be the same array as x (in place);
        otherwise the two must not overlap. Any alignment; n <= 0 does nothing.
        Real-time safe: no allocation, no lock.
    */
    void sineOfArray (const float* x, float* y, int n) noexcept;

    /** As sineOfArray(), each result then added to 0.0f: y[i] = 0.0f + sine (x[i]), bit for bit,
        in the caller's floating-point environment (so -0 becomes +0). For oscillators that add
        the sine to a silent input; cheaper than a second pass over y.
    */
    void sineOfArrayAddedToZero (const float* x, float* y, int n) noexcept;

    //==============================================================================
    /** The individual ways of computing the sine above, for tests and measurements. Ordinary
        code calls sine() and sineOfArray(), which choose among them.
    */
    namespace sinePaths
    {
        enum class Path
        {
            libraryLoop,    // std::sin on each value
            plainScalar,    // unfused formula, one value at a time
            fusedScalar,    // fused formula, one value at a time (FMA3)
            sse2,           // unfused formula, four values at a time
            avx2Fma         // fused formula, eight values at a time (AVX2 and FMA3)
        };

        /** True where this build and this processor can run the path. */
        bool isAvailable (Path path) noexcept;

        /** True for the paths that use the fused formula. */
        bool isFused (Path path) noexcept;

        /** The path sineOfArray() takes on this processor. */
        Path getChosenArrayPath() noexcept;

        /** The path sine() takes on this processor. */
        Path getChosenScalarPath() noexcept;

        /** A short name for messages ("avx2Fma"). */
        const char* getName (Path path) noexcept;

        /** sineOfArray() through the given path; an unavailable path falls back to libraryLoop. */
        void sineOfArrayUsing (Path path, const float* x, float* y, int n) noexcept;

        /** sineOfArrayAddedToZero() through the given path, with the same fallback. */
        void sineOfArrayAddedToZeroUsing (Path path, const float* x, float* y, int n) noexcept;

        /** The quadrants (multiples of pi/2 taken off) the avx2Fma path reduces x[i] by, for
            2^-12 <= |x[i]| < 120. Returns false, writing nothing, where that path is unavailable.
        */
        bool getAvx2FmaQuadrants (const float* x, int* quadrants, int n) noexcept;
    }
}
