/*
 * Registers the effect, routing and node position parameters with the value tree state and hands
 * back pointers to their live values. Effects come from a table with one row per parameter, while
 * routing and positions are generated by looping over the nodes. Each create function adds a
 * parameter first and only then looks up its raw value by ID, because the lookup finds nothing
 * before that. The pointers belong to the state and must not be used after it is gone. The order
 * of the calls, and of the additions inside them, is the order in which the processor lists the
 * parameters.
 */
#include "NetworkParameters.h"
#include "RawParameterTable.h"

namespace
{
    // Selects the JUCE parameter type that makeEffectParameter() builds; frequency is a float
    // parameter too, but with a range from makeFrequencyRange().
    enum class EffectClass { floating, frequency, integer, choice, toggle };

    /** One effect parameter in host order: its code, class, range and default. */
    struct EffectParameterRow
    {
        // Index into both effectParameterIds and the caller's value array, so a row's place in the
        // table need not match its code.
        int code;
        EffectClass type;
        // All three are floats so that one row layout serves every class. Integer rows are cast to
        // int, a choice row's default is an index into its list, and a toggle's default is on for
        // anything but 0. Choice and toggle rows do not use the minimum and maximum.
        float minValue, maxValue, defaultValue;
        // Not owned. A choice row must have a list, since it is dereferenced without a check; the
        // other classes leave it null.
        const juce::StringArray* choices;
    };

    using EP = EffectClass;

    // Row order is the order of registration, so moving or inserting a row shifts the index of
    // every parameter after it. A choice default counts from 0: 3.0f selects the fourth name in
    // the list.
    const EffectParameterRow effectParameterRows[]
    {
        { EffectParam::chorusRate,            EP::floating,  0.0f,    30.0f,    0.5f,   nullptr },
        { EffectParam::chorusDepth,           EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::chorusDelay,           EP::floating,  1.0f,    50.0f,    1.0f,   nullptr },
        { EffectParam::chorusFeedback,        EP::floating,  -0.99f,  0.99f,    0.6f,   nullptr },
        { EffectParam::chorusMix,             EP::floating,  0.0f,    1.0f,     1.0f,   nullptr },
        { EffectParam::reverbRoomSize,        EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::reverbDamping,         EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::reverbWetLevel,        EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::reverbDryLevel,        EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::reverbWidth,           EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::reverbInst,            EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::delayDryWet,           EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::delayTime,             EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::delayTimeSync,         EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::delayFeedback,         EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::delaySync,             EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::phaserDepth,           EP::floating,  0.0f,    0.99f,    0.65f,  nullptr },
        { EffectParam::phaserFeedback,        EP::floating,  -0.99f,  0.99f,    0.75f,  nullptr },
        { EffectParam::phaserMix,             EP::floating,  -1.0f,   1.0f,     1.0f,   nullptr },
        { EffectParam::phaserDecay,           EP::floating,  0.0f,    100.0f,   90.0f,  nullptr },
        { EffectParam::phaserRate,            EP::floating,  0.0f,    5.0f,     1.0f,   nullptr },
        { EffectParam::distMode,              EP::choice,    0.0f,    0.0f,     1.0f,   &distortionModeNames },
        { EffectParam::distDrive,             EP::floating,  1.0f,    100.0f,   15.0f,  nullptr },
        { EffectParam::distMix,               EP::floating,  -1.0f,   1.0f,     1.0f,   nullptr },
        { EffectParam::distThreshold,         EP::floating,  0.02f,   1.0f,     1.0f,   nullptr },
        { EffectParam::distCutoff,            EP::frequency, 100.0f,  20000.0f, 20000.0f, nullptr },
        { EffectParam::pitchValue,            EP::floating,  -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalSet,       EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalOctave,    EP::integer,   -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalFine,      EP::integer,   -12.0f,  12.0f,    0.0f,   nullptr },
        { EffectParam::rateDecimator,         EP::floating,  1.0f,    30.0f,    10.0f,  nullptr },
        { EffectParam::bitDecimator,          EP::integer,   1.0f,    16.0f,    16.0f,  nullptr },
        { EffectParam::cutoffDecimator,       EP::frequency, 100.0f,  20000.0f, 20000.0f, nullptr },
        { EffectParam::combFilterDelay,       EP::floating,  0.0f,    10.0f,    5.0f,   nullptr },
        { EffectParam::combFilterLfoWave,     EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::combFilterLfoFreq,     EP::floating,  0.0f,    50.0f,    2.0f,   nullptr },
        { EffectParam::combFilterDepth,       EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::combFilterSync,        EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::combFilterLfoFreqSync, EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::repeaterDivide,        EP::integer,   1.0f,    64.0f,    1.0f,   nullptr },
        { EffectParam::pitchSlideValue,       EP::floating,  -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::lfoFreq,               EP::floating,  0.0f,    10.0f,    1.0f,   nullptr },
        { EffectParam::lfoDepth,              EP::floating,  0.0f,    10.0f,    0.01f,  nullptr },
        { EffectParam::lfoWaveType,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::lfoSync,               EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::lfoSyncFreq,           EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::repeatFadeOut,         EP::floating,  0.0f,    10.0f,    0.01f,  nullptr },
        { EffectParam::filterApplyEffect,     EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::tremoloWave,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::tremoloFreq,           EP::floating,  0.0f,    50.0f,    2.0f,   nullptr },
        { EffectParam::tremoloDepth,          EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::tremoloSync,           EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::tremoloFreqSync,       EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::ringLfoWave,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::ringLfoFreq,           EP::floating,  0.0f,    10000.0f, 0.01f,  nullptr },
        { EffectParam::ringDepth,             EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::ringMusicalSet,        EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::ringMusicalNote,       EP::choice,    0.0f,    0.0f,     0.0f,   &noteNames },
        { EffectParam::ringMusicalOctave,     EP::integer,   2.0f,    9.0f,     1.0f,   nullptr },
        { EffectParam::ringMusicalFine,       EP::floating,  -100.0f, 100.0f,   0.0f,   nullptr },
        { EffectParam::vibratoLfoWave,        EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::vibratoInterpolation,  EP::choice,    0.0f,    0.0f,     0.0f,   &interpolationModeNames },
        { EffectParam::vibratoLfoFreq,        EP::floating,  0.0f,    40.0f,    2.0f,   nullptr },
        { EffectParam::vibratoWidth,          EP::floating,  0.0f,    1.0f,     0.1f,   nullptr },
        { EffectParam::effectDryWet,          EP::floating,  0.0f,    1.0f,     1.0f,   nullptr },
    };

    // Catches a row forgotten after a new code is added, or the reverse. It compares the counts
    // only, so each code still has to appear exactly once for every slot of the value array to be
    // filled.
    static_assert (std::size (effectParameterRows) == EffectParam::numEffectParameters);

    // The 1 is JUCE's version hint for the parameter, shared by everything registered here. The ID
    // string is what the state stores values under, so changing one detaches it from saved states.
    juce::ParameterID makeId (const juce::String& id)  { return { id, 1 }; }

    // Builds the parameter for one row without registering it; the caller passes ownership on to
    // the state. The ID doubles as the displayed name.
    std::unique_ptr<juce::RangedAudioParameter> makeEffectParameter (const EffectParameterRow& row)
    {
        const auto id = effectParameterIds[row.code];

        switch (row.type)
        {
            case EP::floating:
                return std::make_unique<juce::AudioParameterFloat> (makeId (id), id, row.minValue, row.maxValue,
                                                                    row.defaultValue);
            // Same parameter type as floating, but the mapping between the host's 0 to 1 and the
            // frequency comes from makeFrequencyRange() instead of being linear.
            case EP::frequency:
                return std::make_unique<juce::AudioParameterFloat> (makeId (id), id,
                                                                    makeFrequencyRange (row.minValue, row.maxValue, 1.0f),
                                                                    row.defaultValue);
            case EP::integer:
                return std::make_unique<juce::AudioParameterInt> (makeId (id), id, (int) row.minValue,
                                                                  (int) row.maxValue, (int) row.defaultValue);
            // The number of choices sets the range, so adding a name to a list also changes how a
            // host's 0 to 1 value maps to the existing entries.
            case EP::choice:
                return std::make_unique<juce::AudioParameterChoice> (makeId (id), id, *row.choices,
                                                                     (int) row.defaultValue);
            // Leaves the switch for the return below, so the function ends in a return on every
            // path while the switch still names each class and needs no default.
            case EP::toggle:
                break;
        }

        return std::make_unique<juce::AudioParameterBool> (makeId (id), id, row.defaultValue != 0.0f);
    }

    // "In" at the left and "Out" at the right of the top row; the effects in a zigzag below.
    int defaultNodeX (int node) noexcept
    {
        if (node == EffectNode::in)   return 100;
        if (node == EffectNode::out)  return 950;
        // Steps of 80 to the right for each node number: node 1 lands at 100, node 2 at 180.
        return 80 * node + 20;
    }

    int defaultNodeY (int node) noexcept
    {
        if (node == EffectNode::in || node == EffectNode::out)  return 50;
        // Odd nodes sit 50 lower than even ones, so neighbours 80 apart across are also offset
        // vertically.
        return (node % 2 != 0) ? 250 : 200;
    }
}

//==============================================================================
void createEffectParameters (juce::AudioProcessorValueTreeState& state, EffectParameterValues& values)
{
    // One pass both registers and publishes: when it ends, each row's code indexes a pointer to
    // that parameter's current value.
    for (auto& row : effectParameterRows)
    {
        state.createAndAddParameter (makeEffectParameter (row));
        // Stored by code rather than by row position, so readers can use the EffectParam constants
        // directly. The value is in the parameter's own units, not 0 to 1; a choice reads as its
        // index and a toggle as 0 or 1.
        values[row.code] = state.getRawParameterValue (effectParameterIds[row.code]);
    }
}

// Gives every ordered pair of nodes a gain and a switch, pairs of a node with itself included, so
// 2 * numEffectNodes * numEffectNodes parameters are added. Adding a node therefore adds
// parameters in the middle of the sequence as well as at its end.
void createRoutingParameters (juce::AudioProcessorValueTreeState& state,
                              ConnectionValues& gainValues, ConnectionValues& switchValues)
{
    for (int source = 0; source < numEffectNodes; ++source)
    {
        for (int destination = 0; destination < numEffectNodes; ++destination)
        {
            // Row by row, one row per source: source 0 fills the first numEffectNodes slots, and
            // source 1 with destination 0 follows at index numEffectNodes. Code that reads either
            // array has to use the same formula.
            const auto index = source * numEffectNodes + destination;
            const auto gainId = connectionGainId (source, destination);
            const auto switchId = connectionSwitchId (source, destination);
            // The single connection that is switched on by default, from the input node straight
            // to the output node.
            const bool isDefaultConnection = source == EffectNode::in && destination == EffectNode::out;

            // The gain stops at 0.01 and cannot reach 0, so only the separate switch has an off
            // value. Every gain starts at 0.95, including those of connections that start off.
            state.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (makeId (gainId), gainId,
                                                                                      0.01f, 1.0f, 0.95f));
            gainValues[index] = state.getRawParameterValue (gainId);

            // An integer from 0 to 1 rather than a bool parameter; its raw value still reads as
            // 0.0 or 1.0. It is added straight after its gain, so the two alternate in the
            // parameter list.
            state.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (switchId), switchId,
                                                                                    0, 1, isDefaultConnection ? 1 : 0));
            switchValues[index] = state.getRawParameterValue (switchId);
        }
    }
}

// Keeps the editor layout as ordinary parameters, so node positions are saved and restored with
// the rest of the state.
void createNodePositionParameters (juce::AudioProcessorValueTreeState& state,
                                   NodeCoordinateValues& xValues, NodeCoordinateValues& yValues)
{
    for (int node = 0; node < numEffectNodes; ++node)
    {
        const auto xId = nodeXId (node);
        const auto yId = nodeYId (node);

        // Whole numbers from 0 to 10000; a default from defaultNodeX() or defaultNodeY() has to
        // stay inside that range if the layout formulas change.
        state.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (xId), xId, 0, 10000,
                                                                                defaultNodeX (node)));
        xValues[node] = state.getRawParameterValue (xId);

        state.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (yId), yId, 0, 10000,
                                                                                defaultNodeY (node)));
        // Both arrays are indexed by node number, so xValues[node] and yValues[node] describe the
        // same node.
        yValues[node] = state.getRawParameterValue (yId);
    }
}
