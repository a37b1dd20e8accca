#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

//==============================================================================
/**
    The LFO of an effect node: one oscillator per waveform ("SIN", "SQR", "SAW", "INV") and the
    index of the one that runs. Each oscillator gives what a juce::dsp::Oscillator<float> with
    that waveform gives, without calling through a function object per sample. Switching waveform switches oscillator, so each waveform keeps
    its own phase and switching costs nothing.

    Construction sets no waveforms: call prepare() before the first sample. After that,
    setFrequency(), setSelectedIndex() and processSample() are real-time safe (audio thread).
*/
class EffectLFOBank
{
public:
    static constexpr int numWaveforms = 4;

    EffectLFOBank() = default;

    /** Assigns the four waveforms and prepares every oscillator (phase 0, 440 Hz gliding to
        the next rate over 50 ms). Allocates: never call from the audio thread.
    */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Puts every oscillator back at the start of its cycle, at the rate it was last handed, as
        prepare() leaves it. Real-time safe.
    */
    void reset() noexcept;

    /** Hands a rate in Hz (0 or more) to the oscillator selected now; it glides there over
        50 ms. The other oscillators keep their rates.
    */
    void setFrequency (float newRateHz) noexcept;

    /** Selects the running waveform: 0 "SIN", 1 "SQR", 2 "SAW", 3 "INV". Out-of-range values
        are limited to that range.
    */
    void setSelectedIndex (int newIndex) noexcept;

    int getSelectedIndex() const noexcept   { return selectedIndex; }

    /** Advances only the selected oscillator by one sample and returns its value in -1 .. 1.
        The first sample after prepare() is the waveform's value at the start of its cycle (-pi).
    */
    float processSample() noexcept;

    /** The next numSamples values of processSample(), written to destination; the sines are
        taken many at a time.
    */
    void processBlock (float* destination, int numSamples) noexcept;

    //==============================================================================
    /** The waveforms as functions of the phase argument in [-pi, pi). */
    static float sine (float x) noexcept;
    static float square (float x) noexcept;
    static float saw (float x) noexcept;
    static float inverseSaw (float x) noexcept;

private:
    //==============================================================================
    /** One waveform's phase and gliding rate, stepped as the framework's oscillator steps
        them, float for float.
    */
    struct Oscillator
    {
        juce::SmoothedValue<float> frequency { 440.0f };
        float phase = 0.0f;
    };

    std::array<Oscillator, numWaveforms> oscillators;
    float sampleRate = 0.0f;
    int selectedIndex = 0;
};
