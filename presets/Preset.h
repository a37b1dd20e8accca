#pragma once

#include "../parameters/ParameterDescriptors.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

//==============================================================================
/**
    A snapshot of every synth, effect and routing parameter, in real parameter units (not the
    host's normalised values).

    The table vectors start empty; whoever creates a preset appends one value per descriptor-table
    row in the order of forEachDescriptorTable, so a finished preset holds exactly one value per
    row. A plain value type: copying copies everything. Message thread only.
*/
struct Preset
{
    explicit Preset (const juce::String& presetName = {})  : name (presetName) {}

    juce::String name;

    std::array<std::vector<float>, 2> oscillatorValues;
    std::array<std::vector<float>, 2> ampEnvelopeValues;
    std::array<std::vector<float>, 2> filterEnvelopeValues;
    std::array<std::vector<float>, 2> filterValues;

    /** Vector t: rate, rate division, depth and waveform of LFO t (every row but the last). */
    std::array<std::vector<float>, 8> lfoValues;

    /** Element i of vector b: the tempo-sync switch of LFO 4 · b + i. */
    std::array<std::vector<float>, 2> lfoSyncValues;

    std::vector<float> delayValues;
    std::vector<float> reverbValues;
    std::vector<float> chorusValues;
    std::vector<float> globalValues;

    /** Element k: the effect parameter named by effectParameterIds[k]. */
    std::vector<float> effectValues = std::vector<float> ((size_t) effectParameterIds.size(), 0.0f);

    using IntMatrix   = std::array<std::array<int,   numEffectNodes>, numEffectNodes>;
    using FloatMatrix = std::array<std::array<float, numEffectNodes>, numEffectNodes>;

    /** [i][j]: the connection switch and gain from node i to node j. */
    IntMatrix routingSwitches = makeFilled<IntMatrix> (0);
    FloatMatrix routingGains = makeFilled<FloatMatrix> (0.95f);

    std::array<int, numEffectNodes> nodeX {};
    std::array<int, numEffectNodes> nodeY {};

    bool mono = false;

private:
    template <typename Matrix, typename Value>
    static Matrix makeFilled (Value value)
    {
        Matrix matrix;

        for (auto& row : matrix)
            row.fill (value);

        return matrix;
    }
};

//==============================================================================
/** Walks the descriptor tables in the shared order and hands each row, together with the
    preset vector and position that hold its value, to `visit (row, vector, index)`.

    For the LFO tables the last row (the sync switch) maps to lfoSyncValues [t / 4] at t mod 4,
    the other rows to lfoValues [t]. Works on const and non-const presets alike.
*/
template <typename PresetType, typename Visitor>
void forEachPresetRow (PresetType& preset, Visitor&& visit)
{
    const auto visitTable = [&] (const ParameterDescriptorTable& table, auto& values)
    {
        for (size_t row = 0; row < table.size(); ++row)
            visit (table[row], values, row);
    };

    for (size_t l = 0; l < 2; ++l)  visitTable (ampEnvelopeParameters[l],    preset.ampEnvelopeValues[l]);
    for (size_t l = 0; l < 2; ++l)  visitTable (filterEnvelopeParameters[l], preset.filterEnvelopeValues[l]);
    for (size_t l = 0; l < 2; ++l)  visitTable (filterParameters[l],         preset.filterValues[l]);
    for (size_t l = 0; l < 2; ++l)  visitTable (oscillatorParameters[l],     preset.oscillatorValues[l]);

    for (size_t t = 0; t < lfoParameters.size(); ++t)
    {
        const auto& table = lfoParameters[t];
        const auto last = table.size() - 1;

        for (size_t row = 0; row < last; ++row)
            visit (table[row], preset.lfoValues[t], row);

        visit (table[last], preset.lfoSyncValues[t / 4], t % 4);
    }

    visitTable (delayParameters,  preset.delayValues);
    visitTable (reverbParameters, preset.reverbValues);
    visitTable (chorusParameters, preset.chorusValues);
    visitTable (globalParameters, preset.globalValues);
}
