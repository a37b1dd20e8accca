#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/**
    A voice LFO: one framework oscillator per waveform ("Sin", "Saw", "Triangle", "Square",
    "InvSaw") and an index choosing the one that runs. Switching waveform switches oscillator,
    so each waveform keeps its own phase while it is not selected.

    prepare() allocates; the rest is real-time safe and belongs to the audio thread.
*/
class LFOBank
{
public:
    static constexpr int numWaveforms = 5;

    LFOBank() = default;

    /** Gives every oscillator its waveform and prepares it: phase 0, a 0.05 s frequency ramp.
        Allocates: not for the audio thread.
    */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Chooses the running oscillator from a waveform value, truncated and held within 0 .. 4. */
    void select (float waveformValue) noexcept;

    /** Hands a new rate to the selected oscillator; it ramps there over 0.05 s. */
    void setFrequency (float newRateHz) noexcept;

    /** Advances only the selected oscillator by one sample and returns its value. */
    float getNextSample() noexcept;

    /** The waveform of a given index at phase argument x in [-pi, pi). */
    static float evaluate (int waveform, float x) noexcept;

    //==============================================================================
    std::array<juce::dsp::Oscillator<float>, numWaveforms> oscillators;
    int selectedIndex = 0;
};
