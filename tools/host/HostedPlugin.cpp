/*
 * Loads a VST3 plug-in through JUCE and drives it as an offline host: parameters, bus layout,
 * block processing, programs and saved state. load() scans a bundle, and both it and
 * createAnotherInstance() end in createInstance(), which returns a constructed object or nullptr
 * with a message. The constructor finds where the plug-in's own parameters end and maps VST3 ids
 * to indices; getOwner() and findParameter() rely on both. Audio needs a successful prepare()
 * before processBlock(): prepare() rewinds the play head and each processed block moves it on.
 */
#include "HostedPlugin.h"

namespace velun
{

const char* getOwnerLabel (ParameterOwner owner) noexcept
{
    switch (owner)
    {
        case ParameterOwner::plugin:                  return "plugin";
        case ParameterOwner::frameworkBypass:         return "framework:bypass";
        case ParameterOwner::frameworkProgram:        return "framework:program";
        case ParameterOwner::frameworkMidiController: return "framework:midi-cc";
    }

    // Reached only by a value that matches no enumerator, such as one cast from an integer.
    return "unknown";
}

//==============================================================================
juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (beatsPerMinute);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / sampleRate);

    // In 4/4 a beat is a quarter note and a bar is four of them. At 120 BPM and 48000 Hz, sample
    // 120000 is 2.5 s, so beats is 5.0, the last bar started at 4.0 and the bar count is 1.
    const auto beats = (double) timeInSamples / sampleRate * beatsPerMinute / 60.0;
    info.setPpqPosition (beats);
    info.setPpqPositionOfLastBarStart (std::floor (beats / 4.0) * 4.0);
    info.setBarCount ((juce::int64) std::floor (beats / 4.0));
    info.setIsPlaying (true);
    return info;
}

//==============================================================================
namespace
{
    bool isMidiControllerProxyName (const juce::String& name)
    {
        return name.startsWith ("MIDI CC ");
    }

    juce::String describeFile (const juce::File& file)
    {
        return "\"" + file.getFullPathName() + "\"";
    }
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, juce::String& errorMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! bundle.exists())
    {
        errorMessage = "no such file or directory: " + describeFile (bundle);
        return {};
    }

    juce::VST3PluginFormat format;

    // JUCE's lister asserts on folders without a module; a plain .vst3 check keeps our message clear.
    if (! format.fileMightContainThisPluginType (bundle.getFullPathName()))
    {
        errorMessage = describeFile (bundle) + " is not a VST3 plug-in (expected a .vst3 bundle)";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    // The scan returns no status, so an empty list is the only sign that nothing could be loaded.
    if (types.isEmpty())
    {
        errorMessage = describeFile (bundle) + " is not a VST3 plug-in (no loadable plug-in factory)";
        return {};
    }

    return createInstance (*types.getFirst(), bundle, errorMessage);
}

std::unique_ptr<HostedPlugin> HostedPlugin::createAnotherInstance (juce::String& errorMessage) const
{
    return createInstance (description, bundleFile, errorMessage);
}

std::unique_ptr<HostedPlugin> HostedPlugin::createInstance (const juce::PluginDescription& chosen,
                                                            const juce::File& bundle, juce::String& errorMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::VST3PluginFormat format;
    juce::String creationError;
    // The rate and block size are only starting values here; prepare() sets the ones used for
    // processing.
    auto instance = format.createInstanceFromDescription (chosen, 48000.0, 512, creationError);

    if (instance == nullptr)
    {
        errorMessage = "could not create an instance of \"" + chosen.name + "\" from "
                     + describeFile (bundle)
                     + (creationError.isNotEmpty() ? ": " + creationError : juce::String());
        return {};
    }

    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance), chosen, bundle));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> newInstance,
                            const juce::PluginDescription& newDescription,
                            const juce::File& bundle)
    : bundleFile (bundle),
      description (newDescription),
      instance (std::move (newInstance))
{
    // The instance keeps a plain pointer to our member, so the destructor has to take it back.
    instance->setPlayHead (&playHead);
    instance->setNonRealtime (true);

    const auto& parameters = instance->getParameters();
    // Counts every parameter as the plug-in's own until a framework parameter is found. With 40
    // own parameters and the bypass at index 40, the count becomes 40, so indices 0 to 39 are own.
    numOwnParameters = parameters.size();

    if (auto* bypass = instance->getBypassParameter())
    {
        numOwnParameters = bypass->getParameterIndex();
    }
    else
    {
        // With no bypass to mark the boundary, the first MIDI controller proxy does; the loop
        // stops there because later proxies would only move the count too far.
        for (auto* parameter : parameters)
        {
            if (isMidiControllerProxyName (parameter->getName (64)))
            {
                numOwnParameters = parameter->getParameterIndex();
                break;
            }
        }
    }

    // The hosting side reports each VST3 id as decimal text, so it is parsed back to a number for
    // the map. Parameters without a hosted interface are left out, and if two share an id the
    // later index replaces the earlier one.
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* hosted = instance->getHostedParameter (i))
            indexOfVst3Id[(juce::uint32) hosted->getParameterID().getLargeIntValue()] = i;
}

HostedPlugin::~HostedPlugin()
{
    // Resources are released while the instance is still whole. The play head is then detached
    // because members are destroyed in reverse order of declaration: playHead goes before
    // instance, which would otherwise hold a dangling pointer during its own destruction.
    release();
    instance->setPlayHead (nullptr);
}

//==============================================================================
juce::Array<juce::AudioProcessorParameter*> HostedPlugin::getParameters() const
{
    return instance->getParameters();
}

int HostedPlugin::getNumParameters() const
{
    return instance->getParameters().size();
}

// Decides by elimination: position first, then the bypass pointer, then the proxy name, and what
// remains is taken as the program selector. The index must be a valid one, from 0 to
// getNumParameters() - 1, as the fallbacks do not tell a bad index apart.
ParameterOwner HostedPlugin::getOwner (int parameterIndex) const
{
    if (parameterIndex < numOwnParameters)
        return ParameterOwner::plugin;

    auto* parameter = instance->getParameters()[parameterIndex];

    if (parameter != nullptr && parameter == instance->getBypassParameter())
        return ParameterOwner::frameworkBypass;

    if (parameter != nullptr && isMidiControllerProxyName (parameter->getName (64)))
        return ParameterOwner::frameworkMidiController;

    return ParameterOwner::frameworkProgram;
}

juce::uint32 HostedPlugin::getVst3IdForParameterId (const juce::String& parameterId) noexcept
{
    // The mask keeps the low 31 bits, so a hash of -1 (0xffffffff) becomes 0x7fffffff. It has to
    // match the wrapper's own calculation, or lookups by id in findParameter() miss.
    return ((juce::uint32) parameterId.hashCode()) & 0x7fffffffu;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& key) const
{
    const auto& parameters = instance->getParameters();

    // A leading # settles the kind of key: it is an index or nothing, and never falls through to
    // ids or names. "#12" gives parameter 12; an index past the end gives nullptr, because
    // juce::Array returns a default value when out of range.
    if (key.startsWithChar ('#'))
    {
        const auto digits = key.substring (1);

        if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
            return parameters[digits.getIntValue()];

        return nullptr;
    }

    // An id only counts among the plug-in's own parameters: the framework's ids are numbers.
    const auto found = indexOfVst3Id.find (getVst3IdForParameterId (key));

    // A hash that lands on a framework parameter is ignored here, and the key is then tried as a
    // display name, which may still find that parameter.
    if (found != indexOfVst3Id.end() && found->second < numOwnParameters)
        return parameters[found->second];

    juce::AudioProcessorParameter* match = nullptr;

    for (auto* parameter : parameters)
    {
        // The large length limit keeps long names from being cut short, which would spoil the
        // exact, case-sensitive comparison.
        if (parameter->getName (1024) == key)
        {
            if (match != nullptr)
                return nullptr;   // ambiguous: several parameters share this display name

            match = parameter;
        }
    }

    return match;
}

bool HostedPlugin::setParameterFromText (const juce::String& key, const juce::String& valueText,
                                         juce::String& errorMessage)
{
    auto* parameter = findParameter (key);

    if (parameter == nullptr)
    {
        errorMessage = "no parameter \"" + key + "\" (use an id, a unique name or #index)";
        return false;
    }

    float normalised = 0.0f;

    if (valueText.startsWithChar ('@'))
    {
        const auto number = valueText.substring (1).trim();

        // getFloatValue() does not report errors and turns text such as "abc" into 0, so other
        // characters are refused first. Exponents are accepted: "@2.5e-1" sets 0.25.
        if (number.isEmpty() || ! number.containsOnly ("0123456789.eE+-"))
        {
            errorMessage = "\"" + valueText + "\" is not a normalised value (@0 ... @1)";
            return false;
        }

        normalised = number.getFloatValue();

        if (normalised < 0.0f || normalised > 1.0f)
        {
            errorMessage = "normalised value " + number + " lies outside 0 ... 1";
            return false;
        }
    }
    else
    {
        // Text values are clamped rather than refused, unlike @ values, since the result comes
        // from the plug-in's own conversion.
        normalised = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (valueText));
    }

    parameter->setValueNotifyingHost (normalised);
    return true;
}

//==============================================================================
juce::AudioProcessor::BusesLayout HostedPlugin::makeLayout (const juce::AudioChannelSet& output) const
{
    juce::AudioProcessor::BusesLayout layout;

    // Every input bus and every output bus after the first is switched off, yet each still gets an
    // entry, because a layout must list as many buses as the instance has.
    for (int i = 0; i < instance->getBusCount (true); ++i)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());

    for (int i = 0; i < instance->getBusCount (false); ++i)
        layout.outputBuses.add (i == 0 ? output : juce::AudioChannelSet::disabled());

    return layout;
}

bool HostedPlugin::supportsOutputLayout (const juce::AudioChannelSet& outputLayout) const
{
    if (instance->getBusCount (false) < 1)
        return false;

    return instance->checkBusesLayoutSupported (makeLayout (outputLayout));
}

bool HostedPlugin::prepare (double sampleRate, int maxBlockSize, int numOutputChannels)
{
    jassert (sampleRate > 0.0 && maxBlockSize > 0);   // the caller checks its settings first
    // Bus layouts may only change while the instance is not prepared. A failed call therefore
    // leaves the plug-in released, even if it was prepared before.
    release();

    const auto output = numOutputChannels == 1 ? juce::AudioChannelSet::mono()
                                               : juce::AudioChannelSet::stereo();

    // The channel count is tested first, so a count such as 6, for which output was set to stereo
    // above, never reaches the plug-in.
    if (numOutputChannels < 1 || numOutputChannels > 2 || ! instance->setBusesLayout (makeLayout (output)))
        return false;

    // JUCE expects the rate and block size to be stored in the processor before prepareToPlay()
    // runs.
    instance->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    instance->prepareToPlay (sampleRate, maxBlockSize);

    playHead.setSampleRate (sampleRate);
    playHead.rewind();

    prepared = true;
    preparedSampleRate = sampleRate;
    preparedBlockSize = maxBlockSize;
    preparedChannels = numOutputChannels;
    return true;
}

void HostedPlugin::release()
{
    // The flag makes repeated calls harmless: prepare() and the destructor both call this without
    // checking the state.
    if (prepared)
        instance->releaseResources();

    prepared = false;
}

void HostedPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    jassert (prepared);                                          // call prepare() first
    jassert (buffer.getNumSamples() <= preparedBlockSize);
    jassert (buffer.getNumChannels() == preparedChannels);

    instance->processBlock (buffer, midi);
    // Advancing after the call means the plug-in sees the time of the block's first sample. With
    // blocks of 512, the third block reads sample 1024.
    playHead.advance (buffer.getNumSamples());
}

//==============================================================================
int HostedPlugin::getNumPrograms() const
{
    return instance->getNumPrograms();
}

juce::String HostedPlugin::getProgramName (int index) const
{
    return instance->getProgramName (index);
}

int HostedPlugin::getCurrentProgram() const
{
    return instance->getCurrentProgram();
}

bool HostedPlugin::selectProgram (int index)
{
    // When the instance reports no programs, every index is refused, including 0.
    if (! juce::isPositiveAndBelow (index, instance->getNumPrograms()))
        return false;

    instance->setCurrentProgram (index);
    return true;
}

//==============================================================================
namespace
{
    constexpr const char* componentStateTag = "IComponent";
}

juce::MemoryBlock HostedPlugin::getComponentState()
{
    // JUCE's VST3 hosting wraps the component and controller states in its own XML; the
    // component's part is the chunk a VST3 host keeps.
    juce::MemoryBlock wrapped;
    instance->getStateInformation (wrapped);

    juce::MemoryBlock componentState;

    // If the data is not JUCE's binary XML or has no component element, the result stays an empty
    // block, which is the only sign of failure.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize()))
        if (auto* component = xml->getChildByName (componentStateTag))
            componentState.fromBase64Encoding (component->getAllSubText());

    return componentState;
}

void HostedPlugin::setComponentState (const juce::MemoryBlock& state)
{
    juce::XmlElement wrapper ("VST3PluginState");
    // The text uses MemoryBlock's own base64 form, which starts with the byte count, so it must be
    // written and read by the matching JUCE calls, as getComponentState() does.
    wrapper.createNewChildElement (componentStateTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (wrapper, wrapped);
    instance->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

// Works backwards from the end of the block. A 100-byte chunk with 20 bytes of private data is 151
// bytes long: 100 + 8 zero bytes + 20 + 8 for the size + 15 for the marker. The trailer is then 51
// bytes and the first 100 are returned.
juce::MemoryBlock HostedPlugin::getPluginChunk (const juce::MemoryBlock& componentState)
{
    static constexpr const char trailerMagic[] = "JUCEPrivateData";
    // Leaves out the terminating zero of the literal, which is not in the stored data.
    const auto magicSize = sizeof (trailerMagic) - 1;
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    // The length test must come first, since the comparison and the size read below both reach
    // back from the end of the block.
    if (size < magicSize + 2 * sizeof (juce::uint64)
         || std::memcmp (bytes + size - magicSize, trailerMagic, magicSize) != 0)
        return componentState;

    juce::uint64 privateSize = 0;
    // Copied byte by byte because the field may sit at an unaligned address; it is stored in
    // little-endian order.
    std::memcpy (&privateSize, bytes + size - magicSize - sizeof (juce::uint64), sizeof (privateSize));
    privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

    const auto trailerSize = privateSize + magicSize + 2 * sizeof (juce::uint64);

    if (trailerSize > size)
        return componentState;

    return juce::MemoryBlock (bytes, (size_t) (size - trailerSize));
}

} // namespace velun
