#pragma once

#include "ParameterDescriptors.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Raw values of the routing parameters, index 12 · source + destination. */
using ConnectionValues = std::atomic<float>* [numEffectNodes * numEffectNodes];

/** Raw values of one coordinate of every node, index = node. */
using NodeCoordinateValues = std::atomic<float>* [numEffectNodes];

/** Raw values of the effect parameters, index = effect parameter code. */
using EffectParameterValues = std::atomic<float>* [EffectParam::numEffectParameters];

//==============================================================================
/** Adds the 65 effect parameters to `state` in host order and stores each one's raw value at its
    code. Call once, from the processor's constructor, first of all parameters.
*/
void createEffectParameters (juce::AudioProcessorValueTreeState& state, EffectParameterValues& values);

/** Adds the connection gain ("PAREFFECTCONNVOL", 0.01 … 1, default 0.95) and switch ("EFFECTCONN",
    integer 0 … 1) of every pair of nodes, for each source and destination the gain first, and
    stores their raw values. Only "In" → "Out" starts switched on. Call right after the effect
    parameters.
*/
void createRoutingParameters (juce::AudioProcessorValueTreeState& state,
                              ConnectionValues& gainValues, ConnectionValues& switchValues);

/** Adds the position of every node in the "Effect Network" window ("XCOORD" then "YCOORD",
    integers 0 … 10000) and stores their raw values. Call right after the routing parameters.
*/
void createNodePositionParameters (juce::AudioProcessorValueTreeState& state,
                                   NodeCoordinateValues& xValues, NodeCoordinateValues& yValues);
