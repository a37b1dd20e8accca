/*
 * Test access to one plug-in instance, from loading the bundle through parameter changes to
 * rendered audio. The constructor loads the instance, and everything after that goes through it.
 * The string-based setters meet in requireParameter(), which turns an unknown id into a test
 * failure, while the getters use findParameter() and answer quietly. prepare() has to succeed
 * before any render call, because it creates the renderer that those calls and getLastMidiOutput()
 * use.
 */
#include "LoadedPlugin.h"

#include <gtest/gtest.h>

juce::File LoadedPlugin::getBuiltBundle()
{
    return juce::File (VELUN_BUILT_BUNDLE);
}

juce::File LoadedPlugin::getHostExecutable()
{
    return juce::File (VELUN_HOST_EXECUTABLE);
}

LoadedPlugin::LoadedPlugin (const juce::File& bundle)
{
    plugin = velun::HostedPlugin::load (bundle, loadError);
}

LoadedPlugin::~LoadedPlugin()
{
    // The renderer was built on a reference to the plug-in, so it goes first.
    renderer.reset();
    plugin.reset();
}

namespace
{
    std::unique_ptr<LoadedPlugin>& sharedInstance()
    {
        // Built on first use and held until releaseShared(); left to static destruction, the
        // instance would go only after main had returned.
        static std::unique_ptr<LoadedPlugin> instance;
        return instance;
    }
}

LoadedPlugin& LoadedPlugin::shared()
{
    auto& instance = sharedInstance();

    // An instance that failed to load is kept as well, so later callers see the same load error
    // without another attempt.
    if (instance == nullptr)
        instance = std::make_unique<LoadedPlugin>();

    return *instance;
}

void LoadedPlugin::releaseShared()
{
    sharedInstance().reset();
}

//==============================================================================
juce::AudioProcessorParameter* LoadedPlugin::findParameter (const juce::String& parameterId) const
{
    // Only the plug-in's own ids: names and #indices belong to the command line, not to tests.
    const auto wanted = velun::HostedPlugin::getVst3IdForParameterId (parameterId);

    // One index serves both lists. The hosted id is decimal text, read as 64 bits because an
    // unsigned 32-bit id above 2147483647 would not fit a signed int.
    for (int i = 0; i < plugin->getNumOwnParameters(); ++i)
        if (auto* hosted = plugin->getInstance().getHostedParameter (i))
            if ((juce::uint32) hosted->getParameterID().getLargeIntValue() == wanted)
                return plugin->getInstance().getParameters()[i];

    return nullptr;
}

juce::AudioProcessorParameter* LoadedPlugin::parameterAt (int hostIndex) const
{
    return plugin->getInstance().getParameters()[hostIndex];
}

juce::AudioProcessorParameter* LoadedPlugin::requireParameter (const juce::String& parameterId) const
{
    auto* parameter = findParameter (parameterId);

    if (parameter == nullptr)
        ADD_FAILURE() << "the plug-in has no parameter \"" << parameterId << "\"";

    return parameter;
}

bool LoadedPlugin::setNormalised (const juce::String& parameterId, float normalisedValue)
{
    auto* parameter = requireParameter (parameterId);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    return true;
}

bool LoadedPlugin::setValue (const juce::String& parameterId, float realValue)
{
    // Seven decimals keep small steps through the text: 0.25 is parsed from "0.2500000".
    return setText (parameterId, juce::String (realValue, 7));
}

bool LoadedPlugin::setChoiceIndex (const juce::String& parameterId, int index)
{
    auto* parameter = requireParameter (parameterId);

    if (parameter == nullptr)
        return false;

    const auto steps = parameter->getNumSteps();

    // Continuous parameters report the default step count, so they are refused here, and at least
    // two steps keep the division below from dividing by zero.
    if (steps < 2 || steps == juce::AudioProcessor::getDefaultNumParameterSteps() || ! juce::isPositiveAndBelow (index, steps))
    {
        ADD_FAILURE() << "\"" << parameterId << "\" has no choice " << index;
        return false;
    }

    // The choices spread evenly over 0 to 1 with both ends used: index 6 of 12 becomes 6/11, about
    // 0.545.
    parameter->setValueNotifyingHost ((float) index / (float) (steps - 1));
    return true;
}

bool LoadedPlugin::setText (const juce::String& parameterId, const juce::String& text)
{
    auto* parameter = requireParameter (parameterId);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text)));
    return true;
}

float LoadedPlugin::getNormalised (const juce::String& parameterId) const
{
    // No failure is recorded here, so a test can probe for an id; -1 lies outside the normalised
    // range.
    auto* parameter = findParameter (parameterId);
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}

juce::String LoadedPlugin::getText (const juce::String& parameterId) const
{
    auto* parameter = findParameter (parameterId);
    return parameter != nullptr ? parameter->getText (parameter->getValue(), 1024) : juce::String();
}

//==============================================================================
bool LoadedPlugin::prepare (double sampleRate, int blockSize, int numChannels)
{
    // Dropped before preparing, so a refused prepare() leaves no renderer working with the old
    // settings.
    renderer.reset();

    if (! plugin->prepare (sampleRate, blockSize, numChannels))
        return false;

    renderer = std::make_unique<velun::OfflineRenderer> (*plugin);
    return true;
}

juce::AudioBuffer<float> LoadedPlugin::renderBlocks (int numBlocks, const juce::MidiBuffer& midi)
{
    jassert (renderer != nullptr);   // call prepare() first
    return renderer->renderBlocks (numBlocks, midi);
}

juce::AudioBuffer<float> LoadedPlugin::renderSequence (const juce::MidiMessageSequence& eventsInSeconds,
                                                       juce::int64 numSamples)
{
    jassert (renderer != nullptr);   // call prepare() first
    return renderer->render (eventsInSeconds, numSamples);
}

const juce::MidiBuffer& LoadedPlugin::getLastMidiOutput() const
{
    jassert (renderer != nullptr);   // call prepare() first
    return renderer->getMidiOutput();
}

juce::MidiBuffer LoadedPlugin::makeNote (int noteNumber, float velocity, int onSample, int offSample)
{
    // The offset must lie inside the rendered span to be delivered: three blocks of 512 end at
    // 1536, so a note-off at 2000 is dropped.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, velocity), onSample);
    midi.addEvent (juce::MidiMessage::noteOff (1, noteNumber), offSample);
    return midi;
}
