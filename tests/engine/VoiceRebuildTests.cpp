/*
 * Checks that the processor's voice count follows its mono switch: one voice when on, six when
 * off. Most tests prepare the processor, change the switch by parameter, saved state or program,
 * then call followMonoSwitch() on the test thread to do the message thread's part, because
 * rendering alone leaves the count as it was. Rendered peaks show that new voices sound without
 * another prepare. The last test keeps processBlock running on a second thread while the switch
 * flips.
 */
#include "engine/SynthVoice.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/MessageLoop.h"
#include "helpers/ProcessorTestHelpers.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <thread>

using namespace TestHelpers;

namespace
{
    struct VoiceRebuildTests  : public ::testing::Test
    {
        void prepare()
        {
            processor.setPlayConfigDetails (0, 2, 48000.0, 256);
            processor.prepareToPlay (48000.0, 256);
        }

        /** Renders a few blocks with one note held from the first; the peak of the last. */
        float renderNote (int numBlocks = 8)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.9f), 0);

            for (int block = 0; block < numBlocks; ++block)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
                // The note-on goes out with the first block only; left in the buffer, it would
                // start the note again in each block.
                midi.clear();
            }

            return buffer.getMagnitude (0, 0, 256);
        }

        _velunSynthAudioProcessor processor;
        // Declared after the processor because members are built in order and this one is
        // initialised with it.
        ProcessorTestAccess inside { processor };
    };
}

TEST_F (VoiceRebuildTests, TheHostsMonoSwitchGivesOneVoiceAndSwitchedOffSixWithoutAPrepare)
{
    prepare();
    ASSERT_EQ (processor.synth.getNumVoices(), 6);

    setParameter (processor, monoParameterId, 1.0f);

    // the audio thread leaves the voices alone; the message thread rebuilds them
    renderNote();
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    inside.followMonoSwitch();
    ASSERT_EQ (processor.synth.getNumVoices(), 1);
    EXPECT_NE (dynamic_cast<SynthVoice*> (processor.synth.getVoice (0)), nullptr);
    EXPECT_GT (renderNote(), 0.01f);   // prepared: it plays at once

    setParameter (processor, monoParameterId, 0.0f);
    inside.followMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 6);
    EXPECT_GT (renderNote(), 0.01f);

    // nothing to do while the voices match
    auto* first = processor.synth.getVoice (0);
    // The count would be six after a needless rebuild too, so the voice's address is compared
    // instead.
    inside.followMonoSwitch();
    EXPECT_EQ (processor.synth.getVoice (0), first);
}

TEST_F (VoiceRebuildTests, AStateRestoreOrAProgramWithAnotherMonoSwitchRebuildsTheVoices)
{
    _velunSynthAudioProcessor monophonic;
    setParameter (monophonic, monoParameterId, 1.0f);
    juce::MemoryBlock monophonicState;
    monophonic.getStateInformation (monophonicState);

    prepare();
    processor.setStateInformation (monophonicState.getData(), (int) monophonicState.getSize());
    inside.followMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 1);

    // "Factory 1" plays six voices, "Factory 2" one
    buildFactoryPresets (processor);
    ASSERT_FALSE (processor.presets[0].mono);
    // Program numbers here run one above the preset index. Coming from the restored mono state,
    // the count goes 1, 6, 1, so each program change has to cause a rebuild to pass.
    processor.setCurrentProgram (1);
    inside.followMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    processor.setCurrentProgram (2);
    inside.followMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 1);
}

TEST_F (VoiceRebuildTests, BeforeTheFirstPrepareNothingIsBuiltAndThePrepareTakesTheSwitch)
{
    setParameter (processor, monoParameterId, 1.0f);
    inside.followMonoSwitch();
    // Called directly as well: even an explicit rebuild leaves the count at zero until a prepare.
    processor.rebuildVoicesForMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 0);

    prepare();
    EXPECT_EQ (processor.synth.getNumVoices(), 1);
}

TEST_F (VoiceRebuildTests, TheMessageThreadFollowsTheSwitchOnItsOwn)
{
    prepare();
    setParameter (processor, monoParameterId, 1.0f);

    EXPECT_TRUE (runMessageLoopUntil ([this] { return processor.synth.getNumVoices() == 1; }));
}

TEST_F (VoiceRebuildTests, RebuildingWhileTheAudioThreadRendersKeepsEveryBlockWhole)
{
    // Blocks render throughout; each sees the old voice set or the new one (a thread sanitizer
    // build checks that they never share anything unguarded).
    prepare();
    std::atomic<bool> keepRendering { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (keepRendering)
        {
            midi.clear();
            // Notes run from 48 to 71 and start over; block 30 plays 54. No note-off is sent, so
            // held notes soon outnumber the voices.
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + blocks % 24, 0.8f), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);

            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    allFinite = false;

            ++blocks;
        }
    });

    // Even rounds ask for one voice and odd rounds for six, so each round changes the set. Each
    // also waits for at least one finished block, which is why 100 rounds guarantee the 100 blocks
    // expected at the end.
    for (int round = 0; round < 100; ++round)
    {
        // each rebuild meets a block in flight or just after one
        for (const auto seen = blocks.load(); blocks.load() == seen;)
            std::this_thread::yield();

        setParameter (processor, monoParameterId, round % 2 == 0 ? 1.0f : 0.0f);
        inside.followMonoSwitch();
        // EXPECT rather than ASSERT: an early return would destroy a thread that is still
        // joinable, and that terminates the whole test program.
        EXPECT_EQ (processor.synth.getNumVoices(), round % 2 == 0 ? 1 : 6);
    }

    keepRendering = false;
    audio.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GE (blocks.load(), 100);
}
