/*
 * Computes cutoff candidates, limited cutoffs and filter feedback two samples at a time with SSE2.
 * The struct below wraps the intrinsics that the kernel templates ask for; the kernel is then
 * included in the same anonymous namespace, and each function at the end forwards to one
 * instantiation. Nothing is kept between calls, and an odd last sample goes through the kernel's
 * scalar forms.
 */
#include "VoiceRunFills.h"

#if VELUN_VOICE_RUN_FILLS

#include <emmintrin.h>

#include <cmath>

// every x86-64 processor has SSE2: no attribute needed
#define VELUN_RUN_FILL_TARGET

namespace
{
    /** Two doubles, and two floats in the low half of a float vector. */
    struct Sse2
    {
        static constexpr int width = 2;
        using D = __m128d;
        using F = __m128;

        static D set1 (double x) noexcept           { return _mm_set1_pd (x); }
        static D zero() noexcept                    { return _mm_setzero_pd(); }
        // Loads and stores are the unaligned kind, so the caller's arrays need no 16-byte
        // alignment.
        static D load (const double* x) noexcept    { return _mm_loadu_pd (x); }
        static void store (double* x, D a) noexcept { _mm_storeu_pd (x, a); }
        static D add (D a, D b) noexcept            { return _mm_add_pd (a, b); }
        static D sub (D a, D b) noexcept            { return _mm_sub_pd (a, b); }
        static D mul (D a, D b) noexcept            { return _mm_mul_pd (a, b); }
        static D div (D a, D b) noexcept            { return _mm_div_pd (a, b); }
        // With a NaN in either operand SSE2 returns b, so operand order matters: min (0.99, NaN)
        // stays NaN, while min (NaN, 0.99) would turn it into 0.99.
        static D min (D a, D b) noexcept            { return _mm_min_pd (a, b); }
        static D max (D a, D b) noexcept            { return _mm_max_pd (a, b); }
        static D abs (D a) noexcept                 { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }
        static D greaterOrEqual (D a, D b) noexcept { return _mm_cmpge_pd (a, b); }
        // Differs from less-or-equal in being true for a NaN as well, which matches the scalar
        // test ! (x > 0.001).
        static D notGreater (D a, D b) noexcept     { return _mm_cmpngt_pd (a, b); }
        static D orMask (D a, D b) noexcept         { return _mm_or_pd (a, b); }
        // Works bit by bit, so each mask lane must be all ones or all zeros, as the comparisons
        // give.
        static D select (D mask, D a, D b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
        static bool anySet (D mask) noexcept        { return _mm_movemask_pd (mask) != 0; }

        // two floats into the low half of a vector
        static F loadFloats (const float* x) noexcept
        {
            // Reads exactly eight bytes; a four-float load would run past the end of the array at
            // the last pair.
            return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
        }

        static F set1Floats (float x) noexcept      { return _mm_set1_ps (x); }
        static F mulFloats (F a, F b) noexcept      { return _mm_mul_ps (a, b); }
        // A range of 0 or -0 forces the value to 0 first, since an infinite value times 0 would be
        // NaN.
        static F zeroWhereZero (F r, F v) noexcept  { return _mm_andnot_ps (_mm_cmpeq_ps (r, _mm_setzero_ps()), v); }
        static D toDouble (F a) noexcept            { return _mm_cvtps_pd (a); }
    };

    #include "VoiceRunFillsKernel.h"
}

bool fillCutoffCandidatesSse2 (const float* value, const float* range, const double* cutoffStart,
                               const double* filterEnvelope, double velocityFactor, double* candidates,
                               int numSamples) noexcept
{
    return fillCutoffCandidates<Sse2> (value, range, cutoffStart, filterEnvelope, velocityFactor, candidates, numSamples);
}

bool fillHeldCutoffCandidatesSse2 (const float* value, float range, double cutoffStart, double velocityFactor,
                                   double* candidates, int numSamples) noexcept
{
    return fillHeldCutoffCandidates<Sse2> (value, range, cutoffStart, velocityFactor, candidates, numSamples);
}

bool fillCutoffsAndFeedbackSse2 (const float* value, const float* range, const double* cutoffStart,
                                 const double* filterEnvelope, double velocityFactor, double resonance,
                                 double* cutoffs, double* feedback, double& lastCandidate, int numSamples) noexcept
{
    return fillCutoffsAndFeedback<Sse2> (value, range, cutoffStart, filterEnvelope, velocityFactor, resonance, cutoffs,
                                         feedback, lastCandidate, numSamples);
}

bool fillHeldCutoffsAndFeedbackSse2 (const float* value, float range, double cutoffStart,
                                     double velocityFactor, double resonance, double* cutoffs,
                                     double* feedback, double& lastCandidate, int numSamples) noexcept
{
    return fillHeldCutoffsAndFeedback<Sse2> (value, range, cutoffStart, velocityFactor, resonance, cutoffs,
                                             feedback, lastCandidate, numSamples);
}

// Works in place: cutoffs holds candidates on entry and limited values on return. A candidate of
// 1.2 with resonance 0.5 becomes 0.99, and its feedback 0.5 / 0.01 + 0.5 = 50.5.
void fillLimitedCutoffsAndFeedbackSse2 (double* cutoffs, double* feedback, double resonance, int numSamples) noexcept
{
    fillLimitedCutoffsAndFeedback<Sse2> (cutoffs, feedback, resonance, numSamples);
}

#endif
