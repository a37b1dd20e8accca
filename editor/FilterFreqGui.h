#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Placeholder until the filter-curve display lands.
class FilterFreqGui  : public juce::Component
{
public:
    FilterFreqGui() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterFreqGui)
};
