// The film-strip looks: which frame a knob shows and where, the shadowed button face, and the
// filter look's labels and text boxes.

#include "editor/look/KnobLookAndFeels.h"

#include <gtest/gtest.h>

namespace
{
    /** A look-and-feel of each class with its strip, behind one interface for the tests. */
    struct StripLook
    {
        const char* name;
        std::unique_ptr<juce::LookAndFeel_V4> lookAndFeel;
        juce::Image strip;
        // Side of one square frame in pixels, which must also be the width of the strip. The
        // placement test uses it to pick the expected position.
        int side;
    };

    // Each strip is copied out of its look before the look is moved into the vector. After
    // std::move the local pointer is null, so reading knobImage from it then would crash. A
    // juce::Image is a counted handle, so the copy shares the pixels rather than duplicating them.
    std::vector<StripLook> makeLooks()
    {
        std::vector<StripLook> looks;

        auto first = std::make_unique<KnobLookAndFeel>();
        auto strip = first->knobImage;
        looks.push_back ({ "KnobLookAndFeel", std::move (first), strip, 38 });

        auto second = std::make_unique<KnobLookAndFeel2>();
        strip = second->knobImage;
        looks.push_back ({ "KnobLookAndFeel2", std::move (second), strip, 32 });

        auto third = std::make_unique<KnobLookAndFeel3>();
        strip = third->knobImage;
        looks.push_back ({ "KnobLookAndFeel3", std::move (third), strip, 32 });

        return looks;
    }

    /** The knob as drawn into a transparent image of the given size, the slider at (x, y). */
    juce::Image drawKnob (juce::LookAndFeel& lookAndFeel, juce::Slider& slider, juce::Rectangle<int> knob,
                          int imageWidth, int imageHeight)
    {
        // The final true clears the image to transparent. The checks below rely on that, since
        // they count a pixel as drawn when its alpha is not zero.
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        const auto params = slider.getRotaryParameters();
        // The position passed here includes the slider's skew, just as a real slider would pass
        // it. The look also receives the slider itself and can read the plain value from there.
        lookAndFeel.drawRotarySlider (g, knob.getX(), knob.getY(), knob.getWidth(), knob.getHeight(),
                                      (float) slider.valueToProportionOfLength (slider.getValue()),
                                      params.startAngleRadians, params.endAngleRadians, slider);
        return image;
    }

    /** True when `image` holds exactly frame `frame` of `strip` with its top-left at `at`, and
        nothing outside it.
    */
    ::testing::AssertionResult showsFrame (const juce::Image& image, const juce::Image& strip, int frame,
                                           juce::Point<int> at)
    {
        // Frames are square and stacked downwards, so the strip's width is also the height of one
        // frame, and frame n starts at row n * side.
        const auto side = strip.getWidth();
        const auto frameArea = juce::Rectangle<int> (at.x, at.y, side, side);
        int differences = 0, strayPixels = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto drawn = image.getPixelAt (x, y);

                if (frameArea.contains (x, y))
                {
                    // With side 32, frame 21 and `at` (24, 0), image pixel (30, 5) is compared
                    // with strip pixel (6, 677), as 21 * 32 + 5 = 677. The match must be exact, so
                    // a frame that was scaled or placed between pixels would fail.
                    if (drawn.getARGB() != strip.getPixelAt (x - at.x, frame * side + y - at.y).getARGB())
                        ++differences;
                }
                else if (drawn.getAlpha() != 0)
                {
                    ++strayPixels;
                }
            }

        if (differences == 0 && strayPixels == 0)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differences << " pixels differ from frame " << frame
                                             << ", " << strayPixels << " drawn outside it";
    }

    /** Equal within the rounding of a half-transparent pixel stored premultiplied. */
    bool isNear (juce::Colour drawn, juce::Colour expected)
    {
        // Grey 0x55 at alpha 0x80 shows why the colours need a tolerance of 2: 85 * 128 / 255 is
        // about 42.7, and if that is stored as 42 it reads back as about 83.
        return std::abs (drawn.getAlpha() - expected.getAlpha()) <= 1
            && std::abs (drawn.getRed() - expected.getRed()) <= 2
            && std::abs (drawn.getGreen() - expected.getGreen()) <= 2
            && std::abs (drawn.getBlue() - expected.getBlue()) <= 2;
    }

    // Smallest rectangle around the pixels with any alpha, or an empty one when nothing was drawn.
    // Pixels at (3, 4) and (7, 5) give a rectangle at (3, 4), 5 wide and 2 high.
    juce::Rectangle<int> boundsOfDrawnPixels (const juce::Image& image)
    {
        juce::Rectangle<int> bounds;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                              : bounds.getUnion ({ x, y, 1, 1 });

        return bounds;
    }
}

//==============================================================================
TEST (KnobLookAndFeels, StripsAreDecodedAndShared)
{
    auto looks = makeLooks();

    for (auto& look : looks)
    {
        SCOPED_TRACE (look.name);
        // An invalid image has a width of 0, and the division below would then divide by zero, so
        // the test has to stop here.
        ASSERT_TRUE (look.strip.isValid());
        EXPECT_EQ (look.strip.getWidth(), look.side);
        // The 31 frames are numbered 0 to 30, which makes the strips 38 x 1178 and 32 x 992
        // pixels. The frame numbers expected in the later tests depend on this count.
        EXPECT_EQ (look.strip.getHeight() / look.strip.getWidth(), 31);
        EXPECT_EQ (look.lookAndFeel->findColour (juce::Slider::thumbColourId).getARGB(), 0xffff0000u);
    }

    // A second instance gets the image the cache already holds.
    KnobLookAndFeel another;
    // This compares the identity of the pixel data, not its contents, so a second decoded copy
    // with equal pixels would fail. `looks` is still alive here and keeps the first image in use.
    EXPECT_EQ (another.knobImage.getPixelData(), looks[0].strip.getPixelData());

    // The two 32-pixel strips are different artwork.
    bool anyDifference = false;

    // Both loops stop at the first differing pixel, because one is enough to tell the strips
    // apart.
    for (int y = 0; y < looks[1].strip.getHeight() && ! anyDifference; ++y)
        for (int x = 0; x < 32 && ! anyDifference; ++x)
            anyDifference = looks[1].strip.getPixelAt (x, y) != looks[2].strip.getPixelAt (x, y);

    EXPECT_TRUE (anyDifference);
}

TEST (KnobLookAndFeels, FrameFollowsTheValueLinearly)
{
    struct Case { double value; int frame; };
    // The frame is the proportion times 30, rounded up: 0.01 gives 0.3 and so frame 1, 0.034 gives
    // 1.02 and so frame 2, 0.999 gives 29.97 and so frame 30. Frame 0 is therefore left to the
    // very minimum.
    const Case cases[] { { 0.0, 0 }, { 0.01, 1 }, { 0.5, 15 }, { 1.0, 30 }, { 0.999, 30 }, { 0.034, 2 } };

    for (auto& look : makeLooks())
    {
        // The expected frames are the same for both skews, so the look must work from the value
        // and not from the skewed position it is passed. With skew 0.25, value 0.5 has position
        // 0.84, which would give frame 26 instead of 15.
        for (const auto skew : { 1.0, 0.25 })
        {
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
            // No interval is given, so the slider does not snap and values such as 0.034 reach the
            // look unchanged.
            slider.setRange (0.0, 1.0);
            slider.setSkewFactor (skew);

            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (look.name) + ", skew " + juce::String (skew) + ", value " + juce::String (c.value));
                slider.setValue (c.value, juce::dontSendNotification);
                const auto image = drawKnob (*look.lookAndFeel, slider, { 0, 0, 100, 50 }, 100, 50);
                // The largest centred square in 100 x 50 is 50 wide and starts at x 25. One pixel
                // further left gives 24, for the 38-pixel and the 32-pixel strips alike.
                EXPECT_TRUE (showsFrame (image, look.strip, c.frame, { 24, 0 }));
            }
        }
    }
}

TEST (KnobLookAndFeels, FrameIsPlacedLeftOfCentreAtNativeSize)
{
    // Positions are listed per strip size, yet they agree in these cases because a frame goes to
    // the corner of the centred square and is not itself centred in it.
    struct Case { juce::Rectangle<int> knob; juce::Point<int> frameAt38, frameAt32; };
    const Case cases[]
    {
        { { 0, 0, 100, 50 },  { 24, 0 },  { 24, 0 } },
        { { 10, 10, 38, 38 }, { 9, 10 },  { 9, 10 } },    // the 38 strip fills it, one pixel left
        { { 5, 20, 60, 80 },  { 4, 30 },  { 4, 30 } },    // the largest centred square is 60
        { { 0, 0, 60, 31 },   { 13, 0 },  { 13, 0 } },    // x: 30 - 15.5 - 1 truncates to 13
    };

    for (auto& look : makeLooks())
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // A minimum below zero makes sure the look subtracts it: the value 2 lies at (2 + 5) / 10
        // = 0.7 of this range.
        slider.setRange (-5.0, 5.0);
        slider.setValue (2.0, juce::dontSendNotification);   // frame ceil (0.7 * 30) = 21

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (look.name) + " in " + c.knob.toString());
            // The image is larger than the knob areas, so a frame that overhangs its area is still
            // seen whole. In the 60 x 31 case the 38-pixel frame runs down to row 37, and
            // showsFrame expects those rows too.
            const auto image = drawKnob (*look.lookAndFeel, slider, c.knob, 120, 120);
            EXPECT_TRUE (showsFrame (image, look.strip, 21, look.side == 38 ? c.frameAt38 : c.frameAt32));
        }
    }
}

TEST (KnobLookAndFeels, EmptyRangeDrawsNothing)
{
    for (auto& look : makeLooks())
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // Minimum and maximum are equal, so the value's proportion would be 0 / 0. The look has to
        // leave the knob out instead of turning that into a frame number.
        slider.setRange (2.0, 2.0, 0.0);
        const auto image = drawKnob (*look.lookAndFeel, slider, { 0, 0, 50, 50 }, 50, 50);
        EXPECT_TRUE (boundsOfDrawnPixels (image).isEmpty()) << look.name;
    }
}

//==============================================================================
TEST (KnobLookAndFeels, ButtonFaceMovesOntoItsShadowWhenPressed)
{
    const auto face = juce::Colour (0xff2040c0);
    // Half transparent, unlike the opaque face, so the two cannot be mistaken for each other and
    // the isNear tolerance comes into play.
    const auto shadow = juce::Colour (0x80555555);

    for (auto& look : makeLooks())
    {
        juce::TextButton button ("B");
        button.setSize (40, 20);

        for (const auto down : { false, true })
        {
            SCOPED_TRACE (juce::String (look.name) + (down ? ", down" : ", up"));
            juce::Image image (juce::Image::ARGB, 40, 20, true);
            {
                // The inner scope destroys the Graphics before any pixel is read, so all drawing
                // has reached the image by then.
                juce::Graphics g (image);
                // Highlighted is passed as true in both rounds while the plain face colour is
                // expected, so neither hovering nor pressing may tint the face.
                look.lookAndFeel->drawButtonBackground (g, button, face, true, down);
            }

            // The face is 36 x 16; a pressed one moves by 2 towards its shadow.
            const auto faceAt = down ? juce::Point<int> (2, 2) : juce::Point<int> (0, 0);
            // These two are opposite corners of the face: (0, 0) and (35, 15) when up, (2, 2) and
            // (37, 17) when down.
            EXPECT_TRUE (isNear (image.getPixelAt (faceAt.x, faceAt.y), face));
            EXPECT_TRUE (isNear (image.getPixelAt (faceAt.x + 35, faceAt.y + 15), face));
            EXPECT_TRUE (isNear (image.getPixelAt (39, 19), shadow)) << "the shadow stays at (4, 4)";
            // The shadow is as large as the face and covers x 4 to 39 and y 4 to 19. Its right
            // column stays visible even when the pressed face reaches x 37.
            EXPECT_TRUE (isNear (image.getPixelAt (39, 4), shadow));

            if (down)
            {
                // With the face moved to (2, 2) and the shadow starting at (4, 4), both points lie
                // outside the two shapes and must be transparent.
                EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
                EXPECT_EQ (image.getPixelAt (3, 1).getAlpha(), 0);
                EXPECT_TRUE (isNear (image.getPixelAt (37, 17), face));
            }
            else
            {
                // The same pixel tells the states apart: the raised face ends at (35, 15), so the
                // shadow shows here, while the pressed face covers it.
                EXPECT_TRUE (isNear (image.getPixelAt (37, 17), shadow));
                EXPECT_EQ (image.getPixelAt (0, 19).getAlpha(), 0) << "below the face, left of the shadow";
            }
        }
    }
}

TEST (KnobLookAndFeels, ButtonTextMovesWithTheFace)
{
    for (auto& look : makeLooks())
    {
        juce::TextButton button ("Rand");
        button.setSize (60, 24);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::red);

        // Index 0 holds the bounds with the button up, index 1 with it down. The loop fills both
        // before they are compared.
        juce::Rectangle<int> textBounds[2];

        for (const auto down : { false, true })
        {
            juce::Image image (juce::Image::ARGB, 60, 24, true);
            {
                juce::Graphics g (image);
                look.lookAndFeel->drawButtonText (g, button, false, down);
            }

            textBounds[down ? 1 : 0] = boundsOfDrawnPixels (image);
        }

        SCOPED_TRACE (look.name);
        ASSERT_FALSE (textBounds[0].isEmpty());
        // Equal size as well as an offset of exactly (2, 2) is required, so the text must move by
        // whole pixels and may not be refitted when pressed.
        EXPECT_EQ (textBounds[1], textBounds[0].translated (2, 2));
    }
}

TEST (KnobLookAndFeels, ButtonTextUsesTheToggleStateColour)
{
    KnobLookAndFeel look;
    juce::TextButton button ("XX");
    button.setSize (60, 24);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff00ff00));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffff0000));

    // The button is captured by reference, so each call draws it in its current toggle state and
    // names the colour that covers more pixels.
    const auto dominantColour = [&]
    {
        juce::Image image (juce::Image::ARGB, 60, 24, true);
        {
            juce::Graphics g (image);
            look.drawButtonText (g, button, false, false);
        }

        int red = 0, green = 0;

        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 60; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                red += p.getRed() > 128 ? 1 : 0;
                green += p.getGreen() > 128 ? 1 : 0;
            }

        // Equal counts give green, so the answer "red" can come only from red pixels that were
        // really drawn.
        return red > green ? juce::String ("red") : juce::String ("green");
    };

    EXPECT_EQ (dominantColour(), "green");
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (dominantColour(), "red");
}

//==============================================================================
TEST (KnobLookAndFeel3, LabelKeepsAtMostTwoDecimals)
{
    struct Case { const char* text; const char* shown; };
    // The text is cut after two characters behind the point, never rounded: "123.4567" becomes
    // "123.45", not "123.46". Characters count, not digits, so "2.5 s" keeps the 5 and the space.
    // Text without a point, or with fewer characters behind it, stays as it is.
    const Case cases[]
    {
        { "123.4567", "123.45" }, { "1000", "1000" }, { "1/16", "1/16" }, { "0.5", "0.5" },
        { "-3.14159", "-3.14" }, { "12.34", "12.34" }, { "7.", "7." }, { "2.5 s", "2.5 " },
    };

    KnobLookAndFeel3 look;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A new label for each case, because drawLabel changes the label it draws.
        juce::Label label;
        label.setSize (60, 20);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setText (c.text, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 60, 20, true);
        {
            juce::Graphics g (image);
            look.drawLabel (g, label);
        }

        EXPECT_EQ (label.getText(), juce::String (c.shown)) << "the label keeps the cut text";
        // drawLabel sets this on the label as well; a new juce::Label is justified centredLeft.
        EXPECT_EQ (label.getJustificationType(), juce::Justification::horizontallyCentred);
        EXPECT_FALSE (boundsOfDrawnPixels (image).isEmpty());
    }
}

TEST (KnobLookAndFeel3, LabelTextIsTenPixelsHighAndCentred)
{
    KnobLookAndFeel3 look;
    juce::Label label;
    // Much taller than the text, so its height comes from the font and not from the label, and the
    // centre to hit is (40, 20).
    label.setSize (80, 40);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setText ("88.88", juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 80, 40, true);
    {
        juce::Graphics g (image);
        look.drawLabel (g, label);
    }

    const auto drawn = boundsOfDrawnPixels (image);
    // Digits fill only part of the font height, so the drawn rows may be fewer than 10. The lower
    // limit catches text that was squeezed or is missing.
    EXPECT_LE (drawn.getHeight(), 10);
    EXPECT_GE (drawn.getHeight(), 5);
    // Justification::horizontallyCentred alone also centres the fitted text vertically.
    EXPECT_NEAR (drawn.getCentreX(), 40, 2);
    EXPECT_NEAR (drawn.getCentreY(), 20, 2);
}

TEST (KnobLookAndFeel3, SliderTextBoxIsLightGreenAndSitsBelowItsOwnHeight)
{
    KnobLookAndFeel3 look;
    juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 16);
    slider.setSize (60, 80);

    // The look returns a plain pointer that the caller must delete; the unique_ptr takes that
    // over.
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xff90ee90u);

    // The qualified name bypasses the override and gives JUCE's own layout to compare with.
    const auto framework = look.LookAndFeel_V4::getSliderLayout (slider);
    const auto layout = look.getSliderLayout (slider);
    // The box keeps its size but moves to x 0, with y equal to its own height. For this 50 x 16
    // box that is (0, 16).
    EXPECT_EQ (layout.textBoxBounds, framework.textBoxBounds.withPosition (0, framework.textBoxBounds.getHeight()));
    EXPECT_EQ (layout.sliderBounds, framework.sliderBounds);
}
