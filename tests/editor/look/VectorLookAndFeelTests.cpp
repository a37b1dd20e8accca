// The vector looks: the thin knob with its pointer, the combo box, the orange-edged button and
// the equal tabs.

#include "editor/look/VectorLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
    const juce::Colour trackGrey { 0xff808080 };
    // This and the red below are given to the slider in drawKnob. Pure primaries are far enough
    // apart for tintOf to recognise them even on softened edges.
    const juce::Colour valueBlue { 0xff0000ff };
    const juce::Colour thumbRed  { 0xffff0000 };

    /** Both classes that give the dark panels their look, which must draw alike. */
    std::vector<std::pair<const char*, std::unique_ptr<MyLookAndFeel>>> makeLooks()
    {
        // Both are held through the MyLookAndFeel type, so the calls reach MyLookAndFeelx through
        // its virtual methods and both must meet the same expectations.
        std::vector<std::pair<const char*, std::unique_ptr<MyLookAndFeel>>> looks;
        looks.emplace_back ("MyLookAndFeel", std::make_unique<MyLookAndFeel>());
        looks.emplace_back ("MyLookAndFeelx", std::make_unique<MyLookAndFeelx>());
        return looks;
    }

    // The value none covers transparent pixels as well as colours that fit no other group.
    enum class Tint { none, grey, blue, red };

    Tint tintOf (juce::Colour c)
    {
        // Faint edge pixels count as nothing, so the antialiased rim of a line does not register
        // as part of it.
        if (c.getAlpha() < 100)
            return Tint::none;

        if (c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90)
            return Tint::red;

        if (c.getBlue() > 150 && c.getRed() < 90 && c.getGreen() < 90)
            return Tint::blue;

        // Accepts channels from 99 to 157. An even mix of red and blue, about (128, 0, 128), fails
        // on its green and ends up as none.
        if (std::abs (c.getRed() - 128) < 30 && std::abs (c.getGreen() - 128) < 30 && std::abs (c.getBlue() - 128) < 30)
            return Tint::grey;

        return Tint::none;
    }

    /** A 60 x 60 knob at (0, 0) from 7:30 to 4:30 o'clock, with its pointer at `toAngle`. */
    juce::Image drawKnob (MyLookAndFeel& look, float toAngle, bool enabled)
    {
        constexpr auto start = -0.75f * juce::MathConstants<float>::pi;
        constexpr auto end = 0.75f * juce::MathConstants<float>::pi;

        juce::Slider slider;
        slider.setColour (juce::Slider::rotarySliderFillColourId, valueBlue);
        slider.setColour (juce::Slider::thumbColourId, thumbRed);
        slider.setEnabled (enabled);

        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        // The look expects a proportion, so the angle is converted back: for half pi it is (0.5 +
        // 0.75) / 1.5 = 0.83 of the way from start to end.
        look.drawRotarySlider (g, 0, 0, 60, 60, (toAngle - start) / (end - start), start, end, slider);
        return image;
    }

    juce::Point<int> onCircle (float radius, float angle)
    {
        // JUCE measures this angle clockwise from twelve o'clock, the same way as the slider's
        // angles, so both can be used together without conversion.
        const auto p = juce::Point<float> (30.0f, 30.0f).getPointOnCircumference (radius, angle);
        // Pixel n covers n to n + 1 with its middle at n + 0.5, hence the half subtracted before
        // rounding. At radius 26.5 and angle 0 the point has y 3.5 and falls in row 3.
        return { juce::roundToInt (p.x - 0.5f), juce::roundToInt (p.y - 0.5f) };
    }
}

//==============================================================================
TEST (VectorLookAndFeels, KnobTrackValueArcAndPointer)
{
    const auto halfPi = juce::MathConstants<float>::halfPi;

    for (auto& [name, look] : makeLooks())
    {
        SCOPED_TRACE (name);
        const auto image = drawKnob (*look, halfPi, true);   // the pointer at three o'clock
        const auto tint = [&image] (juce::Point<int> p) { return tintOf (image.getPixelAt (p.x, p.y)); };

        // The track: radius 24, 2 wide, grey where the value has not reached.
        EXPECT_EQ (tint (onCircle (24.0f, 0.6f * juce::MathConstants<float>::pi)), Tint::grey);
        // Both grey samples lie between the pointer at 0.5 pi and the end of the track at 0.75 pi,
        // the part the value arc must leave uncovered.
        EXPECT_EQ (tint (onCircle (24.0f, 0.7f * juce::MathConstants<float>::pi)), Tint::grey);

        // The value arc runs over it from the start to the pointer.
        EXPECT_EQ (tint (onCircle (24.0f, -0.5f * juce::MathConstants<float>::pi)), Tint::blue);
        EXPECT_EQ (tint (onCircle (24.0f, 0.0f)), Tint::blue);
        // Close before the pointer, so an arc that stopped short of the value would show up grey
        // here.
        EXPECT_EQ (tint (onCircle (24.0f, 0.4f * juce::MathConstants<float>::pi)), Tint::blue);

        // Nothing in the 5-pixel margin, nothing inside the track but the pointer, and no arc
        // in the gap at the bottom.
        EXPECT_EQ (tint (onCircle (26.5f, 0.0f)), Tint::none);
        // The track's outer edge is at 24 + 1 = 25, so 26.5 is clear of it even with soft edges.
        // Here the sample also lies beyond the pointer's end.
        EXPECT_EQ (tint (onCircle (26.5f, halfPi)), Tint::none);
        // Six o'clock lies in the open quarter between 0.75 pi and 1.25 pi.
        EXPECT_EQ (tint (onCircle (24.0f, juce::MathConstants<float>::pi)), Tint::none);
        EXPECT_EQ (tint (onCircle (15.0f, 0.0f)), Tint::none);

        // The pointer ends 23 from the centre (30, 30), just inside the track ...
        EXPECT_EQ (tint ({ 50, 29 }), Tint::red);
        // The pointer's tip is at x 30 + 23 = 53, and column 52 is the last one it fills.
        EXPECT_EQ (tint ({ 52, 29 }), Tint::red);
        // The line climbs towards its start: from (53, 30) back to about (30, 26.5), it passes x
        // 40.5 at a height of about 28.1, which is row 28.
        EXPECT_EQ (tint ({ 40, 28 }), Tint::red);

        // ... and starts at the centre of the track's box, 3.5 above the circle's centre
        // because the track leaves the bottom open.
        EXPECT_EQ (tint ({ 30, 26 }), Tint::red);
        // The track reaches from y 6 at the top to 30 + 24 * cos (45°), about 47, at its two ends.
        // The middle of that box is about 26.5, so the circle's own centre stays empty.
        EXPECT_EQ (tint ({ 31, 30 }), Tint::none);
        EXPECT_EQ (tint ({ 28, 26 }), Tint::none);
    }
}

TEST (VectorLookAndFeels, DisabledKnobShowsOnlyTrackAndPointer)
{
    for (auto& [name, look] : makeLooks())
    {
        SCOPED_TRACE (name);
        const auto image = drawKnob (*look, 0.0f, false);   // the pointer at twelve o'clock
        bool anyBlue = false;

        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                anyBlue = anyBlue || tintOf (image.getPixelAt (x, y)) == Tint::blue;

        EXPECT_FALSE (anyBlue);
        // Nine o'clock lies between the start and the pointer, where an enabled knob would be
        // blue. Grey here shows that the track remains when the arc is left out.
        const auto left = onCircle (24.0f, -0.5f * juce::MathConstants<float>::pi);
        EXPECT_EQ (tintOf (image.getPixelAt (left.x, left.y)), Tint::grey);
        // The pointer keeps its thumb colour when the knob is disabled.
        EXPECT_EQ (tintOf (image.getPixelAt (30, 12)), Tint::red);
    }
}

TEST (VectorLookAndFeels, KnobShrinksWithItsBounds)
{
    // 16 x 16: the area is 6 x 6, so the line is radius / 2 = 1.5 wide; nothing goes outside it.
    MyLookAndFeel look;
    juce::Slider slider;
    juce::Image image (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (image);
        // The margin of 5 on each side leaves 16 - 10 = 6 pixels, a radius of 3. On the 60-pixel
        // knob half the radius would be 12.5, yet the line there is 2 wide, so this case reaches
        // the narrower width.
        look.drawRotarySlider (g, 0, 0, 16, 16, 0.5f, -2.0f, 2.0f, slider);
    }

    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Columns and rows 5 to 10 are the 6 x 6 area. Outside it the alpha must be exactly 0,
            // so not even a soft edge may spill over.
            if (x < 5 || x > 10 || y < 5 || y > 10)
            {
                EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            }
        }
    }
}

//==============================================================================
TEST (VectorLookAndFeels, ComboBoxArrowFaceAndText)
{
    for (auto& [name, look] : makeLooks())
    {
        SCOPED_TRACE (name);
        juce::ComboBox box;
        box.setSize (200, 24);

        // The box's own colours change nothing.
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::blue);

        juce::Image image (juce::Image::ARGB, 200, 24, true);
        {
            juce::Graphics g (image);
            look->drawComboBox (g, 200, 24, false, 0, 0, 200, 24, box);
        }

        // Needs a bright red channel and three nearly equal channels. The dark face fails on
        // brightness, since 0x14 is 20, and the orange outline fails on equality.
        const auto isLightGrey = [&image] (int x, int y)
        {
            const auto p = image.getPixelAt (x, y);
            return p.getRed() > 150 && std::abs (p.getRed() - p.getGreen()) < 8 && std::abs (p.getRed() - p.getBlue()) < 8;
        };

        // The arrow runs (188, 10) - (192, 15) - (197, 10).
        EXPECT_TRUE (isLightGrey (192, 14)) << "the tip";
        // Halfway down the left arm, from (188, 10) to (192, 15), the line passes (190, 12.5),
        // which is in this pixel. The right arm passes (194.5, 12.5).
        EXPECT_TRUE (isLightGrey (190, 12)) << "the left arm";
        EXPECT_TRUE (isLightGrey (194, 12)) << "the right arm";
        // The arrow is an open stroke; a filled triangle would fail here.
        EXPECT_FALSE (isLightGrey (192, 10)) << "between the arms";
        EXPECT_FALSE (isLightGrey (185, 10)) << "left of the arrow";
        EXPECT_FALSE (isLightGrey (199, 10)) << "right of the arrow";
        EXPECT_FALSE (isLightGrey (192, 18)) << "below the tip";

        EXPECT_EQ (image.getPixelAt (100, 12).getARGB(), 0xff141414u);

        // The outline: orange at alpha 0x4c over the face.
        const auto edge = image.getPixelAt (100, 0);
        // An orange with red 255 at alpha 0x4c over 0x14 gives a red of about 90 and a blue of
        // about 14. The margin of 20 leaves room for an edge row that is only partly covered.
        EXPECT_GT (edge.getRed(), edge.getBlue() + 20);
        EXPECT_GT (edge.getRed(), 0x14 + 20);

        juce::Label label;
        look->positionComboBoxText (box, label);
        // The label ends at x 181, short of the arrow's left end at 188, and is inset by one pixel
        // at the top and bottom.
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 180, 22));
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 12.0f);
        EXPECT_FLOAT_EQ (look->getComboBoxFont (box).getHeight(), 12.0f);

        box.setSize (200, 10);
        // The font is 0.85 of the box height but at most 12: a height of 10 gives 8.5, while 24
        // would give 20.4 and is held at 12.
        EXPECT_FLOAT_EQ (look->getComboBoxFont (box).getHeight(), 8.5f);
        EXPECT_FLOAT_EQ (look->getPopupMenuFont().getHeight(), 12.0f);
    }
}

TEST (VectorLookAndFeels, ComboBoxInAPropertyPanelHasSquareCorners)
{
    MyLookAndFeel look;
    // The component creates its combo box as a child, so the loop below has to search for it. Its
    // place inside a property component is what the look reacts to.
    juce::ChoicePropertyComponent property (juce::Value(), "Choice", { "a", "b" }, { 0, 1 });
    juce::ComboBox* box = nullptr;

    for (auto* child : property.getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            box = c;

    ASSERT_NE (box, nullptr);

    // Both boxes are drawn at the same 100 x 20 regardless of their own size, so a difference in
    // the corner pixel comes from where the box sits.
    const auto cornerAlpha = [&look] (juce::ComboBox& b)
    {
        juce::Image image (juce::Image::ARGB, 100, 20, true);
        {
            juce::Graphics g (image);
            look.drawComboBox (g, 100, 20, false, 0, 0, 100, 20, b);
        }

        return image.getPixelAt (0, 0).getAlpha();
    };

    juce::ComboBox loose;
    EXPECT_LT (cornerAlpha (loose), 200) << "rounded by 3";
    EXPECT_EQ (cornerAlpha (*box), 255) << "square";
}

//==============================================================================
TEST (VectorLookAndFeels, ButtonIsEdgedInOrangeUnlessConnected)
{
    for (auto& [name, look] : makeLooks())
    {
        SCOPED_TRACE (name);
        juce::TextButton button ("B");
        button.setSize (60, 24);
        // Green is set to find out when the look uses this colour: the free-standing button must
        // ignore it and stay orange, the connected one must show it.
        button.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff00ff00));
        const auto face = juce::Colour (0xff202020);

        const auto draw = [&]
        {
            juce::Image image (juce::Image::ARGB, 60, 24, true);
            juce::Graphics g (image);
            look->drawButtonBackground (g, button, face, false, false);
            return image;
        };

        auto image = draw();
        const auto leftEdge = image.getPixelAt (0, 12);
        EXPECT_GT (leftEdge.getRed(), 150);
        EXPECT_GT (leftEdge.getGreen(), 60);
        EXPECT_LT (leftEdge.getBlue(), 60);
        EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 128) << "rounded by 6";

        const auto inside = image.getPixelAt (30, 12);
        // Compares brightness rather than the colour itself, which leaves the look room for small
        // changes to the face colour.
        EXPECT_NEAR (inside.getBrightness(), face.getBrightness(), 0.05f);

        // Connected on the left: square corners on that side, the outline from the box's colour.
        button.setConnectedEdges (juce::Button::ConnectedOnLeft);
        // The image has to be drawn again, because the look reads the connected edges while
        // drawing.
        image = draw();
        EXPECT_GT (image.getPixelAt (0, 0).getAlpha(), 200) << "square at the top left";
        EXPECT_LT (image.getPixelAt (59, 0).getAlpha(), 128) << "still rounded at the top right";
        const auto connectedEdge = image.getPixelAt (0, 12);
        EXPECT_GT (connectedEdge.getGreen(), 150);
        EXPECT_LT (connectedEdge.getRed(), 60);
    }
}

TEST (VectorLookAndFeels, PressedAndHighlightedButtonsContrast)
{
    MyLookAndFeel look;
    juce::TextButton button ("B");
    button.setSize (40, 20);
    const auto face = juce::Colour (0xff204060);

    // Reads the middle of the 40 x 20 button, away from outline and corners. The button's text
    // does not interfere, as drawButtonBackground does not draw it.
    const auto centre = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 40, 20, true);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, face, highlighted, down);
        return image.getPixelAt (20, 10);
    };

    const auto normal = centre (false, false);
    const auto highlighted = centre (true, false);
    const auto down = centre (false, true);

    // Even at rest the face is not drawn in the colour passed in: its saturation is reduced to 0.9
    // of the original.
    EXPECT_EQ (normal, face.withMultipliedSaturation (0.9f));
    EXPECT_GT (highlighted.getBrightness(), normal.getBrightness());
    // On this dark face contrast means lighter, and pressing must lighten more than hovering. A
    // light face could go the other way, so the order holds for this colour.
    EXPECT_GT (down.getBrightness(), highlighted.getBrightness());

    button.setEnabled (false);
    // Disabling halves the opacity; 0x80 / 255 is 0.502, inside the tolerance. This comes last
    // because the button stays disabled afterwards.
    EXPECT_NEAR (centre (false, false).getFloatAlpha(), 0.5f, 0.01f);
}

//==============================================================================
TEST (TabLookAndFeel, TabsShareTheBarEqually)
{
    struct Case { int barWidth, numTabs, tabWidth; };
    // The width is a whole-number division of the bar by its tabs, rounded down: 130 / 4 gives 32
    // and 101 / 2 gives 50, leaving the remaining pixels unused.
    const Case cases[] { { 130, 4, 32 }, { 200, 4, 50 }, { 101, 2, 50 }, { 90, 1, 90 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.barWidth) + " / " + juce::String (c.numTabs));
        // Declared before the bar, so it is destroyed after it, even when a failed assertion
        // leaves the test early.
        TabLookAndFeel look;
        juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
        bar.setLookAndFeel (&look);

        for (int i = 0; i < c.numTabs; ++i)
            bar.addTab ("Tab " + juce::String (i), juce::Colours::grey, -1);

        // Set after the tabs are added, since the best width depends on both the bar's width and
        // the number of tabs.
        bar.setBounds (0, 0, c.barWidth, 24);

        // The bar lays the tabs out from their best widths, all alike.
        for (int i = 0; i < c.numTabs; ++i)
        {
            auto* button = bar.getTabButton (i);
            ASSERT_NE (button, nullptr);
            EXPECT_EQ (look.getTabButtonBestWidth (*button, 24), c.tabWidth);
            EXPECT_EQ (button->getWidth(), bar.getTabButton (0)->getWidth()) << "tab " << i;
            // One pixel less than the best width is accepted, to allow for rounding when the bar
            // places its buttons.
            EXPECT_GE (button->getWidth(), c.tabWidth - 1) << "tab " << i;
        }

        bar.setLookAndFeel (nullptr);
    }
}
