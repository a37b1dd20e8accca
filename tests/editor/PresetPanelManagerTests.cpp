/*
 * Drives the browser window that lists bank files on one side and the open bank's presets on the
 * other, with real clicks and dialogs. Most tests write bank files first, then make a processor
 * and an editor, open the browser from the panel and click rows or buttons. They compare four
 * places that have to agree: the browser's models, the panel's box and button, the processor's
 * presets and current bank file, and the files on disk. The order matters, since the processor and
 * the browser are to find the files already there. A last test lays out the browser alone, without
 * a window.
 */
#include "EditorTestHelpers.h"

using namespace EditorTestHelpers;

namespace
{
    class PresetPanelManagerTests  : public EditorTest
    {
    protected:
        /** Opens the "Preset Panel" window with a click on "Banks" and returns its browser. */
        PresetPanelManager* openBrowser()
        {
            // Several browsers can be open at once, so a new one is recognised by the count going
            // up by one.
            const auto before = panel().getBrowserWindows().size();
            press (panel().banksButton);

            const auto windows = panel().getBrowserWindows();

            // The caller gets null here and has to assert on it before using the browser.
            if (windows.size() != before + 1)
                return nullptr;

            GuiHarness::pump (50);
            // The newest window is the last in the list. The cast gives null if its content is
            // some other component.
            return dynamic_cast<PresetPanelManager*> (windows.back()->getContentComponent());
        }

        static int rowOf (PresetPanelManager& browser, const juce::String& bankName)
        {
            const auto& entries = browser.bankModel->entries;

            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].bankName == bankName)
                    return (int) i;

            // An unknown bank gives -1, which clickRow() refuses as a row.
            return -1;
        }

        static juce::StringArray listedBanks (PresetPanelManager& browser)
        {
            juce::StringArray names;

            for (auto& entry : browser.bankModel->entries)
            {
                // Checked on each listing, so any test that reads the banks also proves that the
                // rows show the plain bank names.
                EXPECT_EQ (entry.shownName, entry.bankName);
                names.add (entry.bankName);
            }

            return names;
        }

        static void clickRow (juce::ListBox& list, int row)
        {
            // A failed assertion leaves this helper but not the calling test, which goes on with
            // its own checks.
            ASSERT_TRUE (juce::isPositiveAndBelow (row, list.getModel()->getNumRows()));
            // With true, the row's position is relative to the list box and takes scrolling into
            // account, so it can serve as a click point in the list.
            GuiHarness::click (list, list.getRowPosition (row, true).getCentre());
            GuiHarness::pump (40);
        }

        void clickBank (PresetPanelManager& browser, const juce::String& bankName)
        {
            clickRow (browser.banksList, rowOf (browser, bankName));
        }

        /** Three presets in "Factory", two in "A". */
        void writeTwoBanks()
        {
            // This processor is needed for making the presets. Tests make another one afterwards,
            // which starts with the files in place and opens "Factory".
            makeProcessor();
            writeBank ("Factory", { makePreset (*processor, "F1", 1), makePreset (*processor, "F2", 2), makePreset (*processor, "F3", 3) });
            writeBank ("A", { makePreset (*processor, "A1", 4), makePreset (*processor, "A2", 5) });
        }
    };

    juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;

        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));

        return texts;
    }

    juce::MemoryBlock emptyBankBytes (const juce::String& bankName)
    {
        // The key for the preset array is obtained from the bank's file, so the expected bytes are
        // built per bank name.
        const auto text = presetBankToText ({}, presetArrayKeyFor (bankFile (bankName)));
        // getNumBytesAsUTF8() leaves out the terminating zero, but the file holds it, hence the
        // extra byte.
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() + 1 };
    }
}

//==============================================================================
TEST_F (PresetPanelManagerTests, ListsOnlyTheBankFilesOfThePluginFolder)
{
    writeTwoBanks();
    const auto bankText = bytesOf (bankFile ("A"));
    bankFile ("Other").replaceWithText ("{\r\n  \"windowWidth\": 3\r\n}");   // another program's JSON
    // Here and in the text file the content is a valid bank, so it is the file name alone that has
    // to keep them out: one has no name before the extension, the other has the wrong extension.
    pluginFolder().getChildFile (".json").replaceWithData (bankText.getData(), bankText.getSize());
    pluginFolder().getChildFile ("Notes.txt").replaceWithData (bankText.getData(), bankText.getSize());
    // A folder can carry the extension as well and must not be taken for a bank.
    pluginFolder().getChildFile ("Folder.json").createDirectory();

    makeProcessor();
    // A bank other than the one open at the start, so a browser that switched banks while opening
    // would be noticed.
    ASSERT_TRUE (selectPresetBank (*processor, "A").wasOk());
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);

    auto* dialogWindow = GuiHarness::findWindow ("Preset Panel");
    ASSERT_NE (dialogWindow, nullptr);
    EXPECT_EQ (browser->getWidth(), 400);
    EXPECT_EQ (browser->getHeight(), 500);

    auto listed = listedBanks (*browser);
    EXPECT_EQ (listed.size(), 2);
    // The order of the scan is not part of the test, so the names are sorted before comparing.
    listed.sort (false);
    EXPECT_EQ (listed, (juce::StringArray { "A", "Factory" }));

    // Scanning tests every file but changes nothing.
    EXPECT_EQ (processor->currentBankFile, bankFile ("A"));
    // The presets column stays empty until a bank is chosen in this browser, although the
    // processor has one open.
    EXPECT_EQ (browser->presetsList.getModel()->getNumRows(), 0);
}

TEST_F (PresetPanelManagerTests, ChoosingABankOpensItsPresetsButLoadsNoProgram)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();
    // Loads the second program of "Factory", so there is a sound that choosing another bank could
    // wrongly replace.
    ASSERT_TRUE (GuiHarness::chooseComboItem (panel().presetBox, 2));
    const auto values = normalisedValues (*processor);

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    clickBank (*browser, "A");

    EXPECT_EQ (processor->currentBankFile, bankFile ("A"));
    EXPECT_EQ (presetNames (*processor), (juce::StringArray { "A1", "A2" }));
    EXPECT_EQ (browser->presetsModel->names, (juce::StringArray { "A1", "A2" }));
    EXPECT_EQ (browser->presetsList.getModel()->getNumRows(), 2);
    EXPECT_EQ (browser->bankModel->selectedRow, rowOf (*browser, "A"));

    EXPECT_EQ (itemTexts (panel().presetBox), (juce::StringArray { "A1", "A2" }));
    // An id of 0 means that the box has no item selected: the sound still comes from "Factory", so
    // neither name of "A" may be shown as loaded.
    EXPECT_EQ (panel().presetBox.getSelectedId(), 0);
    EXPECT_EQ (panel().banksButton.getButtonText(), "Bank (A)");

    // The number stays at 2 even though the second preset in the list is now "A2", and the
    // parameter values are still those of "F2".
    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (normalisedValues (*processor), values);

    // From now on the panel saves into the chosen bank.
    const auto factoryBytes = bytesOf (bankFile ("Factory"));
    press (panel().savePresetButton);
    namePrompt ("A3");
    EXPECT_EQ (namesOnDisk ("A"), (juce::StringArray { "A1", "A2", "A3" }));
    EXPECT_EQ (bytesOf (bankFile ("Factory")), factoryBytes);
}

TEST_F (PresetPanelManagerTests, OpeningTheBrowserLeavesSavesGoingToTheBankOpenBefore)
{
    writeTwoBanks();
    writeBank ("Zed", { makePreset (*processor, "Z1", 9) });
    makeProcessor();
    openEditor();
    // One name sorts before "Factory" and one after it, so an alphabetical scan in either
    // direction ends on another bank. If the scan left its last bank open, the save below would
    // change one of these two files.
    const auto others = std::make_pair (bytesOf (bankFile ("A")), bytesOf (bankFile ("Zed")));

    ASSERT_NE (openBrowser(), nullptr);

    // The browser is no modal box: the panel beside it still answers.
    press (panel().savePresetButton);
    namePrompt ("New");

    EXPECT_EQ (namesOnDisk ("Factory"), (juce::StringArray { "F1", "F2", "F3", "New" }));
    EXPECT_EQ (std::make_pair (bytesOf (bankFile ("A")), bytesOf (bankFile ("Zed"))), others);
}

TEST_F (PresetPanelManagerTests, ClickingAPresetLoadsItAndClickingItAgainDeselectsWithoutLoading)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    clickBank (*browser, "A");

    // A second processor with the same presets loads program 2 directly, which gives the values
    // the click has to produce.
    const auto expected = [this]
    {
        _velunSynthAudioProcessor reference;
        reference.presets = processor->presets;
        reference.setCurrentProgram (2);
        return normalisedValues (reference);
    }();

    // Rows count from zero but programs and box ids from one, so row 1 is program 2, the preset
    // "A2".
    clickRow (browser->presetsList, 1);

    EXPECT_EQ (processor->getCurrentProgram(), 2);
    EXPECT_EQ (browser->presetsModel->selectedRow, 1);
    EXPECT_EQ (panel().presetBox.getSelectedId(), 2);
    EXPECT_EQ (normalisedValues (*processor), expected);

    // A knob turned after the load, then the selected row clicked again: nothing loads.
    TestHelpers::setParameter (*processor, ampEnvelopeParameters[0][0].id, 2.5f);
    const auto turned = normalisedValues (*processor);

    clickRow (browser->presetsList, 1);

    // The model's record and the list box's own selection are separate, so both have to be
    // cleared.
    EXPECT_EQ (browser->presetsModel->selectedRow, -1);
    EXPECT_EQ (browser->presetsList.getNumSelectedRows(), 0);
    EXPECT_EQ (normalisedValues (*processor), turned);
}

//==============================================================================
TEST_F (PresetPanelManagerTests, NewBankCreatesAnEmptyBankFileAndOpensIt)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();
    const auto factoryBytes = bytesOf (bankFile ("Factory"));

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    // The count before adding is also the row index of the new bank: with two banks listed, the
    // new one is row 2.
    const auto numBanks = browser->bankModel->getNumRows();

    press (browser->newBankButton);
    auto* prompt = waitForAlert ("Add Preset");
    ASSERT_NE (prompt, nullptr);
    ASSERT_NE (prompt->getTextEditor ("Bank"), nullptr);
    EXPECT_EQ (prompt->getTextEditor ("Bank")->getText(), "Bank ?");
    namePrompt ("B");

    EXPECT_EQ (browser->bankModel->getNumRows(), numBanks + 1);
    // The new bank goes to the end of the list and is not sorted in, so "B" comes after both
    // others.
    EXPECT_EQ (browser->bankModel->entries.back().bankName, "B");
    EXPECT_EQ (browser->bankModel->selectedRow, numBanks);
    EXPECT_EQ (browser->banksList.getSelectedRow(), numBanks);

    // Compares whole file contents, so the array key, the line layout and the final zero byte are
    // all covered.
    EXPECT_EQ (bytesOf (bankFile ("B")), emptyBankBytes ("B"));
    EXPECT_EQ (processor->currentBankFile, bankFile ("B"));
    EXPECT_TRUE (processor->presets.empty());
    EXPECT_EQ (browser->presetsList.getModel()->getNumRows(), 0);
    // The new bank is opened at once, so the panel's box empties along with the browser's preset
    // list.
    EXPECT_EQ (panel().presetBox.getNumItems(), 0);
    EXPECT_EQ (panel().banksButton.getButtonText(), "Bank (B)");
    EXPECT_EQ (bytesOf (bankFile ("Factory")), factoryBytes);

    // The next browser lists it among the bank files.
    auto* second = openBrowser();
    ASSERT_NE (second, nullptr);
    EXPECT_GE (rowOf (*second, "B"), 0);
}

TEST_F (PresetPanelManagerTests, NewBankExplainsARefusedOrTakenNameAndCreatesNothing)
{
    writeTwoBanks();
    // Not a bank and so not listed, but its file name is taken and must not be overwritten.
    bankFile ("Other").replaceWithText ("{ \"notABank\": true }");
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    const auto listed = listedBanks (*browser);
    const auto files = folderContents();
    const auto presets = presetNames (*processor);

    // Names with path parts, an empty name, the two existing banks, the unlisted "Other", and
    // names that Windows reserves or cannot store as typed: a device name, a colon, a trailing
    // dot. The name with a leading space is refused too.
    for (auto* name : { "../Escaped", "a/b", "a\\b", "..", "", "Factory", "A", "Other", "NUL", "x:y", " lead", "trail." })
    {
        SCOPED_TRACE (name);
        press (browser->newBankButton);
        auto* first = waitForAlert ("Add Preset");
        ASSERT_NE (first, nullptr);
        // Both dialogs have the same title, so the first message is kept to tell the second dialog
        // from the first.
        const auto firstMessage = first->getDescription();
        namePrompt (name);

        // The dialog comes back with the reason and the name as typed.
        auto* again = waitForAlert ("Add Preset");
        ASSERT_NE (again, nullptr);
        EXPECT_NE (again->getDescription(), firstMessage);
        EXPECT_TRUE (again->getDescription().contains ("Please enter another bank name")) << again->getDescription();
        ASSERT_NE (again->getTextEditor ("Bank"), nullptr);
        EXPECT_EQ (again->getTextEditor ("Bank")->getText(), juce::String (name));
        answer ("Add Preset", "Cancel");

        // Cancel has to end the exchange. A dialog left open would be mistaken for the first one
        // of the next name.
        EXPECT_TRUE (GuiHarness::findAlertWindows().empty());
        EXPECT_EQ (listedBanks (*browser), listed);
        EXPECT_EQ (folderContents(), files);
        EXPECT_EQ (presetNames (*processor), presets);
        EXPECT_EQ (processor->currentBankFile, bankFile ("Factory"));
    }

    // "../Escaped" would have landed next to the plugin folder, where the folder comparison above
    // does not look.
    EXPECT_FALSE (pluginFolder().getSiblingFile ("Escaped.json").exists());
}

TEST_F (PresetPanelManagerTests, NewBankThatCannotBeWrittenSaysSoAndAddsNoEntry)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    const auto listed = listedBanks (*browser);

    // Locked only after the banks are written and the browser has listed them, so that creating
    // the new file is the step that fails.
    ScopedUnwritableFolder locked (pluginFolder());

    // Some accounts can write regardless of folder permissions. The failure cannot be provoked
    // there, so the test is skipped.
    if (! locked.isUnwritable())
        GTEST_SKIP() << "this process can write into any folder";

    press (browser->newBankButton);
    namePrompt ("B");
    answer ("The bank could not be created", "OK");

    EXPECT_EQ (listedBanks (*browser), listed);
    EXPECT_FALSE (bankFile ("B").exists());
    // The failed attempt must leave the previous bank open, with its presets still in the
    // processor.
    EXPECT_EQ (processor->currentBankFile, bankFile ("Factory"));
    EXPECT_EQ (presetNames (*processor), (juce::StringArray { "F1", "F2", "F3" }));
}

//==============================================================================
TEST_F (PresetPanelManagerTests, DeleteBankOnTheLastRowOfThreeLeavesTwoWithTheSecondChosen)
{
    writeTwoBanks();
    writeBank ("C", { makePreset (*processor, "C1", 7) });
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->bankModel->getNumRows(), 3);

    // Names are read from the rows because the listing order is not fixed. Any of the three banks
    // can be the last.
    const auto lastBank = browser->bankModel->entries[2].bankName;
    const auto remaining = juce::StringArray { browser->bankModel->entries[0].bankName, browser->bankModel->entries[1].bankName };
    clickRow (browser->banksList, 2);
    ASSERT_EQ (processor->currentBankFile, bankFile (lastBank));
    const auto openPresets = presetNames (*processor);
    const auto boxItems = itemTexts (panel().presetBox);

    press (browser->deleteBankButton);
    answer ("The bank will be deleted.", "Yes");

    EXPECT_FALSE (bankFile (lastBank).exists());
    EXPECT_EQ (listedBanks (*browser), remaining);
    // Row 2 is gone, so the choice moves to the new last row, 3 - 1 - 1 = 1. This marks the row
    // without opening its bank, as the checks below show.
    EXPECT_EQ (browser->bankModel->selectedRow, 1);

    // The deleted bank stays open; the preset list and the panel keep showing it.
    EXPECT_EQ (processor->currentBankFile, bankFile (lastBank));
    EXPECT_EQ (presetNames (*processor), openPresets);
    EXPECT_EQ (browser->presetsModel->names, openPresets);
    EXPECT_EQ (itemTexts (panel().presetBox), boxItems);
    EXPECT_TRUE (bankFile (remaining[0]).existsAsFile());
    EXPECT_TRUE (bankFile (remaining[1]).existsAsFile());
}

TEST_F (PresetPanelManagerTests, DeleteBankDoesNothingWithoutAChosenBankOrWhenCancelled)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    const auto files = folderContents();
    const auto listed = listedBanks (*browser);

    // No row is chosen yet, although the processor has "Factory" open. The question still appears,
    // and "Yes" must not delete the open bank.
    press (browser->deleteBankButton);
    answer ("The bank will be deleted.", "Yes");
    EXPECT_EQ (folderContents(), files);
    EXPECT_EQ (listedBanks (*browser), listed);

    // Now a row is chosen, so the answer to the dialog alone decides whether the file goes.
    clickBank (*browser, "A");
    press (browser->deleteBankButton);
    answer ("The bank will be deleted.", "Cancel");
    EXPECT_EQ (folderContents(), files);
    EXPECT_EQ (listedBanks (*browser), listed);
}

TEST_F (PresetPanelManagerTests, ADamagedBankIsNotOpenedAndItsFileStays)
{
    writeTwoBanks();

    // The key on the second line, so it is listed, but cut short before the first preset ends.
    const std::string damaged = "{\r\n  \"VelunSynthPresets\": [\r\n    {\r\n      \"PresetName\": \"Half";
    {
        // The inner scope closes the stream, so the bytes are written out before the processor and
        // the browser read the folder.
        juce::FileOutputStream out (bankFile ("Broken"));
        out.write (damaged.data(), damaged.size());
    }

    makeProcessor();
    openEditor();
    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    // Being listed does not prove that a bank can be read: the complete file is tested when its
    // row is clicked.
    ASSERT_GE (rowOf (*browser, "Broken"), 0);

    clickBank (*browser, "Broken");
    answer ("The bank could not be opened", "OK");

    // The failed bank replaces nothing: file, presets and button text stay as they were before the
    // click.
    EXPECT_EQ (processor->currentBankFile, bankFile ("Factory"));
    EXPECT_EQ (presetNames (*processor), (juce::StringArray { "F1", "F2", "F3" }));
    EXPECT_EQ (bytesOf (bankFile ("Broken")).toString().toStdString(), damaged);
    EXPECT_EQ (panel().banksButton.getButtonText(), "Banks");
}

TEST_F (PresetPanelManagerTests, ClosingTheWindowDeletesTheBrowser)
{
    writeTwoBanks();
    makeProcessor();
    openEditor();

    // A SafePointer turns null when its component is deleted. A plain pointer would dangle and
    // could not show the deletion.
    juce::Component::SafePointer<PresetPanelManager> browser (openBrowser());
    ASSERT_NE (browser, nullptr);

    // Escape, as the close button would.
    GuiHarness::pressKey (*browser, juce::KeyPress (juce::KeyPress::escapeKey));
    // The window need not be gone when the key press returns, so the message loop runs before the
    // checks.
    GuiHarness::pump (50);

    EXPECT_EQ (browser, nullptr);
    // The panel keeps its own list of browser windows, which must drop the closed one too.
    EXPECT_TRUE (panel().getBrowserWindows().empty());
    EXPECT_EQ (GuiHarness::findWindow ("Preset Panel"), nullptr);
}

TEST_F (PresetPanelManagerTests, SnapshotOfThePresetPanelWindowListingThreeBanks)
{
    writeTwoBanks();
    writeBank ("Strings and Pads", { makePreset (*processor, "Slow Strings", 7), makePreset (*processor, "Glass Pad", 8) });
    makeProcessor();
    openEditor();

    auto* browser = openBrowser();
    ASSERT_NE (browser, nullptr);
    ASSERT_EQ (browser->bankModel->getNumRows(), 3);
    // A chosen bank and a chosen preset put a highlighted row into both columns of the pictures.
    clickBank (*browser, "Strings and Pads");
    clickRow (browser->presetsList, 1);

    auto* dialogWindow = GuiHarness::findWindow ("Preset Panel");
    ASSERT_NE (dialogWindow, nullptr);
    // The test asks for a result that is not empty and does not compare it with a stored picture.
    EXPECT_GT (GuiHarness::snapshot (*dialogWindow, "preset-panel-window").getSize(), 0);
    EXPECT_GT (GuiHarness::snapshot (*browser, "preset-panel-browser").getSize(), 0);

    // The chosen rows are drawn highlighted by the models' own records.
    const auto image = GuiHarness::render (browser->presetsList);
    const auto rowCentre = browser->presetsList.getRowPosition (1, true).getCentre();
    // The pixel lies near the left edge at half the row's height. The value is alpha ff, red ff,
    // green a5, blue 00: opaque orange.
    EXPECT_EQ (image.getPixelAt (2, rowCentre.y).getARGB(), 0xffffa500u);
}

//==============================================================================
TEST (PresetPanelManagerLayout, ButtonsAtTheBottomAndTwoTitledColumnsAbove)
{
    _velunSynthAudioProcessor processor;
    ControlPanel panel (processor);
    // The browser is given the panel, which is declared before it and so is destroyed after it.
    PresetPanelManager browser (processor, panel);
    EXPECT_EQ (browser.getWidth(), 400);
    EXPECT_EQ (browser.getHeight(), 500);

    // The buttons take 30 each from the bottom and the columns share the rest. At 301 by 75, 15
    // remain in height; the left half is 301 / 2 = 150 wide, less a margin of 1 on both sides,
    // 148, and the right half gets the odd pixel, 151. The left title wants 20 but gets 15 - 2 =
    // 13, and both lists get 0. At a height of 20 Delete Bank takes everything and New Bank gets
    // 0, so sizes shrink to zero but do not go negative.
    struct Case { int width, height; std::vector<juce::Rectangle<int>> expected; };

    // Delete Bank, New Bank, banks title, banks list, presets title, presets list.
    const Case cases[] {
        { 400, 500, { { 0, 470, 400, 30 }, { 0, 440, 400, 30 }, { 1, 1, 198, 20 }, { 1, 21, 198, 418 },
                      { 200, 0, 200, 20 }, { 200, 20, 200, 420 } } },
        { 301, 75, { { 0, 45, 301, 30 }, { 0, 15, 301, 30 }, { 1, 1, 148, 13 }, { 1, 14, 148, 0 },
                     { 150, 0, 151, 15 }, { 150, 15, 151, 0 } } },
        { 100, 20, { { 0, 0, 100, 20 }, { 0, 0, 100, 0 }, { 1, 1, 48, 0 }, { 1, 1, 48, 0 },
                     { 50, 0, 50, 0 }, { 50, 0, 50, 0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // The first case equals the size the browser already has, so it checks the layout made on
        // construction. The others lay it out anew.
        browser.setSize (c.width, c.height);

        // The order has to match the rectangles in each case, because the two are compared by
        // index.
        const std::vector<juce::Rectangle<int>> actual { browser.deleteBankButton.getBounds(), browser.newBankButton.getBounds(),
                                                         browser.banksTitle.getBounds(), browser.banksList.getBounds(),
                                                         browser.presetsTitle.getBounds(), browser.presetsList.getBounds() };

        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_EQ (actual[i], c.expected[i]) << "part " << i;
    }
}
