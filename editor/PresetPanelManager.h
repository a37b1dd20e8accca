#pragma once

#include "PresetDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;
class ControlPanel;

//==============================================================================
/** True when a bank file holds text that reads as no presets although it is not an empty bank
    (damaged, cut short, or written by another program). Opening it would show an empty bank and
    the next save would replace what it holds. A missing or empty file is not damaged.
*/
bool isDamagedBankFile (const juce::File& bankFile);

//==============================================================================
/** The rows of the browser's bank list: one per bank file found, shown by its bank name. */
class BankListBoxModel  : public juce::ListBoxModel,
                          public juce::TextEditor::Listener
{
public:
    /** The text shown and the bank name; both are the bank name. */
    struct BankEntry
    {
        juce::String shownName;
        juce::String bankName;
    };

    /** Told when the user chooses a bank row. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void bankSelected (BankListBoxModel&) = 0;
    };

    BankListBoxModel() = default;

    int getNumRows() override    { return (int) entries.size(); }

    /** Replaces every entry by one per name. */
    void setBanks (const juce::StringArray& bankNames);

    /** Appends one entry. */
    void addBank (const juce::String& bankName);

    /** Removes the entry at `row` (later entries move up) and keeps selectedRow on a row that exists. */
    void removeBank (int row);

    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;

    /** A chosen row (not a deselection) becomes selectedRow and is reported. */
    void selectedRowsChanged (int lastRowSelected) override;

    std::vector<BankEntry> entries;
    Listener* listener = nullptr;
    int selectedRow = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankListBoxModel)
};

//==============================================================================
/** The rows of the browser's preset list: the names of the chosen bank's presets. */
class PresetsListBoxModel  : public juce::ListBoxModel
{
public:
    /** Told when the preset selection changes, a deselection included. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetSelected (PresetsListBoxModel&) = 0;
    };

    PresetsListBoxModel() = default;

    int getNumRows() override    { return names.size(); }
    void paintListBoxItem (int rowNumber, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    juce::StringArray names;
    int selectedRow = -1;
    Listener* listener = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsListBoxModel)
};

//==============================================================================
/**
    The content of the "Preset Panel" window: the bank files beside the plug-in on the left, the
    chosen bank's presets on the right, and the "New Bank" and "Delete Bank" buttons.

    Choosing a bank makes it the processor's bank (its saves go there) without loading a
    program; choosing a preset loads it. Message thread only. The preset panel that opens the
    window owns it, so the window never outlives the panel; the boxes it opens itself go with it.
*/
class PresetPanelManager  : public juce::Component,
                            public BankListBoxModel::Listener,
                            public PresetsListBoxModel::Listener
{
public:
    static constexpr int defaultWidth = 400;
    static constexpr int defaultHeight = 500;

    PresetPanelManager (_velunSynthAudioProcessor&, ControlPanel&);
    ~PresetPanelManager() override;

    void bankSelected (BankListBoxModel&) override;
    void presetSelected (PresetsListBoxModel&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The names of the bank files in the plug-in folder, in the file system's order. Reads the
        files; changes nothing.
    */
    static juce::StringArray findBankNames();

    /** The boxes this browser has open. */
    std::vector<juce::AlertWindow*> getOpenDialogs() const    { return dialogs.getOpenDialogs(); }

    //==============================================================================
    juce::Component::SafePointer<juce::AlertWindow> newBankWindow;
    juce::ListBox presetsList;
    juce::ListBox banksList;
    juce::TextButton deleteBankButton { "Delete Bank" };
    juce::TextButton newBankButton { "New Bank" };
    juce::Label banksTitle;
    juce::Label presetsTitle;
    std::unique_ptr<BankListBoxModel> bankModel;
    std::unique_ptr<PresetsListBoxModel> presetsModel;

private:
    //==============================================================================
    void showNewBankPrompt (const juce::String& message, const juce::String& initialText);
    void createBank (const juce::String& name);
    void confirmDeleteBank();
    void deleteSelectedBank();

    /** Makes a click on a list's selected row deselect it: the framework's list does that only
        when it allows several selected rows. The rows are selected on release, so the state at
        the press tells whether the row was selected before.
    */
    class DeselectOnSecondClick  : private juce::MouseListener
    {
    public:
        explicit DeselectOnSecondClick (juce::ListBox&);
        ~DeselectOnSecondClick() override;

    private:
        int rowAt (const juce::MouseEvent&) const;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        juce::ListBox& list;
        int pressedSelectedRow = -1;
    };

    ControlPanel* controlPanel;
    _velunSynthAudioProcessor* processor;
    juce::Component alertAnchor;
    OpenDialogs dialogs;
    DeselectOnSecondClick banksToggle { banksList }, presetsToggle { presetsList };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanelManager)
};
