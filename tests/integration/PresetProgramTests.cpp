#include "LoadedPlugin.h"
#include "ProgramLoads.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace SignalMeasures;
using namespace ProgramLoads;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numFactoryPresets = 49;

    juce::MidiBuffer notes (std::initializer_list<int> noteNumbers, float velocity, int onSample, int offSample)
    {
        juce::MidiBuffer midi;

        for (auto n : noteNumbers)
            midi.addEvents (LoadedPlugin::makeNote (n, velocity, onSample, offSample), 0, -1, 0);

        return midi;
    }
}

//==============================================================================
TEST (PresetPrograms, TheBuiltBundleOffersInitAndTheFortyNineFactoryPrograms)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();

    ASSERT_EQ (plugin.getNumPrograms(), numFactoryPresets + 1);
    EXPECT_EQ (plugin.getProgramName (0), "Init");

    for (int i = 1; i <= numFactoryPresets; ++i)
        EXPECT_EQ (plugin.getProgramName (i), "Factory " + juce::String (i));

    EXPECT_TRUE (LoadedPlugin::getBuiltBundle().getChildFile (VELUN_BUNDLE_MODULE_FOLDER "/Factory.json").existsAsFile());
}

TEST (PresetPrograms, TheMonophonicProgramPlaysOneVoiceAfterTheNextPrepare)
{
    // Two overlapping notes: with six voices the first keeps sounding, with one it is taken over.
    const auto firstNoteLevelDuringSecond = [] (int program)
    {
        LoadedPlugin plugin;
        EXPECT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        EXPECT_TRUE (selectFactoryProgram (plugin, program));
        EXPECT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        auto midi = notes ({ 48 }, 0.8f, 0, 80 * blockSize);
        midi.addEvents (LoadedPlugin::makeNote (55, 0.8f, 20 * blockSize, 80 * blockSize), 0, -1, 0);
        const auto out = plugin.renderBlocks (80, midi);
        EXPECT_TRUE (allFinite (out));

        // Both programs play saws: note 48 has a partial at 130.8 Hz (the fundamental, or the fourth
        // harmonic two octaves down in "Factory 2") that no partial of note 55 comes near.
        const auto first = magnitudeAt (out, 0, 35 * blockSize, 16384, 130.81, sampleRate);
        const auto second = magnitudeAt (out, 0, 35 * blockSize, 16384, 196.0, sampleRate);
        return std::make_pair (first, second);
    };

    const auto mono = firstNoteLevelDuringSecond (2);
    const auto poly = firstNoteLevelDuringSecond (3);

    EXPECT_GT (mono.second, 1.0e-4);
    EXPECT_LT (mono.first, mono.second * 0.05);   // the first note is gone
    EXPECT_GT (poly.first, poly.second * 0.3);    // both notes sound
}

TEST (PresetPrograms, SelectingProgramsWhileRenderingLosesNoBlock)
{
    // The notes start under program 1, whose attack is immediate ("Factory 3" swells in slowly);
    // every later program takes over notes that are already sounding.
    const int programs[] { 1, 3, 9, 24, 1, 36 };

    // What the host sees once each program has loaded, from instances of their own.
    std::map<int, std::vector<float>> loaded;

    for (auto program : programs)
    {
        LoadedPlugin reference;
        ASSERT_TRUE (reference.isLoaded()) << reference.getLoadError();
        ASSERT_TRUE (selectFactoryProgram (reference, program));
        ASSERT_TRUE (reference.prepare (sampleRate, blockSize, 2));
        reference.renderBlocks (1);   // the host hears of the loaded values with a processed block
        loaded[program] = hostValues (reference);
    }

    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_TRUE (selectFactoryProgram (plugin, 1));
    ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

    int block = 0;

    const auto renderBlock = [&]
    {
        const auto midi = block == 0 ? notes ({ 57, 64 }, 0.8f, 0, 100000 * blockSize) : juce::MidiBuffer();
        const auto out = plugin.renderBlocks (1, midi);
        ASSERT_TRUE (allFinite (out)) << "block " << block;

        if (block >= 4)
        {
            EXPECT_GT (rms (out, 0, 0, blockSize), 1.0e-4) << "block " << block;
        }

        ++block;
    };

    // Blocks keep coming while each load lands, and after it.
    for (auto program : programs)
    {
        SCOPED_TRACE ("program " + juce::String (program));
        plugin.selectProgram (program);

        ASSERT_TRUE (pollUntil ([&] { return hostValues (plugin) == loaded[program]; }, renderBlock));

        for (int i = 0; i < 10; ++i)
            renderBlock();
    }
}
