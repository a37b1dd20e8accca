#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Placeholder until the envelope displays land: the editor places this in its display row.
class ADSRGui  : public juce::Component
{
public:
    ADSRGui() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRGui)
};
