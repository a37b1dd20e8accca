#pragma once

#include "EffectSineLFO.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

//==============================================================================
/**
    The chorus of the "Chorus" node: a sine LFO moves the read point of a linearly
    interpolated delay line around a centre delay, with feedback and a linear dry/wet mix.
    It computes, float for float and in the same order, what juce::dsp::Chorus<float>
    computes, with both channels side by side in one interleaved line.

    prepare() allocates; the setters, reset() and process() are real-time safe.
*/
class EffectChorus
{
public:
    EffectChorus();

    //==============================================================================
    /** LFO rate in Hz, 0 .. 100. */
    void setRate (float newRateHz) noexcept;

    /** LFO depth, 0 .. 1. */
    void setDepth (float newDepth) noexcept;

    /** Centre delay in ms, limited to 1 .. 100. */
    void setCentreDelay (float newDelayMs) noexcept;

    /** Feedback, -1 .. 1. */
    void setFeedback (float newFeedback) noexcept;

    /** 0 fully dry .. 1 fully wet. */
    void setMix (float newMix) noexcept;

    //==============================================================================
    /** Sizes the line for the longest delay at this rate and the LFO buffer for
        spec.maximumBlockSize, then resets. Allocates: never call from the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clears the line, the feedback and the LFO phase; ramps jump to their targets. */
    void reset() noexcept;

    /** Processes two channels in place, up to the prepared block size. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    //==============================================================================
    void update() noexcept;

    static constexpr float maxDepth = 1.0f, maxCentreDelayMs = 100.0f,
                           oscVolumeMultiplier = 0.5f, maximumDelayModulation = 20.0f;

    EffectSineLFO osc;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> oscVolume, feedbackVolume;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryVolume, wetVolume;
    juce::AudioBuffer<float> bufferDelayTimes;   // the LFO, then each sample's fraction of a delay step
    std::vector<int> delayWholeSamples;         // each sample's whole steps of delay

    // the line: left and right side by side at each position, one more position at the
    // end repeating the first so that an interpolation pair is always adjacent
    std::vector<float> line;
    int totalSize = 4, position = 0;
    float lastOutput[2] {};

    double sampleRate = 44100.0;
    int maximumBlockSize = 0;
    float rate = 1.0f, depth = 0.25f, feedback = 0.0f, mix = 0.5f, centreDelay = 7.0f;
    float dryWetMix = 1.0f;
};
