/*
 * Paints knobs, text buttons and labels for three look classes that each derive straight from
 * LookAndFeel_V4 and so share their drawing through the free functions at the top. A constructor
 * fetches its strip into knobImage, and each knob repaint picks one frame of it from the slider's
 * current value. A button is painted in two passes that must agree on the shadow offset and the
 * pressed shift: first the shadow and face, then the text. The third look also rewrites the text
 * of the labels it paints and moves the slider's text box.
 */
#include "KnobLookAndFeels.h"

#include "Theme.h"
#include "resources/KnobStrips.h"

namespace
{
    constexpr int shadowOffset = 4;         // the face sits this far above and left of its shadow
    constexpr int pressedFaceShift = 2;     // a pressed face moves this far towards its shadow
    // Replaces only the height of the label's font when drawLabel paints; typeface and style stay.
    constexpr float labelTextHeight = 10.0f;
    constexpr int decimalsShown = 2;

    juce::Image loadStrip (const char* data, int size)
    {
        // The cache keys the image by the address of the data, so looks built from the same array
        // share one set of pixels. Data that can't be decoded gives an invalid image, which
        // drawFilmStripKnob checks for.
        return juce::ImageCache::getFromMemory (data, size);
    }

    /** Draws the frame of `strip` for the slider's value, unscaled, left of centre by a pixel. */
    void drawFilmStripKnob (juce::Graphics& g, const juce::Image& strip,
                            int x, int y, int width, int height, juce::Slider& slider)
    {
        // Frames are square, so the strip's width is also the height of one frame.
        const auto side = strip.getWidth();
        const auto minimum = slider.getMinimum();
        const auto maximum = slider.getMaximum();

        // An undecodable strip or an empty range has no frame to show.
        if (! strip.isValid() || side <= 0 || maximum <= minimum)
            return;

        // Linear in value: the angles passed in would follow a skewed range.
        const auto proportion = (slider.getValue() - minimum) / (maximum - minimum);
        // A strip 32 wide and 3232 high holds 101 frames.
        const auto numFrames = strip.getHeight() / side;
        // Rounding up keeps frame 0 for the exact minimum. With 101 frames and a range of 0 to 10,
        // the value 0.01 gives 0.1 and shows frame 1, while 10 gives frame 100.
        const auto frame = juce::jlimit (0, numFrames - 1,
                                         (int) std::ceil (proportion * (double) (numFrames - 1)));

        const auto radius = juce::jmin ((float) width * 0.5f, (float) height * 0.5f);
        // For a 32-pixel strip in a 60 by 32 area at the origin, radius is 16, left is 30 - 16 - 1
        // = 13 and top is 0.
        const auto left = (int) ((float) x + (float) width * 0.5f - radius - 1.0f);
        const auto top  = (int) ((float) y + (float) height * 0.5f - radius);

        g.drawImage (strip, left, top, side, side, 0, frame * side, side, side);
    }

    void drawShadowedButtonFace (juce::Graphics& g, juce::Button& button,
                                 juce::Colour backgroundColour, bool isButtonDown)
    {
        const auto w = button.getWidth();
        const auto h = button.getHeight();
        // Limiting the offset to the button's size stops the rectangles below from getting a
        // negative width or height.
        const auto dx = juce::jmin (w, shadowOffset);
        const auto dy = juce::jmin (h, shadowOffset);

        // The shadow goes first because the face overlaps it; a translucent face lets it show
        // through.
        g.setColour (ThemeColours::buttonShadow);
        g.fillRect (dx, dy, w - dx, h - dy);

        // Face and shadow are the same size. In a 100 by 30 button the shadow covers 96 by 26 from
        // (4, 4); the face starts at (0, 0) when up and at (2, 2) when pressed. The shift must
        // stay below shadowOffset, or a pressed face would hide the shadow entirely.
        const auto d = (isButtonDown ? pressedFaceShift : 0) - shadowOffset;
        g.setColour (backgroundColour);
        g.fillRect (dx + d, dy + d, w - dx, h - dy);
    }

    void drawShadowedButtonText (juce::LookAndFeel& lookAndFeel, juce::Graphics& g,
                                 juce::TextButton& button, bool isButtonDown)
    {
        // Asking the look for the font, rather than fixing one here, lets an override of
        // getTextButtonFont take effect.
        const auto font = lookAndFeel.getTextButtonFont (button, button.getHeight());
        g.setFont (font);
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

        const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
        const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
        const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        // A side joined to a neighbour gets a smaller indent. In a 100 by 30 button with a
        // 15-pixel font, cornerSize is 15 and the cap is 9, so a free side gets 2 + 7 = 9 and a
        // joined one 2 + 3 = 5.
        const auto leftIndent  = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
        const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
        const auto textWidth = button.getWidth() - leftIndent - rightIndent;

        // The text rides on the face, which a press moves towards the shadow.
        const auto shift = isButtonDown ? pressedFaceShift : 0;

        // Narrow buttons can have no room left between the indents, and then no text is drawn.
        // Taking shadowOffset off the height centres the text vertically on the face rather than
        // on the whole button: at height 30 it spans 4 to 22, around the face's middle at 13.
        if (textWidth > 0)
            g.drawFittedText (button.getButtonText(),
                              leftIndent + shift, yIndent + shift,
                              textWidth, button.getHeight() - yIndent * 2 - shadowOffset,
                              juce::Justification::centred, 2);
    }

    /** The text cut after the second character behind its first ".". */
    juce::String withAtMostTwoDecimals (const juce::String& text)
    {
        // "1.2345" becomes "1.23" and "0.999" becomes "0.99", since nothing is rounded. Whatever
        // follows the kept digits goes too, so "440.125 Hz" becomes "440.12". Shorter text such as
        // "7.5" comes back whole.
        const auto point = text.indexOfChar ('.');
        return point < 0 ? text : text.substring (0, point + 1 + decimalsShown);
    }
}

//==============================================================================
KnobLookAndFeel::KnobLookAndFeel()
{
    // The film strip ignores this colour; it matters for slider styles that the base class draws,
    // such as linear ones.
    setColour (juce::Slider::thumbColourId, ThemeColours::red);
    knobImage = loadStrip (KnobStrips::knobPng, KnobStrips::knobPngSize);
}

KnobLookAndFeel::~KnobLookAndFeel() = default;

void KnobLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool, bool isButtonDown)
{
    drawShadowedButtonFace (g, button, backgroundColour, isButtonDown);
}

void KnobLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    drawShadowedButtonText (*this, g, button, isButtonDown);
}

// Gives back the label's own font, so a size set on a label is kept.
juce::Font KnobLookAndFeel::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

// The position and both angles are ignored, because the frame depends only on the slider's value
// and range.
void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float, float, float, juce::Slider& slider)
{
    drawFilmStripKnob (g, knobImage, x, y, width, height, slider);
}

//==============================================================================
KnobLookAndFeel2::KnobLookAndFeel2()
{
    setColour (juce::Slider::thumbColourId, ThemeColours::red);
    knobImage = loadStrip (KnobStrips::lfoKnobPng, KnobStrips::lfoKnobPngSize);
}

KnobLookAndFeel2::~KnobLookAndFeel2() = default;

void KnobLookAndFeel2::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool, bool isButtonDown)
{
    drawShadowedButtonFace (g, button, backgroundColour, isButtonDown);
}

void KnobLookAndFeel2::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    drawShadowedButtonText (*this, g, button, isButtonDown);
}

void KnobLookAndFeel2::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float, float, float, juce::Slider& slider)
{
    drawFilmStripKnob (g, knobImage, x, y, width, height, slider);
}

//==============================================================================
KnobLookAndFeel3::KnobLookAndFeel3()
{
    setColour (juce::Slider::thumbColourId, ThemeColours::red);
    knobImage = loadStrip (KnobStrips::filterKnobPng, KnobStrips::filterKnobPngSize);
}

KnobLookAndFeel3::~KnobLookAndFeel3() = default;

void KnobLookAndFeel3::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool, bool isButtonDown)
{
    drawShadowedButtonFace (g, button, backgroundColour, isButtonDown);
}

void KnobLookAndFeel3::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isButtonDown)
{
    drawShadowedButtonText (*this, g, button, isButtonDown);
}

void KnobLookAndFeel3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is filled before the editing check, so it's also there behind an open editor.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    // While the text is edited the framework's editor draws it.
    if (label.isBeingEdited())
        return;

    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto labelFont = getLabelFont (label);

    // The cut text stays in the label, so the value box keeps showing two decimals.
    const auto text = withAtMostTwoDecimals (label.getText());
    // This runs while painting. A changed text asks for another repaint, but that one finds the
    // text already cut and changes nothing, so the repaints end. Without dontSendNotification, the
    // label's listeners would take the cut text for a user's entry. Label::setText also closes an
    // open editor, which is a further reason for the early return above.
    label.setText (text, juce::dontSendNotification);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (labelFont.withHeight (labelTextHeight));

    if (label.getJustificationType() != juce::Justification::horizontallyCentred)
        label.setJustificationType (juce::Justification::horizontallyCentred);

    // The number of lines comes from the label's own font height, not from labelTextHeight: a
    // 40-pixel label with a 15-pixel font allows 2. A label lower than its font still gets one
    // line.
    g.drawFittedText (text, label.getLocalBounds(), label.getJustificationType(),
                      juce::jmax (1, (int) ((float) label.getHeight() / labelFont.getHeight())),
                      label.getMinimumHorizontalScale());
}

void KnobLookAndFeel3::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float, float, float, juce::Slider& slider)
{
    drawFilmStripKnob (g, knobImage, x, y, width, height, slider);
}

juce::Label* KnobLookAndFeel3::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // Must follow the base call, which colours the new label from the slider's own text box
    // colour; this replaces it. The slider takes ownership of the returned label.
    label->setColour (juce::Label::textColourId, ThemeColours::lightGreen);
    return label;
}

juce::Slider::SliderLayout KnobLookAndFeel3::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);
    // Puts the text box at the left edge, one box height down: a box 16 high spans 16 to 32. Its
    // size and the knob's bounds stay as the base class set them, so the two may overlap.
    layout.textBoxBounds.setPosition (0, layout.textBoxBounds.getHeight());
    return layout;
}
