/*
 * Drives an open editor's preset panel through its buttons, box and alert windows, and compares
 * what the processor holds, what the panel shows and what the bank files contain. Bank tests
 * mostly share one order: a first processor supplies the parameters for makePreset, writeBank
 * stores the result, a second makeProcessor starts from that file, and only then does the editor
 * open. Several tests also run an audio or host thread beside the message thread, to check that
 * voice rebuilds and bank edits stay whole under concurrent calls.
 */
#include "EditorTestHelpers.h"

#include "presets/FactoryPresets.h"

#include <thread>

using namespace EditorTestHelpers;

namespace
{
    using ControlPanelTests = EditorTest;

    /** Every parameter's normalised value is within `tolerance` of the expected one. */
    void expectValues (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1.0e-5f)
    {
        // A failed ASSERT returns from this helper alone: it keeps the loop from indexing past a
        // shorter vector, but the calling test carries on.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], tolerance) << "parameter " << i;
    }

    // Pairs an item's text with its id, so that comparing two lists checks names, program numbers
    // and order at once.
    struct BoxItem
    {
        juce::String text;
        int id;

        bool operator== (const BoxItem& other) const    { return text == other.text && id == other.id; }
    };

    std::vector<BoxItem> itemsOf (juce::ComboBox& box)
    {
        std::vector<BoxItem> items;

        for (int i = 0; i < box.getNumItems(); ++i)
            items.push_back ({ box.getItemText (i), box.getItemId (i) });

        return items;
    }

    // Lives in BoxItem's own namespace so that the test framework finds it by argument-dependent
    // lookup; a failure then prints "B=3" instead of raw bytes.
    std::ostream& operator<< (std::ostream& out, const BoxItem& item)
    {
        return out << item.text << "=" << item.id;
    }
}

//==============================================================================
TEST_F (ControlPanelTests, BoxListsNamedPresetsUnderTheirProgramNumbersAndShowsNoSelectionAtOpen)
{
    makeProcessor();
    std::vector<Preset> bank;

    // The size is read before the push, so the four presets are made with 1 to 4 and the unnamed
    // one takes position 2.
    for (auto* name : { "A", "", "B", "C" })
        bank.push_back (makePreset (*processor, name, (int) bank.size() + 1));

    writeBank ("Factory", bank);
    makeProcessor();
    // Chosen before the editor exists, to show that opening an editor does not turn the current
    // program into a box selection.
    processor->setCurrentProgram (3);
    ASSERT_EQ (processor->getCurrentProgram(), 3);

    openEditor();

    // Item ids are program numbers rather than row positions: the unnamed preset 2 has no item,
    // yet "B" keeps id 3. A selected id of 0 is the combo box's value for no selection.
    EXPECT_EQ (itemsOf (panel().presetBox), (std::vector<BoxItem> { { "A", 1 }, { "B", 3 }, { "C", 4 } }));
    EXPECT_EQ (panel().presetBox.getSelectedId(), 0);
    EXPECT_EQ (panel().presetBox.getText(), juce::String());
}

TEST_F (ControlPanelTests, ChoosingInTheBoxLoadsThatPreset)
{
    makeProcessor();
    std::vector<Preset> bank;
    std::vector<std::vector<float>> valuesOf;

    // makePreset leaves the processor at the preset's values, so reading them right after it
    // records what loading program i must restore; program i is at index i - 1.
    for (int i = 1; i <= 3; ++i)
    {
        bank.push_back (makePreset (*processor, "P" + juce::String (i), i));
        valuesOf.push_back (normalisedValues (*processor));
    }

    writeBank ("Factory", bank);
    makeProcessor();
    // Moves the parameters away from the stored presets, so the final comparison can succeed only
    // if program 2 was really loaded.
    setDistinctValues (*processor, 40, false);
    openEditor();

    ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));
    // Runs queued messages and timers. 50 ms is longer than the 20 ms poll of the program
    // hand-over, so a late second load would show in the checks below.
    GuiHarness::pump (50);

    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (panel().presetBox.getSelectedId(), 2);
    expectValues (normalisedValues (*processor), valuesOf[1]);
}

//==============================================================================
TEST_F (ControlPanelTests, SavePresetAddsTheNamedPresetLoadsItAndWritesTheBank)
{
    // `typed` is the name the preset must end up with. With typeIt false the prompt's suggestion
    // is accepted untouched; an empty name still adds a preset, but the box then lists only the
    // two named ones.
    struct Case { const char* typed; bool typeIt; int expectedItems; };

    for (auto c : { Case { "Preset ?", false, 3 }, Case { "Warm Pad", true, 3 }, Case { "", true, 2 } })
    {
        SCOPED_TRACE (c.typed);
        // The editor goes first because it refers to the processor that makeProcessor is about to
        // replace; emptying the folder removes the bank the previous case saved.
        closeEditor();
        clearPluginFolder();

        makeProcessor();
        writeBank ("Factory", { makePreset (*processor, "First", 1), makePreset (*processor, "Second", 2) });
        makeProcessor();
        // Gives the state about to be saved values of its own, so that the new preset cannot be
        // confused with "First" or "Second".
        setDistinctValues (*processor, 7, false);
        const auto current = normalisedValues (*processor);
        openEditor();

        press (panel().savePresetButton);
        auto* prompt = waitForAlert ("Add Preset");
        ASSERT_NE (prompt, nullptr);
        ASSERT_NE (prompt->getTextEditor ("Preset"), nullptr);
        EXPECT_EQ (prompt->getTextEditor ("Preset")->getText(), "Preset ?");
        GuiHarness::snapshot (*prompt, "add-preset-prompt");

        if (c.typeIt)
            namePrompt (c.typed);
        else
            answer ("Add Preset", "OK");

        // A saved preset is appended and becomes current: index 2 in the vector is program 3,
        // since program numbers start at 1.
        ASSERT_EQ (processor->presets.size(), 3u);
        EXPECT_EQ (processor->presets[2].name, juce::String (c.typed));
        EXPECT_EQ (processor->getCurrentProgram(), 3);
        EXPECT_EQ (panel().presetBox.getNumItems(), c.expectedItems);
        EXPECT_EQ (panel().presetBox.getSelectedId(), c.expectedItems == 3 ? 3 : 0);   // an unnamed preset has no item
        EXPECT_EQ (panel().presetBox.getText(), juce::String (c.typed));
        // Loading the new preset must give back the state it was taken from. The tolerance absorbs
        // rounding, because presets hold real units while these values are normalised.
        expectValues (normalisedValues (*processor), current);

        EXPECT_EQ (namesOnDisk ("Factory"), (juce::StringArray { "First", "Second", c.typed }));
        const auto onDisk = presetsOnDisk ("Factory");
        ASSERT_EQ (onDisk.size(), 3u);
        // Compared exactly, without a tolerance: a value written to the bank and read back must be
        // the same float.
        EXPECT_EQ (onDisk[2].ampEnvelopeValues, processor->presets[2].ampEnvelopeValues);
        EXPECT_EQ (onDisk[2].effectValues, processor->presets[2].effectValues);
    }
}

TEST_F (ControlPanelTests, CancellingTheNamePromptAddsNothing)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "Only", 1) });
    makeProcessor();
    // Taken after the second processor has started, so that files created at start-up are not
    // mistaken for an effect of the prompt.
    const auto before = folderContents();
    openEditor();

    press (panel().savePresetButton);
    answer ("Add Preset", "Cancel");

    EXPECT_EQ (processor->presets.size(), 1u);
    EXPECT_EQ (panel().presetBox.getNumItems(), 1);
    EXPECT_EQ (folderContents(), before);
    // Cancelling must end the whole exchange, with neither a second prompt nor a failure message
    // left open.
    EXPECT_TRUE (GuiHarness::findAlertWindows().empty());
}

TEST_F (ControlPanelTests, ASaveIntoAFolderThatCannotBeWrittenShowsWhyAndLeavesTheBankFile)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "Kept", 1) });
    makeProcessor();
    openEditor();
    // Read before the folder is locked, as the reference for both the check during the lock and
    // the one after it.
    const auto before = bytesOf (bankFile ("Factory"));

    {
        // The enclosing block limits how long the folder stays locked; the checks after it look at
        // the folder once the lock object is gone.
        ScopedUnwritableFolder locked (pluginFolder());

        // Some accounts can write regardless of folder permissions. The save would then succeed
        // and the test could prove nothing, so it is skipped rather than failed.
        if (! locked.isUnwritable())
            GTEST_SKIP() << "this process can write into any folder";

        press (panel().savePresetButton);
        answer ("Add Preset", "OK");

        auto* failure = waitForAlert ("The bank could not be saved");
        ASSERT_NE (failure, nullptr);
        // The message has to name the full path, so that the user can tell which file was not
        // written.
        EXPECT_TRUE (failure->getDescription().contains (bankFile ("Factory").getFullPathName())) << failure->getDescription();
        EXPECT_EQ (bytesOf (bankFile ("Factory")), before);
        answer ("The bank could not be saved", "OK");
    }

    // Equal bytes show that the old bank was not truncated or replaced, and reading the name back
    // shows that it still loads.
    EXPECT_EQ (bytesOf (bankFile ("Factory")), before);
    EXPECT_EQ (namesOnDisk ("Factory"), juce::StringArray { "Kept" });
    EXPECT_EQ (folderContents().size(), 1u);   // no temporary file left behind
}

TEST_F (ControlPanelTests, SavingIntoABankFileThatCannotBeReadIsRefused)
{
    // A file that looks like a bank but is cut short: it loads as an empty bank.
    const std::string damaged = "{\r\n  \"VelunSynthPresets\": [\r\n    {\r\n      \"PresetName\": \"Lost";
    {
        // The stream is confined to this block because its destructor flushes and closes the file,
        // which must happen before the next processor reads it.
        juce::FileOutputStream out (bankFile ("Factory"));
        out.write (damaged.data(), damaged.size());
    }

    makeProcessor();
    // The precondition of the case: the bank in memory is empty although the file is not, so an
    // ordinary save would replace the file with a bank of one preset.
    ASSERT_TRUE (processor->presets.empty());
    openEditor();

    press (panel().savePresetButton);
    answer ("Add Preset", "OK");
    answer ("The bank could not be saved", "OK");

    // The comparison is with the raw text, since the refusal is meant to keep whatever could still
    // be recovered from the file by hand.
    EXPECT_EQ (bytesOf (bankFile ("Factory")).toString().toStdString(), damaged);
}

//==============================================================================
TEST_F (ControlPanelTests, DeletePresetRemovesTheCurrentOneAndSelectsItsSuccessor)
{
    // The program number stays where it is while a successor exists: deleting 3 of 5 moves P4 into
    // place 3. Deleting the last, 5 of 5, steps back to 4, and deleting 1 of 2 leaves P2 as
    // program 1.
    struct Case { int bankSize; int current; int expectedProgram; juce::StringArray remaining; };

    const Case cases[] { { 5, 3, 3, { "P1", "P2", "P4", "P5" } },
                         { 5, 5, 4, { "P1", "P2", "P3", "P4" } },
                         { 2, 1, 1, { "P2" } } };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("preset " + juce::String (c.current) + " of " + juce::String (c.bankSize));
        closeEditor();
        clearPluginFolder();

        makeProcessor();
        std::vector<Preset> bank;
        std::vector<std::vector<float>> valuesOf;

        for (int i = 1; i <= c.bankSize; ++i)
        {
            // The values are recorded under the preset's original position, which its name also
            // carries; the check at the end of the loop relies on both.
            bank.push_back (makePreset (*processor, "P" + juce::String (i), i));
            valuesOf.push_back (normalisedValues (*processor));
        }

        writeBank ("Factory", bank);
        makeProcessor();
        openEditor();

        ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, c.current));
        ASSERT_EQ (processor->getCurrentProgram(), c.current);

        press (panel().deletePresetButton);

        // This wait serves the snapshot alone. A missing box is not reported here, as the answer
        // below looks for the same title again.
        if (auto* box = waitForAlert ("The preset will be deleted."))
            GuiHarness::snapshot (*box, "delete-preset-confirmation");

        answer ("The preset will be deleted.", "Yes");

        EXPECT_EQ (presetNames (*processor), c.remaining);
        EXPECT_EQ (namesOnDisk ("Factory"), c.remaining);
        EXPECT_EQ (processor->getCurrentProgram(), c.expectedProgram);
        EXPECT_EQ (panel().presetBox.getSelectedId(), c.expectedProgram);
        EXPECT_EQ (panel().presetBox.getNumItems(), c.bankSize - 1);

        // The program now selected is the one loaded.
        const auto loadedIndex = c.remaining[c.expectedProgram - 1].getTrailingIntValue() - 1;
        // The names lead back to the original positions: after deleting 3 of 5, remaining[2] is
        // "P4", its trailing 4 minus 1 gives 3, and valuesOf[3] holds the values of P4.
        expectValues (normalisedValues (*processor), valuesOf[(size_t) loadedIndex]);
    }
}

TEST_F (ControlPanelTests, DeletePresetDoesNothingWithOnePresetInitCurrentOrCancel)
{
    // Each case has a single reason for nothing to happen: a bank must keep its last preset, no
    // bank preset is current when none was chosen, or the user backs out.
    struct Case { const char* what; int bankSize; bool chooseFirst; const char* button; };

    for (auto c : { Case { "one preset left", 1, true, "Yes" },
                    Case { "Init current", 3, false, "Yes" },
                    Case { "cancelled", 3, true, "Cancel" } })
    {
        SCOPED_TRACE (c.what);
        closeEditor();
        clearPluginFolder();

        makeProcessor();
        std::vector<Preset> bank;

        for (int i = 1; i <= c.bankSize; ++i)
            bank.push_back (makePreset (*processor, "P" + juce::String (i), i));

        writeBank ("Factory", bank);
        makeProcessor();
        openEditor();

        if (c.chooseFirst)
        {
            ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 1));
        }

        // Read after the choice above, because choosing a preset loads it and so changes both the
        // program and the parameters.
        const auto program = processor->getCurrentProgram();
        const auto values = normalisedValues (*processor);
        const auto files = folderContents();

        press (panel().deletePresetButton);
        answer ("The preset will be deleted.", c.button);

        EXPECT_EQ ((int) processor->presets.size(), c.bankSize);
        EXPECT_EQ (processor->getCurrentProgram(), program);
        EXPECT_EQ (folderContents(), files);
        // Exact equality is right here: no parameter may be written at all, so there is no
        // rounding to allow for.
        EXPECT_EQ (normalisedValues (*processor), values);
    }
}

TEST_F (ControlPanelTests, DeleteAfterChoosingAnotherBankDeletesNothingTheUserHasNotPicked)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "F1", 1), makePreset (*processor, "F2", 2) });
    writeBank ("Other", { makePreset (*processor, "O1", 3), makePreset (*processor, "O2", 4) });
    makeProcessor();
    openEditor();

    // Makes program 2 current in the first bank. The same number would mean "O2" after the switch,
    // so a delete that trusted the old number would remove a preset nobody picked.
    ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));
    ASSERT_TRUE (selectPresetBank (*processor, "Other").wasOk());
    // The bank was switched by a direct call and not through the panel, so the test brings the
    // list up to date itself.
    panel().refreshPresetList();
    const auto files = folderContents();

    press (panel().deletePresetButton);
    answer ("The preset will be deleted.", "Yes");

    EXPECT_EQ (presetNames (*processor), (juce::StringArray { "O1", "O2" }));
    EXPECT_EQ (folderContents(), files);
}

//==============================================================================
TEST_F (ControlPanelTests, RandomizeChangesTheSynthParametersButNotThePresets)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "P1", 1) });
    makeProcessor();
    openEditor();

    const auto before = normalisedValues (*processor);
    const auto files = folderContents();
    // One envelope value is followed by itself, so that the test does not pass merely because
    // "volumegen" or the mono switch was reset.
    const auto attackBefore = TestHelpers::getParameter (*processor, ampEnvelopeParameters[0][0].id);

    press (panel().randomizeButton);

    EXPECT_NE (normalisedValues (*processor), before);
    EXPECT_NE (TestHelpers::getParameter (*processor, ampEnvelopeParameters[0][0].id), attackBefore);
    // The drawn number does not matter for this row: randomizeParameters writes the default over
    // it.
    EXPECT_EQ (TestHelpers::getParameter (*processor, "volumegen"), 0.5f);
    EXPECT_EQ (presetNames (*processor), juce::StringArray { "P1" });
    EXPECT_EQ (folderContents(), files);
}

TEST_F (ControlPanelTests, ShiftRandomizeClearsTheMarksAndChangesNoParameter)
{
    makeProcessor();
    setDistinctValues (*processor, 3, false);
    // An envelope row and a global row are marked, so that the list is known to hold something
    // before the click clears it.
    processor->randomizeExclusions.add (ampEnvelopeParameters[0][0].id);
    processor->randomizeExclusions.add ("volumegen");
    openEditor();

    const auto before = normalisedValues (*processor);

    press (panel().randomizeButton, juce::ModifierKeys::shiftModifier);

    // With shift held the button must take the clearing path only; a single random draw would
    // already break this exact comparison.
    EXPECT_EQ (normalisedValues (*processor), before);
    EXPECT_TRUE (processor->randomizeExclusions.isEmpty());
}

//==============================================================================
TEST_F (ControlPanelTests, FactoryRestoreWhileAnotherBankIsOpenRewritesFactoryAndLaterSavesGoThere)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "Mine", 1) });
    writeBank ("Other", { makePreset (*processor, "O1", 2) });
    makeProcessor();
    ASSERT_TRUE (selectPresetBank (*processor, "Other").wasOk());
    openEditor();
    panel().refreshPresetList();
    // These bytes and values are the two things a restore must leave alone: the bank that was
    // open, and the sound being played.
    const auto otherBytes = bytesOf (bankFile ("Other"));
    const auto values = normalisedValues (*processor);

    press (panel().factoryPresetsButton);
    ASSERT_NE (waitForAlert ("All user defined presets will be deleted!! "), nullptr);
    answer ("All user defined presets will be deleted!! ", "Yes");

    ASSERT_EQ (processor->presets.size(), 49u);
    EXPECT_EQ (processor->presets.front().name, "Factory 1");
    EXPECT_EQ (processor->currentBankFile, bankFile ("Factory"));
    EXPECT_EQ (panel().presetBox.getNumItems(), 49);
    // The restore replaces the list without loading a program, so the box has no selection and the
    // parameters match those read earlier.
    EXPECT_EQ (panel().presetBox.getSelectedId(), 0);
    EXPECT_EQ (normalisedValues (*processor), values);   // nothing loaded

    const auto onDisk = namesOnDisk ("Factory");
    ASSERT_EQ (onDisk.size(), 49);
    // Names count from 1 and indexes from 0, so the last of the 49 rows, index 48, is "Factory
    // 49".
    EXPECT_EQ (onDisk[48], "Factory 49");
    EXPECT_EQ (bytesOf (bankFile ("Other")), otherBytes);

    // A save after the restore shows which bank is open now: "After" becomes entry 50 of Factory,
    // at index 49, while the file of Other keeps its bytes.
    press (panel().savePresetButton);
    namePrompt ("After");

    EXPECT_EQ (namesOnDisk ("Factory").size(), 50);
    EXPECT_EQ (namesOnDisk ("Factory")[49], "After");
    EXPECT_EQ (bytesOf (bankFile ("Other")), otherBytes);
}

TEST_F (ControlPanelTests, FactoryRestoreCancelledChangesNothing)
{
    makeProcessor();
    writeBank ("Factory", { makePreset (*processor, "Mine", 1) });
    makeProcessor();
    openEditor();
    const auto files = folderContents();

    press (panel().factoryPresetsButton);
    // Answered with Cancel, so neither the bank in memory nor any file in the folder may differ
    // afterwards.
    answer ("All user defined presets will be deleted!! ", "Cancel");

    EXPECT_EQ (presetNames (*processor), juce::StringArray { "Mine" });
    EXPECT_EQ (folderContents(), files);
}

//==============================================================================
namespace
{
    /** Renders blocks on a thread of its own until stopped, checking each one. */
    class AudioThread
    {
    public:
        explicit AudioThread (_velunSynthAudioProcessor& p) : processor (p)
        {
            // Started in the constructor's body, when the counters and `running` have been
            // initialised, because run() uses them at once. The processor is held by reference and
            // must outlive this object.
            thread = std::thread ([this] { run(); });
        }

        // Also covers a test that returns early from a failed ASSERT: destroying a std::thread
        // that is still joinable would terminate the process.
        ~AudioThread()    { stop(); }

        void stop()
        {
            running = false;

            // Lets stop() be called twice, as happens when a test stops the thread itself and the
            // destructor follows.
            if (thread.joinable())
                thread.join();
        }

        /** Waits on the message thread, pumping, until `count` more blocks have been rendered. */
        bool waitForBlocks (int count, int timeoutMs = 5000)
        {
            // Counted from now and not from the start: with 37 blocks done and a count of 10, the
            // wait ends at 47.
            const auto target = blocks.load() + count;

            // Pumping instead of sleeping keeps timers and messages running on this thread. Time
            // is counted in steps of 5 ms, so the limit is approximate; a stalled audio thread
            // yields false instead of a hang.
            for (int waited = 0; waited < timeoutMs && blocks.load() < target; waited += 5)
                GuiHarness::pump (5);

            return blocks.load() >= target;
        }

        // Atomic because the audio thread increments these counters while the test reads them.
        std::atomic<int> blocks { 0 };
        std::atomic<int> brokenBlocks { 0 };
        std::atomic<int> audibleBlocks { 0 };

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            int n = 0;

            while (running)
            {
                // The same buffer serves every block, so events left in it would be played again.
                midi.clear();

                // A chord every few blocks, so that voices are playing whenever they are replaced.
                if (n % 40 == 0)
                    for (int note : { 48, 55, 60, 64, 67, 72 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note + (n / 40) % 5, 0.7f), 0);

                // One cycle lasts 40 blocks: the chord starts at 0, is released at 30 and has ten
                // blocks to fade. The next starts up to four semitones higher, for example two
                // higher at block 80. Its six notes match the six polyphonic voices.
                if (n % 40 == 30)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                processor.processBlock (buffer, midi);

                if (! allFinite (buffer))
                    ++brokenBlocks;

                // Counted so that a test can tell a rendering synth from one that passes the
                // finiteness check by staying silent.
                if (buffer.getMagnitude (0, 0, buffer.getNumSamples()) > 0.0f)
                    ++audibleBlocks;

                ++blocks;
                ++n;
                // The loop never sleeps, so it offers the processor to the other threads after
                // each block.
                std::this_thread::yield();
            }
        }

        _velunSynthAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::thread thread;
    };
}

TEST_F (ControlPanelTests, MonophonicRebuildsTheVoicesWhileTheAudioThreadRenders)
{
    makeProcessor();
    openEditor();
    ASSERT_EQ (processor->synth.getNumVoices(), 6);

    AudioThread audio (*processor);
    // Makes sure that rendering is under way before the first rebuild, so that the two really
    // overlap.
    ASSERT_TRUE (audio.waitForBlocks (20));

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        // The switch starts off, so even rounds turn mono on and leave one voice, and odd rounds
        // bring back six.
        const bool expectMono = round % 2 == 0;

        press (panel().monoToggle);
        EXPECT_EQ (panel().monoToggle.getToggleState(), expectMono);
        EXPECT_EQ (TestHelpers::getParameter (*processor, monoParameterId), expectMono ? 1.0f : 0.0f);
        EXPECT_EQ (processor->synth.getNumVoices(), expectMono ? 1 : 6);

        // The audio thread keeps going through every rebuild.
        ASSERT_TRUE (audio.waitForBlocks (10));
    }

    // Joining first means that no block is still being rendered when the counters are judged.
    audio.stop();
    EXPECT_EQ (audio.brokenBlocks.load(), 0);
    EXPECT_GT (audio.audibleBlocks.load(), 0);
}

TEST_F (ControlPanelTests, APresetLoadOrTheHostChangingMonoRebuildsTheVoicesWhileRendering)
{
    makeProcessor();
    // The last argument is the mono flag, so moving between these two programs forces a rebuild
    // each way.
    writeBank ("Factory", { makePreset (*processor, "Poly", 1, false), makePreset (*processor, "Mono", 2, true) });
    makeProcessor();
    openEditor();

    AudioThread audio (*processor);
    ASSERT_TRUE (audio.waitForBlocks (20));

    for (int round = 0; round < 4; ++round)
    {
        ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));
        // Checked without pumping: the voices must already match the preset when the choice
        // returns.
        EXPECT_EQ (processor->synth.getNumVoices(), 1);
        EXPECT_TRUE (panel().monoToggle.getToggleState());
        ASSERT_TRUE (audio.waitForBlocks (10));

        ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 1));
        EXPECT_EQ (processor->synth.getNumVoices(), 6);
        EXPECT_FALSE (panel().monoToggle.getToggleState());
        ASSERT_TRUE (audio.waitForBlocks (10));
    }

    // A host changes the parameter on a thread of its own; the toggle follows on the message thread.
    for (bool mono : { true, false, true })
    {
        // The thread is joined before pumping, so the parameter is already set when the message
        // thread reacts. The loop above ended on the polyphonic preset, so true, false, true is a
        // real change each time.
        std::thread host ([this, mono] { TestHelpers::setParameter (*processor, monoParameterId, mono ? 1.0f : 0.0f); });
        host.join();
        GuiHarness::pump (50);

        EXPECT_EQ (processor->synth.getNumVoices(), mono ? 1 : 6);
        ASSERT_TRUE (audio.waitForBlocks (10));
    }

    audio.stop();
    EXPECT_EQ (audio.brokenBlocks.load(), 0);
}

//==============================================================================
TEST_F (ControlPanelTests, SnapshotOfTheEditorWithThePresetPanel)
{
    makeProcessor();
    std::vector<Preset> bank;

    for (int i = 1; i <= 4; ++i)
        bank.push_back (makePreset (*processor, "Preset " + juce::String (i), i));

    writeBank ("Factory", bank);
    makeProcessor();
    openEditor();
    ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));
    // The bank name is set explicitly, so the button's caption does not depend on how the bank was
    // opened.
    panel().showBankName ("Factory");
    GuiHarness::pump (50);

    const auto editorShot = GuiHarness::snapshot (*editor, "editor-with-preset-panel");
    const auto panelShot = GuiHarness::snapshot (panel(), "preset-panel");
    EXPECT_GT (editorShot.getSize(), 0);
    EXPECT_GT (panelShot.getSize(), 0);
    EXPECT_EQ (panel().presetBox.getText(), "Preset 2");
    EXPECT_EQ (panel().banksButton.getButtonText(), "Bank (Factory)");
}

//==============================================================================
TEST (ControlPanelLayout, RowsOfAFifthWithHalvesAndInsets)
{
    _velunSynthAudioProcessor processor;
    ControlPanel panel (processor);

    // At 235 x 152 a row is 152 / 5 = 30 high and the last takes the remaining 32. The left half
    // is 117 wide, the right 118; 10 off each side gives 97 and 98. Buttons and box also lose 4
    // above and below, hence 22, and 24 in the last row. At 15 x 9 the insets exceed the space,
    // and sizes stop at 0 instead of going negative.
    struct Case { int width, height; std::vector<juce::Rectangle<int>> expected; };

    // Toggle, label, box, save, delete, factory, randomise, banks.
    const Case cases[] {
        { 235, 152, { { 10, 0, 215, 30 }, { 10, 30, 97, 30 }, { 127, 34, 98, 22 }, { 10, 64, 97, 22 },
                      { 127, 64, 98, 22 }, { 10, 94, 97, 22 }, { 127, 94, 98, 22 }, { 10, 124, 215, 24 } } },
        { 188, 120, { { 10, 0, 168, 24 }, { 10, 24, 74, 24 }, { 104, 28, 74, 16 }, { 10, 52, 74, 16 },
                      { 104, 52, 74, 16 }, { 10, 76, 74, 16 }, { 104, 76, 74, 16 }, { 10, 100, 168, 16 } } },
        { 15, 9, { { 10, 0, 0, 1 }, { 10, 1, 0, 1 }, { 17, 5, 0, 0 }, { 10, 6, 0, 0 },
                   { 17, 6, 0, 0 }, { 10, 7, 0, 0 }, { 17, 7, 0, 0 }, { 10, 8, 0, 0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel.setSize (c.width, c.height);

        // The order must match that of the expected rectangles, as the two lists are compared by
        // index.
        const std::vector<juce::Rectangle<int>> actual { panel.monoToggle.getBounds(), panel.presetsLabel.getBounds(),
                                                         panel.presetBox.getBounds(), panel.savePresetButton.getBounds(),
                                                         panel.deletePresetButton.getBounds(), panel.factoryPresetsButton.getBounds(),
                                                         panel.randomizeButton.getBounds(), panel.banksButton.getBounds() };

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ (actual[i], c.expected[i]) << "control " << i;
    }
}

TEST_F (ControlPanelTests, SavesAndDeletesStayWholeWhileTheHostChangesProgramsOnItsThread)
{
    makeProcessor();
    std::vector<Preset> bank;

    for (int i = 1; i <= 4; ++i)
        bank.push_back (makePreset (*processor, "P" + juce::String (i), i));

    writeBank ("Factory", bank);
    makeProcessor();
    openEditor();

    std::atomic<bool> running { true };
    std::atomic<int> hostCalls { 0 };

    std::thread host ([&]
    {
        for (int n = 0; running; ++n)
        {
            const auto numPrograms = processor->getNumPrograms();
            // With five programs this runs through 1, 2, 3, 4 and starts over, leaving out program
            // 0; jmax keeps the divisor from reaching zero.
            processor->setCurrentProgram (1 + n % juce::jmax (1, numPrograms - 1));
            // The index runs from 0 up to numPrograms itself, so now and then a name is asked for
            // just past the count that was read.
            juce::ignoreUnused (processor->getProgramName (n % (numPrograms + 1)));
            ++hostCalls;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Each action sees a whole bank: what it leaves in memory is what it wrote. A delete takes
    // the preset the box shows, or nothing while the box has not yet caught up with the host.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        const auto before = presetNames (*processor);

        press (panel().savePresetButton);
        namePrompt ("Saved " + juce::String (round));
        auto after = presetNames (*processor);
        EXPECT_EQ (after.size(), before.size() + 1);
        EXPECT_EQ (after[after.size() - 1], "Saved " + juce::String (round));
        EXPECT_EQ (namesOnDisk ("Factory"), after);

        // Requests from the host keep arriving after this choice, so another program may be
        // current by the time the delete button is pressed.
        ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 1));
        // Read again because the save above has added a preset; the delete is measured against
        // this list.
        const auto beforeDelete = presetNames (*processor);
        press (panel().deletePresetButton);
        answer ("The preset will be deleted.", "Yes");

        after = presetNames (*processor);
        EXPECT_TRUE (after.size() == beforeDelete.size() || after.size() == beforeDelete.size() - 1);
        EXPECT_EQ (namesOnDisk ("Factory"), after);
    }

    running = false;
    host.join();
    // 100 ms spans several polls of the hand-over, so a last request from the host is loaded
    // before the final comparison.
    GuiHarness::pump (100);

    // Guards against an empty success: the host thread must really have been calling while the
    // bank was edited.
    EXPECT_GT (hostCalls.load(), 10);
    EXPECT_EQ (presetNames (*processor), namesOnDisk ("Factory"));
}
