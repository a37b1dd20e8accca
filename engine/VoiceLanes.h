#pragma once

/**
    Plain data handed between the voices and the vector sample loops that render several voices
    side by side, one voice in each lane. The vector code sees only these structures: it calls
    no function of the voices, the oscillators or the filters, so nothing compiled for a wider
    instruction set ever stands in for the plain code.

    A lane's sample loop is the voice's own (oscillator with sync and polyBLEP, FM from layer
    one into layer two, amplitude, ring, the filter stages, fold-back), with the same
    operations in the same order; its signal-independent inputs are runs the voice worked out.
*/
struct VoiceLaneLayer
{
    // runs for the chunk, one value per sample
    const float* pitchFrequency;
    const float* ratio;
    const float* amplitude;     // everything the oscillator's sample is multiplied by, but velocity
    const double* cutoff;       // limited to [0.01, 0.99]
    const double* feedback;
    const double* noise;        // the noise wave's samples, drawn ahead from the voice's own source

    // held for the block
    double pitch, velocityFactor, levelFactor, sampleRate;

    // the tables, each tableLength long (null without a table set), and sine and triangle
    // tableLength + 1 long, their first value repeated at the end
    const double *sine, *saw, *triangle, *square;
    const double *sineWrapped, *triangleWrapped;
    int tableLength;

    // oscillator and filter state, read before the chunk and written back after it
    double phase, masterPhase, increment, syncLength;
    double stage1, stage2, stage3, stage4;
};

struct VoiceLane
{
    VoiceLaneLayer layers[2];
    double fm, ring, ringComplement, upperBound, lowerBound;
    float* output;
};

/** What every lane of one call shares: the two layers' waves and filter modes. */
struct VoiceLaneSettings
{
    int waves[2];
    int modes[2];
};

#if defined (__x86_64__) || defined (_M_X64)
 #define VELUN_VOICE_LANES 1

/** Renders numSamples samples of four lanes with AVX2. Only where the processor has AVX2. */
void renderVoiceLanesAvx2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept;

/** Renders numSamples samples of six lanes, four with AVX2 and two with SSE2 side by side, which
    hides the wait of each sample on the one before. Only where the processor has AVX2.
*/
void renderVoiceLanesAvx2Sse2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept;

/** Renders numSamples samples of two lanes with SSE2. */
void renderVoiceLanesSse2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept;

/** Renders numSamples samples of four lanes with SSE2, in two vectors side by side, which hides
    the wait of each sample on the one before.
*/
void renderVoiceLanesSse2Twice (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept;
#else
 #define VELUN_VOICE_LANES 0
#endif
