#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;
class WaveFormGUI;

// Placeholder until the LFO tabs land: one layer's four LFOs.
class LFOTabbedComponent  : public juce::TabbedComponent
{
public:
    LFOTabbedComponent (_velunSynthAudioProcessor&, int newLayer, WaveFormGUI&)
        : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop), layer (newLayer) {}

    /** Clears the listed marks in every tab's knob group. */
    void clearSelections (std::vector<juce::String>)         {}

    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOTabbedComponent)
};
