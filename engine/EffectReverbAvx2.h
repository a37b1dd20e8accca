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

/** The reverb's twenty-four lines (the sixteen combs, then the eight all-passes, in the
    order of ReverbSteadyStretch) as reverbSteadyGroupsAvx2() walks them: each line's first
    slot, with spareLength spare slots past its last, its length (at least twice groupLength)
    and the slot it stands at, moved on as the samples run.
*/
struct ReverbLineSet
{
    static constexpr int numLines = 24, groupLength = 8, spareLength = 64;

    float* start[numLines];
    int size[numLines];
    int index[numLines];
};

/** True where the processor can run reverbSteadyEightsAvx2(). */
bool reverbCanUseAvx2() noexcept;

/** Processes the first length / 8 * 8 samples of the stretch and returns how many that is;
    0 on builds without the AVX2 path. Call only where reverbCanUseAvx2() is true.
*/
int reverbSteadyEightsAvx2 (const ReverbSteadyStretch& stretch, int length) noexcept;

/** Processes the first numSamples / 8 * 8 samples eight at a time, right across the lines'
    ends, and returns how many that is; 0 on builds without the AVX2 path. The stretch's line
    pointers are ignored: the lines come from `lines`, whose indices are moved on. A stretch
    running past a line's end runs on into the spare slots, with copies of the line's first
    slots there, which take what it wrote back afterwards; no stretch is longer than the
    shortest line, so none meets its own slots again. Call only where reverbCanUseAvx2() is true.
*/
int reverbSteadyGroupsAvx2 (const ReverbSteadyStretch& stretch, ReverbLineSet& lines, int numSamples) noexcept;
