/*
 * Sends the same notes through one effect node at a time and checks that the sound changes, stays
 * finite and keeps within unity. renderThrough() builds a new instance for each render and wires
 * it as "In" to node to "Out", or straight through for the reference. The test then subtracts the
 * reference from the processed render and compares the RMS of the rest with the reference level.
 * The suite at the end repeats this for each node, sample rate and block size.
 */
#include "LoadedPlugin.h"
#include "SignalMeasures.h"
#include "parameters/ParameterDescriptors.h"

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

    // GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
    // NodeCase. Failure messages then show the node's name.
    void PrintTo (const NodeCase& nodeCase, std::ostream* stream)  { *stream << nodeCase.name; }

    const NodeCase nodeCases[]
    {
        { EffectNode::reverb,     "Reverb",     {} },
        { EffectNode::delay,      "Delay",      {} },
        { EffectNode::chorus,     "Chorus",     {} },
        { EffectNode::phaser,     "Phasor",     {} },
        { EffectNode::distortion, "Distortion", {} },
        { EffectNode::decimator,  "Decimator",  { { "BITDECIMATOR", 4.0f } } },
        { EffectNode::vibrato,    "Vibrato",    { { "VIBRATOWIDTH", 0.8f } } },
        { EffectNode::tremolo,    "Tremola",    {} },
        { EffectNode::pitchShift, "PitchShift", { { "PITCHVALUE", 1.0f } } },
        { EffectNode::combFilter, "CombFilter", {} },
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
            // The direct connection is switched off first; otherwise the dry signal would reach
            // "Out" beside the node's own output.
            plugin.setValue (connectionSwitchId (EffectNode::in, EffectNode::out), 0.0f);
            plugin.setValue (connectionSwitchId (EffectNode::in, nodeCase->node), 1.0f);
            plugin.setValue (connectionSwitchId (nodeCase->node, EffectNode::out), 1.0f);
            plugin.setValue (connectionGainId (EffectNode::in, nodeCase->node), 1.0f);
            plugin.setValue (connectionGainId (nodeCase->node, EffectNode::out), 1.0f);

            for (auto& [id, value] : nodeCase->settings)
                plugin.setValue (id, value);
        }
        else
        {
            // Only the gain is set here; the straight path relies on the default state of its
            // switch, and the level check in the test catches a silent reference.
            plugin.setValue (connectionGainId (EffectNode::in, EffectNode::out), 1.0f);
        }

        EXPECT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        const auto length = (int) sampleRate;   // one second
        juce::MidiBuffer midi;

        // The chord fills the first half second and is released just as the single note starts, so
        // the second half holds the chord's release and a new attack. That last note gets no
        // note-off.
        for (int note : { 48, 55, 64 })
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note), length / 2);
        }

        midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.7f), length / 2);
        // Whole blocks are rendered, rounded up, so the result can be longer than one second:
        // 44100 samples in blocks of 512 take 87 blocks, or 44544 samples. The caller measures
        // only the first `length` of them.
        return plugin.renderBlocks ((length + blockSize - 1) / blockSize, midi);
    }
}

//==============================================================================
/** One node at one rate and block size: each its own test, so that they run in parallel. */
class EffectNodeAlone  : public ::testing::TestWithParam<std::tuple<NodeCase, double, int>> {};

TEST_P (EffectNodeAlone, ChangesTheSoundAndStaysFinite)
{
    const auto& [nodeCase, sampleRate, blockSize] = GetParam();

    // The reference uses the same rate and block size as the processed render, so the routing and
    // the node's settings are all that differ.
    const auto bypassed = renderThrough (nullptr, sampleRate, blockSize);
    const auto length = (int) sampleRate;
    const double bypassLevel = rms (bypassed, 0, 0, length);
    // Also keeps the division by this level below meaningful, as a silent reference would make any
    // change look huge.
    ASSERT_GT (bypassLevel, 0.01);

    const auto processed = renderThrough (&nodeCase, sampleRate, blockSize);
    ASSERT_TRUE (allFinite (processed));
    EXPECT_LE (peak (processed), 1.0f);

    juce::AudioBuffer<float> difference (2, length);

    for (int ch = 0; ch < 2; ++ch)
    {
        difference.copyFrom (ch, 0, processed, ch, 0, length);
        difference.addFrom (ch, 0, bypassed, ch, 0, length, -1.0f);
    }

    // The louder channel counts, so a node that alters just one side still passes. With a
    // reference level of 0.2, the difference must exceed an RMS of 0.01.
    const double change = juce::jmax (rms (difference, 0, 0, length), rms (difference, 1, 0, length));
    EXPECT_GT (change / bypassLevel, 0.05) << "relative change " << change / bypassLevel;
}

namespace
{
    // Test names may hold only letters, digits and underscores. The cast to int keeps the decimal
    // point out, giving for example "Reverb_44100Hz_Block32".
    std::string nameOfCase (const ::testing::TestParamInfo<EffectNodeAlone::ParamType>& caseInfo)
    {
        const auto& [nodeCase, rate, size] = caseInfo.param;
        return std::string (nodeCase.name) + "_" + std::to_string ((int) rate) + "Hz_Block" + std::to_string (size);
    }
}

// Ten nodes, three rates and two block sizes make 60 separate tests. A node added to nodeCases
// joins them by itself, but its name must be unique and fit a test name.
INSTANTIATE_TEST_SUITE_P (EveryNode, EffectNodeAlone,
                          ::testing::Combine (::testing::ValuesIn (nodeCases),
                                              ::testing::Values (44100.0, 48000.0, 96000.0),
                                              ::testing::Values (32, 512)),
                          nameOfCase);
