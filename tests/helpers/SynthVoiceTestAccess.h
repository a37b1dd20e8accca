#pragma once

#include "engine/SynthVoice.h"

//==============================================================================
/** The unit tests' way into a voice's state: to put a bad value where a runaway computation
    would leave one, or to seed its noise sources alike in two voices.
*/
struct SynthVoiceTestAccess
{
    static VoiceFilter& filter (SynthVoice& voice, int layer)              { return *voice.layerFilters[layer]; }
    static WaveTableOscillator& oscillator (SynthVoice& voice, int layer)  { return *voice.layerOscillators[layer]; }
};
