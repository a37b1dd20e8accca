/*
 * Turns whole renders into 64-bit hashes and compares them with stored ones. A scene gives
 * render() its parameter values, audio format, note and automation callbacks, tempo and expected
 * hash; render() builds a processor of its own, runs it block by block and hashes each output
 * buffer. One parameterised test walks the scene table, where the hash sits in the scene. The
 * other plays one shared scene on factory programs 1 to 49 and looks the hash up in a separate
 * table. In render() the order matters: program, then settings, then preparing, then blocks.
 */
#include "helpers/ProcessorTestHelpers.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// Bit-exact renders through processBlock, compared with fingerprints of earlier renders: any
// change to what the processor computes, however small, changes a fingerprint. Sounds with a
// noise oscillator are left out, because their noise is seeded from the clock.
//
// When a change of sound is intended, the failure message gives the new fingerprint.

using namespace TestHelpers;

namespace
{
    /** FNV-1a over the bit patterns of every sample, channel by channel, block by block. */
    struct Fingerprint
    {
        // The hash carries on from the previous call, so blocks must be added in playing order.
        // Since each buffer goes in channel by channel, the same stereo sound cut into other block
        // sizes gives another value.
        void add (const juce::AudioBuffer<float>& buffer)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    // Copying the bits keeps differences that comparing floats would miss, such as
                    // 0.0f against -0.0f.
                    juce::uint32 bits;
                    const auto sample = buffer.getSample (channel, i);
                    std::memcpy (&bits, &sample, sizeof (bits));

                    // Shifting takes the lowest byte first whatever the machine's byte order:
                    // 1.0f, or 0x3f800000, goes in as 00, 00, 80, 3f.
                    for (int byte = 0; byte < 4; ++byte)
                    {
                        value ^= (bits >> (8 * byte)) & 0xffu;
                        value *= 0x100000001b3ull;
                    }
                }
            }
        }

        // The standard FNV starting value. It must not be 0, or zero bytes at the start, such as
        // leading silence, would leave the hash at 0 and go unnoticed.
        juce::uint64 value = 0xcbf29ce484222325ull;
    };

    struct Scene
    {
        const char* name;
        double sampleRate;
        int blockSize;
        int numChannels;
        int numBlocks;
        std::vector<std::pair<juce::String, float>> settings;   // real values, before preparing
        std::function<void (juce::MidiBuffer&, int block)> notes;
        std::function<void (_velunSynthAudioProcessor&, int block)> automation;
        std::optional<double> tempo;
        juce::uint64 expected;
    };

    /** Overlapping notes, more than six at once, so that voices are taken over. */
    void staggeredChord (juce::MidiBuffer& midi, int block)
    {
        // Blocks 0, 3, ... 27 start ten notes, 40, 43, ... 67. Velocity follows the block number:
        // block 3 gives 0.5 + 0.05 * 3 = 0.65, block 6 gives 0.55.
        if (block < 30 && block % 3 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * (block / 3), 0.5f + 0.05f * (float) (block % 5)),
                           (block * 37) % 100);

        if (block == 60)
            for (int note = 40; note < 70; note += 3)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 11);
    }

    void heldChord (juce::MidiBuffer& midi, int block)
    {
        if (block == 0)
            for (int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 5);

        if (block == 40)
            for (int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    }

    using Settings = std::vector<std::pair<juce::String, float>>;

    // Switches off the direct path and routes the sound through one effect. The extras come last,
    // and render() applies settings in order, so an extra can replace a value given here.
    Settings nodeAlone (int node, const Settings& extra = {})
    {
        using namespace EffectNode;
        Settings settings { { connectionSwitchId (in, out), 0.0f }, { connectionSwitchId (in, node), 1.0f },
                            { connectionSwitchId (node, out), 1.0f }, { connectionGainId (in, node), 1.0f },
                            { connectionGainId (node, out), 0.9f } };

        settings.insert (settings.end(), extra.begin(), extra.end());
        return settings;
    }

    Settings everyNodeInAChain()
    {
        Settings settings { { connectionSwitchId (EffectNode::in, EffectNode::out), 0.0f } };

        // Joins each node number to the next, so the numbering sets the order of the effects. This
        // needs in to be the lowest number, out the highest and no gaps between them.
        for (int node = EffectNode::in; node < EffectNode::out; ++node)
        {
            settings.push_back ({ connectionSwitchId (node, node + 1), 1.0f });
            settings.push_back ({ connectionGainId (node, node + 1), 1.0f });
        }

        for (auto setting : Settings {
                 { "BITDECIMATOR", 8.0f }, { "PITCHVALUE", 0.5f }, { "DELAYSYNC", 1.0f }, { "TREMOLOSYNC", 1.0f },
                 { "COMBFILTERSYNC", 1.0f }, { "lfodept", 0.5f }, { "lforate", 3.0f }, { "_2lfosync3", 1.0f },
                 { "_2lfodept3", 2.0f }, { "waveselect", 1.0f }, { "waveselect2", 3.0f }, { "fm", 0.7f },
                 { "ring", 0.3f }, { "wvefront", 0.4f } })
            settings.push_back (setting);

        return settings;
    }

    /** Moves gains, the effect mix and the master volume while playing, as host automation does. */
    void automateMixes (_velunSynthAudioProcessor& processor, int block)
    {
        if (block % 10 != 5)
            return;

        // Integer division makes phase a step count: block 25 gives 2, and the last change of a
        // 160-block scene, at block 155, gives 15.
        const auto phase = (float) (block / 10);
        setParameter (processor, connectionGainId (EffectNode::in, EffectNode::reverb), 0.2f + 0.07f * phase);
        setParameter (processor, connectionGainId (EffectNode::delay, EffectNode::out), 1.0f - 0.05f * phase);
        setParameter (processor, "EFFECTDRYWET", 0.5f + 0.5f * std::sin (phase));
        setParameter (processor, "volumegen", 0.4f + 0.03f * phase);
        setParameter (processor, "oscsync", 1.0f + phase);
        setParameter (processor, "volumeosc2", 0.1f * phase);
    }

    // Three branches side by side, reverb, delay and chorus, with the direct path off. The scene
    // using this also runs automateMixes, which moves the gain into the reverb and the one out of
    // the delay.
    Settings parallelPaths()
    {
        using namespace EffectNode;
        return { { connectionSwitchId (in, out), 0.0f },   { connectionSwitchId (in, reverb), 1.0f },
                 { connectionSwitchId (in, delay), 1.0f }, { connectionSwitchId (reverb, out), 1.0f },
                 { connectionSwitchId (delay, out), 1.0f }, { connectionSwitchId (in, chorus), 1.0f },
                 { connectionSwitchId (chorus, out), 1.0f }, { connectionGainId (in, chorus), 0.6f },
                 { "REVERBWETLEVEL", 0.8f }, { "DELAYTIMEDELAY", 0.05f }, { "waveselect", 2.0f } };
    }

    // Eight notes starting every 12 blocks and lasting a little over 8, so about four blocks pass
    // between a note-off and the next note-on. The pitches cycle through 45, 52, 59 and 66.
    void legato (juce::MidiBuffer& midi, int block)
    {
        if (block % 12 == 0 && block < 96)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45 + 7 * ((block / 12) % 4), 0.9f), 3);

        if (block % 12 == 8 && block < 96)
            midi.addEvent (juce::MidiMessage::noteOff (1, 45 + 7 * ((block / 12) % 4)), 17);
    }

    // Returns the hash of one complete render. Program 0 keeps the state of a newly built
    // processor; 1 and up pick a factory preset.
    juce::uint64 render (const Scene& scene, int program = 0)
    {
        _velunSynthAudioProcessor processor;

        if (program > 0)
        {
            buildFactoryPresets (processor);
            processor.setCurrentProgram (program);
        }

        // Applied after the program, so that a scene's values win over the preset's.
        for (auto& [id, value] : scene.settings)
            setParameter (processor, id, value);

        processor.setPlayConfigDetails (0, scene.numChannels, scene.sampleRate, scene.blockSize);
        processor.prepareToPlay (scene.sampleRate, scene.blockSize);

        // Declared after the processor and so destroyed before it. The processor holds only a raw
        // pointer, which is why that is reset to null before returning.
        std::unique_ptr<FixedTempoPlayHead> playHead;

        if (scene.tempo.has_value())
        {
            playHead = std::make_unique<FixedTempoPlayHead> (scene.tempo);
            processor.setPlayHead (playHead.get());
        }

        Fingerprint fingerprint;
        juce::AudioBuffer<float> buffer (scene.numChannels, scene.blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < scene.numBlocks; ++block)
        {
            // The MIDI buffer is reused, so events left in it would play again in the next block.
            midi.clear();

            if (scene.notes)
                scene.notes (midi, block);

            if (scene.automation)
                scene.automation (processor, block);

            // processBlock works in place; without this it would be handed the previous block's
            // output.
            buffer.clear();
            processor.processBlock (buffer, midi);
            fingerprint.add (buffer);
        }

        processor.setPlayHead (nullptr);
        return fingerprint.value;
    }

    const Scene scenes[]
    {
        { "DefaultPatchWithTakenOverVoices", 48000.0, 512, 2, 120, {}, staggeredChord, {}, {},
          0x2d917f0e643a3251ull },
        { "EveryNodeInOneChainAt130Bpm", 44100.0, 97, 2, 400, everyNodeInAChain(), staggeredChord, {}, 130.0,
          0xbecf0c5d1589887full },
        { "ParallelPathsWithAutomatedGains", 48000.0, 256, 2, 160, parallelPaths(), heldChord, automateMixes, {},
          0xc35c404cb3326d88ull },
        { "MonophonicGlide", 44100.0, 64, 2, 200,
          { { "syhthMono", 1.0f }, { "gliss", 0.3f }, { "waveselect", 1.0f } }, legato, {}, {},
          0x201fdc8bbf8e5bf1ull },
        { "MonoOutputBus", 96000.0, 333, 1, 80, { { "EFFECTDRYWET", 0.3f } },
          heldChord, {}, {}, 0xe5b97e3852ef5cccull },
        { "ReverbAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::reverb),
          heldChord, {}, {}, 0xbe3d4d0c4b41739aull },
        { "DelayAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::delay, { { "DELAYTIMEDELAY", 0.1f } }),
          heldChord, {}, {}, 0xad83736be1194bc1ull },
        { "ChorusAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::chorus),
          heldChord, {}, {}, 0xf9764c9a5724ec21ull },
        { "PhasorAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::phaser),
          heldChord, {}, {}, 0x80e8508215b54f1dull },
        { "DistortionAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::distortion,
                                                                { { "DISTMODE", 3.0f }, { "DISTCUTOFF", 3000.0f } }),
          heldChord, {}, {}, 0x690e0db881547ca1ull },
        { "DecimatorAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::decimator, { { "BITDECIMATOR", 4.0f } }),
          heldChord, {}, {}, 0x539e2cc3dc0d3e4dull },
        { "VibratoAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::vibrato, { { "VIBRATOWIDTH", 0.8f } }),
          heldChord, {}, {}, 0xbe64aa0913a15069ull },
        { "TremolaAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::tremolo, { { "TREMOLOFWAVE", 1.0f } }),
          heldChord, {}, {}, 0x1f190543198af8c9ull },
        { "PitchShiftAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::pitchShift, { { "PITCHVALUE", 1.0f } }),
          heldChord, {}, {}, 0xadf076edbfd39ad5ull },
        { "CombFilterAlone", 48000.0, 256, 2, 100, nodeAlone (EffectNode::combFilter),
          heldChord, {}, {}, 0x9f35fd798fea8ed9ull },
    };

    // GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would
    // dump the bytes of the struct.
    void PrintTo (const Scene& scene, std::ostream* stream)  { *stream << scene.name; }

    // The expected hash stays 0 because the factory test reads its own table. The 190 blocks last
    // about 2.03 s, with the chord released at about 0.43 s.
    const Scene factoryScene { "Factory", 48000.0, 512, 2, 190, {}, heldChord, {}, {}, 0 };

    // Programs count from 1 and table rows from 0, so program must be at least 1; 0 would index
    // far outside the table. A program counts as noisy when either layer's waveform is 4.
    bool usesNoise (int program)
    {
        constexpr size_t layerOneWave = 31, layerTwoWave = 36;
        const auto& row = factoryPresetValues[(size_t) program - 1];
        return row[layerOneWave] == 4.0f || row[layerTwoWave] == 4.0f;
    }
}

//==============================================================================
class ReferenceRenders  : public ::testing::TestWithParam<Scene> {};

TEST_P (ReferenceRenders, MatchBitForBit)
{
    const auto& scene = GetParam();
    const auto fingerprint = render (scene);
    EXPECT_EQ (fingerprint, scene.expected) << scene.name << ": 0x" << std::hex << fingerprint << "ull";
}

INSTANTIATE_TEST_SUITE_P (Scenes, ReferenceRenders, ::testing::ValuesIn (scenes),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
    // 0 where the program has a noise oscillator
    const juce::uint64 factoryFingerprints[49]
    {
        // Entry i belongs to program i + 1, which puts the zeros at programs 2, 12, 19, 39 and 48.
        // usesNoise() decides what is skipped, not the zero: a preset that stops using noise is
        // compared with 0 and fails until its hash is entered.
        0x2a8c56c2b7a479c5ull, 0, 0xa18fc4a0893d8443ull, 0xa4b76a109ef07c95ull,
        0x6e6b0250603d4a8dull, 0xb7821e54a11d8c20ull, 0x973c90063034109ull, 0x5ee009bafdff49e9ull,
        0x8fe0d93856b2d421ull, 0xcddb2441d53eb56full, 0xea4f39a456758b2full, 0,
        0x2ad443ba7f212bd3ull, 0xc641117727c1b411ull, 0xf3b6e9644a07bd63ull, 0x28a4441c8f3fa579ull,
        0x484a298985bb19b3ull, 0x8287e8d2e5715071ull, 0, 0xcfdeacfbba5bbca2ull,
        0xc9a1bf7a9ce6cf22ull, 0x8ed2135de2557bccull, 0x9555c4aeeb9c9d98ull, 0x32bf796935d480d3ull,
        0x8fda71ad889ade2dull, 0x7885da097ff52b85ull, 0xd8524c319ac0faa9ull, 0xf0ea7932e476646dull,
        0xb38218a0ef61786cull, 0x456a0863e9e87d64ull, 0x78ed091e3a6ce964ull, 0x7db104950b0816d9ull,
        0x2bbb44b7e38ba333ull, 0xaf8f9042986efd4dull, 0x27899fa3b107c5ull, 0xa8864dd8cf53c2eull,
        0xe2d069c9a55f3271ull, 0x2f04cac9820f13a2ull, 0, 0x940a4d4ad1656215ull,
        0x93a6f97dcf3129abull, 0xda4438fad7a006b1ull, 0xd98f69d672dfa325ull, 0x1634f3f0cc8d4958ull,
        0x88921e755886719eull, 0x14d3b0e5252e1bccull, 0xbe7886a6989218f9ull, 0,
        0xaa174636b2733579ull,
    };
}

class FactoryReferenceRenders  : public ::testing::TestWithParam<int> {};

TEST_P (FactoryReferenceRenders, MatchBitForBit)
{
    const auto program = GetParam();

    if (usesNoise (program))
        GTEST_SKIP() << "noise is seeded from the clock";

    const auto fingerprint = render (factoryScene, program);
    EXPECT_EQ (fingerprint, factoryFingerprints[program - 1])
        << "Factory " << program << ": 0x" << std::hex << fingerprint << "ull";
}

// Range leaves out its end, so this runs programs 1 to 49, the size of the fingerprint table.
// Going further would read past that table.
INSTANTIATE_TEST_SUITE_P (Programs, FactoryReferenceRenders, ::testing::Range (1, 50),
                          [] (const auto& testInfo) { return "Factory" + std::to_string (testInfo.param); });
