#pragma once

#include "ParameterDescriptors.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Builds the NormalisableRange of a frequency control: skewed so that half travel sits at the
    geometric mean of the ends.
*/
juce::NormalisableRange<float> makeFrequencyRange (float minimum, float maximum, float step);

//==============================================================================
/**
    The synth parameters' raw values, grouped by layer and section, plus the block-rate
    smoothers and the tempo that the voices read.

    The pointer vectors are filled once by createParameters() on the constructing thread and
    never change afterwards; the values behind them are the framework's atomics. The smoothers,
    smoothed values and tempo rate belong to the audio thread.
*/
class RawParameterTable
{
public:
    using RawValue = std::atomic<float>*;
    using PointerVector = std::vector<RawValue>;

    explicit RawParameterTable (juce::AudioProcessorValueTreeState& stateToAddTo);
    ~RawParameterTable();

    /** Adds the 100 synth parameters and the mono switch to the state, in host order, and
        collects their raw-value pointers. Call once, from the processor's constructor.
    */
    void createParameters();

    /** Creates one envelope, filter or oscillator parameter: class 0 float (step 0.01),
        1 integer, 2 choice over the oscillator waves. Returns its raw value, or nullptr for
        any other class number.
    */
    RawValue createParameter (const ParameterDescriptor& row, int classNumber);

    //==============================================================================
    PointerVector oscillator[2];        // level, wave, octave, fine tune, sync ratio
    PointerVector ampEnvelope[2];       // attack, decay, sustain, release, gain, velocity amount
    PointerVector filterEnvelope[2];
    PointerVector filter[2];            // cutoff, resonance, type
    PointerVector lfo[8];               // rate, division index, depth, waveform index
    PointerVector lfoSync[2];           // the sync switches of the layer's four LFOs
    PointerVector delay;                // dry/wet, time, synced time, feedback, sync switch
    PointerVector global;               // ring, FM, fold threshold, glide time, master volume
    RawValue mono = nullptr;

    /** Positions in `smoothers`: each layer's sync ratio and level, and the ring amount. */
    static constexpr int syncSmoother (int layer) noexcept   { return layer; }
    static constexpr int levelSmoother (int layer) noexcept  { return 2 + layer; }
    static constexpr int ringSmoother = 4;
    static constexpr int numSmoothers = 5;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothers[numSmoothers];
    float smoothedSync[2] {};
    float smoothedLevel[2] {};
    float smoothedRing = 0.0f;

    /** Host tempo in bars per second (4/4): beats per minute / 60 × 0.25. */
    float tempoRate = 0.5f;

    juce::AudioProcessorValueTreeState* state = nullptr;

private:
    RawValue add (std::unique_ptr<juce::RangedAudioParameter> parameter);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RawParameterTable)
};
