#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/**
    A voice LFO: one oscillator per waveform ("Sin", "Saw", "Triangle", "Square", "InvSaw") and
    an index choosing the one that runs. Switching waveform switches oscillator, so each
    waveform keeps its own phase while it is not selected.

    Each oscillator does exactly what a juce::dsp::Oscillator<float> does for one sample (the
    same frequency ramp, the same single-precision phase steps and wrap), but calls its
    waveform directly: eight banks per voice sample every sample, and a std::function call per
    sample was a large part of a voice's cost.

    Nothing here allocates; everything but construction and prepare() belongs to the audio thread.
*/
class LFOBank
{
public:
    static constexpr int numWaveforms = 5;

    /** One waveform's phase and frequency ramp, stepped as juce::dsp::Oscillator<float> steps them. */
    struct PhaseOscillator
    {
        /** Stores the rate, puts the phase at 0 and sets a 0.05 s frequency ramp. */
        void prepare (double newSampleRate) noexcept
        {
            sampleRate = static_cast<float> (newSampleRate);
            phase.reset();

            if (sampleRate > 0)
                frequency.reset (sampleRate, 0.05);
        }

        /** Ramps towards a new frequency over the 0.05 s ramp. */
        void setFrequency (float newFrequency) noexcept   { frequency.setTargetValue (newFrequency); }

        /** Returns the phase argument in [-pi, pi) for this sample and advances the phase. */
        float advance() noexcept
        {
            const auto increment = juce::MathConstants<float>::twoPi * frequency.getNextValue() / sampleRate;
            return phase.advance (increment) - juce::MathConstants<float>::pi;
        }

        juce::SmoothedValue<float> frequency { 440.0f };
        float sampleRate = 48000.0f;
        juce::dsp::Phase<float> phase;
    };

    LFOBank() = default;

    /** Prepares every oscillator: phase 0, a 0.05 s frequency ramp. The block size is not needed
        any more; it stays in the signature so the owner prepares every part the same way.
    */
    void prepare (double sampleRate, int maximumBlockSize) noexcept;

    /** Chooses the running oscillator from a waveform value, truncated and held within 0 .. 4. */
    void select (float waveformValue) noexcept;

    /** Hands a new rate to the selected oscillator; it ramps there over 0.05 s. */
    void setFrequency (float newRateHz) noexcept
    {
        oscillators[(size_t) selectedIndex].setFrequency (newRateHz);
    }

    /** Advances only the selected oscillator by one sample and returns its value. */
    float getNextSample() noexcept
    {
        const auto x = oscillators[(size_t) selectedIndex].advance();

        // the framework adds its input (0) to the waveform, which turns -0 into +0
        return 0.0f + evaluate (selectedIndex, x);
    }

    /** Advances the selected oscillator exactly as getNextSample() does, without working out
        its value: for an LFO whose value would only be multiplied by zero.
    */
    void skipSample() noexcept
    {
        oscillators[(size_t) selectedIndex].advance();
    }

    /** The waveform of a given index at phase argument x in [-pi, pi). */
    static float evaluate (int waveform, float x) noexcept
    {
        // 3.14 rather than pi: the ramps overshoot 1 very slightly at the cycle ends
        switch (waveform)
        {
            case 0:  return std::sin (x);
            case 1:  return static_cast<float> (x / 3.14);
            case 2:  return static_cast<float> (-std::abs (x) / 3.14);
            case 3:  return x < 0.0f ? -1.0f : 1.0f;
            case 4:  return static_cast<float> (-x / 3.14);
            default: return 0.0f;
        }
    }

    //==============================================================================
    std::array<PhaseOscillator, numWaveforms> oscillators;
    int selectedIndex = 0;
};
