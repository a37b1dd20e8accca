/*
 * Computes a voice's per-sample control runs (cutoffs with feedback, pitch frequencies, ratios,
 * amplitudes) several samples at a time, keeping the scalar order of operations so that the
 * rounding agrees. The cutoff functions forward to templates in the included kernel, with Avx2 as
 * their vector type. The float runs are written out here, eight samples a step with a scalar tail.
 * The OfRamp forms first work the LFO values out from phase arguments, with the waveform fixed at
 * compile time by forRampWaveform; they have no tail and return the index at which the caller has
 * to go on.
 */
#include "VoiceRunFills.h"

#if VELUN_VOICE_RUN_FILLS

#include <immintrin.h>

#include <cmath>
#include <type_traits>

// MSVC compiles AVX2 intrinsics anywhere; GCC and Clang need the functions marked
#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_RUN_FILL_TARGET
#else
 // Each function that uses AVX2 intrinsics needs this, helpers and lambdas included, or GCC and
 // Clang refuse to inline the intrinsics. It adds avx2 but not fma: a fused multiply-add rounds
 // once instead of twice and would change the bits.
 #define VELUN_RUN_FILL_TARGET __attribute__ ((target ("avx2")))
#endif

namespace
{
    /** Four doubles, and four floats beside them. */
    struct Avx2
    {
        static constexpr int width = 4;
        using D = __m256d;
        using F = __m128;

        VELUN_RUN_FILL_TARGET static D set1 (double x) noexcept           { return _mm256_set1_pd (x); }
        VELUN_RUN_FILL_TARGET static D zero() noexcept                    { return _mm256_setzero_pd(); }
        VELUN_RUN_FILL_TARGET static D load (const double* x) noexcept    { return _mm256_loadu_pd (x); }
        VELUN_RUN_FILL_TARGET static void store (double* x, D a) noexcept { _mm256_storeu_pd (x, a); }
        VELUN_RUN_FILL_TARGET static D add (D a, D b) noexcept            { return _mm256_add_pd (a, b); }
        VELUN_RUN_FILL_TARGET static D sub (D a, D b) noexcept            { return _mm256_sub_pd (a, b); }
        VELUN_RUN_FILL_TARGET static D mul (D a, D b) noexcept            { return _mm256_mul_pd (a, b); }
        VELUN_RUN_FILL_TARGET static D div (D a, D b) noexcept            { return _mm256_div_pd (a, b); }
        // The instruction returns its second operand where either one is a NaN, so the order of
        // the arguments matters: min (limit, c) passes a NaN c on, as std::min (c, limit) does,
        // while min (c, limit) would turn it into the limit.
        VELUN_RUN_FILL_TARGET static D min (D a, D b) noexcept            { return _mm256_min_pd (a, b); }
        // The second operand wins on a NaN here too: max (limit, c) matches std::max (c, limit).
        VELUN_RUN_FILL_TARGET static D max (D a, D b) noexcept            { return _mm256_max_pd (a, b); }
        // -0.0 has only the sign bit set, so the and-not clears that bit and leaves the others,
        // those of a NaN included.
        VELUN_RUN_FILL_TARGET static D abs (D a) noexcept                 { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }

        // ordered where C++'s >= is, unordered where ! (a > b) is
        VELUN_RUN_FILL_TARGET static D greaterOrEqual (D a, D b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
        // True for a NaN as well as for a <= b, so a test for values that are too small also
        // catches a NaN; an ordered <= would let it through.
        VELUN_RUN_FILL_TARGET static D notGreater (D a, D b) noexcept     { return _mm256_cmp_pd (a, b, _CMP_NGT_UQ); }
        VELUN_RUN_FILL_TARGET static D orMask (D a, D b) noexcept         { return _mm256_or_pd (a, b); }
        // The blend takes the fallback first and looks only at each lane's top bit, so the mask
        // should come from a compare, which sets all of a lane's bits or none.
        VELUN_RUN_FILL_TARGET static D select (D mask, D a, D b) noexcept { return _mm256_blendv_pd (b, a, mask); }
        VELUN_RUN_FILL_TARGET static bool anySet (D mask) noexcept        { return _mm256_movemask_pd (mask) != 0; }

        VELUN_RUN_FILL_TARGET static F loadFloats (const float* x) noexcept { return _mm_loadu_ps (x); }
        VELUN_RUN_FILL_TARGET static F set1Floats (float x) noexcept      { return _mm_set1_ps (x); }
        VELUN_RUN_FILL_TARGET static F mulFloats (F a, F b) noexcept      { return _mm_mul_ps (a, b); }
        // Gives v, but +0 where r is 0. The compare counts -0 as 0, and a NaN r as different, so v
        // is kept there. Clearing v before the product matters for an infinite or NaN v, which
        // times 0 would give a NaN.
        VELUN_RUN_FILL_TARGET static F zeroWhereZero (F r, F v) noexcept  { return _mm_andnot_ps (_mm_cmpeq_ps (r, _mm_setzero_ps()), v); }
        VELUN_RUN_FILL_TARGET static D toDouble (F a) noexcept            { return _mm256_cvtps_pd (a); }
    };

    #include "VoiceRunFillsKernel.h"
}

// With value 0.5, range 0.4, cutoffStart 0.2, velocityFactor 0.5 and an envelope below 1, m is
// 0.4, then 0.6, and the candidate is 0.61 (up to rounding).
VELUN_RUN_FILL_TARGET bool fillCutoffCandidatesAvx2 (const float* value, const float* range, const double* cutoffStart,
                                                     const double* filterEnvelope, double velocityFactor,
                                                     double* candidates, int numSamples) noexcept
{
    // Avx2 belongs to the anonymous namespace, so this instantiation stays private to the unit:
    // the linker cannot swap it for one made in another unit with a type of the same name.
    return fillCutoffCandidates<Avx2> (value, range, cutoffStart, filterEnvelope, velocityFactor, candidates, numSamples);
}

VELUN_RUN_FILL_TARGET bool fillHeldCutoffCandidatesAvx2 (const float* value, float range, double cutoffStart,
                                                         double velocityFactor, double* candidates,
                                                         int numSamples) noexcept
{
    return fillHeldCutoffCandidates<Avx2> (value, range, cutoffStart, velocityFactor, candidates, numSamples);
}

VELUN_RUN_FILL_TARGET bool fillCutoffsAndFeedbackAvx2 (const float* value, const float* range, const double* cutoffStart,
                                                       const double* filterEnvelope, double velocityFactor, double resonance,
                                                       double* cutoffs, double* feedback, double& lastCandidate, int numSamples) noexcept
{
    return fillCutoffsAndFeedback<Avx2> (value, range, cutoffStart, filterEnvelope, velocityFactor, resonance, cutoffs,
                                         feedback, lastCandidate, numSamples);
}

VELUN_RUN_FILL_TARGET bool fillHeldCutoffsAndFeedbackAvx2 (const float* value, float range, double cutoffStart,
                                                           double velocityFactor, double resonance, double* cutoffs,
                                                           double* feedback, double& lastCandidate, int numSamples) noexcept
{
    return fillHeldCutoffsAndFeedback<Avx2> (value, range, cutoffStart, velocityFactor, resonance, cutoffs,
                                             feedback, lastCandidate, numSamples);
}

// The upper limit keeps the divisor 1 - limited at about 0.01 or more, so a cutoff of 1 cannot
// divide by zero. With resonance 0.5, a cutoff of 0.5 gives a feedback of 0.5 / 0.5 + 0.5 = 1.5.
VELUN_RUN_FILL_TARGET void fillLimitedCutoffsAndFeedbackAvx2 (double* cutoffs, double* feedback, double resonance,
                                                              int numSamples) noexcept
{
    fillLimitedCutoffsAndFeedback<Avx2> (cutoffs, feedback, resonance, numSamples);
}

namespace
{
    // the scalar forms, for the samples after the last whole vector
    VELUN_RUN_FILL_TARGET inline float ratioOf (float syncRatio, float depth, float value) noexcept
    {
        const auto x = syncRatio + depth * value;
        // A NaN fails both compares and is returned as it is. With syncRatio 2 and depth 4, a
        // value of 0.5 gives 4, while -1 gives -2 and so 1.
        return x < 1.0f ? 1.0f : (12.0f < x ? 12.0f : x);
    }

    VELUN_RUN_FILL_TARGET inline float amplitudeOf (float value, float depth, float level, float gain) noexcept
    {
        // The grouping has to stay the same as in the vector loops, since float products round
        // differently in another order. Value 0.5, depth 0.5, level 0.5 and gain 2 give 1.25 *
        // 0.25 * 2 = 0.625.
        return (value * depth + 1.0f) * (level * level) * gain;
    }

    // The flags say which pointers are read: a pointer may be null only where its flag is false,
    // and then the held value stands in for every sample. As constants they cost the loop no test.
    template <bool levelsMove, bool gainsMove>
    VELUN_RUN_FILL_TARGET inline void fillAmplitudes (const float* value, float depth, const float* levels, float heldLevel,
                                                      const float* gains, float heldGain, float* amplitudes,
                                                      int numSamples) noexcept
    {
        const auto d = _mm256_set1_ps (depth), one = _mm256_set1_ps (1.0f);
        const auto level = _mm256_set1_ps (heldLevel), gain = _mm256_set1_ps (heldGain);
        int i = 0;

        for (; i + 8 <= numSamples; i += 8)
        {
            // All eight levels are loaded before the eight amplitudes are stored, which is what
            // lets levels and amplitudes be the same array.
            const auto a = levelsMove ? _mm256_loadu_ps (levels + i) : level;
            const auto g = gainsMove ? _mm256_loadu_ps (gains + i) : gain;
            auto y = _mm256_add_ps (_mm256_mul_ps (_mm256_loadu_ps (value + i), d), one);
            y = _mm256_mul_ps (_mm256_mul_ps (y, _mm256_mul_ps (a, a)), g);
            _mm256_storeu_ps (amplitudes + i, y);
        }

        // At most seven samples are left: of 19, the vector loop does 0 to 15 and this one 16 to
        // 18.
        for (; i < numSamples; ++i)
            amplitudes[i] = amplitudeOf (value[i], depth, levelsMove ? levels[i] : heldLevel, gainsMove ? gains[i] : heldGain);
    }
}

namespace
{
    // Eight LFO values from eight phase arguments, as the LFO's own AVX2 evaluation gives them:
    // the ramps' sign bit set (2) or flipped (4) in double, then times 1 / 3.14, which gives
    // float (x / 3.14) for every float x; the square's -1 below 0 (a NaN or -0 gives 1); each
    // then added to 0.
    template <int waveform>
    VELUN_RUN_FILL_TARGET inline __m128 rampOfFour (__m128 four) noexcept
    {
        // The product is taken in double and rounded to float once at the end; a float product
        // with a float 1 / 3.14 could differ in the last bit.
        auto wide = _mm256_cvtps_pd (four);

        // Setting the sign gives -|x|, flipping it gives -x. So 1.57 becomes about 0.5 for
        // waveform 1 and -0.5 for 2 and 4, while -1.57 becomes -0.5 for 1 and 2 and 0.5 for 4.
        if constexpr (waveform == 2)
            wide = _mm256_or_pd (wide, _mm256_set1_pd (-0.0));
        else if constexpr (waveform == 4)
            wide = _mm256_xor_pd (wide, _mm256_set1_pd (-0.0));

        return _mm256_cvtpd_ps (_mm256_mul_pd (wide, _mm256_set1_pd (1.0 / 3.14)));
    }

    template <int waveform>
    VELUN_RUN_FILL_TARGET inline __m256 lfoValues (const float* x) noexcept
    {
        __m256 y;

        if constexpr (waveform == 3)
        {
            const auto below = _mm256_cmp_ps (_mm256_loadu_ps (x), _mm256_setzero_ps(), _CMP_LT_OQ);
            y = _mm256_blendv_ps (_mm256_set1_ps (1.0f), _mm256_set1_ps (-1.0f), below);
        }
        else
        {
            // _mm256_set_m128 takes the high half first, so x + 4 has to come before x for the
            // values to keep their sample order.
            y = _mm256_set_m128 (rampOfFour<waveform> (_mm_loadu_ps (x + 4)), rampOfFour<waveform> (_mm_loadu_ps (x)));
        }

        // Adding to +0 turns a -0 into +0 and changes no other number. Waveforms 2 and 4 make a -0
        // from a phase argument of 0.
        return _mm256_add_ps (_mm256_setzero_ps(), y);
    }

    // calls fill.template operator()<waveform> for the waveform, or returns 0 for another one
    template <typename Fill>
    VELUN_RUN_FILL_TARGET inline int forRampWaveform (int waveform, Fill&& fill) noexcept
    {
        // The number is passed on as a type, so the generic lambda is compiled once per waveform
        // and the choice is made here, outside its sample loop. A result of 0 means that nothing
        // was written.
        switch (waveform)
        {
            case 1:  return fill (std::integral_constant<int, 1>());
            case 2:  return fill (std::integral_constant<int, 2>());
            case 3:  return fill (std::integral_constant<int, 3>());
            case 4:  return fill (std::integral_constant<int, 4>());
            default: return 0;
        }
    }
}

VELUN_RUN_FILL_TARGET int fillPitchFrequenciesOfRampAvx2 (int waveform, const float* phaseArguments, float pitch,
                                                          float depth, float* frequencies, int numSamples) noexcept
{
    // The lambda's call operator is a function of its own, so it carries the target attribute
    // itself. It captures copies of the pointers and settings.
    return forRampWaveform (waveform, [=] (auto kind) VELUN_RUN_FILL_TARGET
    {
        const auto p = _mm256_set1_ps (pitch), d = _mm256_set1_ps (depth);
        int i = 0;

        // Only whole groups of eight are done: 20 samples return 16, and the caller fills 16 to
        // 19. Fewer than eight return 0, the same as an unknown waveform.
        for (; i + 8 <= numSamples; i += 8)
        {
            const auto value = lfoValues<decltype (kind)::value> (phaseArguments + i);
            _mm256_storeu_ps (frequencies + i, _mm256_add_ps (p, _mm256_mul_ps (value, d)));
        }

        return i;
    });
}

VELUN_RUN_FILL_TARGET int fillRatiosOfRampAvx2 (int waveform, const float* phaseArguments, float syncRatio, float depth,
                                                float* ratios, int numSamples) noexcept
{
    return forRampWaveform (waveform, [=] (auto kind) VELUN_RUN_FILL_TARGET
    {
        const auto s = _mm256_set1_ps (syncRatio), d = _mm256_set1_ps (depth);
        const auto lower = _mm256_set1_ps (1.0f), upper = _mm256_set1_ps (12.0f);
        int i = 0;

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto value = lfoValues<decltype (kind)::value> (phaseArguments + i);
            const auto x = _mm256_add_ps (s, _mm256_mul_ps (d, value));
            // Both compares test x itself, not the partly limited y. No x is both above 12 and
            // below 1, so at most one blend changes a lane, and a NaN changes in neither.
            auto y = _mm256_blendv_ps (x, upper, _mm256_cmp_ps (upper, x, _CMP_LT_OQ));
            y = _mm256_blendv_ps (y, lower, _mm256_cmp_ps (x, lower, _CMP_LT_OQ));
            _mm256_storeu_ps (ratios + i, y);
        }

        return i;
    });
}

VELUN_RUN_FILL_TARGET int fillAmplitudesOfRampAvx2 (int waveform, const float* phaseArguments, float depth,
                                                    const float* levels, float heldLevel, const float* gains,
                                                    float heldGain, float* amplitudes, int numSamples) noexcept
{
    return forRampWaveform (waveform, [=] (auto kind) VELUN_RUN_FILL_TARGET
    {
        const auto d = _mm256_set1_ps (depth), one = _mm256_set1_ps (1.0f);
        const auto level = _mm256_set1_ps (heldLevel), gain = _mm256_set1_ps (heldGain);
        int i = 0;

        for (; i + 8 <= numSamples; i += 8)
        {
            const auto value = lfoValues<decltype (kind)::value> (phaseArguments + i);
            // The null tests choose between a moving run and the held value, as the template flags
            // of fillAmplitudes do. The load comes before this step's store, so levels may be
            // amplitudes here too.
            const auto a = levels != nullptr ? _mm256_loadu_ps (levels + i) : level;
            const auto g = gains != nullptr ? _mm256_loadu_ps (gains + i) : gain;
            auto y = _mm256_add_ps (_mm256_mul_ps (value, d), one);
            // Level squared is formed first, then multiplied in, and the gain comes last, as in
            // amplitudeOf.
            y = _mm256_mul_ps (_mm256_mul_ps (y, _mm256_mul_ps (a, a)), g);
            _mm256_storeu_ps (amplitudes + i, y);
        }

        return i;
    });
}

VELUN_RUN_FILL_TARGET void fillPitchFrequenciesAvx2 (const float* value, float pitch, float depth, float* frequencies,
                                                     int numSamples) noexcept
{
    const auto p = _mm256_set1_ps (pitch), d = _mm256_set1_ps (depth);
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
        _mm256_storeu_ps (frequencies + i, _mm256_add_ps (p, _mm256_mul_ps (_mm256_loadu_ps (value + i), d)));

    // The same expression as in the vector loop, product first and then the sum, so a sample's
    // result does not depend on which loop reaches it.
    for (; i < numSamples; ++i)
        frequencies[i] = pitch + value[i] * depth;
}

VELUN_RUN_FILL_TARGET void fillRatiosAvx2 (const float* value, float syncRatio, float depth, float* ratios,
                                           int numSamples) noexcept
{
    const auto s = _mm256_set1_ps (syncRatio), d = _mm256_set1_ps (depth);
    const auto lower = _mm256_set1_ps (1.0f), upper = _mm256_set1_ps (12.0f);
    int i = 0;

    for (; i + 8 <= numSamples; i += 8)
    {
        // a NaN passes both compares and stays as it is, as in jlimit
        const auto x = _mm256_add_ps (s, _mm256_mul_ps (d, _mm256_loadu_ps (value + i)));
        auto y = _mm256_blendv_ps (x, upper, _mm256_cmp_ps (upper, x, _CMP_LT_OQ));
        y = _mm256_blendv_ps (y, lower, _mm256_cmp_ps (x, lower, _CMP_LT_OQ));
        _mm256_storeu_ps (ratios + i, y);
    }

    // ratioOf limits in the same way as the two blends, so the tail treats values beyond the
    // limits and NaNs alike.
    for (; i < numSamples; ++i)
        ratios[i] = ratioOf (syncRatio, depth, value[i]);
}

VELUN_RUN_FILL_TARGET void fillAmplitudesAvx2 (const float* value, float depth, const float* levels, float heldLevel,
                                               const float* gains, float heldGain, float* amplitudes,
                                               int numSamples) noexcept
{
    // The pointers are tested once, ahead of the loop, and each combination has its own
    // instantiation. A true flag is passed only for a pointer that is not null, which
    // fillAmplitudes relies on.
    if (levels != nullptr && gains != nullptr)
        fillAmplitudes<true, true> (value, depth, levels, heldLevel, gains, heldGain, amplitudes, numSamples);
    else if (levels != nullptr)
        fillAmplitudes<true, false> (value, depth, levels, heldLevel, gains, heldGain, amplitudes, numSamples);
    else if (gains != nullptr)
        fillAmplitudes<false, true> (value, depth, levels, heldLevel, gains, heldGain, amplitudes, numSamples);
    else
        fillAmplitudes<false, false> (value, depth, levels, heldLevel, gains, heldGain, amplitudes, numSamples);
}

#endif
