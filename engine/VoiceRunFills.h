#pragma once

/**
    The fills of a voice's cutoff and feedback runs ahead of its sample loop, with SSE2 and with
    AVX2: exactly the scalar operations, in the same order, so each gives the bits of the plain
    loop it stands for. The AVX2 ones only where the processor has AVX2
    (juce::SystemStats::hasAVX2()). Audio thread; nothing allocates.
*/
#if defined (__x86_64__) || defined (_M_X64)
 #define VELUN_VOICE_RUN_FILLS 1

/** Each sample's cutoff before the smallest ones are passed over:
    candidates[i] = |m + 0.01|, where m = v * range[i] + cutoffStart[i] (v = value[i], or 0 where
    range[i] is 0; the product in single precision), then m + velocityFactor * m, or 1 where
    filterEnvelope[i] >= 1. Returns true where any candidate is not above 0.001 (a NaN included).
*/
bool fillCutoffCandidatesSse2 (const float* value, const float* range, const double* cutoffStart,
                               const double* filterEnvelope, double velocityFactor, double* candidates,
                               int numSamples) noexcept;
bool fillCutoffCandidatesAvx2 (const float* value, const float* range, const double* cutoffStart,
                               const double* filterEnvelope, double velocityFactor, double* candidates,
                               int numSamples) noexcept;

/** The same candidates where the envelope holds still, so that range and cutoffStart are the same
    for every sample: m = value[i] * range + cutoffStart, then m + velocityFactor * m, and
    candidates[i] = |m + 0.01|. For a range other than 0 and an envelope below 1 (otherwise every
    candidate is one value). Returns true where any candidate is not above 0.001.
*/
bool fillHeldCutoffCandidatesSse2 (const float* value, float range, double cutoffStart, double velocityFactor,
                                   double* candidates, int numSamples) noexcept;
bool fillHeldCutoffCandidatesAvx2 (const float* value, float range, double cutoffStart, double velocityFactor,
                                   double* candidates, int numSamples) noexcept;

/** fillCutoffCandidates*() followed by fillLimitedCutoffsAndFeedback*() on its candidates, in one
    pass, as fillHeldCutoffsAndFeedback*() below does for a held envelope.
*/
bool fillCutoffsAndFeedbackSse2 (const float* value, const float* range, const double* cutoffStart,
                                 const double* filterEnvelope, double velocityFactor, double resonance,
                                 double* cutoffs, double* feedback, double& lastCandidate, int numSamples) noexcept;
bool fillCutoffsAndFeedbackAvx2 (const float* value, const float* range, const double* cutoffStart,
                                 const double* filterEnvelope, double velocityFactor, double resonance,
                                 double* cutoffs, double* feedback, double& lastCandidate, int numSamples) noexcept;

/** fillHeldCutoffCandidates*() followed by fillLimitedCutoffsAndFeedback*() on its candidates, as
    where no candidate is small the voice takes them: the limited cutoffs into cutoffs, the
    feedback beside them and the last sample's candidate, before it is limited, into lastCandidate
    (untouched for no samples). Returns true where any candidate is not above 0.001; the runs
    written then are not the voice's, which works that chunk out the long way.
*/
bool fillHeldCutoffsAndFeedbackSse2 (const float* value, float range, double cutoffStart, double velocityFactor,
                                     double resonance, double* cutoffs, double* feedback, double& lastCandidate,
                                     int numSamples) noexcept;
bool fillHeldCutoffsAndFeedbackAvx2 (const float* value, float range, double cutoffStart, double velocityFactor,
                                     double resonance, double* cutoffs, double* feedback, double& lastCandidate,
                                     int numSamples) noexcept;

/** Limits each cutoff to [0.01, 0.99] in place, as std::max (std::min (c, 0.99), 0.01) does,
    and writes resonance / (1 - limited) + resonance beside it.
*/
void fillLimitedCutoffsAndFeedbackSse2 (double* cutoffs, double* feedback, double resonance, int numSamples) noexcept;
void fillLimitedCutoffsAndFeedbackAvx2 (double* cutoffs, double* feedback, double resonance, int numSamples) noexcept;

/** The single-precision runs an LFO's values feed, with AVX2, each the plain loop's float
    operations in the same order (no fused multiply-add):
    pitch: frequencies[i] = pitch + value[i] * depth;
    ratio: ratios[i] = juce::jlimit (1.0f, 12.0f, syncRatio + depth * value[i]);
    amplitude: amplitudes[i] = (value[i] * depth + 1.0f) * (a * a) * g, where a is levels[i], or
    heldLevel where levels is null, and g is gains[i], or heldGain where gains is null (levels
    may be amplitudes itself).
*/
void fillPitchFrequenciesAvx2 (const float* value, float pitch, float depth, float* frequencies, int numSamples) noexcept;
void fillRatiosAvx2 (const float* value, float syncRatio, float depth, float* ratios, int numSamples) noexcept;
void fillAmplitudesAvx2 (const float* value, float depth, const float* levels, float heldLevel, const float* gains,
                         float heldGain, float* amplitudes, int numSamples) noexcept;

/** The same three runs straight from an LFO's phase arguments where its waveform is the saw (1),
    the triangle (2), the square (3) or the inverted saw (4): each value worked out as
    LFOBank::evaluateRun() works it out, then mapped as above, in one pass. They fill the first
    numSamples - numSamples % 8 samples and return how many; anything else (another waveform)
    fills none.
*/
int fillPitchFrequenciesOfRampAvx2 (int waveform, const float* phaseArguments, float pitch, float depth,
                                    float* frequencies, int numSamples) noexcept;
int fillRatiosOfRampAvx2 (int waveform, const float* phaseArguments, float syncRatio, float depth, float* ratios,
                          int numSamples) noexcept;
int fillAmplitudesOfRampAvx2 (int waveform, const float* phaseArguments, float depth, const float* levels,
                              float heldLevel, const float* gains, float heldGain, float* amplitudes,
                              int numSamples) noexcept;
#else
 #define VELUN_VOICE_RUN_FILLS 0
#endif
