#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The effect knobs' look: a frame of the 38-pixel knob film strip chosen linearly by the
    slider's value, unscaled and centred a pixel left of the knob's centre, with the value text
    above it in a font that grows with the "Effect Network" window. Every other drawing is the
    framework's. Message thread only.
*/
class KnobLookAndFeelSpecialForEffect  : public juce::LookAndFeel_V4
{
public:
    /** Decodes the strip through the framework's image cache, shared with the knob groups. */
    KnobLookAndFeelSpecialForEffect();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** The strip frame shown for a slider's value: 0 at the minimum, the last at the maximum,
        and at least 1 for any value above the minimum.
    */
    int getFrameIndex (const juce::Slider&) const;

    /** The value text's font: 11 high at the reference window size, 9.625 at 0.75 of it. */
    static juce::Font getValueFont (const juce::Slider&);

    juce::Image knobImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobLookAndFeelSpecialForEffect)
};

//==============================================================================
/**
    A rotary knob of the effect panels: drawn by its own KnobLookAndFeelSpecialForEffect, with a
    caption under the strip frame. Dragging is the framework's horizontal-vertical rotary drag.
    The range 0 ... 100 stands until an attachment sets the parameter's own. Message thread only.
*/
class CustomRoratySlider  : public juce::Slider
{
public:
    CustomRoratySlider();
    ~CustomRoratySlider() override;

    /** Sets the caption drawn under the knob; no repaint, as panels set it before showing. */
    void setLabelText (const juce::String& newLabelText)   { labelText = newLabelText; }
    const juce::String& getLabelText() const noexcept       { return labelText; }

    void paint (juce::Graphics&) override;

    static constexpr float captionHeight = 11.0f;

private:
    KnobLookAndFeelSpecialForEffect knobLookAndFeel;
    juce::String labelText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomRoratySlider)
};
