// The marked knob: Ctrl-clicks through a real window, the exclusion list it edits, the mark it
// picks up from its name and the mark it paints.

#include "editor/look/MySlider.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/GuiHarness.h"

#include <gtest/gtest.h>

namespace
{
    /** Draws no knob, so that only the mark shows in a rendered image. */
    struct BlankKnobLook  : public juce::LookAndFeel_V4
    {
        // The knob is otherwise painted through this call, so the empty body leaves the image
        // transparent apart from what the slider adds itself.
        void drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) override {}
    };

    /** A named, rotary knob on `processor`, as the knob groups make them. */
    std::unique_ptr<MySlider> makeKnob (_velunSynthAudioProcessor& processor, const juce::String& id)
    {
        auto knob = std::make_unique<MySlider>();
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // Without a text box the whole area belongs to the knob, so a click at the centre reaches
        // the slider and not a child label.
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob->setRange (0.0, 1.0);
        // Has to come before setName, which looks the name up in this processor's list to set the
        // mark. The knob keeps a bare pointer, so the tests declare the processor first and it
        // outlives the knob.
        knob->processor = &processor;
        knob->setName (id);
        knob->setSize (60, 60);
        return knob;
    }

    // Keeps order and duplicates. StringArray compares element by element, so the expectations
    // below check the order of the list too.
    juce::StringArray listOf (std::initializer_list<const char*> ids)
    {
        juce::StringArray list;

        for (auto* id : ids)
            list.add (id);

        return list;
    }

    class MySliderInWindow  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Skipping in SetUp keeps GoogleTest from running the test body, so no window is
            // opened without a display.
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";
        }
    };

    const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
}

//==============================================================================
TEST_F (MySliderInWindow, CtrlClickMarksAndUnmarks)
{
    _velunSynthAudioProcessor processor;
    // An entry for another parameter is there from the start, to show that marking appends after
    // it and unmarking leaves it alone.
    processor.randomizeExclusions = listOf ({ "q" });

    auto knob = makeKnob (processor, "cutoff");
    GuiHarness::DesktopWindow window (*knob);
    const auto centre = knob->getLocalBounds().getCentre();

    GuiHarness::click (*knob, centre, ctrl);
    EXPECT_TRUE (knob->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "q", "cutoff" }));

    // The same gesture again reverses both things together: the field on the knob and its entry in
    // the list.
    GuiHarness::click (*knob, centre, ctrl);
    EXPECT_FALSE (knob->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "q" }));
}

TEST_F (MySliderInWindow, PlainClickAndDragChangeNoMark)
{
    _velunSynthAudioProcessor processor;
    processor.randomizeExclusions = listOf ({ "cutoff" });

    auto knob = makeKnob (processor, "cutoff");
    // The mark must be on beforehand, otherwise its survival below would prove nothing.
    ASSERT_TRUE (knob->selectedMark);
    // Starting in the middle of the range leaves room for the drag to move the value.
    knob->setValue (0.5, juce::dontSendNotification);

    GuiHarness::DesktopWindow window (*knob);
    const auto centre = knob->getLocalBounds().getCentre();

    GuiHarness::click (*knob, centre);
    GuiHarness::drag (*knob, centre, centre.translated (0, -40));

    EXPECT_TRUE (knob->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "cutoff" }));
    EXPECT_GT (knob->getValue(), 0.5) << "the drag still turns the knob";
}

TEST_F (MySliderInWindow, CtrlDragMarksAndStillTurns)
{
    _velunSynthAudioProcessor processor;
    auto knob = makeKnob (processor, "q");
    knob->setValue (0.5, juce::dontSendNotification);

    GuiHarness::DesktopWindow window (*knob);
    const auto centre = knob->getLocalBounds().getCentre();
    GuiHarness::drag (*knob, centre, centre.translated (0, -40), ctrl);

    EXPECT_TRUE (knob->selectedMark);
    // The name appears exactly once, so the whole drag counts as one Ctrl-click and its movements
    // do not toggle the mark again.
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "q" }));
    // Asks for a change but not for a direction or amount, since by default Ctrl switches a JUCE
    // slider to velocity mode, where the speed of the drag matters.
    EXPECT_NE (knob->getValue(), 0.5);
}

//==============================================================================
TEST (MySlider, PicksUpItsMarkFromItsNameAndNeverDropsItThere)
{
    _velunSynthAudioProcessor processor;
    processor.randomizeExclusions = listOf ({ "ring", "Cutoff" });

    EXPECT_TRUE (makeKnob (processor, "ring")->selectedMark);
    EXPECT_FALSE (makeKnob (processor, "cutoff")->selectedMark) << "names compare case-sensitively";
    EXPECT_FALSE (makeKnob (processor, "fm")->selectedMark);

    auto knob = makeKnob (processor, "ring");
    // "fm" is not listed, so this is a rename from a listed name to an unlisted one. The lookup
    // can set the mark but does not take it back.
    knob->setName ("fm");
    EXPECT_TRUE (knob->selectedMark) << "a new name never clears the mark";
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "ring", "Cutoff" }));
}

TEST (MySlider, ClearSelectionIfListed)
{
    _velunSynthAudioProcessor processor;
    // "ring" is listed twice on purpose, to show how many entries one call removes.
    processor.randomizeExclusions = listOf ({ "fm", "ring", "gliss", "ring" });

    auto ring = makeKnob (processor, "ring");
    auto gliss = makeKnob (processor, "gliss");
    ASSERT_TRUE (ring->selectedMark);

    // The argument holds the names to clear. This knob's own name is not among them, so neither
    // its mark nor the processor's list changes.
    ring->clearSelectionIfListed ({ "fm", "gliss" });
    EXPECT_TRUE (ring->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "fm", "ring", "gliss", "ring" }));

    // The mark goes off although the second "ring" stays listed, so mark and list can disagree
    // after this call when a name was listed twice.
    ring->clearSelectionIfListed ({ "ring" });
    EXPECT_FALSE (ring->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "fm", "gliss", "ring" })) << "one occurrence per call";

    gliss->clearSelectionIfListed ({});
    EXPECT_TRUE (gliss->selectedMark);
}

TEST (MySlider, SetParameterSelectionEditsTheList)
{
    _velunSynthAudioProcessor processor;
    processor.randomizeExclusions = listOf ({ "a", "b", "a", "c" });

    // False removes the first matching entry, true appends one. The calls build on each other, so
    // each expected list starts from the one before.
    setParameterSelection (&processor, "a", false);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "b", "a", "c" })) << "the first one goes, the order stays";

    setParameterSelection (&processor, "zz", false);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "b", "a", "c" }));

    setParameterSelection (&processor, "c", true);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "b", "a", "c", "c" })) << "appended even when present";

    // Upper-case "A" does not match "a", so nothing is removed.
    setParameterSelection (&processor, "A", false);
    EXPECT_EQ (processor.randomizeExclusions, listOf ({ "b", "a", "c", "c" }));
}

TEST (MySlider, MarkedKnobShowsAPinkBarAndAGreyFrame)
{
    _velunSynthAudioProcessor processor;
    BlankKnobLook look;
    auto knob = makeKnob (processor, "cutoff");
    knob->setLookAndFeel (&look);
    knob->setSize (80, 50);

    const auto unmarked = GuiHarness::render (*knob);
    // The field is set directly and the processor's list stays empty, which shows that painting
    // depends on the field alone.
    knob->selectedMark = true;
    const auto marked = GuiHarness::render (*knob);
    // Detached once both images exist, so the knob does not keep a look it no longer needs.
    knob->setLookAndFeel (nullptr);

    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ (unmarked.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    const auto grey = juce::Colour (0xff808080);

    // The points on the bottom row are at x 5 and 75, clear of the bar between 20 and 59, so they
    // show the frame by itself.
    for (const auto& edge : { juce::Point<int> (0, 25), juce::Point<int> (79, 25), juce::Point<int> (40, 0),
                              juce::Point<int> (5, 49), juce::Point<int> (75, 49) })
        EXPECT_EQ (marked.getPixelAt (edge.x, edge.y), grey) << edge.toString();

    // The bar: x 20 to 59, y 40 to 49, fading in towards hot pink at the bottom.
    const auto nearBottom = marked.getPixelAt (40, 48);
    // Row 48 is the last bar row above the frame's bottom line at row 49, so it shows the
    // strongest pink without any grey.
    EXPECT_GT (nearBottom.getAlpha(), 200);
    EXPECT_GT (nearBottom.getRed(), 240);
    EXPECT_NEAR (nearBottom.getGreen(), 0x69, 20);
    EXPECT_NEAR (nearBottom.getBlue(), 0xb4, 20);
    // Rows 40, 45 and 48 must grow strictly in opacity, which a bar filled with one flat colour
    // would not do.
    EXPECT_LT (marked.getPixelAt (40, 40).getAlpha(), marked.getPixelAt (40, 45).getAlpha());
    EXPECT_LT (marked.getPixelAt (40, 45).getAlpha(), nearBottom.getAlpha());

    // Columns 19 and 60 lie directly beside the bar, so a bar one pixel too wide on either side
    // would be caught.
    EXPECT_EQ (marked.getPixelAt (19, 45).getAlpha(), 0) << "left of the bar";
    EXPECT_EQ (marked.getPixelAt (60, 45).getAlpha(), 0) << "right of the bar";
    EXPECT_EQ (marked.getPixelAt (40, 38).getAlpha(), 0) << "above the bar";
    EXPECT_EQ (marked.getPixelAt (40, 25).getAlpha(), 0) << "inside the frame";
}
