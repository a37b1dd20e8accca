#pragma once

#include <juce_core/juce_core.h>

class _velunSynthAudioProcessor;

// Scaffolding: replaced by the bank file operations.
void selectPresetBank (_velunSynthAudioProcessor& processor, const juce::String& bankName);
