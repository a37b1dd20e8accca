#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

//==============================================================================
/**
    One layer's waveform sketch with the waveform's name. Mode 0 shows the oscillator waves
    (the fifth is noise), mode 1 the LFO waves (the fifth is an inverted saw). Layer two's
    trace sits one pixel lower and right, so that equal waves stay visible. Message thread only.
*/
class WaveformDrawGui1  : public juce::Component
{
public:
    WaveformDrawGui1 (int newLayer, int newMode);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The outline that paint strokes, for a view of `w` × `h`. */
    juce::Path createWavePath (int w, int h) const;

    int waveIndex = 0;
    int layer;
    juce::Label waveNameLabel;
    int mode;

    /** Drawn once, so the noise sketch stays the same for the life of the view. */
    std::array<float, 75> noiseSamples {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDrawGui1)
};

//==============================================================================
/** Both layers' waveforms of the oscillators (mode 0) or of the front LFO tabs (mode 1).
    Message thread only.
*/
class WaveFormGUI  : public juce::Component
{
public:
    explicit WaveFormGUI (int newMode);
    ~WaveFormGUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows waveform `index` and its name in the view of `layer` (0 or 1); an index outside
        the mode's list shows no name and no trace.
    */
    void setWaveName (int index, int layer);

    int mode;
    std::array<std::unique_ptr<WaveformDrawGui1>, 2> views;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFormGUI)
};
