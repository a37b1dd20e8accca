#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

// Placeholders until the spectrum analyser, oscilloscope and level meter land.
class SpectrumView  : public juce::Component
{
public:
    explicit SpectrumView (_velunSynthAudioProcessor&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

class VisualiserRect  : public juce::Component
{
public:
    explicit VisualiserRect (_velunSynthAudioProcessor&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualiserRect)
};

class SimpleVueMeter  : public juce::Component
{
public:
    explicit SimpleVueMeter (_velunSynthAudioProcessor&) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVueMeter)
};
