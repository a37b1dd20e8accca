// Program changes and state restores as a Linux VST3 host makes them: from the host's own thread,
// which is not the plug-in framework's message thread (without an editor the framework runs one of
// its own inside the module), while another thread renders blocks. Here the host's thread is the
// test's main thread and the audio thread is a RenderThread.

#include "LoadedPlugin.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{

constexpr int rounds = 1000;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numFactoryPrograms = 49;

//==============================================================================
/** The host's audio thread: renders blocks of a held chord until it is destroyed. */
class RenderThread
{
public:
    explicit RenderThread (velun::HostedPlugin& pluginToRender)
        : plugin (pluginToRender)
    {
        jassert (plugin.isPrepared());   // prepare before rendering
        thread = std::thread ([this] { run(); });
    }

    ~RenderThread()
    {
        shouldStop = true;
        thread.join();
    }

    /** Waits until `count` more blocks have been rendered: parameter changes that the host
        queued for the audio thread have then reached the plug-in. False after a long timeout.
    */
    bool waitForBlocks (int count) const
    {
        const auto target = blocksRendered.load() + count;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (blocksRendered.load() < target)
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            std::this_thread::yield();
        }

        return true;
    }

    /** Keeps rendering for at least this long, far longer than any late program load would
        take to arrive. False if the audio thread stalls.
    */
    bool keepRenderingFor (int milliseconds) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! waitForBlocks (1))
                return false;

        return true;
    }

    bool hasOnlyRenderedFiniteAudio() const noexcept   { return ! sawNonFinite.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int note : { 48, 55, 60, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.7f), 0);

        while (! shouldStop)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            midi.clear();

            if (! SignalMeasures::allFinite (buffer))
                sawNonFinite = true;

            ++blocksRendered;
        }
    }

    velun::HostedPlugin& plugin;
    std::atomic<bool> shouldStop { false }, sawNonFinite { false };
    std::atomic<int> blocksRendered { 0 };
    std::thread thread;
};

//==============================================================================
/** The plug-in's own parameters, in host order. */
std::vector<juce::AudioProcessorParameter*> ownParameters (LoadedPlugin& plugin)
{
    std::vector<juce::AudioProcessorParameter*> parameters;

    for (int i = 0; i < plugin.host().getNumOwnParameters(); ++i)
        parameters.push_back (plugin.parameterAt (i));

    return parameters;
}

/** What the host sees of every own parameter. */
std::vector<float> hostValues (LoadedPlugin& plugin)
{
    std::vector<float> values;

    for (auto* parameter : ownParameters (plugin))
        values.push_back (parameter->getValue());

    return values;
}

/** The parameter values inside a saved state's chunk, by parameter id, as the plug-in wrote them. */
std::map<juce::String, juce::String> chunkValues (const juce::MemoryBlock& componentState)
{
    std::map<juce::String, juce::String> values;
    const auto chunk = LoadedPlugin::getPluginChunk (componentState);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        for (auto* child : xml->getChildIterator())
            if (child->hasAttribute ("id"))
                values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

    return values;
}

/** Counts the parameters whose host values differ by more than float noise. */
int countDifferences (const std::vector<float>& actual, const std::vector<float>& expected)
{
    if (actual.size() != expected.size())
        return (int) juce::jmax (actual.size(), expected.size());

    int differences = 0;

    for (size_t i = 0; i < actual.size(); ++i)
        differences += std::abs (actual[i] - expected[i]) > 1.0e-6f ? 1 : 0;

    return differences;
}

/** Normalised values that the plug-in holds exactly, a few per parameter: each random value is
    taken through the plug-in's own text and back, so a value on a parameter's grid comes out.
*/
std::vector<std::vector<float>> makeLegalValues (LoadedPlugin& plugin, juce::Random& random, int perParameter)
{
    std::vector<std::vector<float>> table;

    for (auto* parameter : ownParameters (plugin))
    {
        std::vector<float> values;
        const auto steps = parameter->getNumSteps();
        const bool isStepped = steps > 1 && steps < juce::AudioProcessor::getDefaultNumParameterSteps();

        for (int k = 0; k < perParameter; ++k)
        {
            if (isStepped)
            {
                values.push_back ((float) random.nextInt (steps) / (float) (steps - 1));
                continue;
            }

            const auto text = parameter->getText (random.nextFloat(), 1024);
            values.push_back (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (text)));
        }

        table.push_back (std::move (values));
    }

    return table;
}

/** Sets every own parameter through the host to one of its legal values; returns them. */
std::vector<float> setRandomValues (LoadedPlugin& plugin, const std::vector<std::vector<float>>& legalValues,
                                    juce::Random& random)
{
    std::vector<float> values;
    const auto parameters = ownParameters (plugin);

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& choices = legalValues[i];
        const auto value = choices[(size_t) random.nextInt ((int) choices.size())];
        parameters[i]->setValueNotifyingHost (value);
        values.push_back (value);
    }

    return values;
}

} // namespace

//==============================================================================
TEST (HostThreads, SelectingAProgramThenRestoringAChunkAlwaysLeavesTheChunk)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_EQ (plugin.getNumPrograms(), numFactoryPrograms + 1);

    // Chunks saved earlier with other values, and what the host sees after restoring each.
    juce::Random random (901);
    const auto legalValues = makeLegalValues (plugin, random, 4);
    std::vector<juce::MemoryBlock> chunks;
    std::vector<std::vector<float>> expectedValues;
    std::vector<std::map<juce::String, juce::String>> expectedChunkValues;

    for (int k = 0; k < 4; ++k)
    {
        setRandomValues (plugin, legalValues, random);
        chunks.push_back (plugin.saveState());
        plugin.restoreState (chunks.back());
        expectedValues.push_back (hostValues (plugin));
        expectedChunkValues.push_back (chunkValues (chunks.back()));
        ASSERT_EQ (expectedChunkValues.back().size(), (size_t) plugin.host().getNumOwnParameters());
    }

    ASSERT_TRUE (plugin.host().prepare (sampleRate, blockSize, 2));
    int wrongValues = 0, wrongChunks = 0;

    {
        RenderThread audio (plugin.host());

        for (int round = 0; round < rounds; ++round)
        {
            const auto k = (size_t) round % chunks.size();
            ASSERT_TRUE (plugin.selectProgram (1 + round % numFactoryPrograms));
            plugin.restoreState (chunks[k]);

            const auto differences = countDifferences (hostValues (plugin), expectedValues[k]);
            const auto saved = chunkValues (plugin.saveState());
            wrongValues += differences > 0 ? 1 : 0;
            wrongChunks += saved != expectedChunkValues[k] ? 1 : 0;

            if (differences > 0 && wrongValues <= 3)
                ADD_FAILURE() << "round " << round << ": " << differences << " parameters differ from the chunk's";
        }

        // Nothing arrives late to overwrite the last chunk.
        ASSERT_TRUE (audio.keepRenderingFor (200));
        EXPECT_EQ (countDifferences (hostValues (plugin), expectedValues[(rounds - 1) % chunks.size()]), 0);
        EXPECT_TRUE (audio.hasOnlyRenderedFiniteAudio());
    }

    EXPECT_EQ (wrongValues, 0);
    EXPECT_EQ (wrongChunks, 0);
}

TEST (HostThreads, RandomValuesComeBackFromASavedStateAsAValidatorChecksThem)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();

    juce::Random random (4242);
    const auto legalValues = makeLegalValues (plugin, random, 8);
    ASSERT_TRUE (plugin.host().prepare (sampleRate, blockSize, 2));

    int roundsLosingValues = 0, roundsWithOtherChunks = 0;

    {
        RenderThread audio (plugin.host());

        for (int round = 0; round < rounds; ++round)
        {
            // While the plug-in plays, the host's changes reach it through the audio thread.
            const auto saved = setRandomValues (plugin, legalValues, random);
            ASSERT_TRUE (audio.waitForBlocks (2));
            const auto state = plugin.saveState();

            setRandomValues (plugin, legalValues, random);
            ASSERT_TRUE (audio.waitForBlocks (2));
            plugin.restoreState (state);

            const auto differences = countDifferences (hostValues (plugin), saved);
            roundsLosingValues += differences > 0 ? 1 : 0;
            roundsWithOtherChunks += chunkValues (plugin.saveState()) != chunkValues (state) ? 1 : 0;

            if (differences > 0 && roundsLosingValues <= 3)
                ADD_FAILURE() << "round " << round << ": " << differences << " parameters not restored";
        }

        EXPECT_TRUE (audio.hasOnlyRenderedFiniteAudio());
    }

    EXPECT_EQ (roundsLosingValues, 0);
    EXPECT_EQ (roundsWithOtherChunks, 0);
}

TEST (HostThreads, AnInstanceDestroyedRightAfterAProgramChangeGoesCleanly)
{
    LoadedPlugin scanned;
    ASSERT_TRUE (scanned.isLoaded()) << scanned.getLoadError();

    for (int round = 0; round < rounds; ++round)
    {
        juce::String error;
        auto plugin = scanned.host().createAnotherInstance (error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (plugin->prepare (sampleRate, blockSize, 2));

        {
            RenderThread audio (*plugin);
            ASSERT_TRUE (audio.waitForBlocks (1));
            ASSERT_TRUE (plugin->selectProgram (1 + round % numFactoryPrograms));
        }

        plugin.reset();   // at once, with the program just loaded
    }
}

TEST (HostThreads, ASessionThatChoseAProgramAndThenChangedTheVolumeReloadsWithTheChangedVolume)
{
    juce::MemoryBlock session;
    std::map<juce::String, juce::String> savedValues;

    {
        LoadedPlugin plugin;
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        ASSERT_TRUE (plugin.host().prepare (sampleRate, blockSize, 2));
        RenderThread audio (plugin.host());

        ASSERT_EQ (plugin.getProgramName (3), "Factory 3");
        ASSERT_TRUE (plugin.selectProgram (3));
        const auto programVolume = chunkValues (plugin.saveState())["volumegen"].getFloatValue();
        ASSERT_NE (programVolume, 1.0f);   // the change below must be one
        ASSERT_TRUE (plugin.setValue ("volumegen", 1.0f));
        ASSERT_TRUE (audio.waitForBlocks (2));

        session = plugin.saveState();
        savedValues = chunkValues (session);
        ASSERT_EQ (savedValues["volumegen"].getFloatValue(), 1.0f);
    }

    // The reload, in the host's order: the program the session chose, then the session's chunk.
    LoadedPlugin reloaded;
    ASSERT_TRUE (reloaded.isLoaded()) << reloaded.getLoadError();
    ASSERT_TRUE (reloaded.selectProgram (3));
    reloaded.restoreState (session);
    ASSERT_TRUE (reloaded.host().prepare (sampleRate, blockSize, 2));

    EXPECT_FLOAT_EQ (reloaded.getText ("volumegen").getFloatValue(), 1.0f);

    {
        RenderThread audio (reloaded.host());
        ASSERT_TRUE (audio.keepRenderingFor (200));
    }

    EXPECT_FLOAT_EQ (reloaded.getText ("volumegen").getFloatValue(), 1.0f);
    EXPECT_EQ (chunkValues (reloaded.saveState()), savedValues);
}
