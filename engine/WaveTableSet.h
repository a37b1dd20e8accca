#pragma once

#include <juce_core/juce_core.h>

// Scaffolding: replaced by the wavetable implementation.
class WaveTableSet
{
public:
    WaveTableSet() = default;
};
