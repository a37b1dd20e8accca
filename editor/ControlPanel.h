#pragma once

#include "PresetDialogs.h"
#include "look/VectorLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The preset strip of the editor: the preset box of the current bank, the "Monophonic" toggle
    (which re-creates the voices whenever "syhthMono" changes while the panel exists), and the
    buttons that save, delete, randomise, restore the factory bank and open the bank browser.

    Message thread only. The boxes and browser windows it opens go with it: destroying the panel
    dismisses its boxes unanswered and closes its browsers, so nothing they do later can reach
    the panel or the processor.
*/
class ControlPanel  : public juce::Component,
                      private juce::ComponentListener,
                      private juce::AsyncUpdater
{
public:
    explicit ControlPanel (_velunSynthAudioProcessor&);
    ~ControlPanel() override;

    /** Selects program `index` in the preset box without a notification: the program is being
        loaded already, so the box must not load it a second time.
    */
    void showProgram (int index);

    /** Rebuilds the preset box from the processor's presets: preset i gets id i; a preset with
        an empty name gets no item. Shows no selection afterwards.
    */
    void refreshPresetList();

    /** Shows "Bank (<name>)" on the "Banks" button. */
    void showBankName (const juce::String& bankName);

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** The boxes this panel has open (the name prompt, confirmations, failure notices). */
    std::vector<juce::AlertWindow*> getOpenDialogs() const    { return dialogs.getOpenDialogs(); }

    /** The "Preset Panel" windows this panel has open. */
    std::vector<juce::DialogWindow*> getBrowserWindows() const;

    //==============================================================================
    // The controls, public so that the editor's tests can press them.
    juce::ComboBox presetBox;
    _velunSynthAudioProcessor& processor;
    juce::ToggleButton monoToggle { "Monophonic" };
    juce::Label presetsLabel;
    juce::TextButton randomizeButton { "Randomize" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> monoAttachment;
    juce::TextButton savePresetButton { "Save Preset" };
    juce::TextButton deletePresetButton { "Delete Preset" };
    juce::TextButton factoryPresetsButton { "Factory Presets" };
    juce::TextButton banksButton { "Banks" };

private:
    //==============================================================================
    void presetChosen();
    void monoSwitched();
    void showAddPresetPrompt();
    void addPreset (const juce::String& name);
    void confirmDeletePreset();
    void deleteCurrentPreset();
    void randomizeClicked();
    void confirmFactoryRestore();
    void restoreFactoryPresets();
    void openBankBrowser();

    /** Saves the bank; a failure is shown with its reason (the file stays as it was). A bank
        file that cannot be read is replaced only when `mayReplaceDamagedFile` is set.
    */
    void saveBankOrReport (const juce::String& whatWasDone, bool mayReplaceDamagedFile = false);

    void componentVisibilityChanged (juce::Component&) override;
    void handleAsyncUpdate() override;
    void removeClosedBrowsers();

    static void styleButton (juce::TextButton&);

    //==============================================================================
    juce::TooltipWindow tooltipWindow { this, 100 };
    juce::Component::SafePointer<juce::AlertWindow> addPresetWindow;
    MyLookAndFeel comboLookAndFeel;
    juce::Component alertAnchor;

    OpenDialogs dialogs;
    std::vector<std::unique_ptr<juce::DialogWindow>> browserWindows;

    /** The program the box shows as chosen (0 for none): the one "Delete Preset" may delete. */
    int shownProgram = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel)
};
