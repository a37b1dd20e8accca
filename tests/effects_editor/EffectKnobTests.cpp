/*
 * Paints effect knobs offscreen and reads the pixels back to find which frame of the knob image
 * they show and where their text falls. A frame test sets a value, directly or through a parameter
 * attachment, paints into a transparent image and compares a 38 x 38 square with each strip frame
 * in turn. That search relies on the frames being different, which the first test establishes. The
 * text tests snapshot the whole component instead and look for drawn pixels near its top and
 * bottom.
 */
#include "EffectEditorTestHelpers.h"
#include "editor/look/Theme.h"
#include "effects_editor/CustomRoratySlider.h"
#include "resources/KnobStrips.h"

#include <gtest/gtest.h>

using namespace TestHelpers;

namespace
{
    constexpr int side = 38, numFrames = 31;

    juce::Image strip()
    {
        return juce::ImageCache::getFromMemory (KnobStrips::knobPng, KnobStrips::knobPngSize);
    }

    /** Paints a knob of w x h into a transparent image that leaves `margin` around it. */
    juce::Image paintKnob (CustomRoratySlider& knob, int w, int h, int margin = 0)
    {
        knob.setSize (w, h);
        juce::Image image (juce::Image::ARGB, w + 2 * margin, h + 2 * margin, true);
        juce::Graphics g (image);
        g.setOrigin (margin, margin);
        // The position argument stays 0 whatever the knob's value, so the frame drawn has to come
        // from the slider itself. The angles are 1.25 pi and 2.75 pi, a 270 degree travel.
        knob.getLookAndFeel().drawRotarySlider (g, 0, 0, w, h, 0.0f, 3.926991f, 8.63938f, knob);
        return image;
    }

    /** The strip frame whose pixels the 38 x 38 square at `topLeft` of `image` shows, or -1. */
    int frameShownAt (const juce::Image& image, juce::Point<int> topLeft)
    {
        const auto frames = strip();

        for (int frame = 0; frame < numFrames; ++frame)
        {
            bool same = true;

            // Both loops stop at the first differing pixel. Frames lie one below another, so row y
            // of frame 2 is row 76 + y of the strip.
            for (int y = 0; y < side && same; ++y)
                for (int x = 0; x < side && same; ++x)
                    same = image.getPixelAt (topLeft.x + x, topLeft.y + y).getARGB()
                            == frames.getPixelAt (x, frame * side + y).getARGB();

            if (same)
                return frame;
        }

        return -1;
    }

    bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }

    /** Sets the effect window scale for one test and puts it back. */
    struct ScopedEffectWindowScale
    {
        // The member initialiser saves the old global before the body overwrites it, and the
        // destructor restores it even when a failed ASSERT leaves the test early.
        explicit ScopedEffectWindowScale (float newScale) : previous (effectWindowScale)   { effectWindowScale = newScale; }
        ~ScopedEffectWindowScale()                                                          { effectWindowScale = previous; }
        float previous;
    };
}

TEST (EffectKnob, TheStripHasThirtyOneFramesOfThirtyEight)
{
    const auto frames = strip();
    ASSERT_TRUE (frames.isValid());
    EXPECT_EQ (frames.getWidth(), 38);
    EXPECT_EQ (frames.getHeight(), 1178);

    // The frames differ, so a frame can be told from its pixels.
    std::set<juce::uint64> hashes;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        juce::uint64 hash = 0;

        // The unsigned hash may wrap without harm. Two equal frames give equal hashes and leave
        // the set with fewer than 31 entries.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                hash = hash * 31 + frames.getPixelAt (x, frame * side + y).getARGB();

        hashes.insert (hash);
    }

    EXPECT_EQ (hashes.size(), (size_t) numFrames);
}

TEST (EffectKnob, ShowsTheFrameOfTheLinearValueCentredALeftOfMiddle)
{
    struct Case { double value; int frame; };
    CustomRoratySlider knob;
    knob.setRange (0.0, 1.0, 0.0);

    // The cases fit 30 times the value, rounded up: 0.001 gives 0.03 and so frame 1, 0.5 gives 15,
    // and 0.99 gives 29.7 and so frame 30.
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.001, 1 }, Case { 0.5, 15 }, Case { 0.99, 30 }, Case { 1.0, 30 } })
    {
        SCOPED_TRACE (c.value);
        knob.setValue (c.value, juce::dontSendNotification);

        // 60 x 100: the frame's top-left is (60 / 2 - 19 - 1, 100 / 2 - 19).
        const auto image = paintKnob (knob, 60, 100);
        EXPECT_EQ (frameShownAt (image, { 10, 31 }), c.frame);
    }
}

TEST (EffectKnob, ASkewedCutoffShowsTheFrameOfItsLinearPosition)
{
    _velunSynthAudioProcessor processor;
    CustomRoratySlider knob;
    // Gives the knob the parameter's range and skew. Declared last, it is destroyed before the
    // knob and processor it refers to.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.valueTreeState, "DISTCUTOFF", knob);

    setParameter (processor, "DISTCUTOFF", 1414.2f);
    ASSERT_NEAR (knob.getValue(), 1414.2, 1.0);

    // Half way along the knob's travel, but 6.6 % of the way in value.
    EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.5, 0.02);
    // (1414.2 - 100) / 19900 is 0.066, and 30 times that is 1.98, hence frame 2. Choosing by
    // travel would give a frame near 15.
    EXPECT_EQ (frameShownAt (paintKnob (knob, 60, 100), { 10, 31 }), 2);

    setParameter (processor, "DISTCUTOFF", 20000.0f);
    EXPECT_EQ (frameShownAt (paintKnob (knob, 60, 100), { 10, 31 }), 30);
    setParameter (processor, "DISTCUTOFF", 100.0f);
    EXPECT_EQ (frameShownAt (paintKnob (knob, 60, 100), { 10, 31 }), 0);
}

TEST (EffectKnob, ASmallKnobStillDrawsTheWholeFrame)
{
    CustomRoratySlider knob;
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (1.0, juce::dontSendNotification);
    // Empty value text keeps glyphs off the frame, whose pixels must match exactly.
    knob.textFromValueFunction = [] (double) { return juce::String(); };

    // A 20 x 20 knob at (30, 30): its frame starts at (30 + 10 - 19 - 1, 30 + 10 - 19).
    const auto image = paintKnob (knob, 20, 20, 30);
    // The frame covers x 20 to 57 but the knob just 30 to 49, so a match needs drawing past the
    // knob's bounds, for which the margin makes room.
    EXPECT_EQ (frameShownAt (image, { 20, 21 }), 30);
}

TEST (EffectKnob, ValueTextGrowsWithTheWindowButTheCaptionDoesNot)
{
    CustomRoratySlider knob;
    knob.setRange (0.0, 1.0, 0.01);
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setLabelText ("Room");
    knob.setSize (80, 120);

    juce::Image atFull, atThreeQuarters;

    {
        ScopedEffectWindowScale scale (1.0f);
        EXPECT_FLOAT_EQ (KnobLookAndFeelSpecialForEffect::getValueFont (knob).getHeight(), 11.0f);
        atFull = knob.createComponentSnapshot (knob.getLocalBounds(), false);
    }

    {
        ScopedEffectWindowScale scale (0.75f);
        // 11 x (1 + 0.75) / 2 is 9.625: the text loses 12.5 % of its height when the window loses
        // 25 %.
        EXPECT_FLOAT_EQ (KnobLookAndFeelSpecialForEffect::getValueFont (knob).getHeight(), 9.625f);
        atThreeQuarters = knob.createComponentSnapshot (knob.getLocalBounds(), false);
    }

    // The 38 pixel frame is centred in a height of 120, from y 41 to 78, so it touches neither of
    // these strips.
    const auto top = juce::Rectangle<int> (0, 0, 80, 30);
    const auto bottom = juce::Rectangle<int> (0, 90, 80, 30);

    const auto sameIn = [&] (juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (atFull.getPixelAt (x, y) != atThreeQuarters.getPixelAt (x, y))
                    return false;

        return true;
    };

    // Without text in both strips, the caption comparison below could pass on two blank areas.
    EXPECT_TRUE (anyPixelIn (atFull, top));
    EXPECT_TRUE (anyPixelIn (atFull, bottom));
    EXPECT_FALSE (sameIn (top));    // the value text shrank
    EXPECT_TRUE (sameIn (bottom));  // the caption did not

    // The value text stays within the middle 55 % of the width, in the top quarter.
    EXPECT_FALSE (anyPixelIn (atFull, { 0, 0, 18, 30 }));
    EXPECT_FALSE (anyPixelIn (atFull, { 62, 0, 18, 30 }));
}

TEST (EffectKnob, AnEmptyCaptionDrawsNothingBelowTheFrame)
{
    CustomRoratySlider knob;
    knob.setRange (0.0, 1.0, 0.01);
    knob.setSize (80, 120);
    const auto bottom = juce::Rectangle<int> (0, 90, 80, 30);

    EXPECT_FALSE (anyPixelIn (knob.createComponentSnapshot (knob.getLocalBounds(), false), bottom));

    knob.setLabelText ("Width");
    EXPECT_TRUE (anyPixelIn (knob.createComponentSnapshot (knob.getLocalBounds(), false), bottom));
}

TEST (EffectKnob, ShowsTheParametersOwnTextAndRange)
{
    _velunSynthAudioProcessor processor;
    CustomRoratySlider knob;
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 100.0);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    // Replaces the default range of 0 to 100 checked above with the parameter's own, along with
    // the text conversion: the value 2 then reads as 1/16.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (processor.valueTreeState, "DELAYTIMEDELAYSYNC", knob);
    setParameter (processor, "DELAYTIMEDELAYSYNC", 2.0f);

    EXPECT_EQ (knob.getMaximum(), 11.0);
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), juce::String ("1/16"));
}
