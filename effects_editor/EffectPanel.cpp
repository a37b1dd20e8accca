#include "EffectPanel.h"

EffectPanel::EffectPanel (_velunSynthAudioProcessor&) {}
EffectPanel::~EffectPanel() = default;

void EffectPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void EffectPanel::resized() {}

void EffectPanel::highlightEffectTitle (int, bool) {}
