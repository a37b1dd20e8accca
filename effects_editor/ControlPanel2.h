#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

// Placeholder until the effect-mix strip and the "Effect Network" window land.
class ControlPanel2  : public juce::Component
{
public:
    explicit ControlPanel2 (_velunSynthAudioProcessor&) {}

    /** The "Effect Network" window, owned by this strip. */
    std::unique_ptr<juce::Component> effectWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel2)
};
