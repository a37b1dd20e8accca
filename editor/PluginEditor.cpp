/*
 * Builds the synth's window around one processor, lays it out and writes size and colour changes
 * back to the processor's state. The constructor loads the stored colours and makes every part
 * before it sets a size, because resized() reads widths and knob counts from the parts it places.
 * Each resize sets the layout scale first and stores the size. The colour selector and the
 * brightness strip change theme colours kept outside the class, then repaint and store them.
 * SizeKeeper listens to the editor's own resizes and corrects a refused size, which runs resized()
 * again.
 */
#include "PluginEditor.h"

#include "engine/VelunSynthAudioProcessor.h"

namespace
{
    // The reference layout, at guiScale 1.
    constexpr double referenceWidth = 1150.0;
    constexpr double aspectRatio = 1150.0 / 600.0;
    // Both limits lie on the reference ratio: 920 / 480 and 1150 / 600 are each 1.9167, so the
    // layout scale runs from 0.8 to 1. A limit off that ratio could not be met together with the
    // fixed aspect.
    constexpr int minimumWidth = 920, minimumHeight = 480;
    constexpr int maximumWidth = 1150, maximumHeight = 600;

    constexpr float topBarHeight = 30.0f;
    constexpr float donateLinkWidth = 80.0f;
    constexpr int colourPanelWidth = 150;           // the top bar's right-hand parts do not scale
    constexpr int selectColourButtonWidth = 120;
    constexpr int topBarGapX = 2, topBarGapY = 4;
    // The rows are four full units and one of 5/6 below the top bar. At 1150 x 600 they end at 30
    // + 4 * 117 + 97 = 595, at 920 x 480 at 24 + 4 * 93 + 77 = 473, so they fit at both limits.
    constexpr int rowUnitMargin = 15;               // the layer rows share the height less this
    constexpr int rowUnitsPerHeight = 5;
    constexpr double displayRowFifths = 5.0, displayRowSixths = 6.0;   // 5/6 of a row unit
    constexpr float knobColumnWidth = 45.0f;
    constexpr int filterKnobColumns = 3;
    constexpr int filterGroupExtraWidth = 40;
    constexpr float visualiserWidth = 330.0f;       // the spectrum and the oscilloscope each
    constexpr float levelMeterWidth = 30.0f;
    constexpr double presetPanelHeightShare = 1.3;  // reaches down into the keyboard row

    // The "Donate" link: normal for 90 s, yellow for 50 ms; the first wait is 5 s.
    constexpr int firstBlinkWaitMs = 5000;
    constexpr int blinkWaitMs = 90000;
    constexpr int blinkFlashMs = 50;
    const juce::URL donateUrl { "https://velun.example/donate" };

    constexpr int colourSelectorFlags = juce::ColourSelector::showAlphaChannel
                                      | juce::ColourSelector::showColourAtTop
                                      | juce::ColourSelector::editableColour
                                      | juce::ColourSelector::showSliders
                                      | juce::ColourSelector::showColourspace;
    constexpr int colourSelectorWidth = 300, colourSelectorHeight = 400;

    constexpr float backgroundAlpha = 0.2f;

    juce::String makeTitle()
    {
        juce::String dashes (" ");

        for (int i = 0; i < 10; ++i)
            dashes << "-  ";

        return "< " + dashes + "V  E  L  U  N  S  Y  N  T  H    V 3 " + dashes + " >";
    }

    /** n knob columns with a gap either side of each. */
    int knobGroupWidth (int numKnobs, int knobUnit, int gap)
    {
        return numKnobs * knobUnit + (numKnobs + 1) * gap;
    }
}

//==============================================================================
_velunSynthAudioProcessorEditor::_velunSynthAudioProcessorEditor (_velunSynthAudioProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      visualiser (p),
      effectMixStrip (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      levelMeter (p),
      colourPanel (p, *this),
      donateLink ("Donate", donateUrl)
{
    // The LFO tabs take tabColour when they are built.
    loadBackgroundBrightness (p);
    loadMainColour (p);

    for (int layer = 0; layer < 2; ++layer)
    {
        const auto index = (size_t) layer;
        // Both passes hand over the same view objects with their own layer number, so the groups
        // of the two layers share one set of displays, which has to outlive them.
        ampEnvelopeGroups[layer] = std::make_unique<SliderGroup> (p, ampEnvelopeParameters[index], "ASDR Amp",
                                                                  &ampEnvelopeView, layer);
        filterEnvelopeGroups[layer] = std::make_unique<SliderGroup> (p, filterEnvelopeParameters[index], "ASDR Filter",
                                                                     &filterEnvelopeView, layer);
        filterGroups[layer] = std::make_unique<FilterGUI> (p, layer, filterCurveView);
        oscGroups[layer] = std::make_unique<SliderGroup> (p, oscillatorParameters[index], "Osc", &oscWaveView, layer);
        lfoTabs[layer] = std::make_unique<LFOTabbedComponent> (p, layer, lfoWaveView);

        addAndMakeVisible (*ampEnvelopeGroups[layer]);
        addAndMakeVisible (*filterEnvelopeGroups[layer]);
        addAndMakeVisible (*filterGroups[layer]);
        addAndMakeVisible (*oscGroups[layer]);
        addAndMakeVisible (*lfoTabs[layer]);
        lfoTabs[layer]->setCurrentTabIndex (0);
    }

    // Made and shown, but never given a size: their parameters change through the host only.
    delayGroup = std::make_unique<DelaySliderGroup> (p, "Delay");
    reverbGroup = std::make_unique<SliderGroup> (p, reverbParameters, "Reverb");
    chorusGroup = std::make_unique<SliderGroup> (p, chorusParameters, "Chorus");
    addAndMakeVisible (*delayGroup);
    addAndMakeVisible (*reverbGroup);
    addAndMakeVisible (*chorusGroup);

    for (auto* view : std::initializer_list<juce::Component*> { &ampEnvelopeView, &filterEnvelopeView,
                                                                &filterCurveView, &oscWaveView, &lfoWaveView,
                                                                &visualiser, &keyboard, &effectMixStrip,
                                                                &levelMeter, &colourPanel })
        addAndMakeVisible (view);

    ThemeColours::styleTextButton (selectColourButton);
    selectColourButton.setButtonText ("Select Colour");
    addAndMakeVisible (selectColourButton);

    // Needed before setSize() below: the first resize runs resized() at once, which dereferences
    // the algorithms group, the spectrum and the preset panel as well as the layer groups. A part
    // added to resized() has to be made above that call too.
    algorithmsGroup = std::make_unique<SliderGroup> (p, globalParameters, "Algorithms");
    spectrum = std::make_unique<SpectrumView> (p);
    addAndMakeVisible (*algorithmsGroup);
    addAndMakeVisible (*spectrum);

    startTimer (firstBlinkWaitMs);

    titleLabel.setText (makeTitle(), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, ThemeColours::cyan);
    addAndMakeVisible (titleLabel);

    presetPanel = std::make_unique<ControlPanel> (p);
    addAndMakeVisible (*presetPanel);
    addAndMakeVisible (donateLink);

    // The limits then bring a stored size that is too large, too small or off the aspect back
    // within them, and the resize that follows stores the result.
    setSize (getLastMainWindowWidth (p), getLastMainWindowHeight (p));
    setResizable (true, true);
    // The ratio goes in before the limits because setResizeLimits() applies the constrainer to the
    // current bounds straight away, and a stored size has to meet both rules in that step.
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    selectColourButton.onClick = [this] { showColourSelector(); };
}

_velunSynthAudioProcessorEditor::~_velunSynthAudioProcessorEditor()
{
    closeColourSelector();

    // The groups go before the views they update.
    for (int layer = 0; layer < 2; ++layer)
    {
        filterEnvelopeGroups[layer].reset();
        filterGroups[layer].reset();
        oscGroups[layer].reset();
        lfoTabs[layer].reset();
    }

    delayGroup.reset();
    reverbGroup.reset();
    chorusGroup.reset();
    algorithmsGroup.reset();
    spectrum.reset();
    presetPanel.reset();
}

//==============================================================================
void _velunSynthAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void _velunSynthAudioProcessorEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Set before any child is placed: the groups read it in their own layouts.
    layoutScale = (float) (w / referenceWidth);
    guiScale = layoutScale;
    // Runs for every size, even one that SizeKeeper is about to correct; the correction resizes
    // again and so overwrites the stored value.
    storeLastMainWindowSize (audioProcessor, w, h);

    auto area = getLocalBounds();

    // The parts are cut off the bar from the outside in, and the title takes what is left: 800
    // pixels at full width, 586 at 920, where the two right-hand parts keep their size.
    auto topBar = area.removeFromTop ((int) (layoutScale * topBarHeight));
    donateLink.setBounds (topBar.removeFromLeft ((int) (layoutScale * donateLinkWidth)));
    colourPanel.setBounds (topBar.removeFromRight (colourPanelWidth).reduced (topBarGapX, topBarGapY));
    selectColourButton.setBounds (topBar.removeFromRight (selectColourButtonWidth).reduced (topBarGapX, topBarGapY));
    titleLabel.setBounds (topBar);

    // Integer division keeps the full rows equal: a height of 600 gives 585 / 5 = 117, one of 480
    // gives 93. The clamp covers heights below the margin, which could give a negative row.
    const auto rowUnit = juce::jmax (0, (h - rowUnitMargin) / rowUnitsPerHeight);

    auto firstRow = area.removeFromTop (rowUnit);
    layoutLayerRow (0, firstRow);

    // Each display sits under the layer-0 group whose settings it draws.
    auto displayRow = area.removeFromTop ((int) (rowUnit * displayRowFifths / displayRowSixths));
    // The widths are read back from the groups that layoutLayerRow() has just placed, so this row
    // has to follow layer 0's.
    oscWaveView.setBounds (displayRow.removeFromLeft (oscGroups[0]->getWidth()).reduced (1));
    ampEnvelopeView.setBounds (displayRow.removeFromLeft (ampEnvelopeGroups[0]->getWidth()).reduced (1));
    filterCurveView.setBounds (displayRow.removeFromLeft (filterGroups[0]->getWidth()).reduced (1));
    filterEnvelopeView.setBounds (displayRow.removeFromLeft (filterEnvelopeGroups[0]->getWidth()).reduced (1));
    lfoWaveView.setBounds (displayRow.reduced (1));

    auto secondRow = area.removeFromTop (rowUnit);
    layoutLayerRow (1, secondRow);

    auto bottomRow = area.removeFromTop (rowUnit);
    const auto bottomRowHeight = bottomRow.getHeight();
    algorithmsGroup->setBounds (bottomRow.removeFromLeft (knobGroupWidth (algorithmsGroup->getNumKnobs(), knobUnit, gap)));
    spectrum->setBounds (bottomRow.removeFromLeft ((int) (layoutScale * visualiserWidth)));
    visualiser.setBounds (bottomRow.removeFromLeft ((int) (layoutScale * visualiserWidth)));
    levelMeter.setBounds (bottomRow.removeFromLeft ((int) (layoutScale * levelMeterWidth)));
    // The panel takes the width left over and is taller than its row: 117 * 1.3 gives 152 pixels,
    // 35 of them beside the keyboard. It is placed by coordinates because a piece cut from the row
    // could not be higher than the row.
    presetPanel->setBounds (bottomRow.getX(), bottomRow.getY(), juce::jmax (0, bottomRow.getWidth()),
                            juce::jmax (0, (int) (bottomRowHeight * presetPanelHeightShare)));

    const auto keyboardRow = area.removeFromTop (rowUnit);
    keyboard.setBounds (0, keyboardRow.getY(), juce::jmin (w, w - presetPanel->getWidth()), keyboardRow.getHeight());

    // The strip fills the corner under the preset panel, right of the keyboard. At 1150 x 600 the
    // bottom row starts at 361, so the panel ends at 513 and the strip is 87 pixels high.
    const auto stripTop = presetPanel->getBottom();
    effectMixStrip.setBounds (keyboard.getWidth(), stripTop,
                              juce::jmax (0, w - keyboard.getWidth()), juce::jmax (0, h - stripTop));
}

void _velunSynthAudioProcessorEditor::layoutLayerRow (int layer, juce::Rectangle<int>& row)
{
    // Truncated to whole pixels: 45 at full width, 36 at 920. Kept in a member because resized()
    // uses it again for the "Algorithms" knobs, so a layer row has to be laid out before the
    // bottom row.
    knobUnit = (int) (layoutScale * knobColumnWidth);

    oscGroups[layer]->setBounds (row.removeFromLeft (knobGroupWidth (oscGroups[layer]->getNumKnobs(), knobUnit, gap)));
    ampEnvelopeGroups[layer]->setBounds (row.removeFromLeft (knobGroupWidth (ampEnvelopeGroups[layer]->getNumKnobs(),
                                                                             knobUnit, gap)));
    filterGroups[layer]->setBounds (row.removeFromLeft (filterKnobColumns * knobUnit + filterGroupExtraWidth));
    filterEnvelopeGroups[layer]->setBounds (row.removeFromLeft (knobGroupWidth (filterEnvelopeGroups[layer]->getNumKnobs(),
                                                                                knobUnit, gap)));
    lfoTabs[layer]->setBounds (row.removeFromLeft (row.getWidth()));
}

//==============================================================================
void _velunSynthAudioProcessorEditor::timerCallback()
{
    // The count's parity picks the phase. Tick 0 comes after 5 s, sets the normal colour and waits
    // 90 s; tick 1 turns the link yellow for 50 ms; tick 2 restores it. The first flash is
    // therefore seen about 95 s after the editor opens. Each startTimer() call replaces the
    // running interval.
    const auto tick = blinkCounter++;

    if (tick % 2 != 0)
    {
        donateLink.setColour (juce::HyperlinkButton::textColourId, ThemeColours::yellow);
        startTimer (blinkFlashMs);
        return;
    }

    // The editor sets no link colour of its own, so this is the look-and-feel's.
    donateLink.setColour (juce::HyperlinkButton::textColourId, findColour (juce::HyperlinkButton::textColourId));
    startTimer (blinkWaitMs);
}

// Does nothing when no box is open, so it can run before a new one is opened and from the
// destructor. The pointers turn null by themselves once the box has been dismissed and deleted,
// hence the separate checks.
void _velunSynthAudioProcessorEditor::closeColourSelector()
{
    // The box is a window of its own that the framework deletes a message later; from now on
    // its selector reports to nobody.
    if (colourSelector != nullptr)
        colourSelector->removeChangeListener (this);

    if (colourCallOut != nullptr)
    {
        colourCallOut->exitModalState (0);
        colourCallOut->setVisible (false);
    }

    colourSelector = nullptr;
    colourCallOut = nullptr;
}

void _velunSynthAudioProcessorEditor::showColourSelector()
{
    // Keeps it to one box at a time. Otherwise an earlier selector would still report to the
    // editor, with no pointer left to detach it by.
    closeColourSelector();

    auto selector = std::make_unique<juce::ColourSelector> (colourSelectorFlags);
    selector->setName ("background");

    // Set before the editor listens, so it reports nothing yet.
    selector->setCurrentColour (findColour (juce::TextButton::buttonColourId));
    selector->addChangeListener (this);
    selector->setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);
    selector->setSize (colourSelectorWidth, colourSelectorHeight);

    // The raw pointer is taken before the selector moves into the box, which owns it from then on.
    // With no parent component the box is a desktop window, so its target area is given in screen
    // coordinates.
    colourSelector = selector.get();
    colourCallOut = &juce::CallOutBox::launchAsynchronously (std::move (selector), getScreenBounds(), nullptr);
}

void _velunSynthAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Alpha included: the selector shows the alpha channel.
    if (auto* selector = dynamic_cast<juce::ColourSelector*> (source))
        mainColour = selector->getCurrentColour();

    tabColour = mainColour;
    repaint();
    repaintEffectWindow();
    storeColourSettings (audioProcessor);

    for (auto& tabs : lfoTabs)
        for (int i = 0; i < tabs->getNumTabs(); ++i)
            tabs->setTabBackgroundColour (i, mainColour);
}

void _velunSynthAudioProcessorEditor::repaintEffectWindow()
{
    if (effectMixStrip.effectWindow != nullptr)
        effectMixStrip.effectWindow->repaint();
}

//==============================================================================
void _velunSynthAudioProcessorEditor::showProgram (int index)
{
    if (presetPanel != nullptr)
        presetPanel->showProgram (index);
}

// Needs every group to exist, so it can be called only once the constructor has finished. The list
// is passed on without moving it, because the next group needs it whole.
void _velunSynthAudioProcessorEditor::clearSelections (std::vector<juce::String> ids)
{
    for (int layer = 0; layer < 2; ++layer)
    {
        ampEnvelopeGroups[layer]->clearSelections (ids);
        filterEnvelopeGroups[layer]->clearSelections (ids);
        filterGroups[layer]->clearSelections (ids);
        oscGroups[layer]->clearSelections (ids);
        lfoTabs[layer]->clearSelections (ids);
    }

    delayGroup->clearSelections (ids);
    reverbGroup->clearSelections (ids);
    chorusGroup->clearSelections (ids);
    algorithmsGroup->clearSelections (ids);
}

//==============================================================================
_velunSynthAudioProcessorEditor::ColourPanel::ColourPanel (_velunSynthAudioProcessor& p,
                                                           _velunSynthAudioProcessorEditor& e)
    : processor (p), editor (e)
{
}

void _velunSynthAudioProcessorEditor::ColourPanel::mouseDown (const juce::MouseEvent& e)
{
    setBrightnessFromMouse (e);
}

void _velunSynthAudioProcessorEditor::ColourPanel::mouseDrag (const juce::MouseEvent& e)
{
    setBrightnessFromMouse (e);
}

// Press and drag share this path, so a drag keeps updating the tint. The strip is laid out 150 - 2
// * 2 = 146 pixels wide, so a press at x 73 gives 0.5, a mid grey at alpha 0.2. The width check
// avoids a division by zero before the strip has a size.
void _velunSynthAudioProcessorEditor::ColourPanel::setBrightnessFromMouse (const juce::MouseEvent& e)
{
    if (getWidth() <= 0)
        return;

    // Beyond either end the colour conversion clamps, so a drag past the strip holds black or white.
    const auto x = (float) ((double) e.position.x / (double) getWidth());
    backgroundGradientColour = juce::Colour::fromFloatRGBA (x, x, x, backgroundAlpha);

    editor.repaint();
    editor.repaintEffectWindow();
    storeColourSettings (processor);
}

void _velunSynthAudioProcessorEditor::ColourPanel::paint (juce::Graphics& g)
{
    g.fillAll (ThemeColours::darkSlateGrey);
    g.setColour (ThemeColours::orange);
    g.drawText ("->Lights->", getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
_velunSynthAudioProcessorEditor::SizeKeeper::SizeKeeper (juce::AudioProcessorEditor& e)
    : editor (e)
{
    // The keeper is the editor's last member, so it starts listening when the others exist and
    // stops before they are destroyed.
    editor.addComponentListener (this);
}

_velunSynthAudioProcessorEditor::SizeKeeper::~SizeKeeper()
{
    editor.removeComponentListener (this);
}

// Asks the constrainer what it would make of the current bounds and compares. checkBounds()
// changes its first argument, hence the copy; the bounds also serve as the old ones, and no edge
// counts as dragged. 1000 x 522 passes, because 1000 / 1.9167 rounds to 522; 1000 x 600 does not.
bool _velunSynthAudioProcessorEditor::SizeKeeper::isWithinConstraints() const
{
    auto* constrainer = editor.getConstrainer();

    if (constrainer == nullptr)
        return true;

    const auto bounds = editor.getBounds();
    auto constrained = bounds;
    constrainer->checkBounds (constrained, bounds, {}, false, false, false, false);
    return constrained == bounds;
}

void _velunSynthAudioProcessorEditor::SizeKeeper::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized)
        return;

    if (isWithinConstraints())
    {
        // An accepted size becomes the reference for the next correction, and a correction that an
        // earlier size had asked for is dropped.
        lastGoodBounds = editor.getBounds();
        cancelPendingUpdate();
        return;
    }

    triggerAsyncUpdate();
}

void _velunSynthAudioProcessorEditor::SizeKeeper::handleAsyncUpdate()
{
    auto* constrainer = editor.getConstrainer();

    if (constrainer == nullptr || isWithinConstraints())
        return;

    // Keep the side that the host changed and fit the other one to it.
    const auto bounds = editor.getBounds();
    // From a good 1150 x 600, a host that sets 1000 x 600 changed the width alone, so the height
    // follows and the result is 1000 x 522. Setting 1150 x 500 gives 958 x 500. When both sides
    // changed, or no good size has been recorded yet, neither is favoured and the constrainer
    // chooses.
    const auto widthChanged  = bounds.getWidth()  != lastGoodBounds.getWidth();
    const auto heightChanged = bounds.getHeight() != lastGoodBounds.getHeight();

    auto constrained = bounds;
    // The last two flags are the bottom and the right edge: marking one as dragged makes the
    // constrainer keep that side and derive the other from the ratio.
    constrainer->checkBounds (constrained, lastGoodBounds, {}, false, false,
                              heightChanged && ! widthChanged, widthChanged && ! heightChanged);
    editor.setSize (constrained.getWidth(), constrained.getHeight());
}

//==============================================================================
// Defined here so that the engine never includes a GUI header.
juce::AudioProcessorEditor* _velunSynthAudioProcessor::createEditor()
{
    return new _velunSynthAudioProcessorEditor (*this);
}
