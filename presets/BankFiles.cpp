#include "BankFiles.h"

// Scaffolding: replaced by the bank file operations.
void selectPresetBank (_velunSynthAudioProcessor&, const juce::String&) {}
