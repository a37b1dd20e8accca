#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;
class FilterFreqGui;

// Placeholder until the filter knob group lands.
class FilterGUI  : public juce::Component
{
public:
    FilterGUI (_velunSynthAudioProcessor&, int newLayer, FilterFreqGui&) : layer (newLayer) {}

    static constexpr int numKnobs = 3;
    void clearSelections (std::vector<juce::String>)         {}

    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGUI)
};
