/*
 * Paints the effect knobs from a film strip instead of vector shapes. The slider's paint hands its
 * full bounds to its own look, which turns the current value into a frame index, copies that frame
 * and writes the value text across the top quarter. The slider then adds the caption in the bottom
 * quarter.
 */
#include "CustomRoratySlider.h"

#include "editor/look/Theme.h"
#include "resources/KnobStrips.h"

#include <cmath>

namespace
{
    const juce::Colour textColour { 0xffffffff };

    // The rotary travel handed to the look: from 7:30 round to 4:30.
    constexpr float rotaryStartAngle = 3.926991f, rotaryEndAngle = 8.63938f;
}

//==============================================================================
KnobLookAndFeelSpecialForEffect::KnobLookAndFeelSpecialForEffect()
    : knobImage (juce::ImageCache::getFromMemory (KnobStrips::knobPng, KnobStrips::knobPngSize))
{
}

int KnobLookAndFeelSpecialForEffect::getFrameIndex (const juce::Slider& slider) const
{
    const auto side = knobImage.getWidth();
    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();

    // An image that failed to decode has width 0, and an empty range has no length; both would
    // divide by zero below.
    if (side <= 0 || maximum <= minimum)
        return 0;

    // Linear in value, whatever the skew: a skewed cutoff shows few frames in its lower half.
    const auto proportion = (slider.getValue() - minimum) / (maximum - minimum);
    const auto numFrames = knobImage.getHeight() / side;
    // Rounding up makes the first step off the minimum visible. With 100 frames and a range of 0
    // to 100, value 1 gives ceil (0.99) = 1 and value 50 gives ceil (49.5) = 50.
    return juce::jlimit (0, juce::jmax (0, numFrames - 1), (int) std::ceil ((double) (numFrames - 1) * proportion));
}

juce::Font KnobLookAndFeelSpecialForEffect::getValueFont (const juce::Slider& slider)
{
    // Only half of the window's scaling reaches the text, so it shrinks more slowly than the
    // panels: at scale 0.5 a height of 11 gives 0.75 * 11 = 8.25.
    const auto size = (float) ((0.5 * (double) effectWindowScale + 0.5) * 10.0 * slider.getTextBoxHeight() / 10.0);
    return { juce::Font::getDefaultSansSerifFontName(), "Regular", size };
}

void KnobLookAndFeelSpecialForEffect::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                         float, float, float, juce::Slider& slider)
{
    const auto side = knobImage.getWidth();

    if (knobImage.isValid() && side > 0)
    {
        const auto radius = juce::jmin ((float) knobImage.getHeight() * 0.5f, (float) side * 0.5f);
        // A 38-pixel frame has radius 19, so in a 60 by 60 knob it lands at left 30 - 19 - 1 = 10
        // and top 30 - 19 = 11.
        const auto left = (int) ((float) width * 0.5f + (float) x - radius - 1.0f);
        const auto top  = (int) ((float) height * 0.5f + (float) y - radius);

        // Frames are square and stacked downwards, so frame n starts n * side pixels down the
        // strip.
        g.drawImage (knobImage, left, top, side, side, 0, getFrameIndex (slider) * side, side, side);
    }

    const auto text = slider.getTextFromValue (slider.getValue());
    const auto font = getValueFont (slider);
    g.setColour (textColour);
    g.setFont (font);

    // Measured from the knob's top-left: the knob always paints itself from (0, 0).
    const auto band = (int) ((float) width * 0.55f);
    const auto left = (width - band) / 2;
    const auto textWidth = font.getStringWidth (text);
    // A text wider than the band makes the offset negative, which keeps it centred while it spills
    // over both sides equally.
    const auto textX = (int) ((float) (band - textWidth) * 0.5f + (float) left);
    g.drawText (text, textX, 0, textWidth, (int) ((float) height * 0.25f), juce::Justification::centred, true);
}

//==============================================================================
CustomRoratySlider::CustomRoratySlider()
{
    setLookAndFeel (&knobLookAndFeel);
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setRange (0.0, 100.0, 1.0);
    // No box is shown; its height of 11 is the base size of the value text.
    setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 11);
}

CustomRoratySlider::~CustomRoratySlider()
{
    // The look is a member and is destroyed before the Slider base, which must not be left
    // pointing at it.
    setLookAndFeel (nullptr);
}

void CustomRoratySlider::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // This position follows the slider's skew, but the look ignores it along with both angles and
    // works from the value itself.
    const auto sliderPos = (float) valueToProportionOfLength (getValue());

    getLookAndFeel().drawRotarySlider (g, 0, 0, w, h, sliderPos, rotaryStartAngle, rotaryEndAngle, *this);

    g.setFont (captionHeight);
    g.setColour (textColour);
    // Squeezed, not cut off: "FeedBack" is wider than a 34-pixel cell at this size.
    g.drawFittedText (labelText, 0, h - h / 4, w, h / 4, juce::Justification::centred, 1, 0.7f);
}
