/*
 * Opens the editor in a real desktop window, checks that it shows and can be saved as a snapshot,
 * then takes things down in order: window, notice to the processor, editor, processor; without a
 * display it is skipped.
 */
#include "helpers/GuiHarness.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

TEST (EditorWindow, OpensInARealWindowAndClosesBeforeTheProcessor)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    {
        GuiHarness::DesktopWindow window (*editor);
        EXPECT_NE (editor->getPeer(), nullptr);
        EXPECT_TRUE (editor->isShowing());

        const auto file = GuiHarness::snapshot (*editor, "editor-default");
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_GT (file.getSize(), 0);
    }

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
