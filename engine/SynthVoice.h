#pragma once

#include "../parameters/RawParameterTable.h"
#include "WaveTableSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Scaffolding: replaced by the two-layer voice.
class SynthSound  : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

class SynthVoice  : public juce::SynthesiserVoice
{
public:
    SynthVoice (WaveTableSet*, RawParameterTable*, int) {}
    void prepare (double, int) {}
    bool canPlaySound (juce::SynthesiserSound* s) override { return dynamic_cast<SynthSound*> (s) != nullptr; }
    void startNote (int, float, juce::SynthesiserSound*, int) override {}
    void stopNote (float, bool) override { clearCurrentNote(); }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>&, int, int) override {}
    using SynthesiserVoice::renderNextBlock;
};
