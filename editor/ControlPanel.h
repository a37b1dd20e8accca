#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

// Placeholder until the preset panel lands.
class ControlPanel  : public juce::Component
{
public:
    explicit ControlPanel (_velunSynthAudioProcessor&) {}

    /** Selects program `index` in the preset box without a synchronous notification. */
    void showProgram (int) {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel)
};
