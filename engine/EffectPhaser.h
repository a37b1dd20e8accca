#pragma once

#include "EffectSineLFO.h"

#include <juce_dsp/juce_dsp.h>

//==============================================================================
/**
    The six-stage phaser of the "Phasor" node: an LFO (updated every fourth sample) sweeps the
    cutoff of six first-order TPT all-pass stages between 20 Hz and 20 kHz around a centre
    frequency, with feedback and a linear dry/wet mix. It computes, float for float and in the
    same order, what juce::dsp::Phaser<float> computes, with both channels side by side and
    each new cutoff's coefficient worked out once for all stages and channels.

    prepare() allocates; the setters, reset() and process() are real-time safe.
*/
class EffectPhaser
{
public:
    EffectPhaser();

    //==============================================================================
    /** LFO rate in Hz, 0 .. 100. */
    void setRate (float newRateHz) noexcept;

    /** LFO depth, 0 .. 1. */
    void setDepth (float newDepth) noexcept;

    /** Centre of the sweep in Hz, below half the sample rate. */
    void setCentreFrequency (float newCentreHz) noexcept;

    /** Feedback of the stage chain's output into its input, -1 .. 1. */
    void setFeedback (float newFeedback) noexcept;

    /** 0 fully dry .. 1 fully wet. */
    void setMix (float newMix) noexcept;

    //==============================================================================
    /** Stores the rate, sizes the LFO buffer for spec.maximumBlockSize and resets.
        Allocates: never call from the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the stages, the feedback and the LFO phase; ramps jump to their targets. */
    void reset() noexcept;

    /** Processes two channels in place, up to the prepared block size. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    //==============================================================================
    void update() noexcept;
    float coefficientFor (float cutoffHz) const noexcept;

    static constexpr int numStages = 6;
    static constexpr int maxUpdateCounter = 4;

    EffectSineLFO osc;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> oscVolume, feedbackVolume;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::AudioBuffer<float> bufferFrequency, bufferCoefficients;

    // the block's input, kept for doing it again the framework's way when the shorter chain
    // meets values it cannot carry exactly
    juce::AudioBuffer<float> bufferInput;

    // the all-pass states, channel after channel per stage, and the fed-back outputs
    float stageStates[numStages][2] {};
    float lastOutput[2] {};

    // the all-pass cutoff as last set, and its coefficient
    float cutoffFrequency = 1000.0f;
    float coefficient = 0.0f;

    float normCentreFrequency = 0.5f;
    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    int updateCounter = 0;
    float rate = 1.0f, depth = 0.5f, feedback = 0.0f, mix = 0.5f;
    float centreFrequency = 1300.0f;
    float dryWetMix = 1.0f;
};
