#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

/**
    A resonant filter made of four cascaded one-pole low-pass stages with a feedback path
    around the first stage. It gives a low-pass, high-pass or band-pass output.

    The cutoff is a normalised number, not a frequency: it is used limited to [0.01, 0.99],
    and 0.99 is fully open. Whoever writes `cutoff` or `resonance` must call
    updateCoefficients() before the next sample.

    The stages are never cleared after construction, so the filter keeps its state from one
    note (or block) to the next. Nothing here allocates; processSample() is real-time safe.
    The per-sample functions live here so the voice and effect loops can inline them.
*/
class VoiceFilter
{
public:
    /** Starts at cutoff 0.99, resonance 0.3, low-pass, with all stages at 0. */
    VoiceFilter() noexcept
    {
        updateCoefficients();
    }

    /** Recomputes the feedback from the current cutoff and resonance. */
    void updateCoefficients() noexcept
    {
        // the voices call this every sample, often with an unchanged cutoff: the division is
        // skipped only when both inputs and the stored result are exactly what they were
        const auto cutoffBits = toBits (cutoff), resonanceBits = toBits (resonance);

        if (cutoffBits == lastCutoffBits && resonanceBits == lastResonanceBits && toBits (feedback) == lastFeedbackBits)
            return;

        // At resonance 1 the first two stages' poles lie exactly on the unit circle at every
        // cutoff, so a sweeping cutoff pumps them past it and the filter runs away; the
        // feedback stops just short of that. Below the limit the result is unchanged; the voices'
        // resonance steps by 0.01, so only its top setting is affected.
        feedback = feedbackFor (getLimitedCutoff());

        lastCutoffBits = cutoffBits;
        lastResonanceBits = resonanceBits;
        lastFeedbackBits = toBits (feedback);
    }

    /** Advances the four stages by one sample and returns the output of the selected mode
        (0 low-pass, 1 high-pass, 2 band-pass; any other mode gives silence).
    */
    double processSample (double input) noexcept
    {
        return processSampleWith (input, getLimitedCutoff(), feedback);
    }

    /** processSample() with the limited cutoff and the feedback given rather than read, for a
        caller that worked a run of them out ahead (with limitCutoff() and feedbackFor()).
    */
    double processSampleWith (double input, double f, double feedbackNow) noexcept
    {
        // the feedback term uses the previous second stage, before it is advanced
        stage1 = stage1 + f * ((input - stage1) + feedbackNow * (stage1 - stage2));
        stage2 = stage2 + f * (stage1 - stage2);
        stage3 = stage3 + f * (stage2 - stage3);
        stage4 = stage4 + f * (stage3 - stage4);

        switch (mode)
        {
            case 0:  return stage4;
            case 1:  return input - stage4;
            case 2:  return stage1 - stage4;
            default: return 0.0;
        }
    }

    /** The cutoff as the stages use it: held to [0.01, 0.99]. */
    static double limitCutoff (double newCutoff) noexcept
    {
        return std::max (std::min (newCutoff, 0.99), 0.01);
    }

    /** The feedback updateCoefficients() works out for a limited cutoff at the current resonance. */
    double feedbackFor (double limitedCutoff) const noexcept
    {
        const auto r = std::min (resonance, maximumResonance);
        return r / (1.0 - limitedCutoff) + r;
    }

    //==============================================================================
    /** The highest resonance the feedback is computed from: just below the point where the
        filter stops decaying.
    */
    static constexpr double maximumResonance = 0.999;

    /** Normalised cutoff; used limited to [0.01, 0.99]. */
    double cutoff = 0.99;

    /** Resonance amount, 0.01 .. 1 in practice; used limited to maximumResonance. */
    double resonance = 0.3;

    /** 0 low-pass, 1 high-pass, 2 band-pass. */
    int mode = 0;

    /** Resonance feedback of the first stage, as last computed by updateCoefficients(). */
    double feedback = 0.0;

    /** Outputs of the four one-pole stages, in cascade order. */
    double stage1 = 0.0, stage2 = 0.0, stage3 = 0.0, stage4 = 0.0;

private:
    double getLimitedCutoff() const noexcept
    {
        return limitCutoff (cutoff);
    }

    // Bit patterns rather than ==: -0 and +0 give differently signed zero feedback, and equal
    // bits always give equal results, NaNs included.
    static std::uint64_t toBits (double value) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    // What the stored feedback was last computed from. All bits set is a NaN that arithmetic
    // never produces, so the first call always computes.
    std::uint64_t lastCutoffBits = ~std::uint64_t {}, lastResonanceBits = ~std::uint64_t {},
                  lastFeedbackBits = ~std::uint64_t {};
};
