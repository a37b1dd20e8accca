/*
 * Registers the synth parameters with the value-tree state and keeps pointers to their raw values.
 * Descriptor rows are turned into JUCE parameters by the small factories, handed to the state by
 * add(), and the returned pointers are appended to the vector of their section. A row's position
 * in its table therefore decides its index, and the order of the calls decides the order in which
 * the host sees the parameters.
 */
#include "RawParameterTable.h"

#include <cmath>

// Half travel gives minimum + (maximum - minimum) / (1 + root), which reduces to minimum · root.
// For 100 … 10000 the root is 10, the skew 1 / log2 (11) ≈ 0.289 and the midpoint 100 + 9900 / 11
// = 1000. The minimum must be above zero because it is a divisor.
juce::NormalisableRange<float> makeFrequencyRange (float minimum, float maximum, float step)
{
    juce::NormalisableRange<float> range (minimum, maximum, step);
    // In single precision throughout, so half travel lands on the same value everywhere.
    const float ratio = maximum / minimum;
    const float root = std::sqrt (ratio);
    const float octaves = std::log2 (1.0f + root);
    range.skew = 1.0f / octaves;
    return range;
}

//==============================================================================
namespace
{
    juce::ParameterID makeId (const juce::String& id)  { return { id, 1 }; }

    std::unique_ptr<juce::RangedAudioParameter> makeFloat (const ParameterDescriptor& row)
    {
        return std::make_unique<juce::AudioParameterFloat> (makeId (row.id), row.name,
                                                            (float) row.minValue, (float) row.maxValue,
                                                            (float) row.defaultValue);
    }

    // A step of 0 leaves the value continuous; a step of 1 snaps it to whole numbers.
    std::unique_ptr<juce::RangedAudioParameter> makeRangedFloat (const ParameterDescriptor& row, float step)
    {
        return std::make_unique<juce::AudioParameterFloat> (makeId (row.id), row.name,
                                                            juce::NormalisableRange<float> ((float) row.minValue,
                                                                                            (float) row.maxValue,
                                                                                            step),
                                                            (float) row.defaultValue);
    }

    std::unique_ptr<juce::RangedAudioParameter> makeSwitch (const juce::String& id, const juce::String& name)
    {
        return std::make_unique<juce::AudioParameterBool> (makeId (id), name, false);
    }
}

RawParameterTable::RawParameterTable (juce::AudioProcessorValueTreeState& stateToAddTo)
    : state (&stateToAddTo)
{
}

RawParameterTable::~RawParameterTable() = default;

RawParameterTable::RawValue RawParameterTable::add (std::unique_ptr<juce::RangedAudioParameter> parameter)
{
    // Copied first, because the move below leaves `parameter` empty.
    const auto id = parameter->getParameterID();

    // The state refuses an id it already holds. Callers still append the null, so later rows keep
    // their index.
    if (state->createAndAddParameter (std::move (parameter)) == nullptr)
        return nullptr;

    return state->getRawParameterValue (id);
}

RawParameterTable::RawValue RawParameterTable::createParameter (const ParameterDescriptor& row, int classNumber)
{
    switch (classNumber)
    {
        case 0:
            return add (makeFloat (row));

        case 1:
            return add (std::make_unique<juce::AudioParameterInt> (makeId (row.id), row.name,
                                                                   (int) row.minValue, (int) row.maxValue,
                                                                   (int) row.defaultValue));

        case 2:
            // The range comes from the name list, indices 0 … 4; the row's limits and default are
            // not read.
            return add (std::make_unique<juce::AudioParameterChoice> (makeId (row.id), row.name,
                                                                      oscWaveNames, 0));

        default:
            return nullptr;
    }
}

void RawParameterTable::createParameters()
{
    // Both layers of a section are added before the next section starts, the same order as
    // forEachDescriptorTable().
    for (int layer = 0; layer < 2; ++layer)
        for (auto& row : ampEnvelopeParameters[(size_t) layer])
            ampEnvelope[layer].push_back (createParameter (row, 0));

    for (int layer = 0; layer < 2; ++layer)
        for (auto& row : filterEnvelopeParameters[(size_t) layer])
            filterEnvelope[layer].push_back (createParameter (row, 0));

    for (int layer = 0; layer < 2; ++layer)
        for (auto& row : filterParameters[(size_t) layer])
            filter[layer].push_back (createParameter (row, (int) row.kind));

    for (int layer = 0; layer < 2; ++layer)
        for (auto& row : oscillatorParameters[(size_t) layer])
            oscillator[layer].push_back (createParameter (row, (int) row.kind));

    for (int k = 0; k < 8; ++k)
    {
        const auto& table = lfoParameters[(size_t) k];
        const auto& rate = table[LfoRow::rate];
        const auto& division = table[LfoRow::division];
        const auto& depth = table[LfoRow::depth];
        const auto& wave = table[LfoRow::waveform];
        const auto& sync = table[LfoRow::sync];

        lfo[k].push_back (add (makeRangedFloat (rate, rate.kind)));
        // Starts at index 6, "1/4". The id doubles as the display name.
        lfo[k].push_back (add (std::make_unique<juce::AudioParameterChoice> (makeId (division.id), division.id,
                                                                             syncDivisionNames, 6)));
        lfo[k].push_back (add (makeRangedFloat (depth, depth.kind)));
        lfo[k].push_back (add (std::make_unique<juce::AudioParameterChoice> (makeId (wave.id), wave.id,
                                                                             lfoWaveNames, 0)));
        // Stored apart from the other four values, so lfo[k] ends at the waveform. LFO 5 lands in
        // lfoSync[1] at position 1.
        lfoSync[k / 4].push_back (add (makeSwitch (sync.id, sync.name)));
    }

    // Stops before the last row, which becomes a switch instead of a float.
    for (size_t row = 0; row + 1 < delayParameters.size(); ++row)
        delay.push_back (add (makeRangedFloat (delayParameters[row], delayParameters[row].kind)));

    delay.push_back (add (makeSwitch (delayParameters.back().id, delayParameters.back().name)));

    // The pointers are dropped here, so these values are reached through the state by id.
    for (auto& row : reverbParameters)
        add (makeRangedFloat (row, row.kind));

    for (auto& row : chorusParameters)
        add (makeRangedFloat (row, row.kind));

    for (auto& row : globalParameters)
    {
        // Wrapped in a String to compare text, not addresses. Glide gets a fine step in place of
        // its row's 0.
        const bool isGlide = juce::String (row.id) == "gliss";
        global.push_back (add (makeRangedFloat (row, isGlide ? 0.0001f : row.kind)));
    }

    mono = add (makeSwitch (monoParameterId, monoParameterId));
}
