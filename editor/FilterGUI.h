#pragma once

#include "SliderGroup.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;
class FilterFreqGui;

//==============================================================================
/**
    One layer's filter panel: cutoff, resonance and type knobs feeding the filter-curve
    display. A layer-one cutoff or resonance knob dragged with Shift held moves its layer-two
    twin by the same amount; the type knob is never linked. Message thread only.
*/
class FilterGUI  : public juce::Component,
                   public juce::Slider::Listener
{
public:
    FilterGUI (_velunSynthAudioProcessor&, int newLayer, FilterFreqGui& newLinkedDisplay);
    ~FilterGUI() override;

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Clears the listed marks among the cutoff, resonance and type knobs. */
    void clearSelections (std::vector<juce::String> ids);

    //==============================================================================
    MyMouseListener titleMouseListener;
    KnobLookAndFeel3 knobLookAndFeel;
    MySlider cutoffKnob, resonanceKnob, typeKnob;
    juce::Label cutoffNameLabel, resonanceNameLabel, typeNameLabel;
    juce::Label cutoffValueLabel, resonanceValueLabel, typeValueLabel;
    juce::Label titleLabel;
    FilterFreqGui* linkedDisplay;
    static constexpr int numKnobs = 3;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    _velunSynthAudioProcessor& processor;
    int layer;
    float previousCutoff = 0.0f, previousResonance = 0.0f;

private:
    void feedDisplay();
    void applyShiftLink (juce::Slider& movedKnob);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGUI)
};
