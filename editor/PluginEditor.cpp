#include "PluginEditor.h"

#include "engine/VelunSynthAudioProcessor.h"

// Placeholder construction and layout: the full window is being written.
_velunSynthAudioProcessorEditor::_velunSynthAudioProcessorEditor (_velunSynthAudioProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      visualiser (p),
      effectMixStrip (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      levelMeter (p)
{
    for (int layer = 0; layer < 2; ++layer)
    {
        ampEnvelopeGroups[layer] = std::make_unique<SliderGroup> (p, ampEnvelopeParameters[(size_t) layer], "ASDR Amp", &ampEnvelopeView, layer);
        filterEnvelopeGroups[layer] = std::make_unique<SliderGroup> (p, filterEnvelopeParameters[(size_t) layer], "ASDR Filter", &filterEnvelopeView, layer);
        filterGroups[layer] = std::make_unique<FilterGUI> (p, layer, filterCurveView);
        oscGroups[layer] = std::make_unique<SliderGroup> (p, oscillatorParameters[(size_t) layer], "Osc", &oscWaveView, layer);
        lfoTabs[layer] = std::make_unique<LFOTabbedComponent> (p, layer, lfoWaveView);

        for (auto* c : { (juce::Component*) ampEnvelopeGroups[layer].get(), (juce::Component*) filterEnvelopeGroups[layer].get(),
                         (juce::Component*) filterGroups[layer].get(), (juce::Component*) oscGroups[layer].get(),
                         (juce::Component*) lfoTabs[layer].get() })
            addAndMakeVisible (c);
    }

    delayGroup = std::make_unique<DelaySliderGroup> (p, "Delay");
    reverbGroup = std::make_unique<SliderGroup> (p, reverbParameters, "Reverb");
    chorusGroup = std::make_unique<SliderGroup> (p, chorusParameters, "Chorus");
    algorithmsGroup = std::make_unique<SliderGroup> (p, globalParameters, "Algorithms");
    spectrum = std::make_unique<SpectrumView> (p);
    presetPanel = std::make_unique<ControlPanel> (p);

    for (auto* c : { (juce::Component*) &ampEnvelopeView, (juce::Component*) &filterEnvelopeView,
                     (juce::Component*) &filterCurveView, (juce::Component*) &oscWaveView, (juce::Component*) &lfoWaveView,
                     (juce::Component*) &visualiser, (juce::Component*) &keyboard, (juce::Component*) &effectMixStrip,
                     (juce::Component*) &levelMeter, (juce::Component*) algorithmsGroup.get(),
                     (juce::Component*) spectrum.get(), (juce::Component*) presetPanel.get() })
        addAndMakeVisible (c);

    setSize (1150, 600);
}

_velunSynthAudioProcessorEditor::~_velunSynthAudioProcessorEditor() = default;

void _velunSynthAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void _velunSynthAudioProcessorEditor::resized() {}
void _velunSynthAudioProcessorEditor::timerCallback() {}
void _velunSynthAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}

void _velunSynthAudioProcessorEditor::showProgram (int index)
{
    presetPanel->showProgram (index);
}

void _velunSynthAudioProcessorEditor::clearSelections (std::vector<juce::String>) {}

//==============================================================================
// Defined here so that the engine never includes a GUI header.
juce::AudioProcessorEditor* _velunSynthAudioProcessor::createEditor()
{
    return new _velunSynthAudioProcessorEditor (*this);
}
