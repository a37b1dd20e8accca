#include "VelunSynthAudioProcessor.h"

// Scaffolding: the nodes leave their buffers untouched until they are built.
void _velunSynthAudioProcessor::prepareEffectNodes (double, int) {}
void _velunSynthAudioProcessor::processReverb() noexcept {}
void _velunSynthAudioProcessor::processDelay() noexcept {}
void _velunSynthAudioProcessor::processChorus() noexcept {}
void _velunSynthAudioProcessor::processPhaser() noexcept {}
void _velunSynthAudioProcessor::processDistortion() noexcept {}
void _velunSynthAudioProcessor::processDecimator() noexcept {}
void _velunSynthAudioProcessor::processVibrato() noexcept {}
void _velunSynthAudioProcessor::processTremolo() noexcept {}
void _velunSynthAudioProcessor::processPitchShift() noexcept {}
void _velunSynthAudioProcessor::processCombFilter() noexcept {}
