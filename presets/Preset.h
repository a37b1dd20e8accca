#pragma once

#include <juce_core/juce_core.h>

// Scaffolding: replaced by the preset record.
struct Preset
{
    juce::String name;
};
