/*
 * Builds one layer's LFO tabs, each with four knobs and a sync toggle, and keeps the layer's
 * waveform display on the front tab's LFO. Knob changes reach LFOSliderGroup::sliderValueChanged()
 * from the mouse and from the host alike; it renews the moved knob's text, but touches the display
 * only while its tab is visible. Bringing a tab to the front reaches the display through
 * LFOGui::visibilityChanged(). The sync toggle merely swaps which of the two rate knobs is seen,
 * while its attachment carries the switch to the parameter.
 */
#include "LFOTabbedComponent.h"

#include "WaveFormGUI.h"
#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

namespace
{
    const juce::StringArray lfoTabNames { "Amp", "Filter", "Pitch", "Sync" };

    const juce::Colour syncTickColour = ThemeColours::darker (juce::Colour (0xffffff00));
    const juce::Colour tabsBackground { 0xff141e28 };

    // These rows index the descriptor table, the knobs, both label arrays and the attachments
    // alike; row 2 is the depth.
    constexpr int rateRow = 0, syncedRateRow = 1, waveformRow = 3;

    /** 30 at the reference size. The bar shrinks with the editor, so that a small editor's
        LFO knobs keep room for their captions below and their value texts clear of the toggle.
    */
    int tabBarDepth()
    {
        return (int) (30.0f * knobGroupScale());
    }
}

//==============================================================================
LFOSliderGroup::LFOSliderGroup (_velunSynthAudioProcessor& p, const ParameterDescriptorTable& newTable,
                                WaveFormGUI& newWaveDisplay, int newLayer, int newIndex)
    : processor (p),
      table (newTable),
      waveDisplay (&newWaveDisplay),
      layer (newLayer)
{
    jassert (table.size() >= 4);   // rate, synced rate, depth, waveform

    for (int i = 0; i < numRows; ++i)
    {
        const auto& row = table[(size_t) i];

        auto* knob = sliders.add (std::make_unique<MySlider>());
        knob->processor = &processor;
        knob->addListener (this);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        // An attachment later replaces this range with the parameter's own; a row without a
        // parameter keeps it.
        knob->setRange (row.minValue, row.maxValue, 0.0);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 30);
        knob->setLookAndFeel (&knobLookAndFeel);
        knob->setName (row.id);   // restores the knob's mark

        auto* nameLabel = nameLabels.add (std::make_unique<juce::Label>());
        nameLabel->setText (row.name, juce::dontSendNotification);
        nameLabel->setJustificationType (juce::Justification::centred);
        nameLabel->setColour (juce::Label::textColourId, juce::Colours::white);

        addAndMakeVisible (knob);
        addAndMakeVisible (nameLabel);

        auto* valueLabel = valueLabels.add (std::make_unique<juce::Label>());
        valueLabel->setFont (juce::Font (KnobGroupStyle::valueFontHeight));
        valueLabel->setColour (juce::Label::textColourId, KnobGroupStyle::valueText);
        valueLabel->setJustificationType (juce::Justification::centred);
        valueLabel->setBorderSize ({});
        addAndMakeVisible (valueLabel);
    }

    // A second loop, because an attachment may call sliderValueChanged() at once, and that needs
    // the moved row's value label to exist. A missing parameter leaves a null entry, so that
    // attachment i still belongs to row i.
    for (int i = 0; i < numRows; ++i)
    {
        const juce::String id (table[(size_t) i].id);

        if (processor.valueTreeState.getParameter (id) != nullptr)
            attachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState, id, *sliders[i]));
        else
            attachments.add (static_cast<juce::AudioProcessorValueTreeState::SliderAttachment*> (nullptr));
    }

    const auto& syncSwitches = processor.rawParameters.lfoSync[(size_t) juce::jlimit (0, 1, layer)];
    // The switch is read here directly because LFOGui starts listening to its toggle only after
    // the attachment has set it, so the opening state never arrives as a click. An index out of
    // range counts as not synced.
    syncFlag = juce::isPositiveAndBelow (newIndex, (int) syncSwitches.size())
                 && syncSwitches[(size_t) newIndex]->load() != 0.0f;
    showSyncView (syncFlag);

    // The tab's visibility change shows the waveform once the tab comes to the front, so a
    // tab built behind the others leaves the display alone.
    if (isFrontTab())
        showWaveInDisplay();

    nameLabels[syncedRateRow]->setVisible (false);   // the synced rate shares the rate's caption place

    for (int i = 0; i < numRows; ++i)
        updateValueLabel (i);
}

LFOSliderGroup::~LFOSliderGroup() = default;

// The parent is the LFOGui, which the tabbed component makes visible only while it is in front.
// During construction there is no parent yet, so the answer is false and the attachments' first
// values leave the display alone.
bool LFOSliderGroup::isFrontTab() const
{
    auto* tab = getParentComponent();
    return tab != nullptr && tab->isVisible();
}

void LFOSliderGroup::showSyncView (bool synced)
{
    sliders[syncedRateRow]->setVisible (synced);
    valueLabels[syncedRateRow]->setVisible (synced);
    sliders[rateRow]->setVisible (! synced);
    valueLabels[rateRow]->setVisible (! synced);
}

// The waveform knob's value is cut to a whole number and serves as the waveform's index; the layer
// tells the display whose wave it is.
void LFOSliderGroup::showWaveInDisplay()
{
    if (waveDisplay != nullptr)
        waveDisplay->setWaveName ((int) sliders[waveformRow]->getValue(), layer);
}

void LFOSliderGroup::updateValueLabel (int row)
{
    if (juce::isPositiveAndBelow (row, numRows))
        valueLabels[row]->setText (knobValueText (table[(size_t) row], *sliders[row]), juce::dontSendNotification);
}

void LFOSliderGroup::sliderValueChanged (juce::Slider* movedKnob)
{
    // A tab behind the others (its knobs moved by a preset load or automation) must not take
    // the display from the front tab.
    if (isFrontTab())
        showWaveInDisplay();

    for (int i = 0; i < numRows; ++i)
        if (sliders[i] == movedKnob)
            updateValueLabel (i);
}

void LFOSliderGroup::paint (juce::Graphics& g)
{
    paintKnobPanel (g, getLocalBounds(), false);
}

void LFOSliderGroup::resized()
{
    const auto s = knobGroupScale();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto a = knobLookAndFeel.knobImage.getWidth();
    const auto n = numRows;
    const auto d = w / n;
    const auto half = a / 2;
    // Four rows share three columns, yet the width is split by four, which puts the columns near
    // the quarter lines. With w = 400 and a = 60, d is 100 and g is 5, so the knobs start at 62,
    // 167 and 272. Below a width of 3 * a, g turns negative and draws the columns together.
    const auto e = (float) (n - 1) * 0.5f;
    const auto g = (float) juce::jmin (5, (w - a * (n - 1)) / n);
    const auto y = (int) ((float) h * 0.4f);

    const auto place = [&] (int knob, int column)
    {
        const auto x = (int) (((float) column - e) * g + (float) (d - half) + (float) (column * d));
        sliders[knob]->setBounds (x, y, a, a);
    };

    place (rateRow, 0);
    // Both rates take column 0; showSyncView() lets just one of them show.
    place (syncedRateRow, 0);
    place (2, 1);
    place (waveformRow, 2);

    for (int i = 0; i < n; ++i)
    {
        const auto& knob = *sliders[i];

        if (i != syncedRateRow)
        {
            // Twice the knob's width, starting half a knob to its left, centres the caption. It
            // overlaps the knob's bottom by 9 / s pixels, which is 12 at a scale of 0.75.
            nameLabels[i]->setBounds ((int) (knob.getX() - half),
                                      (int) (knob.getBottom() - 9.0 / s),
                                      2 * a, 30);
            nameLabels[i]->setFont (juce::Font (12.0f * s));
        }

        valueLabels[i]->setBounds ((2 * knob.getX() + knob.getWidth()) / 2 - 20, knob.getY() - 12, 40, 12);
        valueLabels[i]->setFont (juce::Font (KnobGroupStyle::valueFontHeight * s));
    }
}

void LFOSliderGroup::clearSelections (std::vector<juce::String> ids)
{
    for (auto* knob : sliders)
        knob->clearSelectionIfListed (ids);
}

//==============================================================================
LFOGui::LFOGui (_velunSynthAudioProcessor& p, int newLayer, int newIndex, WaveFormGUI& waveDisplay)
    : processor (p),
      layer (newLayer),
      index (newIndex)
{
    // Each layer takes four consecutive tables: layer 1 with index 2 gives table 6. The knob group
    // keeps a reference to the table, so it must not be a local copy.
    const auto& table = lfoParameters[(size_t) juce::jlimit (0, 7, 4 * layer + index)];

    knobGroup = std::make_unique<LFOSliderGroup> (processor, table, waveDisplay, layer, index);
    addAndMakeVisible (*knobGroup);

    addAndMakeVisible (syncToggle);
    // The sync switch is the table's last row, after the four knob rows, so a row appended behind
    // it would be taken for the switch.
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.valueTreeState, table.back().id, syncToggle);
    syncToggle.setColour (juce::ToggleButton::tickColourId, syncTickColour);
    syncToggle.setButtonText ("Sync");
    syncToggle.addListener (this);

    titleLabel.setColour (juce::Label::textColourId, KnobGroupStyle::titleColour (layer));
    addAndMakeVisible (titleLabel);
    titleLabel.addMouseListener (&titleMouseListener, false);
    titleMouseListener.onMouseDown = [this] (const juce::MouseEvent&)
    {
        for (auto* knob : knobGroup->sliders)
        {
            // Each mark is flipped on its own, so a mixed selection stays mixed, and the hidden
            // rate knob is flipped too. The new mark is then stored under the knob's name, which
            // is its parameter id. A click without Ctrl only repaints.
            if (juce::ModifierKeys::currentModifiers.isCtrlDown())
            {
                knob->selectedMark = ! knob->selectedMark;
                setParameterSelection (&processor, knob->getName(), knob->selectedMark);
            }

            knob->repaint();
        }
    };
}

LFOGui::~LFOGui() = default;

void LFOGui::buttonClicked (juce::Button* button)
{
    if (button != &syncToggle)
        return;

    // The attachment writes the parameter itself, and a host change that flips the toggle arrives
    // here as well. Both rate texts are renewed, since either may be the one now coming into view.
    knobGroup->syncFlag = syncToggle.getToggleState();
    knobGroup->showSyncView (knobGroup->syncFlag);
    knobGroup->updateValueLabel (rateRow);
    knobGroup->updateValueLabel (syncedRateRow);
}

void LFOGui::visibilityChanged()
{
    // Only the tab coming to the front takes the display; the one going behind keeps quiet.
    if (isVisible())
        knobGroup->showWaveInDisplay();
}

void LFOGui::resized()
{
    const auto s = knobGroupScale();

    // The group fills the whole tab; the toggle and the title were added after it and so lie on
    // top and get their clicks first.
    knobGroup->setBounds (getLocalBounds());
    syncToggle.changeWidthToFitText();
    syncToggle.setBounds (0, 0, (int) (60.0f * s), (int) (20.0f * s));
    titleLabel.setBounds (syncToggle.getWidth(), 0, (int) ((float) getWidth() * s * 0.5f), (int) (20.0f * s));
}

//==============================================================================
LFOTabbedComponent::LFOTabbedComponent (_velunSynthAudioProcessor& p, int newLayer, WaveFormGUI& waveDisplay)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      processor (p),
      layer (newLayer)
{
    tabLookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colours::red);
    tabLookAndFeel.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colours::red);
    tabLookAndFeel.setColour (juce::TabbedButtonBar::tabTextColourId, ThemeColours::darker (juce::Colours::white));
    tabLookAndFeel.setColour (juce::TabbedButtonBar::frontTextColourId, KnobGroupStyle::titleColour (layer == 0 ? 0 : 1));
    tabLookAndFeel.setColour (juce::TabbedComponent::backgroundColourId, juce::Colours::white);
    tabLookAndFeel.setColour (juce::TabbedComponent::outlineColourId, juce::Colour (0xffe0ffff));

    for (int i = 0; i < (int) lfoTabs.size(); ++i)
    {
        // The tabbed component deletes the tab, as the last argument of addTab() asks, so lfoTabs
        // must not. The first tab added comes to the front at once and thereby shows its waveform.
        auto* tab = new LFOGui (processor, layer, i, waveDisplay);
        lfoTabs[(size_t) i] = tab;
        addTab (lfoTabNames[i], tabColour, tab, true);
    }

    setLookAndFeel (&tabLookAndFeel);
    setTabBarDepth (tabBarDepth());
}

LFOTabbedComponent::~LFOTabbedComponent()
{
    // The look-and-feel is a member and dies before the base class, which must not be left
    // pointing to it.
    setLookAndFeel (nullptr);
}

void LFOTabbedComponent::paint (juce::Graphics& g)
{
    g.fillAll (tabsBackground);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 10.0f, 2.0f);
}

// The nested call finds the depths equal and goes on to the base class, so the recursion ends
// after one step.
void LFOTabbedComponent::resized()
{
    // Changing the depth lays the tabs out again through this function.
    if (getTabBarDepth() != tabBarDepth())
        setTabBarDepth (tabBarDepth());
    else
        juce::TabbedComponent::resized();
}

void LFOTabbedComponent::clearSelections (std::vector<juce::String> ids)
{
    for (auto* tab : lfoTabs)
        if (tab != nullptr)
            tab->knobGroup->clearSelections (ids);
}
