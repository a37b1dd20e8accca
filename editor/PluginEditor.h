#pragma once

#include "ADSRGui.h"
#include "ControlPanel.h"
#include "FilterFreqGui.h"
#include "FilterGUI.h"
#include "LFOTabbedComponent.h"
#include "SliderGroup.h"
#include "Visualisers.h"
#include "WaveFormGUI.h"
#include "effects_editor/ControlPanel2.h"
#include "engine/ProgramDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The main editor window: the two layer rows of knob groups with the display row between
    them, the "Algorithms" knobs, the visualisers, the preset panel, the on-screen keyboard and
    the effect-mix strip. Laid out for 1150 x 600 and scaled with its width. Message thread.
*/
class _velunSynthAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                         public juce::Slider::Listener,
                                         public juce::Timer,
                                         public juce::Button::Listener,
                                         public juce::ChangeListener,
                                         public ProgramDisplay
{
public:
    explicit _velunSynthAudioProcessorEditor (_velunSynthAudioProcessor&);
    ~_velunSynthAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}

    /** Selects the program in the preset panel's box. */
    void showProgram (int index) override;

    /** Clears the marks of the listed parameter ids in every knob group. */
    void clearSelections (std::vector<juce::String> ids);

    //==============================================================================
    ADSRGui ampEnvelopeView, filterEnvelopeView;
    FilterFreqGui filterCurveView;
    WaveFormGUI oscWaveView { 0 }, lfoWaveView { 1 };
    std::unique_ptr<ControlPanel> presetPanel;
    int gap = 0;
    int knobUnit = 45;
    _velunSynthAudioProcessor& audioProcessor;
    std::unique_ptr<SliderGroup> ampEnvelopeGroups[2], filterEnvelopeGroups[2];
    std::unique_ptr<FilterGUI> filterGroups[2];
    std::unique_ptr<SliderGroup> oscGroups[2];
    VisualiserRect visualiser;
    std::unique_ptr<DelaySliderGroup> delayGroup;
    std::unique_ptr<SliderGroup> reverbGroup, chorusGroup, algorithmsGroup;
    ControlPanel2 effectMixStrip;
    std::unique_ptr<LFOTabbedComponent> lfoTabs[2];
    juce::MidiKeyboardComponent keyboard;
    SimpleVueMeter levelMeter;
    std::unique_ptr<SpectrumView> spectrum;
    juce::Label titleLabel;

    // Placeholder until the brightness strip lands.
    juce::Component colourPanel;
    juce::TextButton selectColourButton;
    juce::HyperlinkButton donateLink;
    int blinkCounter = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (_velunSynthAudioProcessorEditor)
};
