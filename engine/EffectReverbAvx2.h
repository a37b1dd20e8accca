#pragma once

//==============================================================================
/**
    One stretch of the reverb in which no comb and no all-pass wraps round and no gain ramp
    moves, eight samples at a time with AVX2: the same float operations, in the same order,
    as the reverb's four-sample loop. Nothing here allocates.
*/
struct ReverbSteadyStretch
{
    float* const* combs;        // the sixteen combs (left's eight, then the right's) at this stretch's first slot
    float* const* allPasses;    // the eight all-passes (left's four, then the right's) at this stretch's first slot
    float* left;                // the two channels at the stretch's first sample
    float* right;
    float* combLast;            // the sixteen damping states, read and written back
    float gain, damp, undamped, feedback, dry, wet1, wet2;
};

/** True where the processor can run reverbSteadyEightsAvx2(). */
bool reverbCanUseAvx2() noexcept;

/** Processes the first length / 8 * 8 samples of the stretch and returns how many that is;
    0 on builds without the AVX2 path. Call only where reverbCanUseAvx2() is true.
*/
int reverbSteadyEightsAvx2 (const ReverbSteadyStretch& stretch, int length) noexcept;
