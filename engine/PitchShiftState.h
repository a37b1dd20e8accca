#pragma once

//==============================================================================
/**
    Read-head state of the "PitchShift" node: the sweep phases (0 .. 1) of its two read heads,
    which start half a sweep apart so that one is loud while the other jumps back, and the
    sample rate the sweep increments are divided by.
*/
struct PitchShiftState
{
    PitchShiftState() = default;

    /** Heads at phases 0 and 0.5, sweeping at the given sample rate. */
    explicit PitchShiftState (float newSampleRate) noexcept  : sampleRate (newSampleRate) {}

    double headPhase[2] { 0.0, 0.5 };
    float sampleRate = 44100.0f;
};
