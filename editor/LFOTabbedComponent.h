#pragma once

#include "SliderGroup.h"
#include "editor/look/VectorLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;
class WaveFormGUI;

//==============================================================================
/**
    One LFO's knobs: rate, synced rate, depth and waveform. The rate and the synced rate share
    one place and the sync state decides which shows; both stay attached while hidden. While
    its tab is in front, the group shows its waveform in the layer's LFO display.
    Message thread only.
*/
class LFOSliderGroup  : public juce::Component,
                        public juce::Slider::Listener
{
public:
    LFOSliderGroup (_velunSynthAudioProcessor&, const ParameterDescriptorTable& newTable,
                    WaveFormGUI& newWaveDisplay, int newLayer, int newIndex);
    ~LFOSliderGroup() override;

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets value label `row` from its knob. */
    void updateValueLabel (int row);

    /** Shows the synced-rate knob (true) or the rate knob, with their value labels. */
    void showSyncView (bool synced);

    /** Shows this LFO's waveform in the layer's display. */
    void showWaveInDisplay();

    /** Clears the listed marks among the four knobs. */
    void clearSelections (std::vector<juce::String> ids);

    //==============================================================================
    KnobLookAndFeel2 knobLookAndFeel;
    juce::OwnedArray<MySlider> sliders;
    juce::OwnedArray<juce::Label> nameLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    juce::OwnedArray<juce::Label> valueLabels;
    bool syncFlag = false;
    _velunSynthAudioProcessor& processor;
    const ParameterDescriptorTable& table;
    int numRows = 4;
    WaveFormGUI* waveDisplay;
    int layer;

private:
    bool isFrontTab() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOSliderGroup)
};

//==============================================================================
/**
    One LFO tab: the knob group, a "Sync" toggle for tempo sync that follows the switch however
    it changes, and a title area whose Ctrl-click inverts the knobs' marks.
    Message thread only.
*/
class LFOGui  : public juce::Component,
                public juce::Button::Listener
{
public:
    LFOGui (_velunSynthAudioProcessor&, int newLayer, int newIndex, WaveFormGUI& waveDisplay);
    ~LFOGui() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void visibilityChanged() override;
    void resized() override;

    //==============================================================================
    MyMouseListener titleMouseListener;
    juce::Label titleLabel;
    _velunSynthAudioProcessor& processor;
    juce::ToggleButton syncToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    std::unique_ptr<LFOSliderGroup> knobGroup;
    int layer;
    int index;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOGui)
};

//==============================================================================
/**
    One layer's four LFOs in the tabs "Amp", "Filter", "Pitch" and "Sync". The front tab's
    waveform shows in the layer's LFO display. Message thread only.
*/
class LFOTabbedComponent  : public juce::TabbedComponent
{
public:
    LFOTabbedComponent (_velunSynthAudioProcessor&, int newLayer, WaveFormGUI& waveDisplay);
    ~LFOTabbedComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Clears the listed marks in every tab's knob group. */
    void clearSelections (std::vector<juce::String> ids);

    //==============================================================================
    _velunSynthAudioProcessor& processor;
    TabLookAndFeel tabLookAndFeel;

    /** The four tabs in tab order; the tabbed component owns and deletes them. */
    std::array<LFOGui*, 4> lfoTabs {};
    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOTabbedComponent)
};
