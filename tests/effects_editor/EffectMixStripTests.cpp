/*
 * Drives the effect mix strip with simulated mouse input and checks its layout, the parameters,
 * the undo history and the windows on the desktop. Clicks and parameter changes may take effect
 * through the message loop, so the tests pump it before reading results. Tests that need real
 * windows skip themselves without a display. Readings of the parameters before and after an action
 * show that nothing else moved. The last test deletes the editor while its effect window and a
 * menu are open.
 */
#include "EffectEditorTestHelpers.h"
#include "editor/PluginEditor.h"
#include "effects_editor/ControlPanel2.h"

#include <gtest/gtest.h>

using namespace EffectEditorTestHelpers;
using namespace TestHelpers;

namespace
{
    const juce::String mixId { "EFFECTDRYWET" };

    /** The top-level "Effect Network" windows on the desktop now. */
    std::vector<MainWindow*> effectWindowsOnDesktop()
    {
        std::vector<MainWindow*> windows;
        auto& desktop = juce::Desktop::getInstance();

        // The desktop lists top-level components of several kinds, so the cast picks out the
        // effect windows.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<MainWindow*> (desktop.getComponent (i)))
                windows.push_back (window);

        return windows;
    }
}

TEST (EffectMixStrip, LaysOutLabelSliderAndButtonInThirds)
{
    _velunSynthAudioProcessor processor;
    ControlPanel2 strip (processor);
    strip.setSize (200, 60);

    EXPECT_EQ (strip.mixLabel.getBounds(), juce::Rectangle<int> (0, 4, 200, 10));
    EXPECT_EQ (strip.mixSlider.getBounds(), juce::Rectangle<int> (10, 12, 180, 16));
    EXPECT_EQ (strip.routingButton.getBounds(), juce::Rectangle<int> (30, 30, 140, 20));
    EXPECT_EQ (strip.mixLabel.getText(), juce::String ("DRY           EFFECT MIX           WET"));
    EXPECT_EQ (strip.routingButton.getButtonText(), juce::String ("EffectsRouting"));
}

TEST (EffectMixStrip, DraggingTheMixSliderWritesTheMixAndUndoes)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    ControlPanel2 strip (processor);
    strip.setSize (300, 90);
    GuiHarness::DesktopWindow window (strip);

    ASSERT_EQ (getParameter (processor, mixId), 1.0f);
    // Leaves the drag as the one thing to undo, so the single undo below has to take back all of
    // it.
    processor.undoManager.clearUndoHistory();

    const auto before = allParameterValues (processor);
    const auto slider = strip.mixSlider.getBounds();
    // The mix starts at 1, so the drag begins at the slider's right end. Ending at the centre
    // gives about 0.5, and the wide bounds below allow for where the thumb is held.
    GuiHarness::drag (strip, { slider.getRight() - 4, slider.getCentreY() }, { slider.getCentreX(), slider.getCentreY() });
    GuiHarness::pump (100);   // the parameter state records the change on its timer

    EXPECT_EQ (changedParameters (before, allParameterValues (processor)), ids ({ mixId }));
    const auto moved = getParameter (processor, mixId);
    EXPECT_GT (moved, 0.3f);
    EXPECT_LT (moved, 0.7f);

    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undoManager.undo();
    GuiHarness::pump (50);
    EXPECT_EQ (getParameter (processor, mixId), 1.0f);
    EXPECT_EQ (strip.mixSlider.getValue(), 1.0);

    // A host change moves the slider.
    setParameter (processor, mixId, 0.25f);
    GuiHarness::pump (50);
    EXPECT_NEAR (strip.mixSlider.getValue(), 0.25, 1.0e-6);
}

TEST (EffectMixStrip, EffectsRoutingShowsTheWindowAtFortyFortyAndHidesIt)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    ControlPanel2 strip (processor);
    strip.setSize (200, 90);
    GuiHarness::DesktopWindow window (strip);
    // The effect window opens at (40, 40) and is 1000 x 600 by default, so it ends at x 1040.
    strip.setTopLeftPosition (1060, 700);   // clear of the window it opens
    GuiHarness::pump (50);

    // The window exists, hidden, before the first click. The same object is then shown and hidden,
    // so this reference serves the whole test.
    auto& effectWindow = *strip.effectWindow;
    EXPECT_FALSE (effectWindow.isVisible());
    EXPECT_EQ (effectWindow.getName(), juce::String ("Effect Network"));

    const auto button = GuiHarness::centreOf (strip.routingButton, strip);

    GuiHarness::click (strip, button);
    GuiHarness::pump (50);
    EXPECT_TRUE (effectWindow.isVisible());
    EXPECT_TRUE (effectWindow.isOnDesktop());
    EXPECT_EQ (effectWindow.getScreenPosition(), juce::Point<int> (40, 40));
    EXPECT_TRUE (strip.routingButton.getToggleState());

    GuiHarness::click (strip, button);
    GuiHarness::pump (50);
    EXPECT_FALSE (effectWindow.isVisible());
    EXPECT_FALSE (strip.routingButton.getToggleState());
}

TEST (EffectMixStrip, ClosingTheEditorWithTheWindowShownRemovesItAndItsMenu)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    // A baseline, so that windows already on the desktop don't affect the result.
    const auto windowsBefore = effectWindowsOnDesktop().size();

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* synthEditor = dynamic_cast<_velunSynthAudioProcessorEditor*> (editor.get());
        ASSERT_NE (synthEditor, nullptr);
        GuiHarness::DesktopWindow window (*editor);

        // triggerClick posts a message rather than clicking at once, so the loop has to run before
        // the window is looked at.
        synthEditor->effectMixStrip.routingButton.triggerClick();
        GuiHarness::pump (50);

        auto* effectWindow = synthEditor->effectMixStrip.effectWindow.get();
        ASSERT_NE (effectWindow, nullptr);
        ASSERT_TRUE (effectWindow->isVisible());
        EXPECT_EQ (effectWindowsOnDesktop().size(), windowsBefore + 1);

        // A menu whose answer would arrive after the window has gone.
        effectWindow->toFront (true);
        GuiHarness::pump (50);
        GuiHarness::paintNow (*effectWindow);
        const auto& boxes = effectWindow->getNodeBounds();
        const auto a = boxes.front().getCentre(), b = boxes.back().getCentre();
        // Aims 4 pixels below the line between the first and last box, close enough to hit the
        // connection, and 100 pixels left of the middle to stay clear of the gain handle.
        GuiHarness::mouseDown (*effectWindow, { (a.x + b.x) / 2 - 100, a.y + 4 }, {}, true);
        GuiHarness::mouseUp (*effectWindow, { (a.x + b.x) / 2 - 100, a.y + 4 }, {}, true);
        ASSERT_EQ (GuiHarness::openMenuItems(), juce::StringArray ("Delete"));

        // The processor has to let go of its active editor before that editor is deleted; JUCE's
        // editor destructor asserts this.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    // Read before the pump, so that a late menu answer that edits a connection would show up in
    // the final comparison.
    const auto before = allParameterValues (processor);
    GuiHarness::pump (100);

    EXPECT_EQ (effectWindowsOnDesktop().size(), windowsBefore);
    EXPECT_TRUE (GuiHarness::openMenuItems().isEmpty());

    // Program loads still announce themselves; no window is left listening.
    processor.presetChangeBroadcaster.sendChangeMessage();
    GuiHarness::pump (50);
    EXPECT_EQ (changedParameters (before, allParameterValues (processor)), std::set<juce::String> {});
}
