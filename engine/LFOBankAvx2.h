#pragma once

#if defined (__x86_64__) || defined (_M_X64)
 #define VELUN_LFO_AVX2 1

/** Steps eight LFO phases by their increments for numSamples samples with AVX2, exactly as
    juce::dsp::Phase::advance steps each (the same additions and wraps at twoPi), writing phase
    b's argument (the phase before the step, less pi) for sample i to
    phaseArguments[b * rowLength + i] and leaving the phases where the last step leaves them.
    Only where the processor has AVX2. Audio thread; allocates nothing.
*/
void advanceEightPhasesAvx2 (float* phases, const float* increments, float twoPi, float pi,
                             float* phaseArguments, int rowLength, int numSamples) noexcept;

/** The values of the saw (1), triangle (2), square (3) or inverted saw (4) at the first
    numSamples - numSamples % 8 of the phase arguments, with the bits LFOBank::evaluateRun() gives
    them; returns how many it wrote. Only where the processor has AVX2.
*/
int evaluateRampOrSquareAvx2 (int waveform, const float* phaseArguments, float* values, int numSamples) noexcept;
#else
 #define VELUN_LFO_AVX2 0
#endif
