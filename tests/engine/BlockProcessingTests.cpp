/*
 * Runs the whole processor block by block with a voice of constant output, so that routing, mix,
 * volume, clipping, metering and scope results can be worked out by hand. The fixture prepares the
 * processor first, then swaps in the voice and queues a note, which the next render delivers.
 * Gains ramp across a block after a change, so tests that want settled values render at least one
 * block before they measure. State that processBlock leaves behind is read through the test access
 * object. A few tests keep the processor's own voices instead, to check voice counts, allocations
 * or smoothing.
 */
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace TestHelpers;

namespace
{
    /** A voice that adds a constant to every channel while a note is held, so the dry voice sum
        is known exactly.
    */
    class ConstantVoice  : public juce::SynthesiserVoice
    {
    public:
        explicit ConstantVoice (float newLevel) : level (newLevel) {}

        // Accepting any sound lets the synthesiser choose this voice for whatever note arrives.
        bool canPlaySound (juce::SynthesiserSound*) override           { return true; }
        void startNote (int, float, juce::SynthesiserSound*, int) override {}
        // Ends the note at once, whether or not a tail is allowed, so the dry sum drops straight
        // to zero without a release.
        void stopNote (float, bool) override                           { clearCurrentNote(); }
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}

        // Adds to the buffer rather than overwriting it, and touches only the given range, because
        // the synthesiser may render one block in several pieces around its MIDI events.
        void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override
        {
            if (! isVoiceActive())
                return;

            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                for (int i = startSample; i < startSample + numSamples; ++i)
                    output.addSample (channel, i, level);
        }

        using SynthesiserVoice::renderNextBlock;

        float level;
    };

    struct BlockProcessingTests  : public ::testing::Test
    {
        /** Prepares the processor and replaces its voices by one constant voice, holding a note. */
        void prepare (double sampleRate, int blockSize, float voiceLevel, int numChannels = 2)
        {
            // The channel layout is set before prepareToPlay, so that preparation already sees the
            // mono or stereo output.
            processor.setPlayConfigDetails (0, numChannels, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            // This has to follow prepareToPlay, which sets up the processor's own voices; swapped
            // earlier, the constant voice would not be sure to sound alone.
            processor.synth.clearVoices();
            // The synthesiser takes ownership of the voice and deletes it when the voices are
            // cleared.
            processor.synth.addVoice (new ConstantVoice (voiceLevel));
            pendingMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        }

        // Processes one cleared block and returns it. The queued MIDI is emptied afterwards, so a
        // note-on reaches the processor once and the voice simply holds through later calls.
        juce::AudioBuffer<float> render (int numSamples, int numChannels = 2)
        {
            juce::AudioBuffer<float> buffer (numChannels, numSamples);
            buffer.clear();
            processor.processBlock (buffer, pendingMidi);
            pendingMidi.clear();
            return buffer;
        }

        _velunSynthAudioProcessor processor;
        // Built from the processor, so it must stay declared after it: members are constructed in
        // order of declaration.
        ProcessorTestAccess inside { processor };
        juce::MidiBuffer pendingMidi;
    };
}

TEST_F (BlockProcessingTests, FirstBlockFadesInThenDefaultRoutingGivesPointNineFiveOfTheDrySum)
{
    constexpr int n = 64;
    prepare (48000.0, n, 0.2f);

    const auto first = render (n);
    EXPECT_EQ (first.getSample (0, 0), 0.0f);

    for (int k = 1; k < n; ++k)
    {
        // connection ramp 0 → 0.95, mix ramp 0 → 1 (dry weight 1 → 0), volume ramp 0 → 0.5
        const float r = (float) k / (float) n;
        // The effect path carries r twice, once from the connection and once from the mix.
        // Halfway, at k = 32, r is 0.5 and the sample is (0.0475 + 0.1) * 0.25 = 0.036875.
        const float expected = (0.2f * 0.95f * r * r + 0.2f * (1.0f - r)) * 0.5f * r;
        EXPECT_NEAR (first.getSample (0, k), expected, 1.0e-5f) << "sample " << k;
    }

    // The ramps stop one step short of their targets in the first block, at 63/64, so the second
    // is the first to hold the settled value of 0.095 throughout.
    const auto second = render (n);

    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR (second.getSample (ch, k), 0.2f * 0.95f * 0.5f, 1.0e-6f);
}

TEST_F (BlockProcessingTests, EffectMixAtZeroGivesTheDrySum)
{
    constexpr int n = 128;
    prepare (48000.0, n, 0.3f);
    setParameter (processor, "EFFECTDRYWET", 0.0f);
    setParameter (processor, "volumegen", 1.0f);

    // The first block still ramps towards the new mix and volume, so only the next one is
    // measured. With the mix at zero the connection gain of 0.95 has no influence.
    render (n);
    const auto out = render (n);

    for (int k = 0; k < n; ++k)
        EXPECT_FLOAT_EQ (out.getSample (1, k), 0.3f);
}

TEST_F (BlockProcessingTests, MixChangeRampsAcrossOneBlock)
{
    constexpr int n = 100;
    prepare (48000.0, n, 0.4f);
    setParameter (processor, "volumegen", 1.0f);
    render (n);
    render (n);

    setParameter (processor, "EFFECTDRYWET", 0.0f);
    const auto out = render (n);

    for (int k = 0; k < n; ++k)
    {
        // The ramp begins at the old value and reaches the new one only with the next block. The
        // output therefore climbs from 0.38 at k = 0 through 0.39 at k = 50 to just below 0.4 at k
        // = 99.
        const float effectGain = 1.0f - (float) k / (float) n;
        EXPECT_NEAR (out.getSample (0, k), 0.4f * 0.95f * effectGain + 0.4f * (1.0f - effectGain), 1.0e-5f);
    }
}

TEST_F (BlockProcessingTests, HardClipKeepsOutputInRangeAndRecordsOvershoot)
{
    // Both sides clip to the bound and record the same overshoot: 3 * 0.95 - 1.
    for (const float voiceLevel : { 3.0f, -3.0f })
    {
        SCOPED_TRACE (testing::Message() << "voice level " << voiceLevel);
        constexpr int n = 64;
        // Both rows share one processor, so the clip level recorded by the first would still be
        // there for the second if it were not reset below.
        prepare (48000.0, n, voiceLevel);
        inside.clipLevel().store (0.0f);   // as if the oscilloscope had let the last row's level decay
        setParameter (processor, "volumegen", 1.0f);

        for (int block = 0; block < 4; ++block)
        {
            const auto out = render (n);

            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    ASSERT_LE (std::abs (out.getSample (ch, k)), 1.0f);
        }

        // The settled signal would reach 2.85 in magnitude, so 1.85 is cut off. The negative row
        // must give the same positive number.
        EXPECT_NEAR (inside.clipLevel().load(), 3.0f * 0.95f - 1.0f, 1.0e-5f);

        const auto out = render (n);
        EXPECT_EQ (out.getSample (0, 10), voiceLevel > 0.0f ? 1.0f : -1.0f);
        EXPECT_EQ (out.getSample (1, 10), voiceLevel > 0.0f ? 1.0f : -1.0f);
    }
}

TEST_F (BlockProcessingTests, MonoBusRendersMixesAndMetersOneChannel)
{
    constexpr int n = 256;
    prepare (48000.0, n, 0.5f, 1);
    setParameter (processor, "volumegen", 1.0f);
    setParameter (processor, "EFFECTDRYWET", 0.0f);

    for (int block = 0; block < 4; ++block)
        render (n, 1);

    const auto out = render (n, 1);
    EXPECT_FLOAT_EQ (out.getSample (0, 17), 0.5f);
    // Half of full scale is about -6.02 dB. The second channel does not exist on this bus, so its
    // meter has to stay at the floor.
    EXPECT_NEAR (processor.getLevelMeterDb (0), 20.0f * std::log10 (0.5f), 1.0e-3f);
    EXPECT_EQ (processor.getLevelMeterDb (1), -100.0f);
}

TEST_F (BlockProcessingTests, AnyBlockSizeUpToThePreparedOneWorks)
{
    struct Case { double sampleRate; int preparedSize; int blockSize; };
    const Case cases[] { { 44100.0, 1, 1 }, { 48000.0, 64, 64 }, { 96000.0, 512, 512 },
                         { 48000.0, 512, 33 }, { 192000.0, 2048, 2048 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, block " + juce::String (c.blockSize));
        // A new processor for each case keeps voices, ramps and buffer sizes of the previous case
        // out of the result.
        _velunSynthAudioProcessor fresh;
        fresh.prepareToPlay (c.sampleRate, c.preparedSize);
        fresh.synth.clearVoices();
        fresh.synth.addVoice (new ConstantVoice (0.25f));
        setParameter (fresh, "EFFECTDRYWET", 0.0f);
        setParameter (fresh, "volumegen", 1.0f);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        juce::AudioBuffer<float> buffer (2, c.blockSize);

        // The count adapts to the block size so that at least 2048 samples pass in each case: 2050
        // blocks of 1 sample, 64 blocks of 33, or 3 blocks of 2048.
        for (int block = 0; block < 2 + 2048 / c.blockSize; ++block)
        {
            buffer.clear();
            fresh.processBlock (buffer, midi);
            midi.clear();
        }

        // The last sample of the last block is read, the one an incomplete loop over an odd size
        // such as 33 would miss.
        EXPECT_FLOAT_EQ (buffer.getSample (0, c.blockSize - 1), 0.25f);
    }
}

TEST_F (BlockProcessingTests, SecondPrepareWithLargerBlockResizesNodeBuffers)
{
    prepare (48000.0, 64, 0.1f);
    render (64);

    processor.prepareToPlay (48000.0, 1024);

    // An assertion rather than an expectation, since the loop below would pass without checking
    // anything if the list were empty.
    ASSERT_EQ (inside.nodeBuffers().size(), (size_t) numEffectNodes);

    for (auto& buffer : inside.nodeBuffers())
    {
        EXPECT_EQ (buffer.getNumChannels(), 2);
        EXPECT_EQ (buffer.getNumSamples(), 1024);
    }

    // Whatever voices the second prepare left are cleared, so that one constant voice sounds
    // alone. It starts idle and needs a note of its own.
    processor.synth.clearVoices();
    processor.synth.addVoice (new ConstantVoice (0.1f));
    pendingMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    render (1024);
    const auto out = render (1024);
    // Sample 1000 lies far beyond the 64 samples of the first preparation, so it is right only if
    // the whole path handles the larger block. The expected value is 0.0475.
    EXPECT_NEAR (out.getSample (0, 1000), 0.1f * 0.95f * 0.5f, 1.0e-6f);
}

TEST_F (BlockProcessingTests, MonoSwitchGivesOneVoiceAtNextPrepare)
{
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    // The parameter alone must not change the voices; the new count is taken up only by the next
    // prepareToPlay.
    setParameter (processor, monoParameterId, 1.0f);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 1);

    setParameter (processor, monoParameterId, 0.0f);
    processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);
}

TEST_F (BlockProcessingTests, TempoFollowsHostIgnoresZeroAndDefaultsTo120)
{
    prepare (48000.0, 64, 0.1f);

    // The rows depend on their order: the tempo of 0 must leave the 90 set by the row before it.
    // The expected rate is the tempo divided by 240, so 90 gives 0.375.
    struct Case { std::optional<double> bpm; double expectedBpm; float expectedRate; };
    const Case cases[] { { std::nullopt, 120.0, 0.5f }, { 90.0, 90.0, 0.375f }, { 0.0, 90.0, 0.375f },
                         { 240.0, 240.0, 1.0f } };

    for (auto& c : cases)
    {
        FixedTempoPlayHead head (c.bpm);
        processor.setPlayHead (&head);
        render (64);
        // The play head is a local of this loop and must be detached before it goes out of scope,
        // or the processor would keep a dangling pointer.
        processor.setPlayHead (nullptr);

        EXPECT_EQ (inside.hostBpm(), c.expectedBpm);
        EXPECT_FLOAT_EQ (processor.rawParameters.tempoRate, c.expectedRate);
    }

    // No play head at all leaves the last tempo in place.
    render (64);
    EXPECT_EQ (inside.hostBpm(), 240.0);
}

TEST_F (BlockProcessingTests, ScopeSnapshotAndSpectrumBlockArriveAfterTheirCounts)
{
    // Blocks of a single sample let the test stop at the exact sample on which each buffer
    // completes.
    prepare (48000.0, 1, 0.2f);
    setParameter (processor, "EFFECTDRYWET", 0.0f);

    std::vector<float> outputs;

    for (int i = 0; i < 1024; ++i)
    {
        outputs.push_back (render (1).getSample (0, 0));
        EXPECT_FALSE (inside.nextFFTBlockReady().load());
    }

    // The 1024th sample after prepare completes the first snapshot; position 0 still holds its old value.
    EXPECT_EQ (inside.scopeSnapshot()[0].load(), 0.0f);
    // The first output sits at position 1 and the one with index 1022 at position 1023, each
    // scaled by 3, so the snapshot lags the outputs by one place.
    EXPECT_NEAR (inside.scopeSnapshot()[1].load(), outputs[0] * 3.0f, 1.0e-7f);
    EXPECT_NEAR (inside.scopeSnapshot()[1023].load(), outputs[1022] * 3.0f, 1.0e-7f);

    // The spectrum block is handed over one sample later than the snapshot, on the 1025th. It
    // holds the 1024 outputs before that sample, unscaled, and the upper half of the array is
    // zero.
    outputs.push_back (render (1).getSample (0, 0));
    ASSERT_TRUE (inside.nextFFTBlockReady().load());

    for (int i = 0; i < 1024; ++i)
        EXPECT_EQ (inside.fftData()[i], outputs[(size_t) i]);

    for (int i = 1024; i < 2048; ++i)
        EXPECT_EQ (inside.fftData()[i], 0.0f);

    // While the view has not taken the block, the next full FIFO is dropped.
    const float firstSample = inside.fftData()[0];

    // Enough samples to fill the FIFO once more. The ready flag is never cleared here, and a block
    // that overwrote the old one would begin with the settled 0.2 * 0.5 = 0.1 instead of the first
    // ramp sample.
    for (int i = 0; i < 1100; ++i)
        render (1);

    EXPECT_EQ (inside.fftData()[0], firstSample);
}

TEST_F (BlockProcessingTests, LevelMeterRisesAtOnceAndFallsOverHalfASecond)
{
    constexpr int n = 480;
    prepare (48000.0, n, 0.5f);
    setParameter (processor, "EFFECTDRYWET", 0.0f);
    setParameter (processor, "volumegen", 1.0f);

    render (n);
    render (n);
    EXPECT_NEAR (processor.getLevelMeterDb (0), 20.0f * std::log10 (0.5f), 1.0e-3f);

    // Channel 0 addresses all channels. The constant voice stops without a tail, so the next block
    // is already silent and whatever the meter still shows is its own fall.
    processor.synth.allNotesOff (0, false);

    render (n);
    // One block lasts 10 ms, far less than the fall time, so the meter must still be above the
    // floor.
    const float afterRelease = processor.getLevelMeterDb (0);
    EXPECT_GT (afterRelease, -100.0f);

    for (int block = 0; block < 60; ++block)   // 0.6 s of silence
        render (n);

    EXPECT_EQ (processor.getLevelMeterDb (0), -100.0f);
}

TEST_F (BlockProcessingTests, ProcessBlockAllocatesNothingWithSixVoicesSoundingThroughEveryNode)
{
    constexpr int n = 512;

    // Every effect in one chain, so each node runs in every block.
    clearRouting (processor);

    // Relies on the nodes being numbered consecutively from in to out; each one then has the node
    // before it as its only input.
    for (int node = EffectNode::in; node < EffectNode::out; ++node)
        connect (processor, node, node + 1, 1.0f);

    setParameter (processor, "BITDECIMATOR", 8.0f);
    setParameter (processor, "PITCHVALUE", 0.5f);
    setParameter (processor, "DELAYSYNC", 1.0f);
    setParameter (processor, "TREMOLOSYNC", 1.0f);
    setParameter (processor, "lfodept", 0.5f);
    setParameter (processor, "lforate", 3.0f);
    setParameter (processor, "_2lfosync3", 1.0f);
    setParameter (processor, "_2lfodept3", 2.0f);

    processor.setRateAndBufferSizeDetails (48000.0, n);
    processor.prepareToPlay (48000.0, n);
    ASSERT_EQ (processor.synth.getNumVoices(), 6);

    juce::MidiBuffer midi;
    // Reserved ahead, so that adding the note at block 150 inside the counted stretch does not
    // allocate on the test's own account.
    midi.ensureSize (4096);
    juce::AudioBuffer<float> buffer (2, n);

    for (int note = 0; note < 6; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 5 * note, 0.8f), note * 10);

    // Warm-up block outside the counter: the first block builds nothing, but be explicit.
    buffer.clear();
    processor.processBlock (buffer, midi);
    midi.clear();

    // Counting starts here, after preparation and the first block. The 300 blocks that follow
    // cover 3.2 seconds of audio.
    ScopedAllocationCounter counter;

    for (int block = 0; block < 300; ++block)
    {
        // All six voices still hold their notes, so the seventh must take one over without
        // allocating.
        if (block == 150)
            midi.addEvent (juce::MidiMessage::noteOn (1, 80, 0.5f), 3);   // steals a voice

        // automation: a connection switched off and on again, each followed by the routing
        if (block == 200 || block == 250)
            processor.connectionSwitchPointers[EffectNode::chorus * numEffectNodes + EffectNode::phaser]
                ->store (block == 200 ? 0.0f : 1.0f);

        // By now blocks 200 and 201 have run with the switch off. The chorus was the phaser's only
        // source in this chain, so the count must be zero; block 250 restores it.
        if (block == 202)
        {
            EXPECT_EQ (inside.nodeInputCounts()[EffectNode::phaser].inputCount, 0);
        }

        processor.processBlock (buffer, midi);
        midi.clear();
    }

    EXPECT_EQ (counter.getCount(), 0u);
    // Guards against an empty success: a chain that had fallen silent might avoid allocations
    // without doing the work.
    EXPECT_GT (buffer.getMagnitude (0, 0, n), 0.0f);
    EXPECT_EQ (inside.nodeInputCounts()[EffectNode::phaser].inputCount, 1);   // the switch came back
    EXPECT_EQ (inside.nodeInputCounts()[EffectNode::out].inputCount, 1);
}

TEST_F (BlockProcessingTests, BlockLargerThanPreparedOrBeforePrepareGivesSilenceInsteadOfOverrun)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.applyGain (0.0f);
    // A non-zero sample is planted so that returning early with the buffer untouched would fail;
    // the processor has to clear it. The second half of the test does the same on the other
    // channel.
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    processor.processBlock (buffer, midi);   // no prepareToPlay yet
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);

    processor.prepareToPlay (48000.0, 128);
    buffer.setSample (1, 3, 0.5f);
    processor.processBlock (buffer, midi);   // twice the prepared size
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
}

TEST_F (BlockProcessingTests, BlockRateSmoothersStartAtPresentValuesAndRampOverATenthOfASecond)
{
    // These values are set before preparation, because it is prepareToPlay that moves the
    // smoothers to them without a ramp.
    setParameter (processor, "oscsync", 4.0f);
    setParameter (processor, "volumeosc2", 0.5f);
    setParameter (processor, "ring", 0.6f);

    constexpr int n = 480;
    prepare (48000.0, n, 0.1f);
    auto& raw = processor.rawParameters;

    // Nothing has been processed yet: the voices would see zeros.
    EXPECT_EQ (raw.smoothedSync[0], 0.0f);
    EXPECT_EQ (raw.smoothedLevel[1], 0.0f);

    // prepareToPlay put every smoother at its parameter's value, so the first block holds it.
    render (n);
    // Index 0 follows "oscsync" and "volumeosc1", index 1 follows "oscsync2" and "volumeosc2". The
    // two values not set above, a sync of 1 and a level of 1, are the defaults.
    EXPECT_FLOAT_EQ (raw.smoothedSync[0], 4.0f);
    EXPECT_FLOAT_EQ (raw.smoothedSync[1], 1.0f);
    EXPECT_FLOAT_EQ (raw.smoothedLevel[0], 1.0f);
    EXPECT_FLOAT_EQ (raw.smoothedLevel[1], 0.5f);
    EXPECT_FLOAT_EQ (raw.smoothedRing, 0.6f);

    // A change starts a 4800-step ramp; each block skips its 480 samples, then reads one step.
    setParameter (processor, "volumeosc1", 0.0f);
    setParameter (processor, "oscsync2", 12.0f);

    render (n);
    // Only one step shows after the first block, since its skip came while the smoother was still
    // at rest at the old value.
    EXPECT_NEAR (raw.smoothedLevel[0], 1.0f - 1.0f / 4800.0f, 1.0e-6f);
    EXPECT_NEAR (raw.smoothedSync[1], 1.0f + 11.0f / 4800.0f, 1.0e-5f);

    render (n);
    // The steps so far are 1 from the previous block, then 480 skipped and 1 read, 482 in all. The
    // level is about 0.8996 and the sync about 2.1046.
    EXPECT_NEAR (raw.smoothedLevel[0], 1.0f - 482.0f / 4800.0f, 1.0e-5f);
    EXPECT_NEAR (raw.smoothedSync[1], 1.0f + 11.0f * 482.0f / 4800.0f, 1.0e-4f);

    // Ten more blocks add 481 steps each, 5292 in total and past the 4800 of the ramp, so the
    // targets must be met exactly. The ring value was not changed and must not have drifted.
    for (int block = 0; block < 10; ++block)
        render (n);

    EXPECT_EQ (raw.smoothedLevel[0], 0.0f);
    EXPECT_EQ (raw.smoothedSync[1], 12.0f);
    EXPECT_FLOAT_EQ (raw.smoothedRing, 0.6f);
}

TEST_F (BlockProcessingTests, EmptyBlockStillRebuildsRoutingStepsSmoothersAndLetsMetersFall)
{
    constexpr int n = 480;
    prepare (48000.0, n, 0.5f);
    setParameter (processor, "EFFECTDRYWET", 0.0f);
    setParameter (processor, "volumegen", 1.0f);
    render (n);
    render (n);

    // Kept to show that the empty block moves the meter's target but not its present value.
    const float heldLevel = processor.getLevelMeterDb (0);
    EXPECT_NEAR (heldLevel, 20.0f * std::log10 (0.5f), 1.0e-3f);

    setParameter (processor, "volumeosc1", 0.0f);
    connect (processor, EffectNode::in, EffectNode::chorus, 1.0f);
    processor.routingChanged = true;

    // A buffer without samples still has to go through the block-rate work, so that a change made
    // meanwhile is not left waiting for the next block with audio.
    render (0);

    EXPECT_FALSE (processor.routingChanged.load());
    EXPECT_EQ (inside.nodeInputCounts()[EffectNode::chorus].inputCount, 1);
    EXPECT_EQ (inside.currentBlockLength(), 0);

    // One step of the 4800-step ramp from 1 to 0.
    EXPECT_NEAR (processor.rawParameters.smoothedLevel[0], 1.0f - 1.0f / 4800.0f, 1.0e-6f);

    // No samples give the floor level: both meters head for -100 without having moved yet.
    for (auto& meter : inside.levelMeters())
    {
        // The target is checked apart from the current value, because a meter's fall advances with
        // samples and there were none.
        EXPECT_EQ (meter.getTargetValue(), -100.0f);
        EXPECT_EQ (meter.getCurrentValue(), heldLevel);
    }
}

TEST_F (BlockProcessingTests, OnlyARawMonoValueOfExactlyOneGivesOneVoice)
{
    struct Case { float rawValue; int voices; };
    const Case cases[] { { 0.0f, 6 }, { 1.0f, 1 }, { 0.999f, 6 }, { 1.001f, 6 },
                         { std::numeric_limits<float>::quiet_NaN(), 6 } };

    for (const auto& c : cases)
    {
        // Writes the raw atomic directly, so that values such as 0.999 reach the comparison just
        // as they are. NaN equals nothing, 1 included, and therefore gives six voices.
        processor.rawParameters.mono->store (c.rawValue);
        processor.prepareToPlay (44100.0, 128);
        EXPECT_EQ (processor.synth.getNumVoices(), c.voices) << c.rawValue;
    }
}

TEST_F (BlockProcessingTests, ProcessorGivesTheFixedAnswersAndAcceptsMonoOrStereoOutputOnly)
{
    EXPECT_EQ (processor.getName(), "VelunSynthV-3-1");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.valueTreeState.state.getType(), juce::Identifier ("DorvSynth"));

    struct Case { juce::AudioChannelSet output; juce::AudioChannelSet input; bool accepted; };
    const Case cases[]
    {
        { juce::AudioChannelSet::mono(), {}, true },
        { juce::AudioChannelSet::stereo(), {}, true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), true },   // inputs not examined
        { juce::AudioChannelSet::createLCR(), {}, false },
        { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::disabled(), {}, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);

        // An empty set counts as disabled. Those cases get no input bus at all, rather than one
        // without channels.
        if (! c.input.isDisabled())
            layout.inputBuses.add (c.input);

        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.output.getDescription();
    }
}

TEST_F (BlockProcessingTests, PrepareResetsTheMetersAndTheScopePosition)
{
    constexpr int n = 100;
    prepare (48000.0, n, 0.5f);
    render (n);
    render (n);

    EXPECT_GT (processor.getLevelMeterDb (0), -100.0f);
    // Two blocks of 100 samples, few enough that the position has not wrapped.
    EXPECT_EQ (inside.scopeWriteIndex(), 200);

    // Nothing is rendered after this call, so the values below come from the preparation alone.
    processor.prepareToPlay (48000.0, n);

    EXPECT_EQ (inside.scopeWriteIndex(), 0);

    for (auto& meter : inside.levelMeters())
    {
        // Both values must be reset: with the old target left in place, the meter would head back
        // to the previous level.
        EXPECT_EQ (meter.getCurrentValue(), -100.0f);
        EXPECT_EQ (meter.getTargetValue(), -100.0f);
    }
}
