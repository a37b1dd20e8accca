// Damaged bank files as a user meets them when picking a bank: selectPresetBank (what the
// preset panel's bank choice does) reads the file, then the user goes through its programs while
// a held note plays. One long-lived processor takes 10,000 of them; nothing may crash or hang,
// every block must be finite and within +-1, and the processor must sound exactly as a fresh one
// once the good state is back and it starts anew.

#include "helpers/BankDamager.h"
#include "helpers/ProcessorTestHelpers.h"
#include "helpers/TestPluginFolder.h"
#include "helpers/Watchdog.h"
#include "presets/BankFiles.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TestHelpers;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int phraseBlocks = 3;

    juce::AudioBuffer<float> render (_velunSynthAudioProcessor& processor, int numBlocks, const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> whole (2, numBlocks * blockSize), block (2, blockSize);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer blockMidi;
            blockMidi.addEvents (midi, b * blockSize, blockSize, -b * blockSize);
            processor.processBlock (block, blockMidi);

            for (int channel = 0; channel < 2; ++channel)
                whole.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
        }

        return whole;
    }

    juce::MidiBuffer heldNote (int noteNumber)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.8f), 0);
        return midi;
    }

    juce::MidiBuffer phrase()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.6f), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 57), 400);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 700);
        return midi;
    }

    std::string firstBadSample (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                if (const auto x = audio.getSample (channel, i); ! std::isfinite (x) || std::abs (x) > 1.0f)
                    return std::to_string (channel) + ":" + std::to_string (i) + " = " + std::to_string (x);

        return {};
    }

    bool haveSameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < 2; ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    /** The good state, then a new start, one silent block to take the settings in, and a new
        start again: from there a processor sounds as a fresh one, whatever it went through.
    */
    void restartInGoodState (_velunSynthAudioProcessor& processor, const juce::MemoryBlock& goodState)
    {
        processor.setStateInformation (goodState.getData(), (int) goodState.getSize());
        processor.prepareToPlay (sampleRate, blockSize);
        render (processor, 1, {});
        processor.prepareToPlay (sampleRate, blockSize);
    }

    constexpr int banksPerCase = 500;   // twenty cases: 10,000 bank files
    constexpr int recoveryCheckInterval = 50;

    struct BankFileFuzz  : public ::testing::TestWithParam<int> {};
}

TEST_P (BankFileFuzz, DamagedBanksNeitherBreakTheProcessorNorItsPrograms)
{
    const auto seed = (juce::uint32) 0xba4c1000 + (juce::uint32) GetParam();

    // the good bank: the first three factory presets; the good state routes through two effects
    juce::var goodBank;
    juce::MemoryBlock goodState;
    {
        _velunSynthAudioProcessor maker;
        buildFactoryPresets (maker);
        const std::vector<Preset> firstPresets (maker.presets.begin(), maker.presets.begin() + 3);
        goodBank = juce::JSON::parse (presetBankToText (firstPresets, presetBankKey));

        connect (maker, EffectNode::in, EffectNode::reverb, 1.0f);
        connect (maker, EffectNode::reverb, EffectNode::delay, 1.0f);
        connect (maker, EffectNode::delay, EffectNode::out, 0.7f);
        maker.getStateInformation (goodState);
    }

    juce::AudioBuffer<float> freshRender;
    {
        _velunSynthAudioProcessor fresh;
        restartInGoodState (fresh, goodState);
        freshRender = render (fresh, phraseBlocks, phrase());
        ASSERT_GT (freshRender.getMagnitude (0, freshRender.getNumSamples()), 0.0f);
    }

    const auto bankName = "Fuzz" + juce::String (GetParam());
    const auto bankFile = testPluginFolder().getChildFile (bankName + ".json");

    _velunSynthAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);

    BankDamager damager (goodBank, seed);
    Watchdog watchdog (30);
    int failures = 0, programsPlayed = 0;

    for (int i = 0; i < banksPerCase && failures < 5; ++i)
    {
        const auto kind = (BankDamager::Kind) (i % BankDamager::numKinds);
        const auto bank = damager.make (kind);
        const auto name = "seed " + std::to_string (seed) + ", bank " + std::to_string (i) + " ("
                        + BankDamager::kindNames[(size_t) kind] + ", " + std::to_string (bank.getSize()) + " bytes)";
        watchdog.beat (name);
        SCOPED_TRACE (name);

        ASSERT_TRUE (bankFile.replaceWithData (bank.getData(), bank.getSize()));
        ASSERT_TRUE (selectPresetBank (processor, bankName).wasOk());

        const auto numPrograms = processor.getNumPrograms();
        std::string bad;

        for (const auto program : { 1, 2, numPrograms - 1 })
        {
            if (program < 1 || program >= numPrograms || ! bad.empty())
                continue;

            EXPECT_TRUE (processor.loadProgram (program));
            ++programsPlayed;
            bad = firstBadSample (render (processor, 1, heldNote (48 + i % 24)));
            EXPECT_EQ (bad, "") << "program " << program << " of " << numPrograms;
        }

        failures += bad.empty() ? 0 : 1;

        if (i % recoveryCheckInterval == recoveryCheckInterval - 1)
        {
            restartInGoodState (processor, goodState);
            const auto recovered = haveSameBits (render (processor, phraseBlocks, phrase()), freshRender);
            EXPECT_TRUE (recovered) << "after the good state and a new start";
            failures += recovered ? 0 : 1;
        }
    }

    EXPECT_GT (programsPlayed, banksPerCase / 2);
    bankFile.deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Seeds, BankFileFuzz, ::testing::Range (0, 20));
