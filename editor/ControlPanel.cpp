#include "ControlPanel.h"

#include "PluginEditor.h"
#include "PresetPanelManager.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "look/Theme.h"
#include "parameters/ParameterDescriptors.h"
#include "presets/BankFiles.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetRandomiser.h"

namespace
{
    const juce::Colour controlYellow { 0xb2ffff00 };   // yellow at alpha 0.7
    const juce::Colour presetTextColour { 0xffffa500 };
    const juce::Colour alertBackground { 0xff000000 };
    const juce::Colour alertText { 0xffffa500 };
    const juce::Colour browserBackground { 0xffd3d3d3 };

    /** Shrinks a rectangle by `x` on the left and right and `y` at the top and bottom, never below
        zero width or height.
    */
    juce::Rectangle<int> inset (juce::Rectangle<int> area, int x, int y)
    {
        return { area.getX() + x, area.getY() + y,
                 juce::jmax (0, area.getWidth() - 2 * x), juce::jmax (0, area.getHeight() - 2 * y) };
    }
}

//==============================================================================
ControlPanel::ControlPanel (_velunSynthAudioProcessor& p)
    : processor (p)
{
    presetsLabel.setText ("PRESETS:", juce::dontSendNotification);
    randomizeButton.setTooltip ("To Reset All Selection \n Press Shift+Randomize ");

    // Attached before the click handler is installed, so the toggle's first update rebuilds nothing.
    monoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.valueTreeState,
                                                                                             monoParameterId, monoToggle);

    for (auto* c : { (juce::Component*) &monoToggle, (juce::Component*) &presetBox, (juce::Component*) &presetsLabel,
                     (juce::Component*) &savePresetButton, (juce::Component*) &deletePresetButton,
                     (juce::Component*) &factoryPresetsButton, (juce::Component*) &banksButton,
                     (juce::Component*) &randomizeButton })
        addAndMakeVisible (c);

    presetBox.onChange = [this] { presetChosen(); };
    monoToggle.onClick = [this] { monoSwitched(); };
    savePresetButton.onClick = [this] { showAddPresetPrompt(); };
    deletePresetButton.onClick = [this] { confirmDeletePreset(); };
    randomizeButton.onClick = [this] { randomizeClicked(); };
    factoryPresetsButton.onClick = [this] { confirmFactoryRestore(); };
    banksButton.onClick = [this] { openBankBrowser(); };

    refreshPresetList();

    comboLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    comboLookAndFeel.setColour (juce::ComboBox::textColourId, ThemeColours::lightGrey);
    presetBox.setLookAndFeel (&comboLookAndFeel);

    monoToggle.setColour (juce::ToggleButton::textColourId, controlYellow);
    presetsLabel.setColour (juce::Label::textColourId, controlYellow);
    presetBox.setColour (juce::ComboBox::arrowColourId, controlYellow);
    presetBox.setColour (juce::ComboBox::outlineColourId, controlYellow);
    presetBox.setColour (juce::ComboBox::focusedOutlineColourId, controlYellow);
    presetBox.setColour (juce::ComboBox::textColourId, presetTextColour);

    for (auto* button : { &savePresetButton, &deletePresetButton, &factoryPresetsButton, &randomizeButton, &banksButton })
        styleButton (*button);

    // The confirmation boxes draw with the default look-and-feel.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLookAndFeel.setColour (juce::AlertWindow::backgroundColourId, alertBackground);
    defaultLookAndFeel.setColour (juce::AlertWindow::textColourId, alertText);
}

ControlPanel::~ControlPanel()
{
    // The windows and boxes refer to this panel and the processor: they go first.
    for (auto& window : browserWindows)
        window->removeComponentListener (this);

    browserWindows.clear();
    dialogs.closeAll();

    // A switch made just before the editor closed still reaches the voices.
    handleUpdateNowIfNeeded();

    presetBox.setLookAndFeel (nullptr);
}

//==============================================================================
void ControlPanel::showProgram (int index)
{
    presetBox.setSelectedId (index, juce::dontSendNotification);
    shownProgram = index;
}

void ControlPanel::refreshPresetList()
{
    // Only tried: the panel is built while the framework holds the processor's editor lock, and
    // a program load holds the state lock when it asks for the editor. A bank that another
    // thread is changing is listed as soon as that thread is done.
    const juce::ScopedTryLock stateLock (processor.stateLock);

    if (! stateLock.isLocked())
    {
        juce::Component::SafePointer<ControlPanel> safeThis (this);
        juce::MessageManager::callAsync ([safeThis]
        {
            if (safeThis != nullptr)
                safeThis->refreshPresetList();
        });

        return;
    }

    presetBox.clear (juce::dontSendNotification);
    shownProgram = 0;

    // ComboBox::addItem skips an empty text, so a preset without a name leaves a gap in the ids.
    for (size_t i = 0; i < processor.presets.size(); ++i)
        presetBox.addItem (processor.presets[i].name, (int) i + 1);
}

void ControlPanel::showBankName (const juce::String& bankName)
{
    banksButton.setButtonText ("Bank (" + bankName + ")");
}

std::vector<juce::DialogWindow*> ControlPanel::getBrowserWindows() const
{
    std::vector<juce::DialogWindow*> result;

    for (auto& window : browserWindows)
        if (window->isVisible())
            result.push_back (window.get());

    return result;
}

//==============================================================================
void ControlPanel::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (mainColour, width * 0.5f, 0.0f,
                                             ThemeColours::darker (mainColour), width * 0.5f, height, false));
    g.fillAll();

    g.setColour (ThemeColours::panelOutline);
    g.drawRoundedRectangle (0.0f, 0.0f, width, height, 10.0f, 2.0f);
}

void ControlPanel::resized()
{
    auto area = getLocalBounds();
    const auto rowHeight = getHeight() / 5;

    const auto splitRow = [&area, rowHeight]
    {
        auto row = area.removeFromTop (rowHeight);
        auto left = row.removeFromLeft (row.getWidth() / 2);
        return std::make_pair (left, row);
    };

    monoToggle.setBounds (inset (area.removeFromTop (rowHeight), 10, 0));

    const auto [labelArea, boxArea] = splitRow();
    presetsLabel.setBounds (inset (labelArea, 10, 0));
    presetBox.setBounds (inset (boxArea, 10, 4));

    const auto [saveArea, deleteArea] = splitRow();
    savePresetButton.setBounds (inset (saveArea, 10, 4));
    deletePresetButton.setBounds (inset (deleteArea, 10, 4));

    const auto [factoryArea, randomizeArea] = splitRow();
    factoryPresetsButton.setBounds (inset (factoryArea, 10, 4));
    randomizeButton.setBounds (inset (randomizeArea, 10, 4));

    banksButton.setBounds (inset (area, 10, 4));
}

void ControlPanel::styleButton (juce::TextButton& button)
{
    ThemeColours::styleTextButton (button);
}

//==============================================================================
void ControlPanel::presetChosen()
{
    const auto id = presetBox.getSelectedId();

    if (presetBox.getNumItems() > 0 && id != 0)
    {
        processor.setCurrentProgram (id);
        shownProgram = id;
    }
}

void ControlPanel::monoSwitched()
{
    // When "syhthMono" changes on this thread (a preset load, randomising), the attachment moves
    // the toggle before the parameter state has taken the new value, so the voices are rebuilt
    // once the change has landed.
    triggerAsyncUpdate();
}

void ControlPanel::handleAsyncUpdate()
{
    processor.rebuildVoicesForMonoSwitch();
}

void ControlPanel::showAddPresetPrompt()
{
    juce::Component::SafePointer<ControlPanel> safeThis (this);

    addPresetWindow = dialogs.add (PresetDialogs::showNamePrompt ("Please enter your preset name", "Preset", "Preset ?",
                                                                  [safeThis] (const juce::String& name)
    {
        if (safeThis != nullptr)
            safeThis->addPreset (name);
    }));
}

void ControlPanel::addPreset (const juce::String& name)
{
    // Capture, load and save as one step, so no host program change or restore comes between.
    const juce::ScopedLock stateLock (processor.stateLock);

    addPresetFromCurrentState (processor, name);
    refreshPresetList();

    const auto newProgram = (int) processor.presets.size();
    processor.setCurrentProgram (newProgram);
    showProgram (newProgram);

    saveBankOrReport ("The preset \"" + name + "\" was added for this session only.");
}

void ControlPanel::confirmDeletePreset()
{
    juce::Component::SafePointer<ControlPanel> safeThis (this);

    dialogs.add (PresetDialogs::showConfirmation ("The preset will be deleted.", "Are you sure to delete it?", &alertAnchor,
                                                  [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->deleteCurrentPreset();
    }));
}

void ControlPanel::deleteCurrentPreset()
{
    const juce::ScopedLock stateLock (processor.stateLock);
    const auto numPresets = (int) processor.presets.size();

    // The last preset of a bank stays.
    if (numPresets == 1)
        return;

    auto program = processor.getCurrentProgram();

    if (program < 1 || program > numPresets)
        return;

    // Only the preset the box shows as chosen goes: after another bank has been chosen, or when
    // the editor has just opened, the current program's number names a preset nobody picked here.
    if (shownProgram != program)
        return;

    processor.presets.erase (processor.presets.begin() + (program - 1));
    refreshPresetList();

    if (program == numPresets)
        --program;

    showProgram (program);
    processor.setCurrentProgram (program);

    saveBankOrReport ("The preset was deleted for this session only.");
}

void ControlPanel::randomizeClicked()
{
    if (juce::ModifierKeys::currentModifiers.isShiftDown())
    {
        auto& exclusions = processor.randomizeExclusions;

        if (auto* editor = findParentComponentOfClass<_velunSynthAudioProcessorEditor>())
            editor->clearSelections (std::vector<juce::String> (exclusions.begin(), exclusions.end()));

        exclusions.clear();
        return;
    }

    randomizeParameters (processor);
}

void ControlPanel::confirmFactoryRestore()
{
    juce::Component::SafePointer<ControlPanel> safeThis (this);

    dialogs.add (PresetDialogs::showConfirmation ("All user defined presets will be deleted!! ",
                                                  "Are you sure you want to reset to factory preset?", nullptr,
                                                  [safeThis]
    {
        if (safeThis != nullptr)
            safeThis->restoreFactoryPresets();
    }));
}

void ControlPanel::restoreFactoryPresets()
{
    const juce::String factoryBankName { "Factory" };
    const juce::ScopedLock stateLock (processor.stateLock);

    processor.currentBankFile = pluginFolderFile (factoryBankName + ".json");
    buildFactoryPresets (processor);
    refreshPresetList();

    // The button must not go on naming a bank that saves no longer reach.
    if (banksButton.getButtonText() != "Banks")
        showBankName (factoryBankName);

    saveBankOrReport ("The factory presets were restored for this session only.", true);
}

void ControlPanel::openBankBrowser()
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new PresetPanelManager (processor, *this));
    options.dialogTitle = "Preset Panel";
    options.dialogBackgroundColour = browserBackground;
    options.componentToCentreAround = getParentComponent();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    // Not modal, so the keyboard and the panel stay usable beside it; the panel owns it, so it
    // closes with the editor.
    std::unique_ptr<juce::DialogWindow> window (options.create());

    // The window sized itself for its own title bar before it took the native one.
    window->setContentComponentSize (PresetPanelManager::defaultWidth, PresetPanelManager::defaultHeight);
    window->addComponentListener (this);
    window->setVisible (true);
    window->toFront (true);
    browserWindows.push_back (std::move (window));
}

void ControlPanel::saveBankOrReport (const juce::String& whatWasDone, bool mayReplaceDamagedFile)
{
    // A bank file that could not be read gave an empty bank; saving would replace what it holds.
    const auto result = ! mayReplaceDamagedFile && isDamagedBankFile (processor.currentBankFile)
                          ? juce::Result::fail ("The bank file " + processor.currentBankFile.getFullPathName()
                                                + " cannot be read as a bank, and saving would replace it."
                                                  " Open or create another bank, or restore the factory presets.")
                          : savePresetBank (processor);

    if (result.failed())
        dialogs.add (PresetDialogs::showFailure ("The bank could not be saved",
                                                 whatWasDone + " The bank file was left as it was:\n"
                                                     + result.getErrorMessage()));
}

void ControlPanel::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        return;

    // A closed browser hides itself from inside its own close handler: delete it afterwards.
    juce::Component::SafePointer<ControlPanel> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->removeClosedBrowsers();
    });
}

void ControlPanel::removeClosedBrowsers()
{
    browserWindows.erase (std::remove_if (browserWindows.begin(), browserWindows.end(),
                                          [this] (auto& window)
                                          {
                                              if (window->isVisible())
                                                  return false;

                                              window->removeComponentListener (this);
                                              return true;
                                          }),
                          browserWindows.end());
}
