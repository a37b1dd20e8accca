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
        void add (const juce::AudioBuffer<float>& buffer)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            {
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    juce::uint32 bits;
                    const auto sample = buffer.getSample (channel, i);
                    std::memcpy (&bits, &sample, sizeof (bits));

                    for (int byte = 0; byte < 4; ++byte)
                    {
                        value ^= (bits >> (8 * byte)) & 0xffu;
                        value *= 0x100000001b3ull;
                    }
                }
            }
        }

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

        const auto phase = (float) (block / 10);
        setParameter (processor, connectionGainId (EffectNode::in, EffectNode::reverb), 0.2f + 0.07f * phase);
        setParameter (processor, connectionGainId (EffectNode::delay, EffectNode::out), 1.0f - 0.05f * phase);
        setParameter (processor, "EFFECTDRYWET", 0.5f + 0.5f * std::sin (phase));
        setParameter (processor, "volumegen", 0.4f + 0.03f * phase);
        setParameter (processor, "oscsync", 1.0f + phase);
        setParameter (processor, "volumeosc2", 0.1f * phase);
    }

    Settings parallelPaths()
    {
        using namespace EffectNode;
        return { { connectionSwitchId (in, out), 0.0f },   { connectionSwitchId (in, reverb), 1.0f },
                 { connectionSwitchId (in, delay), 1.0f }, { connectionSwitchId (reverb, out), 1.0f },
                 { connectionSwitchId (delay, out), 1.0f }, { connectionSwitchId (in, chorus), 1.0f },
                 { connectionSwitchId (chorus, out), 1.0f }, { connectionGainId (in, chorus), 0.6f },
                 { "REVERBWETLEVEL", 0.8f }, { "DELAYTIMEDELAY", 0.05f }, { "waveselect", 2.0f } };
    }

    void legato (juce::MidiBuffer& midi, int block)
    {
        if (block % 12 == 0 && block < 96)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45 + 7 * ((block / 12) % 4), 0.9f), 3);

        if (block % 12 == 8 && block < 96)
            midi.addEvent (juce::MidiMessage::noteOff (1, 45 + 7 * ((block / 12) % 4)), 17);
    }

    juce::uint64 render (const Scene& scene, int program = 0)
    {
        _velunSynthAudioProcessor processor;

        if (program > 0)
        {
            buildFactoryPresets (processor);
            processor.setCurrentProgram (program);
        }

        for (auto& [id, value] : scene.settings)
            setParameter (processor, id, value);

        processor.setPlayConfigDetails (0, scene.numChannels, scene.sampleRate, scene.blockSize);
        processor.prepareToPlay (scene.sampleRate, scene.blockSize);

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
            midi.clear();

            if (scene.notes)
                scene.notes (midi, block);

            if (scene.automation)
                scene.automation (processor, block);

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

    void PrintTo (const Scene& scene, std::ostream* stream)  { *stream << scene.name; }

    const Scene factoryScene { "Factory", 48000.0, 512, 2, 190, {}, heldChord, {}, {}, 0 };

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
        0x2a8c56c2b7a479c5ull, 0, 0x17f44142acd701bull, 0x40ffca55d8d065ull,
        0x5c1da1abe080ef6dull, 0xf3fd7b4b3692357aull, 0xbda06dcb6b47eb8ull, 0xade91d5b4d9e3ab9ull,
        0x8afe9f596103f4a4ull, 0xda304939ab269baaull, 0x8e07c08a2d652f6aull, 0,
        0xe3253a1af18efd71ull, 0x75308cb0f4016801ull, 0xaf07d4bd8e5e7585ull, 0x66070265722bf5a9ull,
        0x68f4df29c9bf650bull, 0xdb43d808d0d8975dull, 0, 0xc7adb58e86fd85ddull,
        0xfe1517648ad1198eull, 0xb6e1445c533b53a6ull, 0xa71baae5db5746c1ull, 0xe9b0b95f9ae82cc8ull,
        0xbb108281db5fb116ull, 0xf6ec405777d2972dull, 0xa08275f71012c5caull, 0x774d41d858bb98c5ull,
        0x3305f9e011248013ull, 0x769919938225edc6ull, 0x209ee8e26a4927dfull, 0x78cac92c67151c1dull,
        0x38f2c1dc8e3bd1ccull, 0x2834d434a8b814b5ull, 0xd69762221a5fd249ull, 0xfcbfc3d92f0b78f9ull,
        0x392ba793aa2da895ull, 0x8c1b5d972f76f91eull, 0, 0x969f6c56ba702e45ull,
        0x990ea7c65a593be4ull, 0x32cf67cafb0b4783ull, 0xd98f69d672dfa325ull, 0x3082ae4e3e39fd45ull,
        0x723ab0162a87ba59ull, 0xa21cd927b3b90d0full, 0x6fe6a4cbda2205fdull, 0,
        0x69998a6d7bce3efdull,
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

INSTANTIATE_TEST_SUITE_P (Programs, FactoryReferenceRenders, ::testing::Range (1, 50),
                          [] (const auto& testInfo) { return "Factory" + std::to_string (testInfo.param); });
