/*
 * Runs the bank browser: banks at the left, the presets of the opened bank at the right, and
 * buttons to create and delete banks. A click reaches a list model, which records the row and
 * calls the manager as its listener. The manager loads the bank or program into the processor and
 * updates the preset panel only on success. A new bank goes the same way, because createBank()
 * writes an empty file and then selects its row. Prompts and confirmations answer later, through
 * callbacks that check whether the manager still exists.
 */
#include "PresetPanelManager.h"

#include "ControlPanel.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "presets/BankFiles.h"

namespace
{
    const juce::Colour highlightColour { 0xffffa500 };
    const juce::Colour browserBackground { 0xff555555 };
    const juce::Colour titleBackground { 0xffd3d3d3 };
    const juce::Colour alertBackground { 0xff000000 };
    const juce::Colour alertText { 0xffffa500 };

    /** Longer than any empty bank; such text with no presets in it is something else. */
    constexpr int longestEmptyBankText = 4096;

    void paintRow (juce::Graphics& g, const juce::String& text, bool isHighlighted, int width, int height)
    {
        if (isHighlighted)
        {
            g.fillAll (highlightColour);
            g.setColour (juce::Colours::black);
        }
        else
        {
            g.setColour (juce::Colours::white);
        }

        g.drawText (text, 5, 0, width - 10, height, juce::Justification::centredLeft, true);
    }

    void styleBrowserButton (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::textColourOffId, highlightColour);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::black);
        button.setColour (juce::TextButton::buttonOnColourId, highlightColour);
    }

    void styleTitle (juce::Label& label, const juce::String& text)
    {
        label.setColour (juce::Label::backgroundColourId, titleBackground);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setJustificationType (juce::Justification::centred);
        label.setText (text, juce::dontSendNotification);
    }
}

//==============================================================================
bool isDamagedBankFile (const juce::File& bankFile)
{
    // A missing or zero-length file is not damage: it holds nothing that a later save could
    // destroy.
    if (! bankFile.existsAsFile() || bankFile.getSize() == 0)
        return false;

    juce::MemoryBlock data;

    if (! bankFile.loadFileAsData (data))
        return true;

    // The one byte appended is the literal's terminating zero, so strlen() stops inside the block
    // even for a file without a zero byte.
    data.append ("", 1);   // the text ends at the first zero byte
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto text = juce::String::createStringFromData (bytes, (int) std::strlen (bytes));
    const auto arrayKey = presetArrayKeyFor (bankFile);

    if (! presetBankFromText (text, arrayKey).empty() || text.trim().isEmpty())
        return false;

    // Short text is parsed here to see whether it is an empty bank; the length also bounds the
    // parser's nesting.
    if (text.length() > longestEmptyBankText)
        return true;

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed() || ! parsed.isObject())
        return true;

    // An object with an array under this file's key counts as an empty bank, even if the array has
    // no items. An object without that key, or with something other than an array there, counts as
    // damaged.
    return parsed.getProperty (arrayKey, {}).getArray() == nullptr;
}

//==============================================================================
void BankListBoxModel::setBanks (const juce::StringArray& bankNames)
{
    entries.clear();

    for (auto& name : bankNames)
        addBank (name);
}

void BankListBoxModel::addBank (const juce::String& bankName)
{
    // Both names start equal: bankName leads to the file, shownName is what gets painted.
    entries.push_back ({ bankName, bankName });
}

void BankListBoxModel::removeBank (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) entries.size()))
        return;

    entries.erase (entries.begin() + row);

    // Removing the last of three rows while it is marked moves the mark from 2 to 1; removing the
    // only row gives -1. If the marked row is further up, the index stays and now marks the bank
    // that moved into its place. The listener is told in neither case.
    if (selectedRow >= (int) entries.size())
        selectedRow = (int) entries.size() - 1;
}

void BankListBoxModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    // The model's own record decides the highlight, so a chosen bank stays marked after the list
    // has lost its selection.
    if (juce::isPositiveAndBelow (rowNumber, (int) entries.size()))
        paintRow (g, entries[(size_t) rowNumber].shownName, rowNumber == selectedRow, width, height);
}

void BankListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // A deselection reports -1 and is ignored, so the last chosen bank stays marked and remains
    // the one that the delete button acts on.
    if (lastRowSelected == -1)
        return;

    selectedRow = lastRowSelected;

    if (listener != nullptr)
        listener->bankSelected (*this);
}

//==============================================================================
void PresetsListBoxModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool)
{
    paintRow (g, names[rowNumber], rowNumber == selectedRow, width, height);
}

void PresetsListBoxModel::selectedRowsChanged (int lastRowSelected)
{
    // Unlike the bank model, this one takes over -1 too, so a deselection removes the highlight.
    // The listener is called either way and ignores -1.
    selectedRow = lastRowSelected;

    if (listener != nullptr)
        listener->presetSelected (*this);
}

//==============================================================================
PresetPanelManager::PresetPanelManager (_velunSynthAudioProcessor& p, ControlPanel& panel)
    : controlPanel (&panel),
      processor (&p)
{
    const auto bankNames = findBankNames();

    for (auto* c : { (juce::Component*) &banksList, (juce::Component*) &presetsList, (juce::Component*) &deleteBankButton,
                     (juce::Component*) &newBankButton, (juce::Component*) &banksTitle, (juce::Component*) &presetsTitle })
        addAndMakeVisible (c);

    bankModel = std::make_unique<BankListBoxModel>();
    presetsModel = std::make_unique<PresetsListBoxModel>();
    banksList.setModel (bankModel.get());
    presetsList.setModel (presetsModel.get());

    for (auto* list : { &banksList, &presetsList })
    {
        list->setMultipleSelectionEnabled (false);
        list->setClickingTogglesRowSelection (true);
        // Rows are selected on mouse-up instead of on the press. DeselectOnSecondClick relies on
        // this when it looks at the selection during the press.
        list->setRowSelectedOnMouseDown (false);
        list->setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    }

    // Programs are counted from 1 and rows from 0: program 3 marks row 2, and program 0 gives -1,
    // which marks none. The field is set directly, so no program is loaded by this.
    presetsModel->selectedRow = processor->getCurrentProgram() - 1;
    bankModel->listener = this;
    presetsModel->listener = this;

    styleBrowserButton (deleteBankButton);
    styleBrowserButton (newBankButton);
    styleTitle (banksTitle, "Banks");
    styleTitle (presetsTitle, "Presets");

    bankModel->setBanks (bankNames);
    banksList.updateContent();

    setSize (defaultWidth, defaultHeight);

    // These colours go into the shared default look-and-feel, so they also apply to alert boxes
    // opened elsewhere with it, and they stay after this browser is gone.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLookAndFeel.setColour (juce::AlertWindow::backgroundColourId, alertBackground);
    defaultLookAndFeel.setColour (juce::AlertWindow::textColourId, alertText);

    newBankButton.onClick = [this] { showNewBankPrompt ("Please enter your bank name", "Bank ?"); };
    deleteBankButton.onClick = [this] { confirmDeleteBank(); };
}

PresetPanelManager::~PresetPanelManager()
{
    dialogs.closeAll();

    // The lists hold plain pointers to the models, so they let go of them before the members are
    // destroyed.
    banksList.setModel (nullptr);
    presetsList.setModel (nullptr);
}

juce::StringArray PresetPanelManager::findBankNames()
{
    juce::StringArray names;
    const auto folder = pluginFolderFile ({});

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.json", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileNameWithoutExtension();

        // A name that cannot be opened as a bank (".json" itself, characters refused in bank
        // names) is not listed: choosing it could only fail.
        if (checkBankName (name).failed() || pluginFolderFile (name + ".json") != file)
            continue;

        if (isPresetsFile (file.getFullPathName()))
            names.add (name);
    }

    return names;
}

//==============================================================================
void PresetPanelManager::bankSelected (BankListBoxModel& model)
{
    if (&model != bankModel.get())
        return;

    const auto row = banksList.getSelectedRow();

    if (! juce::isPositiveAndBelow (row, (int) bankModel->entries.size()))
        return;

    const auto bankName = bankModel->entries[(size_t) row].bankName;
    const auto bankFile = pluginFolderFile (bankName + ".json");

    // The check, the load and the listing as one step against the host's program changes.
    const juce::ScopedLock stateLock (processor->stateLock);

    // Opening a damaged bank would show it empty, and the next save would replace it.
    if (isDamagedBankFile (bankFile))
    {
        // The box is asynchronous, so the lock is not held while the user reads it. Returning here
        // leaves the presets list and the preset panel as they were.
        dialogs.add (PresetDialogs::showFailure ("The bank could not be opened",
                                                 "The file of the bank \"" + bankName + "\" cannot be read as a bank."
                                                 " It was left as it was, and the bank in use stays open:\n"
                                                     + bankFile.getFullPathName()));
        return;
    }

    const auto result = selectPresetBank (*processor, bankName);

    if (result.failed())
    {
        dialogs.add (PresetDialogs::showFailure ("The bank could not be opened", result.getErrorMessage()));
        return;
    }

    // The names are read from the processor after the load, so the list shows what was really
    // loaded.
    presetsModel->names = presetNames (*processor);
    presetsList.updateContent();
    repaint();

    controlPanel->refreshPresetList();
    controlPanel->showBankName (bankName);

    // A row number left over from the previous bank would refer to the new list, and choosing a
    // row that is already selected reports nothing.
    presetsList.deselectAllRows();
}

void PresetPanelManager::presetSelected (PresetsListBoxModel& model)
{
    // Deselecting arrives here as -1 and leaves the current program alone.
    if (&model != presetsModel.get() || presetsModel->selectedRow == -1)
        return;

    const auto program = presetsModel->selectedRow + 1;

    if (processor->loadProgram (program))
        controlPanel->showProgram (program);
}

//==============================================================================
void PresetPanelManager::paint (juce::Graphics& g)
{
    g.fillAll (browserBackground);
}

void PresetPanelManager::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The buttons take their height first and the lists share the rest. At 400 x 300 the delete
    // button starts at 270 and the new-bank button at 240, which leaves two halves of 200 x 240.
    // At a height of 40 they get 30 and 10, and the lists nothing.
    const auto deleteHeight = juce::jmin (height, 30);
    deleteBankButton.setBounds (0, height - deleteHeight, width, deleteHeight);

    const auto newHeight = juce::jmin (height - deleteHeight, 30);
    newBankButton.setBounds (0, height - deleteHeight - newHeight, width, newHeight);

    const auto listsHeight = height - deleteHeight - newHeight;
    const auto leftWidth = width / 2;

    // The banks half keeps a border of one pixel: with 240 available, the title covers 1 to 21 and
    // the list the 218 below it, ending at 239. The clamps keep the sizes from going negative in a
    // very low window.
    const auto banksTitleHeight = juce::jmin (juce::jmax (listsHeight - 2, 0), 20);
    banksTitle.setBounds (1, 1, juce::jmax (leftWidth - 2, 0), banksTitleHeight);
    banksList.setBounds (1, banksTitleHeight + 1, juce::jmax (leftWidth - 2, 0),
                         juce::jmax (listsHeight - 2, 0) - banksTitleHeight);

    const auto presetsTitleHeight = juce::jmin (listsHeight, 20);
    presetsTitle.setBounds (leftWidth, 0, width - leftWidth, presetsTitleHeight);
    presetsList.setBounds (leftWidth, presetsTitleHeight, width - leftWidth, listsHeight - presetsTitleHeight);
}

//==============================================================================
void PresetPanelManager::showNewBankPrompt (const juce::String& message, const juce::String& initialText)
{
    // The answer comes after this method has returned, so the callback holds the manager weakly
    // and drops the name if it is gone.
    juce::Component::SafePointer<PresetPanelManager> safeThis (this);

    newBankWindow = dialogs.add (PresetDialogs::showNamePrompt (message, "Bank", initialText,
                                                                [safeThis] (const juce::String& name)
    {
        if (safeThis != nullptr)
            safeThis->createBank (name);
    }));
}

void PresetPanelManager::createBank (const juce::String& name)
{
    // A refused or taken name asks again, with the reason: nothing is created or overwritten.
    const auto check = checkBankName (name);

    if (check.failed())
    {
        // The refused name is offered again for editing, and the new prompt leads back into
        // createBank(), so this repeats until a name passes or the user cancels.
        showNewBankPrompt (check.getErrorMessage() + ".\nPlease enter another bank name", name);
        return;
    }

    const auto bankFile = pluginFolderFile (name + ".json");

    if (bankFile.exists())
    {
        showNewBankPrompt ("There is a bank or file named \"" + name + "\" already.\nPlease enter another bank name", name);
        return;
    }

    // The empty bank is written first, so a folder that cannot be written leaves no entry behind.
    const auto written = writePresetBankFile ({}, bankFile);

    if (written.failed())
    {
        dialogs.add (PresetDialogs::showFailure ("The bank could not be created", written.getErrorMessage()));
        return;
    }

    // An entry can still be listed although its file was deleted outside the browser. Its row is
    // then used again instead of adding the name twice.
    auto row = -1;

    for (size_t i = 0; i < bankModel->entries.size(); ++i)
        if (bankModel->entries[i].bankName == name)
            row = (int) i;

    if (row < 0)
    {
        bankModel->addBank (name);
        banksList.updateContent();
        row = bankModel->getNumRows() - 1;
    }

    // Reports the row at once, which opens the new, empty bank.
    banksList.selectRow (row, false, true);
}

// Whether a bank is marked is not asked here; deleteSelectedBank() looks when "Yes" arrives.
// alertAnchor supplies the look-and-feel for the box.
void PresetPanelManager::confirmDeleteBank()
{
    juce::Component::SafePointer<PresetPanelManager> safeThis (this);

    dialogs.add (PresetDialogs::showConfirmation ("The bank will be deleted.", "Are you sure to delete it?", &alertAnchor,
                                                  [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->deleteSelectedBank();
    }));
}

void PresetPanelManager::deleteSelectedBank()
{
    const auto row = bankModel->selectedRow;

    if (! juce::isPositiveAndBelow (row, bankModel->getNumRows()))
        return;

    const auto bankName = bankModel->entries[(size_t) row].bankName;
    const auto result = deleteBankFile (bankName);

    // A file that has gone already leaves the list all the same.
    if (result.failed() && pluginFolderFile (bankName + ".json").exists())
    {
        dialogs.add (PresetDialogs::showFailure ("The bank could not be deleted", result.getErrorMessage()));
        return;
    }

    bankModel->removeBank (row);
    banksList.updateContent();
    // The highlight is painted from the model's mark, which may now be on another bank, so the
    // rows are drawn again.
    banksList.repaint();
}

//==============================================================================
PresetPanelManager::DeselectOnSecondClick::DeselectOnSecondClick (juce::ListBox& listToWatch)
    : list (listToWatch)
{
    // The flag includes nested components, since clicks land on the rows inside the list and not
    // on the list itself.
    list.addMouseListener (this, true);
}

PresetPanelManager::DeselectOnSecondClick::~DeselectOnSecondClick()
{
    list.removeMouseListener (this);
}

int PresetPanelManager::DeselectOnSecondClick::rowAt (const juce::MouseEvent& e) const
{
    // The event belongs to whichever child was clicked, so its position is converted to the list's
    // coordinates first. Outside the rows the result is -1.
    const auto position = e.getEventRelativeTo (&list).getPosition();
    return list.getRowContainingPosition (position.x, position.y);
}

void PresetPanelManager::DeselectOnSecondClick::mouseDown (const juce::MouseEvent& e)
{
    const auto row = rowAt (e);
    // Remembered at the press, because by mouse-up a first click may have selected the row too.
    // Only a row that was selected already makes the release a second click.
    pressedSelectedRow = row >= 0 && list.isRowSelected (row) ? row : -1;
}

void PresetPanelManager::DeselectOnSecondClick::mouseUp (const juce::MouseEvent& e)
{
    const auto wasSelected = pressedSelectedRow;
    pressedSelectedRow = -1;

    // A drag, or a release over another row, leaves the selection as it is.
    if (wasSelected >= 0 && e.mouseWasClicked() && rowAt (e) == wasSelected)
        list.deselectAllRows();
}
