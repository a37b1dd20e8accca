#pragma once

/**
    A resonant filter made of four cascaded one-pole low-pass stages with a feedback path
    around the first stage. It gives a low-pass, high-pass or band-pass output.

    The cutoff is a normalised number, not a frequency: it is used limited to [0.01, 0.99],
    and 0.99 is fully open. Whoever writes `cutoff` or `resonance` must call
    updateCoefficients() before the next sample.

    The stages are never cleared after construction, so the filter keeps its state from one
    note (or block) to the next. Nothing here allocates; processSample() is real-time safe.
*/
class VoiceFilter
{
public:
    /** Starts at cutoff 0.99, resonance 0.3, low-pass, with all stages at 0. */
    VoiceFilter() noexcept;

    /** Recomputes the feedback from the current cutoff and resonance. */
    void updateCoefficients() noexcept;

    /** Advances the four stages by one sample and returns the output of the selected mode
        (0 low-pass, 1 high-pass, 2 band-pass; any other mode gives silence).
    */
    double processSample (double input) noexcept;

    //==============================================================================
    /** Normalised cutoff; used limited to [0.01, 0.99]. */
    double cutoff = 0.99;

    /** Resonance amount, 0.01 .. 1 in practice. */
    double resonance = 0.3;

    /** 0 low-pass, 1 high-pass, 2 band-pass. */
    int mode = 0;

    /** Resonance feedback of the first stage, as last computed by updateCoefficients(). */
    double feedback = 0.0;

    /** Outputs of the four one-pole stages, in cascade order. */
    double stage1 = 0.0, stage2 = 0.0, stage3 = 0.0, stage4 = 0.0;

private:
    double getLimitedCutoff() const noexcept;
};
