#include "VelunSynthAudioProcessor.h"

// Scaffolding: replaced by the host state and program interface.
int _velunSynthAudioProcessor::getNumPrograms()                                  { return 1; }
int _velunSynthAudioProcessor::getCurrentProgram()                               { return currentProgram; }
void _velunSynthAudioProcessor::setCurrentProgram (int)                          {}
const juce::String _velunSynthAudioProcessor::getProgramName (int index)         { return index == 0 ? "Init" : ""; }
void _velunSynthAudioProcessor::changeProgramName (int, const juce::String&)     {}
void _velunSynthAudioProcessor::getStateInformation (juce::MemoryBlock&)         {}
void _velunSynthAudioProcessor::setStateInformation (const void*, int)           {}
