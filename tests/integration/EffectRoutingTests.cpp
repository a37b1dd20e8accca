#include "LoadedPlugin.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

using namespace SignalMeasures;

namespace
{
    struct NodeCase
    {
        int node;
        const char* name;
        std::vector<std::pair<const char*, float>> settings;   // where the defaults leave a node neutral
    };

    const NodeCase nodeCases[]
    {
        { 1,  "Reverb",     {} },
        { 2,  "Delay",      {} },
        { 3,  "Chorus",     {} },
        { 4,  "Phasor",     {} },
        { 5,  "Distortion", {} },
        { 6,  "Decimator",  { { "BITDECIMATOR", 4.0f } } },
        { 7,  "Vibrato",    { { "VIBRATOWIDTH", 0.8f } } },
        { 8,  "Tremola",    {} },
        { 9,  "PitchShift", { { "PITCHVALUE", 1.0f } } },
        { 10, "CombFilter", {} },
    };

    /** Renders a chord and a held note with "In" routed to `node` and on to "Out" (or straight
        through for node 0), every gain at 1, set before the first block as a host would.
    */
    juce::AudioBuffer<float> renderThrough (const NodeCase* nodeCase, double sampleRate, int blockSize)
    {
        LoadedPlugin plugin;
        EXPECT_TRUE (plugin.isLoaded()) << plugin.getLoadError();

        if (nodeCase != nullptr)
        {
            const auto node = juce::String (nodeCase->node);
            plugin.setValue ("EFFECTCONN0-11", 0.0f);
            plugin.setValue ("EFFECTCONN0-" + node, 1.0f);
            plugin.setValue ("EFFECTCONN" + node + "-11", 1.0f);
            plugin.setValue ("PAREFFECTCONNVOL0-" + node, 1.0f);
            plugin.setValue ("PAREFFECTCONNVOL" + node + "-11", 1.0f);

            for (auto& [id, value] : nodeCase->settings)
                plugin.setValue (id, value);
        }
        else
        {
            plugin.setValue ("PAREFFECTCONNVOL0-11", 1.0f);
        }

        EXPECT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        const auto length = (int) sampleRate;   // one second
        juce::MidiBuffer midi;

        for (int note : { 48, 55, 64 })
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), length / 2);
        }

        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.7f), length / 2);
        return plugin.renderBlocks ((length + blockSize - 1) / blockSize, midi);
    }
}

TEST (EffectRouting, EachNodeAloneChangesTheSoundAndStaysFinite)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int blockSize : { 32, 512 })
        {
            const auto bypassed = renderThrough (nullptr, sampleRate, blockSize);
            const auto length = (int) sampleRate;
            const double bypassLevel = rms (bypassed, 0, 0, length);
            ASSERT_GT (bypassLevel, 0.01);

            for (auto& nodeCase : nodeCases)
            {
                SCOPED_TRACE (juce::String (nodeCase.name) + " at " + juce::String (sampleRate) + " Hz, block "
                              + juce::String (blockSize));

                const auto processed = renderThrough (&nodeCase, sampleRate, blockSize);
                ASSERT_TRUE (allFinite (processed));
                EXPECT_LE (peak (processed), 1.0f);

                juce::AudioBuffer<float> difference (2, length);

                for (int ch = 0; ch < 2; ++ch)
                {
                    difference.copyFrom (ch, 0, processed, ch, 0, length);
                    difference.addFrom (ch, 0, bypassed, ch, 0, length, -1.0f);
                }

                const double change = juce::jmax (rms (difference, 0, 0, length), rms (difference, 1, 0, length));
                EXPECT_GT (change / bypassLevel, 0.05) << "relative change " << change / bypassLevel;
            }
        }
    }
}
