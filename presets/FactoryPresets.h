#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class _velunSynthAudioProcessor;

/** The 49 factory presets, row k being "Factory " + (k + 1): 101 real values each, in the order
    of forEachDescriptorTable (amplitude envelopes, filter envelopes, filters, oscillators, the
    eight LFOs with five values each, delay, reverb, chorus, globals), then the mono flag.
    Built at static initialisation and never changed.
*/
extern const std::vector<std::vector<float>> factoryPresetValues;

/** Replaces the processor's presets by the 49 factory presets. Their effect values are the
    effect parameters' defaults, with the delay, reverb and chorus values taken from the row;
    every preset routes "In" → "Chorus" → "Delay" → "Reverb" → "Out". Reads the parameters'
    defaults and writes nothing else (no parameter, file or program). Any thread but the audio
    thread; runs under the processor's stateLock.
*/
void buildFactoryPresets (_velunSynthAudioProcessor& processor);
