/*
 * Opens preset and bank dialogs, closes the editor beneath them, then presses the answer that
 * would have acted, and checks that presets, program, bank, parameter values and files stay as
 * they were. A table says how each box is opened and answered, and the test runs every row twice:
 * once answering straight after the editor closes, once after the message loop has run for a
 * while. Each round begins with an emptied folder and a new processor, so no row depends on the
 * one before it.
 */
#include "EditorTestHelpers.h"

using namespace EditorTestHelpers;

namespace
{
    class DialogLifetimeTests  : public EditorTest
    {
    protected:
        // Returns the content of the last browser window in the list. The result is null when no
        // window opened or its content has another type, so callers must check it before use.
        PresetPanelManager* openBrowser()
        {
            press (panel().banksButton);
            const auto windows = panel().getBrowserWindows();
            return windows.empty() ? nullptr : dynamic_cast<PresetPanelManager*> (windows.back()->getContentComponent());
        }

        struct State
        {
            juce::StringArray presets;
            int program;
            juce::File bank;
            std::vector<float> values;
            std::map<juce::String, juce::MemoryBlock> files;

            bool operator== (const State& other) const
            {
                return presets == other.presets && program == other.program && bank == other.bank
                    && values == other.values && files == other.files;
            }
        };

        State stateNow()
        {
            return { presetNames (*processor), processor->getCurrentProgram(), processor->currentBankFile,
                     normalisedValues (*processor), folderContents() };
        }
    };

    /** How a box is opened, and the answer that would act on it. */
    struct Case
    {
        const char* what;
        bool needsBrowser;
        std::function<void (PresetPanelManager*)> open;
        // Empty when the row opens no alert box. Waiting for a box and pressing its answer are
        // then skipped, and the browser window alone is tested.
        juce::String title;
        juce::String answer;
    };
}

TEST_F (DialogLifetimeTests, BoxesAndBrowsersLeftOpenWhenTheEditorClosesNeverActLater)
{
    const std::vector<Case> cases {
        { "Add Preset prompt", false, [this] (auto*) { press (panel().savePresetButton); },
          "Add Preset", "OK" },
        { "Delete Preset confirmation", false, [this] (auto*) { press (panel().deletePresetButton); },
          "The preset will be deleted.", "Yes" },
        { "Factory Presets confirmation", false, [this] (auto*) { press (panel().factoryPresetsButton); },
          "All user defined presets will be deleted!! ", "Yes" },
        { "Preset Panel window", true, [] (auto*) {}, {}, {} },
        { "New Bank prompt", true, [this] (auto* browser) { press (browser->newBankButton); },
          "Add Preset", "OK" },
        { "Delete Bank confirmation", true,
          [this] (auto* browser)
          {
              const auto& entries = browser->bankModel->entries;
              // The row is found by bank name, so list order does not matter. The click has to be
              // pumped through before the delete button is pressed, or the selection might not
              // have caught up.
              const auto row = (int) std::distance (entries.begin(), std::find_if (entries.begin(), entries.end(),
                                                                                   [] (auto& e) { return e.bankName == "Other"; }));
              GuiHarness::click (browser->banksList, browser->banksList.getRowPosition (row, true).getCentre());
              GuiHarness::pump (40);
              press (browser->deleteBankButton);
          },
          "The bank will be deleted.", "Yes" },
    };

    for (auto& c : cases)
    {
        for (bool answerAtOnce : { true, false })
        {
            SCOPED_TRACE (juce::String (c.what) + (answerAtOnce ? ", answered at once" : ", answered later"));
            closeEditor();
            closeLeftoverWindows();
            processor.reset();
            clearPluginFolder();

            makeProcessor();
            writeBank ("Factory", { makePreset (*processor, "F1", 1), makePreset (*processor, "F2", 2), makePreset (*processor, "F3", 3) });
            writeBank ("Other", { makePreset (*processor, "O1", 4) });
            // Made again so that this processor starts with both bank files on disk; the earlier
            // one was needed to build the presets in them.
            makeProcessor();
            openEditor();
            ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));

            PresetPanelManager* browser = nullptr;

            if (c.needsBrowser)
            {
                browser = openBrowser();
                ASSERT_NE (browser, nullptr);
            }

            c.open (browser);

            if (c.title.isNotEmpty())
            {
                ASSERT_NE (waitForAlert (c.title), nullptr);
            }

            // Taken while the box is open, so a later difference can only come from closing the
            // editor or from the answer.
            const auto before = stateNow();
            // Becomes null when the browser is deleted. In rows without a browser it is null from
            // the start.
            juce::Component::SafePointer<PresetPanelManager> safeBrowser (browser);

            closeEditor();
            EXPECT_EQ (safeBrowser, nullptr);
            EXPECT_EQ (GuiHarness::findWindow ("Preset Panel"), nullptr);

            if (! answerAtOnce)
                GuiHarness::pump (100);

            // The box may still be on the screen for a moment; an answer given now must not act.
            if (c.title.isNotEmpty())
            {
                if (auto* box = GuiHarness::findAlertWindow (c.title))
                {
                    GuiHarness::pressButton (*box, c.answer);
                }
            }

            GuiHarness::pump (100);

            EXPECT_TRUE (GuiHarness::findAlertWindows().empty());
            EXPECT_TRUE (stateNow() == before);

            // The host may delete the processor straight after its editor.
            processor.reset();
            // Runs messages still queued after the processor has gone, which would expose a late
            // callback that uses it.
            GuiHarness::pump (50);
            EXPECT_TRUE (GuiHarness::findAlertWindows().empty());
        }
    }
}
