/*
 * Builds panels of rotary knobs from parameter tables and ties them to the processor's
 * valueTreeState. Table row i, sliders[i] and nameLabels[i] belong together, so the row order
 * decides what a knob means to the code here. In a SliderGroup a moved knob arrives in
 * sliderValueChanged, which rewrites its value text, may pass the move on to layer two, and last
 * sends the knobs' values to the linked display. DelaySliderGroup has no display; its last table
 * row is a toggle that swaps two knobs sharing one place. In both, pressing the title toggles the
 * selection of the panel's knobs.
 */
#include "SliderGroup.h"

#include "ADSRGui.h"
#include "WaveFormGUI.h"
#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <cstdio>

namespace
{
    // These titles are also keys: a panel's title is compared with them to choose its display feed
    // and its layer two table. A panel with a different title gets neither.
    const juce::String ampEnvelopeTitle    { "ASDR Amp" };
    const juce::String filterEnvelopeTitle { "ASDR Filter" };
    const juce::String oscillatorTitle     { "Osc" };

    /** v in fixed-point notation with six decimals. */
    juce::String sixDecimals (double v)
    {
        // Rounding to six decimals before the helpers below cut digits absorbs floating-point
        // error: 0.29 * 100.0 lies just under 29, but prints as 29.000000 and is shown as 29, not
        // 28. Text too long for the buffer is cut.
        char text[64];
        std::snprintf (text, sizeof (text), "%.6f", v);
        return text;
    }

    // Cuts instead of rounding: 12.9 prints as 12.900000 and gives 12.
    juce::String integerPart (double v)     { return sixDecimals (v).upToFirstOccurrenceOf (".", false, false); }

    juce::String twoDecimals (double v)
    {
        // Cuts as well: 3.14159 prints as 3.141590, the point is at index 1, and the first 1 + 3
        // characters give 3.14.
        const auto s = sixDecimals (v);
        return s.substring (0, s.indexOfChar ('.') + 3);
    }

    /** The knob captions and value texts fill their width: a tight caption must not lose
        letters to the label's default side border.
    */
    void removeLabelBorder (juce::Label& label)
    {
        label.setBorderSize ({});
    }

    // A title that is neither envelope falls through to the oscillator table, so the caller has to
    // check the title first, as sliderValueChanged does.
    const ParameterDescriptorTable& layerTwoTwin (const juce::String& title)
    {
        if (title == ampEnvelopeTitle)      return ampEnvelopeParameters[1];
        if (title == filterEnvelopeTitle)   return filterEnvelopeParameters[1];
        return oscillatorParameters[1];
    }
}

//==============================================================================
float knobGroupScale() noexcept
{
    // A zero or negative scale would leave the knobs without a size, so it counts as 1.
    return guiScale > 0.0f ? guiScale : 1.0f;
}

// The row's kind picks the number format and its unit is appended. A kind other than 0, 1 or 2
// yields no number, only the unit, if there is one.
juce::String knobValueText (const ParameterDescriptor& row, juce::Slider& knob)
{
    const auto v = knob.getValue();
    const auto kind = row.kind;
    juce::String text;

    // The knob's own text is returned as it is, without the row's unit.
    if (kind == 2.0f)
        return knob.getTextFromValue (v);

    if (kind == 1.0f)
        text = integerPart (v);
    else if (kind == 0.0f)
        text = twoDecimals (v);

    if (row.unit != nullptr)
    {
        const juce::String unit (row.unit);

        // A percent row holds a fraction, so the text made above is replaced: 0.256 becomes 25.6,
        // is cut to 25 and ends as 25%.
        if (unit == "%")
            text = integerPart (v * 100.0);

        text += unit;
    }

    return text;
}

// Only the size of bounds is used; painting starts at the origin of g, so callers pass local
// bounds.
void paintKnobPanel (juce::Graphics& g, juce::Rectangle<int> bounds, bool withTitleBand)
{
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    g.setGradientFill (juce::ColourGradient (mainColour, (float) (w / 2), 0.0f,
                                             ThemeColours::darker (mainColour), (float) (w / 2), (float) h,
                                             false));
    g.fillAll();

    g.setColour (KnobGroupStyle::outline);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f, 2.0f);

    if (! withTitleBand)
        return;

    g.setColour (tabColour);
    g.fillRoundedRectangle (4.0f, 6.0f, (float) (w - 8), 20.0f, 2.0f);
    g.setColour (KnobGroupStyle::outline);
    g.drawRoundedRectangle (4.0f, 6.0f, (float) (w - 8), 20.0f, 10.0f, 1.0f);
}

//==============================================================================
SliderGroup::SliderGroup (_velunSynthAudioProcessor& p, const ParameterDescriptorTable& newTable,
                          const juce::String& newTitle, juce::Component* newLinkedDisplay, int newLayer)
    : processor (p),
      table (newTable),
      numRows ((int) newTable.size()),
      title (newTitle),
      linkedDisplay (newLinkedDisplay),
      layer (newLayer)
{
    jassert (numRows <= (int) previousValues.size());   // the link keeps ten rows at most

    // The display's type decides what feedDisplay sends. Both pointers stay null for a null
    // display or one of another type, and feedDisplay then does nothing.
    envelopeDisplay = dynamic_cast<ADSRGui*> (linkedDisplay);
    waveDisplay = dynamic_cast<WaveFormGUI*> (linkedDisplay);

    for (const auto& row : table)
    {
        auto* knob = sliders.add (std::make_unique<MySlider>());
        knob->processor = &processor;
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setName (row.id);   // restores the knob's mark
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 20);
        // The knob does not own its look-and-feel, so knobLookAndFeel has to outlive the knobs.
        knob->setLookAndFeel (&knobLookAndFeel);
        knob->addListener (this);

        auto* nameLabel = nameLabels.add (std::make_unique<juce::Label>());
        nameLabel->setText (row.name, juce::dontSendNotification);
        nameLabel->setJustificationType (juce::Justification::centred);
        nameLabel->setColour (juce::Label::textColourId, KnobGroupStyle::nameText);
        nameLabel->setFont (juce::Font ("Courier", "Regular", 12.0f));
        removeLabelBorder (*nameLabel);

        addAndMakeVisible (knob);
        addAndMakeVisible (nameLabel);

        auto* valueLabel = valueLabels.add (std::make_unique<juce::Label>());
        valueLabel->setFont (juce::Font (KnobGroupStyle::valueFontHeight));
        valueLabel->setColour (juce::Label::textColourId, KnobGroupStyle::valueText);
        valueLabel->setJustificationType (juce::Justification::centred);
        removeLabelBorder (*valueLabel);
        addAndMakeVisible (valueLabel);
    }

    // Layers count from 0 but are shown from 1: layer 0 of "Osc" reads "Osc 1". A negative layer
    // shows the plain title.
    titleLabel.setText (layer >= 0 ? title + " " + juce::String (layer + 1) : title,
                        juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, KnobGroupStyle::titleColour (layer));
    addAndMakeVisible (titleLabel);

    // This needs a loop of its own: a new attachment can set its knob's value at once, which calls
    // sliderValueChanged, and that may read the knobs of all rows.
    for (int i = 0; i < numRows; ++i)
    {
        const juce::String id (table[(size_t) i].id);

        // A row without a parameter adds a null, so that attachments keeps the same index as the
        // rows.
        if (processor.valueTreeState.getParameter (id) != nullptr)
            attachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState, id, *sliders[i]));
        else
            attachments.add (static_cast<juce::AudioProcessorValueTreeState::SliderAttachment*> (nullptr));

        // Comes after the attachment, which gives the knob its range and text conversion. It also
        // covers a knob whose value did not change and so caused no callback.
        updateValueLabel (i);
    }

    // Rows 0 to 3 have to be attack, decay, sustain and release, in this order. The display is
    // indexed by layer, so only layers 0 and 1 register their knobs.
    if (envelopeDisplay != nullptr && isEnvelopePanel() && numRows >= 4 && juce::isPositiveAndBelow (layer, 2))
    {
        envelopeDisplay->attackKnobs[layer]  = sliders[0];
        envelopeDisplay->decayKnobs[layer]   = sliders[1];
        envelopeDisplay->sustainKnobs[layer] = sliders[2];
        envelopeDisplay->releaseKnobs[layer] = sliders[3];
    }

    // The attachments only notify for knobs whose value differs from the knob's start, so the
    // display may not have heard of every knob yet.
    feedDisplay();

    titleLabel.setBounds (KnobGroupStyle::titleBounds);
    titleLabel.addMouseListener (&titleMouseListener, false);
    titleMouseListener.onMouseDown = [this] (const juce::MouseEvent&)
    {
        for (auto* knob : sliders)
            knob->toggleSelection();
    };
}

// Without a display and with layer -1, the title has no number and a moved knob only updates its
// value text.
SliderGroup::SliderGroup (_velunSynthAudioProcessor& p, const ParameterDescriptorTable& newTable,
                          const juce::String& newTitle)
    : SliderGroup (p, newTable, newTitle, nullptr, -1)
{
}

SliderGroup::~SliderGroup() = default;

bool SliderGroup::isEnvelopePanel() const
{
    return title == ampEnvelopeTitle || title == filterEnvelopeTitle;
}

//==============================================================================
void SliderGroup::updateValueLabel (int row)
{
    if (! juce::isPositiveAndBelow (row, numRows))
        return;

    valueLabels[row]->setText (knobValueText (table[(size_t) row], *sliders[row]), juce::dontSendNotification);
}

void SliderGroup::sliderValueChanged (juce::Slider* movedKnob)
{
    for (int i = 0; i < numRows; ++i)
        if (sliders[i] == movedKnob)
            updateValueLabel (i);

    // Returning here also rules out the Shift link for a panel without a display.
    if (linkedDisplay == nullptr)
        return;

    // Only layer 0 leads, so moving a layer two knob never moves layer one.
    if (layer == 0 && (isEnvelopePanel() || title == oscillatorTitle) && movedKnob != nullptr)
        applyShiftLink (*movedKnob);

    feedDisplay();
}

void SliderGroup::applyShiftLink (juce::Slider& movedKnob)
{
    // Only a mouse drag with Shift links: automation and preset loads reach this function too,
    // but never with the knob's button down.
    const auto linking = juce::ModifierKeys::currentModifiers.isShiftDown() && movedKnob.isMouseButtonDown();
    const auto& twinTable = layerTwoTwin (title);

    for (int i = 0; i < numRows; ++i)
    {
        const auto c = (float) sliders[i]->getValue();
        const auto delta = c - previousValues[(size_t) i];
        // Stored even when not linking, so that the first linked step carries only the movement
        // since the last call, not everything moved before Shift was pressed.
        previousValues[(size_t) i] = c;

        if (! linking || i >= (int) twinTable.size())
            continue;

        const auto& twinRow = twinTable[(size_t) i];

        // The twin moves by the same amount and is not set to the same value, so an offset between
        // the layers survives. Its parameter value is normalised: with a maxValue of 10, a knob
        // going from 2 to 3 adds 0.1, taking a twin at 0.5 to 0.6.
        if (auto* twin = processor.valueTreeState.getParameter (twinRow.id))
            twin->setValueNotifyingHost (twin->getValue() + delta / (float) twinRow.maxValue);
    }
}

void SliderGroup::feedDisplay()
{
    // Row 1 of the oscillator table selects the waveform; its value is passed on as a whole
    // number.
    if (waveDisplay != nullptr && title == oscillatorTitle && numRows > 1)
    {
        waveDisplay->setWaveName ((int) sliders[1]->getValue(), layer);
        return;
    }

    if (envelopeDisplay != nullptr && isEnvelopePanel() && numRows >= 4 && juce::isPositiveAndBelow (layer, 2))
    {
        // The view takes shares of each knob's maximum: 2.5 on a knob that ends at 10 gives 0.25.
        const auto share = [this] (int row) { return sliders[row]->getValue() / sliders[row]->getMaximum(); };
        auto& view = *envelopeDisplay->views[(size_t) layer];
        view.attack = share (0);
        view.decay = share (1);
        view.sustain = share (2);
        view.release = share (3);
        envelopeDisplay->repaint();
    }
}

//==============================================================================
void SliderGroup::paint (juce::Graphics& g)
{
    paintKnobPanel (g, getLocalBounds(), true);
}

void SliderGroup::resized()
{
    const auto s = knobGroupScale();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto n = numRows;
    const auto b = (int) ((float) knobLookAndFeel.knobImage.getWidth() * s);
    // n knobs leave n + 1 gaps, and their centres sit at multiples of e. The extra one also avoids
    // a division by zero for an empty table.
    const auto e = w / (n + 1);
    const auto y = (int) ((float) h * 0.45f);
    // Zero while the knobs fit, negative once they do not. With w = 400, n = 4 and b = 110 it is
    // -40 / 5 = -8.
    const auto m = (float) juce::jmin (0, (w - n * b) / (n + 1));   // the squeeze per gap

    for (int i = 0; i < n; ++i)
    {
        // A negative m draws the knobs together, away from the edges. In that example e is 80 and
        // x runs 41, 113, 185, 257, in steps of 72, where m = 0 would give 25, 105, 185, 265.
        const auto x = (int) (((float) i - (float) n * 0.5f) * m + (float) (e - b / 2) + (float) (i * e));
        sliders[i]->setBounds (x, y, b, b);
        nameLabels[i]->setBounds (x, y + b, b, 20);
        // Replaces the font set in the constructor, so the captions follow the scale.
        nameLabels[i]->setFont (juce::Font (14.0f * s));
        valueLabels[i]->setBounds (x, y - 10, b, 10);
    }
}

void SliderGroup::clearSelections (std::vector<juce::String> ids)
{
    for (auto* knob : sliders)
        knob->clearSelectionIfListed (ids);
}

//==============================================================================
DelaySliderGroup::DelaySliderGroup (_velunSynthAudioProcessor& p, const juce::String& newTitle)
    : table (delayParameters),
      processor (p),
      numRows ((int) delayParameters.size())
{
    // Stops before the last row, which belongs to syncToggle. The layout in resized() has places
    // for four knobs.
    for (int i = 0; i < numRows - 1; ++i)
    {
        const auto& row = table[(size_t) i];

        auto* knob = sliders.add (std::make_unique<MySlider>());
        knob->processor = &processor;
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::TextBoxAbove, false, 30, 10);
        knob->setLookAndFeel (&knobLookAndFeel);
        knob->setName (row.id);

        auto* nameLabel = nameLabels.add (std::make_unique<juce::Label>());
        nameLabel->setText (row.name, juce::dontSendNotification);
        nameLabel->setJustificationType (juce::Justification::centred);
        nameLabel->setColour (juce::Label::textColourId, KnobGroupStyle::delayNameText);
        nameLabel->setFont (juce::Font (12.0f));

        addAndMakeVisible (knob);
        addAndMakeVisible (nameLabel);
    }

    for (int i = 0; i < sliders.size(); ++i)
        attachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState, table[(size_t) i].id, *sliders[i]));

    addAndMakeVisible (syncToggle);
    syncToggle.setColour (juce::ToggleButton::tickColourId, KnobGroupStyle::delayNameText);
    syncToggle.setButtonText ("Sync");
    syncToggle.addListener (this);
    syncAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.valueTreeState, table.back().id, syncToggle);

    // Sets the first view explicitly, because the attachment causes no click when the toggle
    // already has the parameter's state. A missing value counts as not synced.
    const auto* syncValue = processor.rawParameters.delay.size() > 4 ? processor.rawParameters.delay[4] : nullptr;
    showSyncView (syncValue != nullptr && syncValue->load() != 0.0f);

    titleLabel.setText (newTitle, juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, KnobGroupStyle::noLayerTitle);
    addAndMakeVisible (titleLabel);
    titleLabel.addMouseListener (&titleMouseListener, false);
    titleMouseListener.onMouseDown = [this] (const juce::MouseEvent&)
    {
        for (auto* knob : sliders)
            knob->toggleSelection();
    };
}

DelaySliderGroup::~DelaySliderGroup() = default;

// Knobs 1 and 2 lie on the same spot in resized(), so exactly one of them may be visible, together
// with its caption.
void DelaySliderGroup::showSyncView (bool synced)
{
    sliders[1]->setVisible (! synced);
    sliders[2]->setVisible (synced);
    nameLabels[1]->setVisible (! synced);
    nameLabels[2]->setVisible (synced);
}

void DelaySliderGroup::buttonClicked (juce::Button* button)
{
    // Reached by host changes too, since the attachment sets the toggle with a notification.
    if (button == &syncToggle)
        showSyncView (syncToggle.getToggleState());
}

void DelaySliderGroup::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setGradientFill (juce::ColourGradient (mainColour, (float) (w / 2), 0.0f,
                                             juce::Colours::black, (float) (w / 2), (float) h, false));
    g.fillAll();
    g.setColour (KnobGroupStyle::outline);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f, 2.0f);
}

void DelaySliderGroup::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto a = knobLookAndFeel.knobImage.getWidth();
    const auto c = w / 4;
    const auto half = a / 2;
    // Spreads the three columns by up to 5 pixels, or pulls them together when negative because
    // three knobs are wider than the panel.
    const auto g = (float) juce::jmin (5, (w - 3 * a) / 4);
    const auto y = (int) ((float) h * 0.2f);

    // The two middle entries are equal for the knobs that replace each other. With w = 300 and a =
    // 60, c is 75 and g is 5, giving 37, 117, 117, 197.
    const int xs[] = { (int) ((float) (c - half) - 1.5f * g),
                       (int) ((float) (c - half + c) - 0.5f * g),
                       (int) ((float) (c - half + c) - 0.5f * g),
                       (int) ((float) (c - half + 2 * c) + 0.5f * g) };

    for (int i = 0; i < sliders.size(); ++i)
    {
        // Twice the image width in height leaves room for the text box above the knob.
        sliders[i]->setBounds (xs[i], y, a, 2 * a);
        nameLabels[i]->setBounds (xs[i], y + 2 * a - half, a + 10, 40);
    }

    titleLabel.setBounds (0, 0, 60, 30);
    syncToggle.setBounds (xs[1] + 5, 7, w / 2, 20);
}

void DelaySliderGroup::clearSelections (std::vector<juce::String> ids)
{
    for (auto* knob : sliders)
        knob->clearSelectionIfListed (ids);
}
