#include "LoadedPlugin.h"
#include "SignalMeasures.h"
#include "parameters/ParameterDescriptors.h"

#include <gtest/gtest.h>

// What a host changes without an editor: routing switches (state restore, automation) and
// "syhthMono". The plug-in must follow, as the host shows it.

using namespace SignalMeasures;
using namespace EffectNode;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    juce::MidiBuffer noteOn (int noteNumber)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.8f), 0);
        return midi;
    }

    double blockLevel (const juce::AudioBuffer<float>& block)
    {
        return juce::jmax (rms (block, 0, 0, block.getNumSamples()), rms (block, 1, 0, block.getNumSamples()));
    }

    /** A held note's level in each of the next blocks. */
    std::vector<double> nextBlockLevels (LoadedPlugin& plugin, int numBlocks)
    {
        std::vector<double> levels;

        for (int block = 0; block < numBlocks; ++block)
            levels.push_back (blockLevel (plugin.renderBlocks (1)));

        return levels;
    }

    /** The state of an instance in which "In" feeds nothing: the output is silent. */
    juce::MemoryBlock stateWithInConnectedToNothing()
    {
        LoadedPlugin other;
        EXPECT_TRUE (other.isLoaded()) << other.getLoadError();
        other.setNormalised (connectionSwitchId (in, out), 0.0f);
        return other.saveState();
    }

    /** Renders blocks with a note held until the note stops sounding, which it does only when
        the voices are re-created; false when that has not happened within the time limit.
        The plug-in re-creates them on its own message thread, so this polls.
    */
    bool renderUntilTheVoicesAreRebuilt (LoadedPlugin& plugin)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (blockLevel (plugin.renderBlocks (1)) == 0.0)
                return true;

            juce::Thread::yield();
        }

        return false;
    }
}

//==============================================================================
TEST (HostRouting, ARestoredStateWithAnotherRoutingPlaysThatRoutingInItsNextBlocks)
{
    const auto silentRouting = stateWithInConnectedToNothing();

    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    const auto soundingRouting = plugin.saveState();
    ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

    plugin.renderBlocks (8, noteOn (69));
    ASSERT_GT (blockLevel (plugin.renderBlocks (1)), 0.01);

    // A host restores its own preset while the note is held: "In" feeds nothing any more.
    plugin.restoreState (silentRouting);
    EXPECT_EQ (plugin.getNormalised (connectionSwitchId (in, out)), 0.0f);

    for (auto level : nextBlockLevels (plugin, 3))
        EXPECT_EQ (level, 0.0);

    // And back: the first state's routing sounds again.
    plugin.restoreState (soundingRouting);

    const auto levels = nextBlockLevels (plugin, 3);
    EXPECT_GT (levels[0], 0.01);
    EXPECT_GT (levels[2], 0.01);
}

TEST (HostRouting, AnAutomatedSwitchReroutesWithinABlockOrTwo)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

    plugin.renderBlocks (8, noteOn (69));
    ASSERT_GT (blockLevel (plugin.renderBlocks (1)), 0.01);

    // automation arrives with the next block
    plugin.setNormalised (connectionSwitchId (in, out), 0.0f);
    auto levels = nextBlockLevels (plugin, 4);
    EXPECT_EQ (levels[1], 0.0);
    EXPECT_EQ (levels[3], 0.0);

    // on again, and through another node: "In" → "Tremola" → "Out"
    plugin.setNormalised (connectionSwitchId (in, tremolo), 1.0f);
    plugin.setNormalised (connectionSwitchId (tremolo, out), 1.0f);
    levels = nextBlockLevels (plugin, 4);
    EXPECT_GT (levels[1], 0.01);
    EXPECT_GT (levels[3], 0.01);
}

//==============================================================================
TEST (HostMonoSwitch, SwitchedOnByTheHostGivesOneVoiceAndSwitchedOffSixWithoutAnEditor)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    plugin.setValue ("gliss", 0.0f);
    ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

    // Six notes of distinct pitch, started one after another and held.
    const int notes[] { 48, 52, 55, 60, 64, 67 };
    const auto frequencyOf = [] (int note) { return juce::MidiMessage::getMidiNoteInHertz (note); };

    const auto playAndMeasure = [&] (std::initializer_list<int> toPlay)
    {
        juce::MidiBuffer midi;
        int start = 0;

        for (auto note : toPlay)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), start);
            start += blockSize;
        }

        const auto out = plugin.renderBlocks ((int) toPlay.size() + 40, midi);
        const auto from = out.getNumSamples() - 16384;
        std::vector<double> levels;

        for (auto note : notes)
            levels.push_back (magnitudeAt (out, 0, from, 16384, frequencyOf (note), sampleRate));

        return levels;
    };

    plugin.renderBlocks (4, noteOn (72));
    plugin.setNormalised (monoParameterId, 1.0f);
    ASSERT_TRUE (renderUntilTheVoicesAreRebuilt (plugin)) << "the held note kept sounding";

    // one voice: each note takes over from the one before, only the last sounds
    auto levels = playAndMeasure ({ 48, 52, 55, 60, 64, 67 });
    EXPECT_GT (levels[5], 1.0e-3);

    for (size_t i = 0; i < 5; ++i)
        EXPECT_LT (levels[i], 0.02 * levels[5]) << "note " << notes[i];

    plugin.setNormalised (monoParameterId, 0.0f);
    ASSERT_TRUE (renderUntilTheVoicesAreRebuilt (plugin)) << "the held note kept sounding";

    // six voices: all six sound together
    levels = playAndMeasure ({ 48, 52, 55, 60, 64, 67 });

    for (size_t i = 0; i < 6; ++i)
        EXPECT_GT (levels[i], 0.3 * levels[5]) << "note " << notes[i];

    // and a seventh takes one of them over: the oldest one not at either end
    const auto out = plugin.renderBlocks (40, noteOn (71));
    const auto start = out.getNumSamples() - 16384;
    EXPECT_LT (magnitudeAt (out, 0, start, 16384, frequencyOf (52), sampleRate), 0.02 * levels[5]);
    EXPECT_GT (magnitudeAt (out, 0, start, 16384, frequencyOf (48), sampleRate), 0.3 * levels[5]);
    EXPECT_GT (magnitudeAt (out, 0, start, 16384, frequencyOf (55), sampleRate), 0.3 * levels[5]);
}
