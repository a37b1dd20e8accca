/*
 * Connects one layer's three filter knobs to their parameters, to the texts above them and to the
 * shared curve display. Every knob change, whether from the mouse, the host or a drag in the
 * display, arrives in sliderValueChanged(), which feeds the curve first, then renews the moved
 * knob's text, and on layer one may pass the step on to layer two. The link writes the twin's
 * parameter and not its knob, so the other panel learns of it through its own attachment. The
 * display must outlive the panel's use of it, as only a plain pointer is kept.
 */
#include "FilterGUI.h"

#include "FilterFreqGui.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <cmath>

namespace
{
    juce::String typeName (double value)
    {
        // The cast drops any fraction, and an index outside the name list gives an empty text.
        const auto index = (int) value;
        return juce::isPositiveAndBelow (index, (int) filterTypeNames.size()) ? filterTypeNames[(size_t) index] : "";
    }

    /** The cutoff in hertz. Rounded: the parameter's grid values (20 Hz apart) arrive in single
        precision, often a hair below, and truncating would show 19819Hz for 0.991.
    */
    juce::String cutoffText (double cutoff)
    {
        return juce::String (juce::roundToInt (cutoff * 20000.0)) + "Hz";
    }
}

FilterGUI::FilterGUI (_velunSynthAudioProcessor& p, int newLayer, FilterFreqGui& newLinkedDisplay)
    : linkedDisplay (&newLinkedDisplay),
      processor (p),
      layer (juce::jlimit (0, 1, newLayer))
{
    jassert (newLayer == 0 || newLayer == 1);   // a filter panel belongs to a layer

    // From here on the clamped member is used and not newLayer, since it also indexes the
    // display's views and knob slots.
    const auto& table = filterParameters[(size_t) layer];
    MySlider* knobs[] = { &cutoffKnob, &resonanceKnob, &typeKnob };
    juce::Label* nameLabels[] = { &cutoffNameLabel, &resonanceNameLabel, &typeNameLabel };

    for (size_t i = 0; i < 3; ++i)
    {
        auto& knob = *knobs[i];
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 30);
        knob.setLookAndFeel (&knobLookAndFeel);
        addAndMakeVisible (knob);
        knob.addListener (this);
        knob.processor = &processor;
        knob.setName (table[i].id);   // restores the knob's mark
    }

    for (size_t i = 0; i < 3; ++i)
    {
        nameLabels[i]->setText (table[i].name, juce::dontSendNotification);
        nameLabels[i]->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*nameLabels[i]);
    }

    // The attachments also give the knobs their parameters' ranges, which feedDisplay() divides
    // by. They come after addListener(), so a value they set already reaches sliderValueChanged().
    for (size_t i = 0; i < 3; ++i)
        attachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState, table[i].id, *knobs[i]));

    titleLabel.setText ("Filter " + juce::String (layer + 1), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, KnobGroupStyle::titleColour (layer));
    addAndMakeVisible (titleLabel);
    titleLabel.addMouseListener (&titleMouseListener, false);
    titleMouseListener.onMouseDown = [this] (const juce::MouseEvent&)
    {
        cutoffKnob.toggleSelection();
        resonanceKnob.toggleSelection();
        typeKnob.toggleSelection();
    };

    // This closes the loop for drags in the display: it moves these knobs, and their listener
    // sends the new values back to the curve.
    linkedDisplay->cutoffKnobs[layer] = &cutoffKnob;
    linkedDisplay->resonanceKnobs[layer] = &resonanceKnob;

    for (auto* label : nameLabels)
    {
        label->setColour (juce::Label::textColourId, KnobGroupStyle::nameText);
        label->setFont (juce::Font (12.0f));
    }

    for (auto* label : { &cutoffValueLabel, &resonanceValueLabel, &typeValueLabel })
    {
        label->setFont (juce::Font (KnobGroupStyle::valueFontHeight));
        label->setColour (juce::Label::textColourId, KnobGroupStyle::valueText);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    titleLabel.setBounds (KnobGroupStyle::titleBounds);

    // The attachments notify only for knobs away from the knobs' start, so neither the texts
    // nor the curve may have heard of every knob yet; and the type text must show the type
    // the panel opens with, not the parameter's default.
    cutoffValueLabel.setText (cutoffText (cutoffKnob.getValue()), juce::dontSendNotification);
    resonanceValueLabel.setText (knobValueText (table[1], resonanceKnob), juce::dontSendNotification);
    typeValueLabel.setText (typeName (typeKnob.getValue()), juce::dontSendNotification);
    feedDisplay();
}

// Members die in reverse order of declaration, so the attachments let go of the knobs before the
// knobs go, and the knobs go before the look-and-feel they point to. Keep that order in the class.
FilterGUI::~FilterGUI() = default;

void FilterGUI::feedDisplay()
{
    auto& view = linkedDisplay->views[layer];
    // The cutoff is divided by its maximum alone, which takes its minimum to be 0; the resonance
    // is taken as a share of its full range.
    view.frequency = std::pow (10.0, cutoffKnob.getValue() / cutoffKnob.getMaximum()) / 10.0;
    view.resonance = (resonanceKnob.getValue() - resonanceKnob.getMinimum())
                        / (resonanceKnob.getMaximum() - resonanceKnob.getMinimum());
    view.filterType = (int) typeKnob.getValue();
    linkedDisplay->repaint();
}

void FilterGUI::sliderValueChanged (juce::Slider* movedKnob)
{
    feedDisplay();

    if (movedKnob == &cutoffKnob)
        cutoffValueLabel.setText (cutoffText (cutoffKnob.getValue()), juce::dontSendNotification);
    else if (movedKnob == &resonanceKnob)
        resonanceValueLabel.setText (knobValueText (filterParameters[(size_t) layer][1], resonanceKnob), juce::dontSendNotification);
    else if (movedKnob == &typeKnob)
        typeValueLabel.setText (typeName (typeKnob.getValue()), juce::dontSendNotification);

    // Layer two never links back, so a linked step can't echo between the panels. The type knob
    // has to stay out as well, because applyShiftLink() takes any knob other than the cutoff for
    // the resonance.
    if (layer == 0 && movedKnob != &typeKnob && movedKnob != nullptr)
        applyShiftLink (*movedKnob);
}

void FilterGUI::applyShiftLink (juce::Slider& movedKnob)
{
    const auto cutoff = (float) cutoffKnob.getValue();
    const auto q = (float) resonanceKnob.getValue();

    // Only a mouse drag with Shift links; automation and preset loads never hold the knob.
    if (juce::ModifierKeys::currentModifiers.isShiftDown() && movedKnob.isMouseButtonDown())
    {
        const auto row = &movedKnob == &cutoffKnob ? 0 : 1;
        const auto delta = row == 0 ? cutoff - previousCutoff : q - previousResonance;
        const auto& twinRow = filterParameters[1][(size_t) row];

        // Parameters take normalised values, so the step is divided by the twin's maximum; this
        // fits a linear range that starts at 0.
        if (auto* twin = processor.valueTreeState.getParameter (twinRow.id))
            twin->setValueNotifyingHost (twin->getValue() + delta / (float) twinRow.maxValue);
    }

    // Both values are recorded on unlinked moves too. If automation takes the cutoff from 0.2 to
    // 0.6 and a Shift drag then goes to 0.62, the twin moves by 0.02 and not by 0.42.
    previousCutoff = cutoff;
    previousResonance = q;
}

void FilterGUI::paint (juce::Graphics& g)
{
    paintKnobPanel (g, getLocalBounds(), true);
}

void FilterGUI::resized()
{
    const auto s = knobGroupScale();
    const auto w = getWidth();
    const auto h = getHeight();
    const auto l = (int) ((float) knobLookAndFeel.knobImage.getWidth() * s);
    const auto half = l / 2;
    const auto d = w / 4;
    const auto y = (int) ((float) h * 0.45f);

    // The knobs are centred on the quarter lines, the outer two 5 pixels further out: near 95, 200
    // and 305 for a width of 400.
    cutoffKnob.setBounds (d - half - 5, y, l, l);
    resonanceKnob.setBounds (2 * d - half, y, l, l);
    typeKnob.setBounds (3 * d - half + 5, y, l, l);

    const std::pair<MySlider*, juce::Label*> columns[] = { { &cutoffKnob, &cutoffNameLabel },
                                                           { &resonanceKnob, &resonanceNameLabel },
                                                           { &typeKnob, &typeNameLabel } };

    for (const auto& [knob, label] : columns)
    {
        label->setBounds ((int) (knob->getX() - 0.5 * l), knob->getBottom(), 2 * l, 30);
        label->setFont (juce::Font (14.0f * s));
    }

    // The cutoff's text gets twice the knob's width, as one like "19820Hz" is longer than the
    // others.
    cutoffValueLabel.setBounds (cutoffKnob.getX() - half, y - 10, 2 * l, 10);
    resonanceValueLabel.setBounds (resonanceKnob.getX(), y - 10, l, 10);
    typeValueLabel.setBounds (typeKnob.getX(), y - 10, l, 10);
}

void FilterGUI::clearSelections (std::vector<juce::String> ids)
{
    cutoffKnob.clearSelectionIfListed (ids);
    resonanceKnob.clearSelectionIfListed (ids);
    typeKnob.clearSelectionIfListed (ids);
}
