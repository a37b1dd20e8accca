// The editor's layout, size limits and settings, without a window.

#include "helpers/EditorTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    using Bounds = juce::Rectangle<int>;

    // One row of a layout table. The component pointer is borrowed from the editor, so a table
    // must not outlive the editor it was built from. The bounds are relative to the component's
    // parent, as getBounds() returns them.
    struct ExpectedBounds
    {
        const char* what;
        juce::Component* component;
        Bounds bounds;
    };

    /** Row-by-row positions of one layer's groups: x and width of each, then the row's y and height. */
    void addLayerRow (std::vector<ExpectedBounds>& cases, _velunSynthAudioProcessorEditor& e, int layer,
                      const std::array<int, 5>& xs, const std::array<int, 5>& widths, int y, int height)
    {
        // The order here fixes the columns: xs[i] and widths[i] belong to groups[i] and names[i],
        // so the arrays must be reordered together. A group that was not created goes in as a null
        // pointer, and expectLayout reports it.
        juce::Component* groups[] { e.oscGroups[layer].get(), e.ampEnvelopeGroups[layer].get(),
                                    e.filterGroups[layer].get(), e.filterEnvelopeGroups[layer].get(),
                                    e.lfoTabs[layer].get() };
        const char* names[] { "Osc", "ASDR Amp", "filter", "ASDR Filter", "LFO tabs" };

        for (size_t i = 0; i < 5; ++i)
            cases.push_back ({ names[i], groups[i], { xs[i], y, widths[i], height } });
    }

    // Same column order as addLayerRow, but one row of views serves both layers. Each view is one
    // pixel in from its column on either side: the 225 wide column at x 0 holds a view at x 1 that
    // is 223 wide.
    void addDisplayRow (std::vector<ExpectedBounds>& cases, _velunSynthAudioProcessorEditor& e,
                        const std::array<int, 5>& xs, const std::array<int, 5>& widths, int y, int height)
    {
        juce::Component* views[] { &e.oscWaveView, &e.ampEnvelopeView, &e.filterCurveView,
                                   &e.filterEnvelopeView, &e.lfoWaveView };
        const char* names[] { "oscillator waves", "amp envelopes", "filter curves", "filter envelopes", "LFO waves" };

        for (size_t i = 0; i < 5; ++i)
            cases.push_back ({ names[i], views[i], { xs[i], y, widths[i], height } });
    }

    // The table for 1150 x 600. The bottom row fills the width exactly: 225 + 330 + 330 + 30 + 235
    // = 1150. The keyboard ends at 478 + 117 = 595, five pixels above the bottom, while the
    // effect-mix strip reaches it at 513 + 87 = 600.
    std::vector<ExpectedBounds> referenceLayout (_velunSynthAudioProcessorEditor& e)
    {
        std::vector<ExpectedBounds> cases
        {
            { "Donate link",       &e.donateLink,            { 0, 0, 80, 30 } },
            { "title",             &e.titleLabel,            { 80, 0, 800, 30 } },
            { "Select Colour",     &e.selectColourButton,    { 882, 4, 116, 22 } },
            { "brightness strip",  &e.colourPanel,           { 1002, 4, 146, 22 } },
            { "Algorithms",        e.algorithmsGroup.get(),  { 0, 361, 225, 117 } },
            { "spectrum",          e.spectrum.get(),         { 225, 361, 330, 117 } },
            { "oscilloscope",      &e.visualiser,            { 555, 361, 330, 117 } },
            { "level meter",       &e.levelMeter,            { 885, 361, 30, 117 } },
            { "preset panel",      e.presetPanel.get(),      { 915, 361, 235, 152 } },
            { "keyboard",          &e.keyboard,              { 0, 478, 915, 117 } },
            { "effect-mix strip",  &e.effectMixStrip,        { 915, 513, 235, 87 } },
        };

        // The rows stack with a one-pixel gap around the displays: layer 0 ends at 30 + 117 = 147,
        // the displays run from 148 to 243, and layer 1 runs from 244 to 361, where the bottom row
        // starts. A changed row height moves everything below it.
        addLayerRow (cases, e, 0, { 0, 225, 495, 670, 940 }, { 225, 270, 175, 270, 210 }, 30, 117);
        addDisplayRow (cases, e, { 1, 226, 496, 671, 941 }, { 223, 268, 173, 268, 208 }, 148, 95);
        addLayerRow (cases, e, 1, { 0, 225, 495, 670, 940 }, { 225, 270, 175, 270, 210 }, 244, 117);
        return cases;
    }

    // The table for 920 x 480. It is written out because it is not the reference table times 0.8:
    // the filter column is 148 wide, not 0.8 * 175 = 140, and the LFO column is 160, not 168.
    // Heights differ too: 0.8 * 117 = 93.6 appears as 93.
    std::vector<ExpectedBounds> minimumLayout (_velunSynthAudioProcessorEditor& e)
    {
        // The top bar's right-hand parts keep their unscaled 150 and 120, less their margins.
        std::vector<ExpectedBounds> cases
        {
            { "Donate link",       &e.donateLink,            { 0, 0, 64, 24 } },
            { "title",             &e.titleLabel,            { 64, 0, 586, 24 } },
            { "Select Colour",     &e.selectColourButton,    { 652, 4, 116, 16 } },
            { "brightness strip",  &e.colourPanel,           { 772, 4, 146, 16 } },
            { "Algorithms",        e.algorithmsGroup.get(),  { 0, 287, 180, 93 } },
            { "spectrum",          e.spectrum.get(),         { 180, 287, 264, 93 } },
            { "oscilloscope",      &e.visualiser,            { 444, 287, 264, 93 } },
            { "level meter",       &e.levelMeter,            { 708, 287, 24, 93 } },
            { "preset panel",      e.presetPanel.get(),      { 732, 287, 188, 120 } },
            { "keyboard",          &e.keyboard,              { 0, 380, 732, 93 } },
            { "effect-mix strip",  &e.effectMixStrip,        { 732, 407, 188, 73 } },
        };

        // The columns still fill the width, since the last one starts at 760 and is 160 wide,
        // giving 920. The rows end at 117, 193 and 287, again with one pixel on either side of the
        // displays.
        addLayerRow (cases, e, 0, { 0, 180, 396, 544, 760 }, { 180, 216, 148, 216, 160 }, 24, 93);
        addDisplayRow (cases, e, { 1, 181, 397, 545, 761 }, { 178, 214, 146, 214, 158 }, 118, 75);
        addLayerRow (cases, e, 1, { 0, 180, 396, 544, 760 }, { 180, 216, 148, 216, 160 }, 194, 93);
        return cases;
    }

    // Compares each component with its row. A wrong rectangle is only an EXPECT failure, so one
    // run lists them together. A null component ends this function at once, but not the test that
    // called it.
    void expectLayout (const std::vector<ExpectedBounds>& cases)
    {
        for (const auto& c : cases)
        {
            // Adds the row's name to failure messages, which would otherwise show only two
            // rectangles.
            SCOPED_TRACE (c.what);
            ASSERT_NE (c.component, nullptr);
            EXPECT_EQ (c.component->getBounds(), c.bounds);
        }
    }

    // The tolerance of one pixel is needed because width and height are both whole numbers. For
    // 1000 x 522 the exact width is 1000.5, and for 1120 x 584 it is 1119.33, which rounds to
    // 1119; both sizes pass.
    bool isOnAspect (int width, int height)
    {
        // A whole-pixel size is on the aspect when its width is the rounded height * 1150 / 600.
        return std::abs (width - juce::roundToInt (height * 1150.0 / 600.0)) <= 1;
    }

    // Reads one stored property from the named settings child. A missing property comes back as a
    // void var, which casts to 0, so the size checks fail on it instead of passing by accident.
    juce::var settingOf (_velunSynthAudioProcessor& processor, const char* child, const char* key)
    {
        return TestHelpers::findSettings (processor, child).getProperty (key);
    }
}

//==============================================================================
TEST (EditorLayout, ReferenceSizeMatchesTheTable)
{
    // Declared before the editor so that it is destroyed after it. The other tests here keep the
    // same order.
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);

    // The size is asserted first because the table means nothing at another size; a wrong size
    // stops the test before it prints a failure for each row.
    ASSERT_EQ (editor->getBounds().getWidth(), 1150);
    ASSERT_EQ (editor->getBounds().getHeight(), 600);
    EXPECT_EQ (editor->knobUnit, 45);
    EXPECT_FLOAT_EQ (editor->getLayoutScale(), 1.0f);
    expectLayout (referenceLayout (*editor));
}

TEST (EditorLayout, MinimumSizeMatchesTheTable)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    // setSize() runs the layout before it returns, so the checks can follow directly without a
    // message loop. The scale is 920 / 1150 = 480 / 600 = 0.8, and the knob unit follows it: 45 *
    // 0.8 = 36.
    editor->setSize (920, 480);

    EXPECT_EQ (editor->knobUnit, 36);
    EXPECT_FLOAT_EQ (editor->getLayoutScale(), 0.8f);
    expectLayout (minimumLayout (*editor));

    // Back at full size the layout is the reference one again: nothing is left over.
    editor->setSize (1150, 600);
    expectLayout (referenceLayout (*editor));
}

// The three groups exist as visible children of the editor, so their empty bounds are the only
// thing checked here that keeps them off the screen. Code that gives them a size would make them
// appear over the rest of the layout.
TEST (EditorLayout, SynthEffectGroupsTakeNoSpace)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);

    for (auto* group : std::initializer_list<juce::Component*> { editor->delayGroup.get(), editor->reverbGroup.get(),
                                                                 editor->chorusGroup.get() })
    {
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getParentComponent(), editor.editor.get());
        EXPECT_TRUE (group->isVisible());
        EXPECT_TRUE (group->getBounds().isEmpty());
    }
}

TEST (EditorLayout, TwoEditorsKeepTheirOwnScale)
{
    // Two processors, each with its own editor. Both editors open at scale 1, and only the second
    // is then made smaller, so the process-wide scale and the first editor's own scale differ from
    // here on.
    _velunSynthAudioProcessor first, second;
    TestHelpers::OpenEditor large (first);
    TestHelpers::OpenEditor small (second);
    small->setSize (920, 480);

    // The process-wide value follows the editor laid out last ...
    EXPECT_FLOAT_EQ (guiScale, 0.8f);

    // ... but each editor's views read their own editor's scale.
    EXPECT_FLOAT_EQ (layoutScaleFor (*large->oscGroups[0]), 1.0f);
    EXPECT_FLOAT_EQ (layoutScaleFor (*large->lfoTabs[1]), 1.0f);
    EXPECT_FLOAT_EQ (layoutScaleFor (*small->oscGroups[0]), 0.8f);

    // A view outside any editor has only the process-wide value.
    juce::Component loose;
    // This component has no parent, so there is no editor above it whose scale could be used, and
    // the 0.8 left by the small editor is the answer.
    EXPECT_FLOAT_EQ (layoutScaleFor (loose), 0.8f);

    // Laying out the small one again leaves the large one's layout alone.
    small->setSize (1000, 522);
    // The large editor has not been resized since it opened, so this fails if laying out the small
    // one moves any component in the large one's table.
    expectLayout (referenceLayout (*large));
}

//==============================================================================
TEST (EditorSettings, FirstOpenUsesTheDefaultsAndCreatesBothChildren)
{
    _velunSynthAudioProcessor processor;
    // Without these two checks the test could pass on restored settings instead of defaults. Both
    // children must be absent before the editor opens and present afterwards.
    ASSERT_FALSE (TestHelpers::findSettings (processor, "lastSizeMainWindow").isValid());
    ASSERT_FALSE (TestHelpers::findSettings (processor, "lastSizeEffectWindow").isValid());

    mainColour = juce::Colours::red;   // left over from another editor in the process
    TestHelpers::OpenEditor editor (processor);

    EXPECT_EQ (editor->getWidth(), 1150);
    EXPECT_EQ (editor->getHeight(), 600);
    // The colours are process-wide variables, so opening the editor has to overwrite the red set
    // above. The gradient colour is white with alpha 0x33, which is 51, or 0.2 of 255.
    EXPECT_EQ (mainColour.getARGB(), 0xff0a0a0au);
    EXPECT_EQ (tabColour.getARGB(), 0xff0a0a0au);
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33ffffffu);

    EXPECT_TRUE (TestHelpers::findSettings (processor, "lastSizeMainWindow").isValid());
    EXPECT_TRUE (TestHelpers::findSettings (processor, "lastSizeEffectWindow").isValid());
    EXPECT_EQ ((int) settingOf (processor, "lastSizeMainWindow", "width"), 1150);
    EXPECT_EQ ((int) settingOf (processor, "lastSizeMainWindow", "height"), 600);
}

// Takes the settings through a full round trip: one editor writes them into its processor's state,
// the state is copied to a second processor, and an editor on that one must bring them back.
TEST (EditorSettings, SizeColourAndBrightnessTravelWithTheHostState)
{
    _velunSynthAudioProcessor original;

    {
        // The inner block destroys this editor before the state is copied, so the values must
        // already be in the processor by then.
        TestHelpers::OpenEditor editor (original);
        editor->setSize (1000, 522);

        // What the colour selector reports, and a brightness of 0.4 from the strip.
        juce::ColourSelector selector (juce::ColourSelector::showAlphaChannel);
        // The arguments are red, green, blue and alpha. The alpha of 0x80 is there to be lost: the
        // colour comes back as 0xff804020, fully opaque.
        selector.setCurrentColour (juce::Colour ((juce::uint8) 0x80, (juce::uint8) 0x40, (juce::uint8) 0x20, (juce::uint8) 0x80));
        // Called directly because a change message from the selector would otherwise arrive only
        // when the message loop runs, and this test runs none.
        editor->changeListenerCallback (&selector);
        backgroundGradientColour = juce::Colour::fromFloatRGBA (0.4f, 0.4f, 0.4f, 0.2f);
        storeColourSettings (original);
    }

    // Another editor elsewhere in the process changes the shared values meanwhile.
    mainColour = juce::Colours::blue;
    // With both shared colours overwritten, the checks below can pass only if the new editor takes
    // its colours from the copied state.
    backgroundGradientColour = juce::Colours::black;

    _velunSynthAudioProcessor restored;
    TestHelpers::copyState (original, restored);
    TestHelpers::OpenEditor editor (restored);

    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 522);
    EXPECT_EQ (mainColour.getARGB(), 0xff804020u) << "only red, green and blue are kept";
    EXPECT_EQ (tabColour, mainColour);
    EXPECT_EQ (backgroundGradientColour.getARGB(), juce::Colour::fromFloatRGBA (0.4f, 0.4f, 0.4f, 0.2f).getARGB());
    // 0.4 is exactly 102 / 255, so it survives being held as an 8-bit channel. A value between two
    // byte steps could miss this tolerance.
    EXPECT_NEAR ((double) settingOf (restored, "lastSizeEffectWindow", "myFromDrawBackgroundColour"), 0.4, 1.0e-6);
}

// Stored components larger than a byte are cut, not clamped: 0x1ff becomes 0xff and 0x234 becomes
// 0x34, which with 7 makes 0xffff3407. The brightness is treated differently, as 3.5 is limited to
// 1.
TEST (EditorSettings, StoredColourComponentsKeepTheirLowByte)
{
    _velunSynthAudioProcessor processor;
    // The child is created before the editor opens, so the editor finds stored values and does not
    // fall back on its defaults.
    auto settings = processor.valueTreeState.state.getOrCreateChildWithName ("lastSizeEffectWindow", nullptr);
    settings.setProperty ("colourMainR", 0x1ff, nullptr);
    settings.setProperty ("colourMainG", 0x234, nullptr);
    settings.setProperty ("colourMainB", 7, nullptr);
    settings.setProperty ("myFromDrawBackgroundColour", 3.5, nullptr);

    TestHelpers::OpenEditor editor (processor);
    EXPECT_EQ (mainColour.getARGB(), 0xffff3407u);
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33ffffffu) << "a brightness above 1 gives white";
}

TEST (EditorSettings, RestoredSizeIsBroughtWithinTheLimits)
{
    // A width and height of -1 mean that no exact result is fixed for that stored size; only the
    // general checks at the end of the loop apply.
    struct Case { int storedWidth, storedHeight, width, height; };

    const Case cases[]
    {
        { 2000, 1000, 1150, 600 },
        { 400, 200, 920, 480 },
        { 1150, 600, 1150, 600 },
        { 920, 480, 920, 480 },
        { 1000, 1000, -1, -1 },   // off the aspect: any size within the limits and on it
        { 1100, 480, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));

        // Each case uses two new processors: one holds the raw size, the other receives it through
        // the copied state. Nothing from an earlier case can affect the size that is restored.
        _velunSynthAudioProcessor stored;
        auto settings = stored.valueTreeState.state.getOrCreateChildWithName ("lastSizeMainWindow", nullptr);
        settings.setProperty ("width", c.storedWidth, nullptr);
        settings.setProperty ("height", c.storedHeight, nullptr);

        _velunSynthAudioProcessor processor;
        TestHelpers::copyState (stored, processor);
        TestHelpers::OpenEditor editor (processor);

        const auto w = editor->getWidth();
        const auto h = editor->getHeight();

        if (c.width > 0)
        {
            EXPECT_EQ (w, c.width);
            EXPECT_EQ (h, c.height);
        }

        // The helper accepts 0 and the upper limit, so these two lines allow widths from 920 to
        // 1150 and heights from 480 to 600, ends included.
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (w - 920, 230)) << w;
        EXPECT_TRUE (juce::isPositiveAndNotGreaterThan (h - 480, 120)) << h;
        EXPECT_TRUE (isOnAspect (w, h)) << w << " x " << h;

        // The constrained size is what the state now holds.
        EXPECT_EQ ((int) settingOf (processor, "lastSizeMainWindow", "width"), w);
        // The stored values must be replaced when a size is corrected. For 2000 x 1000 the state
        // has to end up holding 1150 x 600.
        EXPECT_EQ ((int) settingOf (processor, "lastSizeMainWindow", "height"), h);
    }
}

TEST (EditorSettings, EditorIsResizableByHostAndCorner)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);

    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 920);
    EXPECT_EQ (constrainer->getMinimumHeight(), 480);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1150);
    EXPECT_EQ (constrainer->getMaximumHeight(), 600);
    // The minimum and maximum sizes have this same ratio, 920 / 480 = 1150 / 600, so the aspect
    // can be kept right up to both limits. Changing one limit alone would break that.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1150.0 / 600.0);

    // Counts the resize corners among the editor's direct children. A second one, or none, fails
    // the test.
    int corners = 0;

    for (auto* child : editor->getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
            ++corners;

    EXPECT_EQ (corners, 1);
}

//==============================================================================
TEST (EditorTitle, TextColourAndJustification)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);

    // Ten groups of three characters and one closing space make 31. The length is checked below
    // because a lost space is hard to see in the source.
    const juce::String dashes = " -  -  -  -  -  -  -  -  -  -  ";
    const auto text = editor->titleLabel.getText();

    EXPECT_EQ (dashes.length(), 31);
    EXPECT_EQ (text, "< " + dashes + "V  E  L  U  N  S  Y  N  T  H    V 3 " + dashes + " >");
    // The parts add up as 2 + 31 + 36 + 31 + 2 = 102, where 36 is the spaced-out name with its
    // version and trailing space.
    EXPECT_EQ (text.length(), 102);
    EXPECT_EQ (editor->titleLabel.findColour (juce::Label::textColourId).getARGB(), 0xff00ffffu);
    EXPECT_EQ (editor->titleLabel.getJustificationType(), juce::Justification::centred);
}

TEST (EditorTopBar, SelectColourButtonAndDonateLink)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    auto& button = editor->selectColourButton;

    EXPECT_EQ (button.getButtonText(), "Select Colour");
    // Colours are written as ARGB. The button swaps its scheme when it is on: orange text over
    // black at a quarter opacity becomes black text over solid orange.
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffa500u);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId).getARGB(), 0xff000000u);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId).getARGB(), 0x40000000u);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xffffa500u);

    EXPECT_EQ (editor->donateLink.getButtonText(), "Donate");
    // Passing false leaves any query parameters out of the text, and only the start of the address
    // is compared.
    const auto address = editor->donateLink.getURL().toString (false);
    EXPECT_TRUE (address.startsWith ("https://velun.example/")) << address;
}

//==============================================================================
TEST (EditorDonateLink, FlashesYellowForFiftyMillisecondsEveryNinetySeconds)
{
    // The test never waits. It adds up the timer's intervals itself and calls the callback by
    // hand, so more than four minutes of flashing are checked at once.
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);

    const auto yellow = juce::Colour (0xffffff00);
    const auto normal = editor->findColour (juce::HyperlinkButton::textColourId);
    // If the normal colour were yellow, the comparisons in the loop could not tell a flash from
    // its absence.
    ASSERT_NE (normal, yellow);
    ASSERT_EQ (editor->getTimerInterval(), 5000);

    // Each tick happens when the interval set by the previous one has run out.
    struct Tick { int atMs; bool yellow; };
    // The first tick only moves the timer from 5 to 90 seconds. After that a flash starts every 90
    // 000 + 50 ms: 95000, 185050, 275100.
    const Tick expected[]
    {
        { 5000, false }, { 95000, true }, { 95050, false }, { 185050, true }, { 185100, false }, { 275100, true },
    };

    int now = 0;

    for (const auto& tick : expected)
    {
        // The interval has to be read before the callback runs, because the callback sets the next
        // one.
        now += editor->getTimerInterval();
        SCOPED_TRACE (now);
        editor->timerCallback();

        EXPECT_EQ (now, tick.atMs);
        EXPECT_EQ (editor->donateLink.findColour (juce::HyperlinkButton::textColourId), tick.yellow ? yellow : normal);
        EXPECT_EQ (editor->getTimerInterval(), tick.yellow ? 50 : 90000);
    }
}
