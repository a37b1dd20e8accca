#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Placeholder until the waveform displays land. Mode 0: oscillator waves, 1: LFO waves.
class WaveFormGUI  : public juce::Component
{
public:
    explicit WaveFormGUI (int newMode) : mode (newMode) {}

    int mode;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveFormGUI)
};
