#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

//==============================================================================
/**
    The LFO of an effect node: one oscillator per waveform ("SIN", "SQR", "SAW", "INV") and the
    index of the one that runs. Switching waveform switches oscillator, so each waveform keeps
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

    //==============================================================================
    /** The waveforms as functions of the phase argument in [-pi, pi). */
    static float sine (float x) noexcept;
    static float square (float x) noexcept;
    static float saw (float x) noexcept;
    static float inverseSaw (float x) noexcept;

private:
    //==============================================================================
    std::array<juce::dsp::Oscillator<float>, numWaveforms> oscillators;
    int selectedIndex = 0;
};
