#pragma once

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define VELUN_EFFECT_LANES_SSE2 1
#else
 #define VELUN_EFFECT_LANES_SSE2 0
#endif

//==============================================================================
/**
    Four floats worked on together: the effects keep their two channels (or several delay
    lines) side by side in one of these. Each operation is the single IEEE float operation
    it names, done in every lane, so a lane gives exactly the bits the same operations give
    on one float. SSE2 where the target has it (every x86-64 does), four plain floats
    elsewhere. Nothing here allocates.
*/
struct FloatLanes
{
   #if VELUN_EFFECT_LANES_SSE2
    __m128 v;

    static FloatLanes broadcast (float x) noexcept                      { return { _mm_set1_ps (x) }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept  { return { _mm_setr_ps (a, b, c, d) }; }

    /** Lanes 0 and 1 from two adjacent floats, lanes 2 and 3 zero. */
    static FloatLanes loadPair (const float* source) noexcept
    {
        return { _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (source))) };
    }

    /** Writes lanes 0 and 1 to two adjacent floats. */
    void storePair (float* destination) const noexcept
    {
        _mm_store_sd (reinterpret_cast<double*> (destination), _mm_castps_pd (v));
    }

    static FloatLanes load (const float* source) noexcept   { return { _mm_loadu_ps (source) }; }
    void store (float* destination) const noexcept          { _mm_storeu_ps (destination, v); }

    float lane0() const noexcept    { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept    { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

    /** Swaps rows and columns of the 4 x 4 matrix whose rows are a, b, c and d. */
    static void transpose (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
    {
        _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept   { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept   { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept   { return { _mm_mul_ps (a.v, b.v) }; }
   #else
    float v[4];

    static FloatLanes broadcast (float x) noexcept                      { return { { x, x, x, x } }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept  { return { { a, b, c, d } }; }
    static FloatLanes loadPair (const float* source) noexcept           { return { { source[0], source[1], 0.0f, 0.0f } }; }
    void storePair (float* destination) const noexcept                  { destination[0] = v[0]; destination[1] = v[1]; }
    static FloatLanes load (const float* source) noexcept               { return { { source[0], source[1], source[2], source[3] } }; }
    void store (float* destination) const noexcept                      { for (int i = 0; i < 4; ++i) destination[i] = v[i]; }
    float lane0() const noexcept                                        { return v[0]; }
    float lane1() const noexcept                                        { return v[1]; }

    static void transpose (FloatLanes& a, FloatLanes& b, FloatLanes& c, FloatLanes& d) noexcept
    {
        FloatLanes* rows[] = { &a, &b, &c, &d };
        float m[4][4];

        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                m[r][k] = rows[r]->v[k];

        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                rows[r]->v[k] = m[k][r];
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept   { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept   { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept   { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
   #endif
};

//==============================================================================
/**
    The mixer behind a chorus's or phaser's feedback line, both channels at once, as the
    framework's classes run it: the output scaled by the feedback gain is kept for the next
    sample, then the wet output plus the dry input, each scaled. Steady, the gains are the
    smoothers' targets, read once; otherwise every sample steps the feedback, wet and dry
    smoothers, in that order.
*/
template <typename Smoother>
struct FeedbackMixer
{
    FeedbackMixer (Smoother& feedbackGain, Smoother& wetGain, Smoother& dryGain) noexcept
        : feedback (feedbackGain), wet (wetGain), dry (dryGain),
          heldFeedback (FloatLanes::broadcast (feedbackGain.getTargetValue())),
          heldWet (FloatLanes::broadcast (wetGain.getTargetValue())),
          heldDry (FloatLanes::broadcast (dryGain.getTargetValue()))
    {
    }

    template <bool steady>
    FloatLanes mix (FloatLanes output, FloatLanes input, FloatLanes& last) noexcept
    {
        if constexpr (steady)
        {
            last = output * heldFeedback;
            return output * heldWet + input * heldDry;
        }
        else
        {
            last = output * FloatLanes::broadcast (feedback.getNextValue());
            const auto scaledWet = output * FloatLanes::broadcast (wet.getNextValue());
            return scaledWet + input * FloatLanes::broadcast (dry.getNextValue());
        }
    }

    Smoother& feedback;
    Smoother& wet;
    Smoother& dry;
    const FloatLanes heldFeedback, heldWet, heldDry;
};
