#include "PresetRandomiser.h"
#include "../engine/VelunSynthAudioProcessor.h"

void randomizeParameters (_velunSynthAudioProcessor& processor, juce::Random& random)
{
    auto& state = processor.valueTreeState;
    const juce::ScopedLock lock (processor.stateLock);

    // Newer than any program change still waiting from the audio thread.
    processor.programChangeHandOff.supersedeWaitingRequest();

    // Through the parameters, which any thread may set; the tree and the undo history take the
    // values under the parameter state's own lock (copyState below, or its timer).
    const auto setValue = [&state] (const juce::String& id, double value)
    {
        if (auto* parameter = state.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
    };

    forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
    {
        const bool isOscillatorTable = &table == &oscillatorParameters[0] || &table == &oscillatorParameters[1];
        const bool isFilterTable = &table == &filterParameters[0] || &table == &filterParameters[1];
        const bool isGlobalTable = &table == &globalParameters;

        for (size_t rowIndex = 0; rowIndex < table.size(); ++rowIndex)
        {
            // Fine tune keeps the layers in tune with each other: never drawn.
            if (isOscillatorTable && rowIndex == 3)
                continue;

            const auto& row = table[rowIndex];
            const auto r = random.nextFloat();
            const auto span = (float) (row.maxValue - row.minValue);
            const auto v = (float) (row.minValue + (double) (span * r));

            // The number is drawn all the same, so that an exclusion does not shift the others.
            if (processor.randomizeExclusions.contains (row.id))
                continue;

            setValue (row.id, isFilterTable ? (double) v * 0.95 : (double) v);

            if (isGlobalTable && juce::String (row.id) == "volumegen")
                setValue (row.id, row.defaultValue);
        }
    });

    setValue (monoParameterId, 0.0);
    state.copyState();
}

void addPresetFromCurrentState (_velunSynthAudioProcessor& processor, const juce::String& name)
{
    auto& state = processor.valueTreeState;
    const juce::ScopedLock lock (processor.stateLock);
    const auto current = [&state] (const juce::String& id) { return state.getRawParameterValue (id)->load(); };

    Preset preset (name);

    forEachPresetRow (preset, [&current] (const ParameterDescriptor& row, std::vector<float>& values, size_t)
    {
        values.push_back (current (row.id));
    });

    preset.mono = current (monoParameterId) != 0.0f;

    for (int k = 0; k < effectParameterIds.size(); ++k)
        preset.effectValues[(size_t) k] = current (effectParameterIds[k]);

    for (int i = 0; i < numEffectNodes; ++i)
    {
        for (int j = 0; j < numEffectNodes; ++j)
        {
            preset.routingGains[(size_t) i][(size_t) j] = current (connectionGainId (i, j));
            preset.routingSwitches[(size_t) i][(size_t) j] = (int) current (connectionSwitchId (i, j));
        }
    }

    for (int n = 0; n < numEffectNodes; ++n)
    {
        preset.nodeX[(size_t) n] = (int) current (nodeXId (n));
        preset.nodeY[(size_t) n] = (int) current (nodeYId (n));
    }

    processor.presets.push_back (std::move (preset));
}
