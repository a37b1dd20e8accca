#pragma once

#include "parameters/ParameterDescriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

// Placeholder until the knob groups land: a titled panel of one knob per table row.
class SliderGroup  : public juce::Component
{
public:
    SliderGroup (_velunSynthAudioProcessor&, const ParameterDescriptorTable& newTable,
                 const juce::String& newTitle, juce::Component* newLinkedDisplay, int newLayer)
        : table (newTable), title (newTitle), linkedDisplay (newLinkedDisplay), layer (newLayer) {}

    SliderGroup (_velunSynthAudioProcessor& p, const ParameterDescriptorTable& newTable,
                 const juce::String& newTitle)
        : SliderGroup (p, newTable, newTitle, nullptr, -1) {}

    int getNumKnobs() const noexcept                         { return (int) table.size(); }
    void clearSelections (std::vector<juce::String>)         {}

    const ParameterDescriptorTable& table;
    juce::String title;
    juce::Component* linkedDisplay;
    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderGroup)
};

// Placeholder: the synth delay table's group.
class DelaySliderGroup  : public juce::Component
{
public:
    DelaySliderGroup (_velunSynthAudioProcessor&, const juce::String&) {}

    void clearSelections (std::vector<juce::String>)         {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelaySliderGroup)
};
