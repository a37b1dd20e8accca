#pragma once

#include "editor/look/KnobLookAndFeels.h"
#include "editor/look/MySlider.h"
#include "parameters/ParameterDescriptors.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class _velunSynthAudioProcessor;
class ADSRGui;
class WaveFormGUI;

//==============================================================================
/** Forwards a mouse press to a function. The knob groups register one on their title label,
    so that only presses on the label itself reach it.
*/
class MyMouseListener  : public juce::MouseListener
{
public:
    MyMouseListener() = default;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onMouseDown != nullptr)
            onMouseDown (e);
    }

    std::function<void (const juce::MouseEvent&)> onMouseDown;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyMouseListener)
};

//==============================================================================
/** The colours and sizes that the knob groups share. */
namespace KnobGroupStyle
{
    inline const juce::Colour layerOneTitle  { 0xffffa500 };   // orange
    inline const juce::Colour layerTwoTitle  { 0xffff4500 };   // orange-red
    inline const juce::Colour noLayerTitle   { 0xffffd700 };   // gold
    inline const juce::Colour nameText       { 0xffffffff };
    inline const juce::Colour valueText      { 0xfff0ffff };
    inline const juce::Colour delayNameText  { 0xffffff00 };
    inline const juce::Colour outline        { 0xff000000 };

    inline constexpr float valueFontHeight = 10.0f;
    inline const juce::Rectangle<int> titleBounds { 10, 0, 120, 30 };

    /** The title colour of a group of layer 0, 1 or none (-1). */
    inline juce::Colour titleColour (int layer) noexcept
    {
        return layer == 0 ? layerOneTitle : (layer == 1 ? layerTwoTitle : noLayerTitle);
    }
}

/** The layout scale of the knob groups: guiScale once an editor has laid itself out, and the
    reference scale 1 before that (a group can be laid out before the first editor is).
*/
float knobGroupScale() noexcept;

/** The value text of a knob for its descriptor row: choice text for kind 2, the integer part
    for kind 1, two truncated decimals for kind 0, then the row's unit ("%" shows the value
    times 100 as a whole number).
*/
juce::String knobValueText (const ParameterDescriptor& row, juce::Slider& knob);

/** The panel face of SliderGroup and FilterGUI: theme gradient, black outline, title band. */
void paintKnobPanel (juce::Graphics&, juce::Rectangle<int> bounds, bool withTitleBand);

//==============================================================================
/**
    A titled panel with one marked knob per row of a descriptor table, each knob named by its
    parameter id and attached to it with the processor's undo manager, with a caption and a
    value text. Envelope and oscillator panels feed their display; a layer-one envelope or
    oscillator knob dragged with Shift held moves its layer-two twin by the same amount.
    Message thread only.
*/
class SliderGroup  : public juce::Component,
                     public juce::Slider::Listener
{
public:
    /** A panel of `newLayer` (0 or 1) that feeds `newLinkedDisplay` (an ADSRGui or a
        WaveFormGUI, or null).
    */
    SliderGroup (_velunSynthAudioProcessor&, const ParameterDescriptorTable& newTable,
                 const juce::String& newTitle, juce::Component* newLinkedDisplay, int newLayer);

    /** A panel without layer or display. */
    SliderGroup (_velunSynthAudioProcessor&, const ParameterDescriptorTable& newTable,
                 const juce::String& newTitle);

    ~SliderGroup() override;

    void sliderValueChanged (juce::Slider*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets value label `row` from its knob. */
    void updateValueLabel (int row);

    /** Clears the marks of the listed ids among this panel's knobs. */
    void clearSelections (std::vector<juce::String> ids);

    int getNumKnobs() const noexcept      { return numRows; }

    //==============================================================================
    MyMouseListener titleMouseListener;
    KnobLookAndFeel knobLookAndFeel;
    juce::Label titleLabel;
    juce::OwnedArray<juce::Label> nameLabels;
    juce::OwnedArray<MySlider> sliders;
    juce::OwnedArray<juce::Label> valueLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    _velunSynthAudioProcessor& processor;
    const ParameterDescriptorTable& table;
    int numRows;
    juce::String title;
    juce::Component* linkedDisplay;
    int layer;
    std::array<float, 10> previousValues {};

private:
    bool isEnvelopePanel() const;
    void applyShiftLink (juce::Slider& movedKnob);
    void feedDisplay();

    ADSRGui* envelopeDisplay = nullptr;
    WaveFormGUI* waveDisplay = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderGroup)
};

//==============================================================================
/**
    The synth delay's panel: dry/wet, delay time or synced delay time, feedback, with a "Sync"
    toggle that decides which of the two times shows. The knobs carry the framework's own
    editable text boxes. Message thread only.
*/
class DelaySliderGroup  : public juce::Component,
                          public juce::Button::Listener
{
public:
    DelaySliderGroup (_velunSynthAudioProcessor&, const juce::String& newTitle);
    ~DelaySliderGroup() override;

    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Clears the marks of the listed ids among the four knobs. */
    void clearSelections (std::vector<juce::String> ids);

    //==============================================================================
    KnobLookAndFeel3 knobLookAndFeel;
    juce::ToggleButton syncToggle;
    MyMouseListener titleMouseListener;
    juce::OwnedArray<MySlider> sliders;
    juce::OwnedArray<juce::Label> nameLabels;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> attachments;
    juce::Label titleLabel;
    const ParameterDescriptorTable& table;
    _velunSynthAudioProcessor& processor;
    int numRows;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;

private:
    void showSyncView (bool synced);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelaySliderGroup)
};
