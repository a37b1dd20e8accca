#pragma once

#include "ADSRGui.h"
#include "ControlPanel.h"
#include "EditorSettings.h"
#include "FilterFreqGui.h"
#include "FilterGUI.h"
#include "LFOTabbedComponent.h"
#include "SliderGroup.h"
#include "Visualisers.h"
#include "WaveFormGUI.h"
#include "effects_editor/ControlPanel2.h"
#include "engine/ProgramDisplay.h"
#include "look/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The main editor window: the two layer rows of knob groups with the display row between
    them, the "Algorithms" knobs, the visualisers, the preset panel, the on-screen keyboard and
    the effect-mix strip. Laid out for 1150 x 600 and scaled with its width, between 920 x 480
    and 1150 x 600 at that aspect ratio. Its size and the theme colours are kept in the
    processor's state. Message thread.
*/
class _velunSynthAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                         public juce::Slider::Listener,
                                         public juce::Timer,
                                         public juce::Button::Listener,
                                         public juce::ChangeListener,
                                         public ProgramDisplay,
                                         public LayoutScaleSource
{
public:
    explicit _velunSynthAudioProcessorEditor (_velunSynthAudioProcessor&);
    ~_velunSynthAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The "Donate" link's blink: 50 ms of yellow every 90.05 s. */
    void timerCallback() override;

    /** A colour from the colour selector becomes the theme colour. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}

    /** Selects the program in the preset panel's box. */
    void showProgram (int index) override;

    /** This editor's width / 1150, which its own views lay out with. */
    float getLayoutScale() const noexcept override      { return layoutScale; }

    /** Clears the marks of the listed parameter ids in every knob group; each group gets its
        own copy of the list.
    */
    void clearSelections (std::vector<juce::String> ids);

    /** "Select Colour": opens the colour selector in a call-out box over the editor. The box
        owns the selector; it is closed, and stops reporting, when the editor goes.
    */
    void showColourSelector();

    /** Lays out layer 0 or 1's groups from the left of `row`, which it uses up. */
    void layoutLayerRow (int layer, juce::Rectangle<int>& row);

    //==============================================================================
    /** The brightness strip: a click or drag sets the displays' background tint from the mouse's
        x across the strip, black at the left to white at the right.
    */
    class ColourPanel  : public juce::Component
    {
    public:
        ColourPanel (_velunSynthAudioProcessor&, _velunSynthAudioProcessorEditor&);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        void setBrightnessFromMouse (const juce::MouseEvent&);

        _velunSynthAudioProcessor& processor;
        _velunSynthAudioProcessorEditor& editor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourPanel)
    };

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
    ColourPanel colourPanel;
    juce::TextButton selectColourButton;
    juce::HyperlinkButton donateLink;
    int blinkCounter = 0;

    /** The open colour selector and its box; null when none is open. */
    juce::Component::SafePointer<juce::CallOutBox> colourCallOut;
    juce::Component::SafePointer<juce::ColourSelector> colourSelector;

private:
    //==============================================================================
    /** Brings back within the limits and the aspect ratio a size that the host or the window
        system set without asking the constrainer, one message later, so that a host hears of the
        correction through its usual resize path.
    */
    class SizeKeeper  : private juce::ComponentListener,
                        private juce::AsyncUpdater
    {
    public:
        explicit SizeKeeper (juce::AudioProcessorEditor&);
        ~SizeKeeper() override;

    private:
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
        void handleAsyncUpdate() override;
        bool isWithinConstraints() const;

        juce::AudioProcessorEditor& editor;
        juce::Rectangle<int> lastGoodBounds;
    };

    void repaintEffectWindow();
    void closeColourSelector();

    float layoutScale = 1.0f;
    SizeKeeper sizeKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (_velunSynthAudioProcessorEditor)
};
