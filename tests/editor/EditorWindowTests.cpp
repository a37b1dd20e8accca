// The editor in a real window: resizing by its corner and by the window system, the brightness
// strip and the colour selector driven with mouse events, and snapshots of what it draws.

#include "helpers/EditorTestHelpers.h"
#include "helpers/GuiHarness.h"

#include <gtest/gtest.h>

namespace
{
    // Both limits are inclusive. The aspect is checked to within one pixel, since a whole-number
    // width and height can rarely match 1150 / 600 exactly.
    bool isWithinLimitsAndOnAspect (juce::Component& editor)
    {
        const auto w = editor.getWidth();
        const auto h = editor.getHeight();
        return w >= 920 && w <= 1150 && h >= 480 && h <= 600
            && std::abs (w - juce::roundToInt (h * 1150.0 / 600.0)) <= 1;
    }

    // Looks only at the editor's direct children and returns the first corner found, or null. The
    // editor keeps ownership.
    juce::ResizableCornerComponent* findCorner (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*> (child))
                return corner;

        return nullptr;
    }

    /** The fraction of an image's pixels near `colour`. */
    double shareOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        // Counts a pixel when red, green and blue each differ by less than 24; alpha is ignored.
        // The area is in image coordinates and should lie inside the image, because a pixel read
        // from outside it comes back as transparent black and would count as near black.
        int near = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);

                if (std::abs (p.getRed() - colour.getRed()) < 24 && std::abs (p.getGreen() - colour.getGreen()) < 24
                     && std::abs (p.getBlue() - colour.getBlue()) < 24)
                    ++near;
            }

        // The divisor is at least 1, so an empty area gives 0 and not a division by zero.
        return (double) near / (double) juce::jmax (1, area.getWidth() * area.getHeight());
    }

    class EditorInWindow  : public ::testing::Test
    {
    protected:
        // A skip in SetUp() also keeps the test body from running, so the tests below can take a
        // display for granted.
        void SetUp() override
        {
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";
        }
    };
}

//==============================================================================
TEST_F (EditorInWindow, CornerDragKeepsTheLimitsAndTheAspect)
{
    // The order of these three matters: they are destroyed in reverse, so the window goes first,
    // then the editor, then the processor.
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    struct Drag { int dx, dy; int width, height; };
    // Each drag starts from the size the previous one left, so the rows cannot be reordered. The
    // last one starts at 1150 x 600: the width becomes 1120, and 1120 * 600 / 1150 = 584.3 gives
    // the height of 584.
    const Drag drags[]
    {
        { -100, -40, -1, -1 },    // smaller, any size on the aspect
        { -600, -400, 920, 480 }, // far below the minimum
        { 50, 0, -1, -1 },        // wider only
        { 800, 800, 1150, 600 },  // far above the maximum
        { -30, -30, 1120, 584 },  // the height follows the width that the drag gives
    };

    for (const auto& drag : drags)
    {
        SCOPED_TRACE (juce::String (drag.dx) + ", " + juce::String (drag.dy));
        auto* corner = findCorner (*editor);
        ASSERT_NE (corner, nullptr);
        ASSERT_TRUE (corner->isVisible());

        const auto before = editor->getBounds();
        // The corner moves with every resize, so its centre is worked out again for each drag, in
        // the editor's coordinates.
        const auto from = GuiHarness::centreOf (*corner, *editor);
        GuiHarness::drag (*editor, from, from + juce::Point<int> (drag.dx, drag.dy));

        EXPECT_TRUE (isWithinLimitsAndOnAspect (*editor)) << editor->getWidth() << " x " << editor->getHeight();

        if (drag.width > 0)
        {
            EXPECT_EQ (editor->getWidth(), drag.width);
            EXPECT_EQ (editor->getHeight(), drag.height);
        }
        else
        {
            // No exact size is fixed for these drags, but the width must change; otherwise a drag
            // that did nothing would pass.
            EXPECT_NE (editor->getBounds().getWidth(), before.getWidth());
        }

        // The layout followed, and the state holds the new size.
        EXPECT_EQ (editor->effectMixStrip.getRight(), editor->getWidth());
        // The strip sits in the bottom right corner of the layout, so its edges match the editor's
        // only if the layout was run for the new size.
        EXPECT_EQ (editor->effectMixStrip.getBottom(), editor->getHeight());
        const auto settings = TestHelpers::findSettings (processor, "lastSizeMainWindow");
        EXPECT_EQ ((int) settings.getProperty ("width"), editor->getWidth());
        EXPECT_EQ ((int) settings.getProperty ("height"), editor->getHeight());
    }
}

TEST_F (EditorInWindow, WindowSystemResizeIsBroughtBackWithinTheLimits)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    struct Resize { int width, height; int expectedWidth, expectedHeight; };
    // These rows also depend on their order. "Only the width changed" is true of 1000 x 480
    // because the row before left the height at 480, and 1000 * 600 / 1150 = 521.7 gives 522. The
    // next row changes only that height, to 600, which leads to a width of 1150.
    const Resize resizes[]
    {
        { 920, 480, 920, 480 },     // on the aspect: taken as it is
        { 1000, 480, 1000, 522 },   // only the width changed: the height follows it
        { 1000, 600, 1150, 600 },   // only the height changed: the width follows it
        { 700, 300, 920, 480 },     // below the minimum
        { 2400, 1000, 1150, 600 },  // above the maximum
        { 1100, 900, -1, -1 },      // both changed, off the aspect
    };

    for (const auto& resize : resizes)
    {
        SCOPED_TRACE (juce::String (resize.width) + " x " + juce::String (resize.height));
        GuiHarness::resizeThroughPeer (*editor, resize.width, resize.height);

        EXPECT_TRUE (isWithinLimitsAndOnAspect (*editor)) << editor->getWidth() << " x " << editor->getHeight();

        if (resize.expectedWidth > 0)
        {
            EXPECT_EQ (editor->getWidth(), resize.expectedWidth);
            EXPECT_EQ (editor->getHeight(), resize.expectedHeight);
        }

        // The window follows the editor.
        EXPECT_EQ (editor->getPeer()->getBounds().getWidth(), editor->getWidth());
        EXPECT_EQ (editor->getPeer()->getBounds().getHeight(), editor->getHeight());
        EXPECT_EQ (editor->effectMixStrip.getRight(), editor->getWidth());
    }
}

//==============================================================================
TEST_F (EditorInWindow, BrightnessStripFollowsTheMouseAndHoldsItsEnds)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    auto& strip = editor->colourPanel;
    const auto width = strip.getWidth();
    const auto y = strip.getHeight() / 2;
    ASSERT_GT (width, 100);

    // The strip produces greys, so the red channel alone stands for the brightness, from 0 to 255.
    const auto brightnessAt = [&] { return backgroundGradientColour.getRed(); };

    // The button goes down here and stays down through the drags that follow, until the mouseUp
    // near the end.
    GuiHarness::mouseDown (strip, { 0, y });
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33000000u) << "the left edge is black";

    int previous = brightnessAt();

    // Brightness may stay level between two steps but must not fall. A strip 146 pixels wide is
    // sampled up to x = 140, which is why the right edge is tested separately afterwards.
    for (int x = 10; x <= width; x += 10)
    {
        GuiHarness::mouseDragTo (strip, { x, y });
        EXPECT_GE (brightnessAt(), previous) << x;
        previous = brightnessAt();
    }

    GuiHarness::mouseDragTo (strip, { width, y });
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33ffffffu) << "the right edge is white";

    GuiHarness::mouseDragTo (strip, { width + 60, y });
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33ffffffu) << "past the right edge";

    GuiHarness::mouseDragTo (strip, { -40, y });
    EXPECT_EQ (backgroundGradientColour.getARGB(), 0x33000000u) << "past the left edge";

    // Half way: grey, and the state holds the brightness of the last position.
    GuiHarness::mouseDragTo (strip, { width / 2, y });
    GuiHarness::mouseUp (strip, { width / 2, y });
    const auto half = backgroundGradientColour;
    // Half of 255 is 127.5, and an odd strip width shifts the middle slightly, so two steps either
    // way are accepted.
    EXPECT_NEAR (half.getRed(), 128, 2);
    EXPECT_EQ (half.getAlpha(), 0x33);

    const auto stored = (double) TestHelpers::findSettings (processor, "lastSizeEffectWindow")
                                     .getProperty ("myFromDrawBackgroundColour");
    EXPECT_NEAR (stored, half.getRed() / 255.0, 1.0e-6);

    // Reopened, the editor brings back the same brightness.
    editor.close();
    // Clears the shared colour, so the reopened editor can only get the brightness from the
    // processor's state.
    backgroundGradientColour = juce::Colours::transparentBlack;
    TestHelpers::OpenEditor reopened (processor);
    EXPECT_EQ (backgroundGradientColour, half);
}

//==============================================================================
TEST_F (EditorInWindow, ColourSelectorKeepsAlphaUntilReopened)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    // Stand-ins for the LFO pages, so that the tab colours can be seen.
    for (auto& tabs : editor->lfoTabs)
        for (auto* name : { "Amp", "Filter", "Pitch", "Sync" })
            tabs->addTab (name, juce::Colours::black, new juce::Component(), true);

    // The click is sent to the editor at the button's centre. The pump that follows gives the
    // call-out box time to open before it is looked up.
    GuiHarness::click (*editor, GuiHarness::centreOf (editor->selectColourButton, *editor));
    GuiHarness::pump (50);

    ASSERT_NE (editor->colourCallOut.getComponent(), nullptr) << "Select Colour opened no call-out box";
    auto* selector = editor->colourSelector.getComponent();
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getName(), "background");
    EXPECT_TRUE (selector->isShowing());
    EXPECT_EQ (selector->getWidth(), 300);
    EXPECT_EQ (selector->getHeight(), 400);

    const auto chosen = juce::Colour ((juce::uint8) 0x30, (juce::uint8) 0x90, (juce::uint8) 0x60, (juce::uint8) 128);
    selector->setCurrentColour (chosen);
    // The selector reports its change through the message loop, so the shared colours are compared
    // only after this pump.
    GuiHarness::pump (50);

    // While the editor stays open the chosen alpha of 128 is kept. It is lost only on the way
    // through the stored settings, as the end of the test shows.
    EXPECT_EQ (mainColour, chosen);
    EXPECT_EQ (tabColour, chosen);

    for (auto& tabs : editor->lfoTabs)
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            EXPECT_EQ (tabs->getTabBackgroundColour (i), chosen) << i;

    // Only red, green and blue are kept: the reopened editor is opaque.
    editor.close();
    GuiHarness::pump (50);
    // Red is a value the stored settings do not hold, so the check below shows that reopening
    // restored the colour and did not just find it unchanged.
    mainColour = juce::Colours::red;
    TestHelpers::OpenEditor reopened (processor);
    EXPECT_EQ (mainColour, chosen.withAlpha ((juce::uint8) 255));
    EXPECT_EQ (tabColour, mainColour);
}

TEST_F (EditorInWindow, ClosingTheEditorClosesTheColourSelector)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    // Safe pointers become null when their component is deleted. They are declared outside the
    // block so that they can still be asked after the editor and its window have gone.
    juce::Component::SafePointer<juce::CallOutBox> box;
    juce::Component::SafePointer<juce::ColourSelector> selector;

    {
        GuiHarness::DesktopWindow window (*editor);
        GuiHarness::click (*editor, GuiHarness::centreOf (editor->selectColourButton, *editor));
        GuiHarness::pump (50);

        box = editor->colourCallOut.getComponent();
        selector = editor->colourSelector.getComponent();
        ASSERT_NE (box.getComponent(), nullptr);
        ASSERT_NE (selector.getComponent(), nullptr);

        // A change made just before the host closes the editor is still on its way.
        selector->setCurrentColour (juce::Colours::green);
        // Closing happens before the message loop runs again, so the green change is still queued
        // when the editor disappears. The window is destroyed just after, at the end of the block.
        editor.close();
    }

    // At this point the box may still exist as long as it is hidden; its deletion is required only
    // after the messages below have been handled.
    EXPECT_FALSE (box != nullptr && box->isVisible()) << "the box stays on screen without its editor";

    // Whatever the selector does now reaches no editor.
    const auto before = mainColour;

    if (selector != nullptr)
        selector->setCurrentColour (juce::Colours::orange);

    // Gives the queued changes time to be delivered and the box time to be deleted. The shared
    // colour must come out as it was after closing.
    GuiHarness::pump (200);
    EXPECT_EQ (mainColour, before);
    EXPECT_EQ (box.getComponent(), nullptr) << "the box outlives its editor";
    EXPECT_EQ (selector.getComponent(), nullptr);
}

TEST_F (EditorInWindow, OpeningTheSelectorTwiceLeavesOneBox)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    editor->showColourSelector();
    GuiHarness::pump (30);
    // A safe pointer is used because the first box is expected to be deleted. A plain pointer
    // would dangle, and a new box could even be given the same address.
    juce::Component::SafePointer<juce::CallOutBox> first (editor->colourCallOut.getComponent());
    ASSERT_NE (first.getComponent(), nullptr);

    editor->showColourSelector();
    GuiHarness::pump (200);
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (editor->colourCallOut.getComponent(), nullptr);
    EXPECT_NE (editor->colourCallOut.getComponent(), first.getComponent());
}

//==============================================================================
TEST_F (EditorInWindow, SnapshotsAtBothSizes)
{
    _velunSynthAudioProcessor processor;
    TestHelpers::OpenEditor editor (processor);
    GuiHarness::DesktopWindow window (*editor);

    struct Size { int width, height; const char* name; };

    for (const auto& size : { Size { 1150, 600, "editor-1150x600" }, Size { 920, 480, "editor-920x480" } })
    {
        SCOPED_TRACE (size.name);
        GuiHarness::resizeThroughPeer (*editor, size.width, size.height);
        // Asserted because the areas measured below come from the editor's layout and must match
        // the size of the saved image.
        ASSERT_EQ (editor->getWidth(), size.width);

        const auto file = GuiHarness::snapshot (*editor, size.name);
        ASSERT_TRUE (file.existsAsFile());

        // The picture is read back from disk, so the file itself is tested. One image pixel per
        // editor pixel, checked next, is what lets component bounds serve as image areas.
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_EQ (image.getWidth(), size.width);
        ASSERT_EQ (image.getHeight(), size.height);

        // The brightness strip is dark slate grey with its orange caption; the editor behind the
        // empty views is black; the title is drawn in cyan somewhere in its bar.
        const auto strip = editor->colourPanel.getBounds();
        // The shares are low enough to leave room for text and edges. At the larger size the strip
        // has 146 * 22 = 3212 pixels, so more than 16 of them must be orange, while the level
        // meter may have at most 35 of its 3510 pixels away from black.
        EXPECT_GT (shareOfColour (image, strip, juce::Colour (0xff2f4f4f)), 0.6);
        EXPECT_GT (shareOfColour (image, strip, juce::Colour (0xffffa500)), 0.005);
        EXPECT_GT (shareOfColour (image, editor->titleLabel.getBounds(), juce::Colour (0xff00ffff)), 0.01);
        EXPECT_GT (shareOfColour (image, editor->levelMeter.getBounds(), juce::Colours::black), 0.99);
    }
}
