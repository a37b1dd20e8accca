#include "VelunSynthAudioProcessor.h"
#include "../presets/ProgramDisplay.h"

//==============================================================================
void _velunSynthAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void _velunSynthAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName (valueTreeState.state.getType()))
    {
        const ScopedRoutingWrite routingWrite (*this);   // blocks keep their routing until all switches are in
        valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
    }
}

//==============================================================================
int _velunSynthAudioProcessor::getNumPrograms()
{
    return (int) presets.size() + 1;
}

int _velunSynthAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String _velunSynthAudioProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Init";

    if (juce::isPositiveAndNotGreaterThan (index, (int) presets.size()))
        return presets[(size_t) index - 1].name;

    return {};
}

void _velunSynthAudioProcessor::changeProgramName (int, const juce::String&) {}

void _velunSynthAudioProcessor::setCurrentProgram (int index)
{
    // Loading touches the parameter state, the open editor and the presets, which the message
    // thread also changes; a request from any other thread is handed over to it.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        // Only a load supersedes a waiting request: "Init" and unknown programs do nothing, so
        // the request that came before them must still load.
        if (index >= 1 && index <= (int) presets.size())
        {
            programChangeHandOff.discardPendingProgram();
            loadProgram (index);
        }

        return;
    }

    // "Init" (and anything below it) never loads, so it must not replace a waiting request.
    if (index >= 1)
        programChangeHandOff.requestProgram (index);
}

void _velunSynthAudioProcessor::loadProgram (int index)
{
    if (! juce::isPositiveAndNotGreaterThan (index, (int) presets.size()) || index == 0)
        return;

    currentProgram = index;

    if (auto* display = dynamic_cast<ProgramDisplay*> (getActiveEditor()))
        display->showProgram (index);

    // Copying the state writes values that the host set directly into the tree first: setting a
    // tree property to the stale value it still holds would otherwise leave the parameter alone.
    valueTreeState.copyState();
    undoManager.beginNewTransaction ("Program " + juce::String (index));
    const ScopedRoutingWrite routingWrite (*this);   // blocks keep their routing until all switches are in

    const auto preset = presets[(size_t) index - 1];

    const auto setValue = [this] (const juce::String& id, const juce::var& value)
    {
        valueTreeState.getParameterAsValue (id).setValue (value);
    };

    forEachPresetRow (preset, [&setValue] (const ParameterDescriptor& row, const std::vector<float>& values, size_t i)
    {
        if (i < values.size())
            setValue (row.id, (double) values[i]);
    });

    setValue (monoParameterId, preset.mono);

    for (int k = 0; k < effectParameterIds.size() && k < (int) preset.effectValues.size(); ++k)
        setValue (effectParameterIds[k], (double) preset.effectValues[(size_t) k]);

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            setValue (connectionGainId (i, j), (double) preset.routingGains[(size_t) i][(size_t) j]);

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            setValue (connectionSwitchId (i, j), preset.routingSwitches[(size_t) i][(size_t) j]);

    for (int n = 0; n < numEffectNodes; ++n)
    {
        setValue (nodeXId (n), preset.nodeX[(size_t) n]);
        setValue (nodeYId (n), preset.nodeY[(size_t) n]);
    }

    routingChanged = true;
    presetChangeBroadcaster.sendChangeMessage();
}
