#pragma once

#include <juce_dsp/juce_dsp.h>

// Scaffolding: replaced by the effect LFO bank.
class EffectLFOBank
{
public:
    EffectLFOBank() = default;
};
