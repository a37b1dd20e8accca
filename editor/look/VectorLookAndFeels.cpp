/*
 * Draws buttons, combo boxes and rotary knobs as vector shapes computed from the bounds on each
 * paint, with no images or state kept between calls. For a combo box, the arrow drawn in one
 * method and the label placed in another must leave room for each other, and both the label and
 * its font depend on the box's size. Colours come partly from the theme constants and partly from
 * the component, so setting a colour on a button or slider changes only some of what is painted. A
 * separate small look divides a tab bar's width among its tabs.
 */
#include "VectorLookAndFeels.h"

#include "Theme.h"

namespace
{
    constexpr float knobMargin = 5.0f;
    constexpr float maxKnobLineWidth = 2.0f;
    constexpr float buttonCornerSize = 6.0f;
    constexpr float comboCornerSize = 3.0f;
    constexpr float fontHeight = 12.0f;
    constexpr int comboArrowSpace = 20;    // the text stops this far before the right edge
}

//==============================================================================
void MyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                          const juce::Colour& backgroundColour,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A one-pixel outline is centred on its path, so half a pixel of inset keeps it inside the
    // button and sharp.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f, 0.5f);

    auto baseColour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed wins over highlighted when both are set, giving the stronger contrast of 0.2.
    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        baseColour = baseColour.contrasting (shouldDrawButtonAsDown ? 0.2f : 0.05f);

    g.setColour (baseColour);

    const auto flatOnLeft   = button.isConnectedOnLeft();
    const auto flatOnRight  = button.isConnectedOnRight();
    const auto flatOnTop    = button.isConnectedOnTop();
    const auto flatOnBottom = button.isConnectedOnBottom();

    if (flatOnLeft || flatOnRight || flatOnTop || flatOnBottom)
    {
        juce::Path path;
        // A corner is rounded only if neither of its two edges is joined: a button joined on the
        // left alone has square left corners and round right ones.
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  buttonCornerSize, buttonCornerSize,
                                  ! (flatOnLeft  || flatOnTop),
                                  ! (flatOnRight || flatOnTop),
                                  ! (flatOnLeft  || flatOnBottom),
                                  ! (flatOnRight || flatOnBottom));

        g.fillPath (path);
        // Joined buttons take their outline from the component's colours, while free-standing ones
        // get the fixed orange below.
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.strokePath (path, juce::PathStrokeType (1.0f));
        return;
    }

    g.fillRoundedRectangle (bounds, buttonCornerSize);
    g.setColour (ThemeColours::orange);
    g.drawRoundedRectangle (bounds, buttonCornerSize, 1.0f);
}

juce::Font MyLookAndFeel::getPopupMenuFont()
{
    return juce::Font (fontHeight);
}

void MyLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                  int, int, int, int, juce::ComboBox& box)
{
    // Inside a property panel's choice row the box has square corners.
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr
                                ? 0.0f : comboCornerSize;

    g.setColour (ThemeColours::comboFace);
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, width, height).toFloat(), cornerSize);

    g.setColour (ThemeColours::comboOutline);
    g.drawRoundedRectangle (juce::Rectangle<float> (0.5f, 0.5f,
                                                    (float) juce::jmax (0, width - 1),
                                                    (float) juce::jmax (0, height - 1)),
                            cornerSize, 1.0f);

    // In a box 100 by 20 the arrow runs from (88, 8) down to (92, 13) and up to (97, 8).
    const auto c = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - 12), (float) (c - 2));
    arrow.lineTo ((float) (width - 8), (float) (c + 3));
    arrow.lineTo ((float) (width - 3), (float) (c - 2));

    g.setColour (ThemeColours::lightGrey);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font MyLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // Boxes lower than about 14 pixels shrink the font: height 10 gives 8.5, height 20 the full
    // 12.
    return juce::Font (juce::jmin (fontHeight, (float) box.getHeight() * 0.85f));
}

void MyLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a 100-pixel box the label spans 1 to 81, clear of the arrow, which starts at 88.
    label.setBounds (1, 1, box.getWidth() - comboArrowSpace, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void MyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                      juce::Slider& slider)
{
    // The 10 is twice knobMargin, so the two must change together. Areas smaller than the margins
    // collapse to zero size instead of going negative.
    const juce::Rectangle<float> area ((float) x + knobMargin, (float) y + knobMargin,
                                       (float) juce::jmax (width - 10, 0), (float) juce::jmax (height - 10, 0));
    const auto centre = area.getCentre();

    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto toAngle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    // The line thins on tiny knobs. A 60 by 60 knob has radius 25, line width 2 and arcRadius 24,
    // so the stroke's outer edge lands exactly on the radius; at radius 2 the line is 1 wide.
    const auto lineW = juce::jmin (radius / 2.0f, maxKnobLineWidth);
    const auto arcRadius = radius - lineW / 2.0f;

    const juce::PathStrokeType arcStroke (lineW, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path backgroundArc;
    backgroundArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                                 rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (ThemeColours::grey);
    g.strokePath (backgroundArc, arcStroke);

    // A disabled knob loses its value arc but keeps the grey track and the pointer.
    if (slider.isEnabled())
    {
        juce::Path valueArc;
        valueArc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                                rotaryStartAngle, toAngle, true);
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        g.strokePath (valueArc, arcStroke);
    }

    // Arc angles run clockwise from twelve o'clock, but cos and sin start at three o'clock, hence
    // the quarter turn. With toAngle 0 the thumb point lies straight above the centre.
    const auto pointerAngle = toAngle - juce::MathConstants<float>::halfPi;
    const juce::Point<float> thumbPoint (centre.x + (arcRadius - 1.0f) * std::cos (pointerAngle),
                                         centre.y + (arcRadius - 1.0f) * std::sin (pointerAngle));

    // From the middle of the track's box, which sits above the circle's centre when the track
    // leaves a gap at the bottom.
    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.drawLine (juce::Line<float> (backgroundArc.getBounds().getCentre(), thumbPoint), lineW);
}

juce::Label* MyLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    // Only the height changes; the rest of the font is what the base class chose.
    label->setFont (label->getFont().withHeight (fontHeight));
    return label;
}

//==============================================================================
int TabLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    auto& bar = button.getTabbedButtonBar();
    // An empty bar returns its full width, which avoids dividing by zero. Four tabs in 301 pixels
    // get 75 each, and the odd pixel stays unused.
    return bar.getNumTabs() > 0 ? bar.getWidth() / bar.getNumTabs() : bar.getWidth();
}
