#include "VelunSynthAudioProcessor.h"
#include "ProgramDisplay.h"

//==============================================================================
// Host threads call everything here, and on Linux they are not the framework's message thread,
// where the parameter state's own timer writes parameter values into the state tree and the undo
// history. So nothing here writes the tree directly: values go into the parameters, which are
// safe on any thread, and reach the tree through copyState and replaceState, which hold the
// parameter state's own lock. stateLock keeps whole operations from interleaving.

void _velunSynthAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    jassert (! programChangeHandOff.isCallingFromProcessBlock());   // never from the audio thread

    juce::ValueTree state;

    {
        const juce::ScopedLock lock (stateLock);
        state = valueTreeState.copyState();
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void _velunSynthAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    jassert (! programChangeHandOff.isCallingFromProcessBlock());   // never from the audio thread

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    const juce::ScopedLock lock (stateLock);

    if (! xml->hasTagName (valueTreeState.state.getType()))
        return;

    // A program change still waiting from the audio thread is older than this restore.
    programChangeHandOff.supersedeWaitingRequest();
    valueTreeState.replaceState (newState);
}

//==============================================================================
int _velunSynthAudioProcessor::getNumPrograms()
{
    const juce::ScopedLock lock (stateLock);
    return (int) presets.size() + 1;
}

int _velunSynthAudioProcessor::getCurrentProgram()
{
    const juce::ScopedLock lock (stateLock);
    return currentProgram;
}

const juce::String _velunSynthAudioProcessor::getProgramName (int index)
{
    if (index == 0)
        return "Init";

    const juce::ScopedLock lock (stateLock);

    if (juce::isPositiveAndNotGreaterThan (index, (int) presets.size()))
        return presets[(size_t) index - 1].name;

    return {};
}

void _velunSynthAudioProcessor::changeProgramName (int, const juce::String&) {}

void _velunSynthAudioProcessor::setCurrentProgram (int index)
{
    if (programChangeHandOff.isCallingFromProcessBlock())
    {
        // "Init" (and anything below it) never loads, so it must not replace a waiting request.
        if (index >= 1)
            programChangeHandOff.requestProgram (index);

        return;
    }

    loadProgram (index);
}

bool _velunSynthAudioProcessor::loadProgram (int index)
{
    jassert (! programChangeHandOff.isCallingFromProcessBlock());   // setCurrentProgram defers those

    const juce::ScopedLock lock (stateLock);

    if (index < 1 || index > (int) presets.size())
        return false;

    programChangeHandOff.supersedeWaitingRequest();
    currentProgram = index;

    const bool isMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    if (isMessageThread)
    {
        programChangeHandOff.showProgramLater (-1);   // this choice is newer than any waiting one

        if (auto* display = dynamic_cast<ProgramDisplay*> (getActiveEditor()))
            display->showProgram (index);
    }
    else
    {
        programChangeHandOff.showProgramLater (index);
    }

    // Values that the host set directly reach the tree and the undo history before the load
    // starts its own step. The framework's state timer writes undo steps on the message
    // thread; only there can a new step begin without racing it. Elsewhere the load joins the
    // current step.
    valueTreeState.copyState();

    if (isMessageThread)
        undoManager.beginNewTransaction ("Program " + juce::String (index));

    const auto& preset = presets[(size_t) index - 1];

    const auto setValue = [this] (const juce::String& id, float value)
    {
        if (auto* parameter = valueTreeState.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    forEachPresetRow (preset, [&setValue] (const ParameterDescriptor& row, const std::vector<float>& values, size_t i)
    {
        if (i < values.size())
            setValue (row.id, values[i]);
    });

    setValue (monoParameterId, preset.mono ? 1.0f : 0.0f);

    for (int k = 0; k < effectParameterIds.size() && k < (int) preset.effectValues.size(); ++k)
        setValue (effectParameterIds[k], preset.effectValues[(size_t) k]);

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            setValue (connectionGainId (i, j), preset.routingGains[(size_t) i][(size_t) j]);

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            setValue (connectionSwitchId (i, j), (float) preset.routingSwitches[(size_t) i][(size_t) j]);

    for (int n = 0; n < numEffectNodes; ++n)
    {
        setValue (nodeXId (n), (float) preset.nodeX[(size_t) n]);
        setValue (nodeYId (n), (float) preset.nodeY[(size_t) n]);
    }

    // The new values into the tree now, so that the undo history records the load before this
    // returns.
    valueTreeState.copyState();

    routingChanged = true;
    presetChangeBroadcaster.sendChangeMessage();
    return true;
}
