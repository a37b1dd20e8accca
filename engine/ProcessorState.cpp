#include "VelunSynthAudioProcessor.h"
#include "ProgramDisplay.h"

#include <string_view>

//==============================================================================
namespace
{
    // The state is the root, its parameters and the editor's settings: two levels. The margin
    // leaves room for settings that gain a level later; a chunk nesting deeper is not ours.
    constexpr int maximumStateDepth = 8;

    /** True if the XML text of a chunk in the framework's binary layout opens elements deeper
        than maximumStateDepth. The framework's parser recurses once per level, so a deep chunk
        has to be refused before it is parsed. Comments, character data and processing
        instructions are skipped as the parser skips them; a document type is never in our
        state and counts as too deep. Never under-counts, so anything unclear is refused.
    */
    bool nestsTooDeep (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;   // the framework reads no XML from it

        const auto* bytes = static_cast<const char*> (data);
        const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto length = juce::jmin (sizeInBytes - 8, declaredLength);
        const std::string_view text (bytes + 8, (size_t) juce::jmax (0, length));

        const auto skipPast = [&text] (size_t from, std::string_view terminator)
        {
            const auto found = text.find (terminator, from);
            return found == std::string_view::npos ? text.size() : found + terminator.size();
        };

        int depth = 0;

        for (size_t i = 0; i < text.size() && text[i] != 0;)
        {
            if (text[i] != '<')
            {
                ++i;
                continue;
            }

            const auto rest = text.substr (i);

            if (rest.rfind ("<!--", 0) == 0)        { i = skipPast (i + 4, "-->"); continue; }
            if (rest.rfind ("<![CDATA[", 0) == 0)   { i = skipPast (i + 9, "]]>"); continue; }
            if (rest.rfind ("<?", 0) == 0)          { i = skipPast (i + 2, "?>"); continue; }
            if (rest.rfind ("<!", 0) == 0)          return true;

            const bool isClosing = rest.size() > 1 && rest[1] == '/';
            char quote = 0, previous = 0;
            ++i;

            // to the end of the tag, ignoring '>' and '/' inside quoted attribute values
            for (; i < text.size() && text[i] != 0; ++i)
            {
                const auto c = text[i];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }

                if (! juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (unsigned char) c))
                    previous = c;
            }

            const bool isSelfClosing = previous == '/';
            ++i;

            if (isClosing)
                depth = juce::jmax (0, depth - 1);
            else if (! isSelfClosing && ++depth > maximumStateDepth)
                return true;
        }

        return false;
    }
}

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

    if (nestsTooDeep (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    const juce::ScopedLock lock (stateLock);

    if (! xml->hasTagName (valueTreeState.state.getType()))
        return;

    // A program change still waiting from the audio thread is older than this restore.
    programChangeHandOff.supersedeWaitingRequest();
    const ScopedRoutingWrite routingWrite (*this);   // blocks keep their routing until all switches are in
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

    const ScopedRoutingWrite routingWrite (*this);   // blocks keep their routing until all switches are in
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
