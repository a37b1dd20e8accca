// A node whose state has gone non-finite is silenced for the block and reset, so that nothing
// else in the network hears it and the node plays normally from the next block on. An absurd
// host tempo must not stall the audio thread either.

#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace TestHelpers;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockLength = 256;
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    /** The voice sum of block `blockIndex`: a different tone on each channel, continuous across
        blocks, so that every processor fed the same block numbers hears the same signal.
    */
    juce::AudioBuffer<float> inputBlock (int blockIndex)
    {
        juce::AudioBuffer<float> buffer (2, blockLength);

        for (int i = 0; i < blockLength; ++i)
        {
            const auto t = (double) (blockIndex * blockLength + i) / sampleRate;
            buffer.setSample (0, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)));
            buffer.setSample (1, i, (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * 331.0 * t + 0.5)));
        }

        return buffer;
    }

    bool isAllFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    return false;

        return true;
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (buffer.getSample (channel, i) != 0.0f)
                    return false;

        return true;
    }

    /** First sample (as "channel:index") where two buffers differ in their bits, or empty. */
    std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numSamples)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
                if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                    return std::to_string (channel) + ":" + std::to_string (i) + " "
                         + std::to_string (a.getSample (channel, i)) + " vs " + std::to_string (b.getSample (channel, i));

        return {};
    }

    //==============================================================================
    /** A processor with two parallel paths, "In" -> poisoned -> "Out" and "In" -> other -> "Out",
        driven through its own network and output stages with inputBlock() as the voice sum.
    */
    struct Rig
    {
        Rig (int poisonedNode, int otherNode)
            : poisoned (poisonedNode), other (otherNode)
        {
            processor.prepareToPlay (sampleRate, blockLength);

            clearRouting (processor);
            connect (processor, EffectNode::in, poisoned, 1.0f);
            connect (processor, poisoned, EffectNode::out, 1.0f);
            connect (processor, EffectNode::in, other, 1.0f);
            connect (processor, other, EffectNode::out, 1.0f);
            processor.routingChanged = true;

            // shifted, so that the pitch node's heads read from their rings rather than the block
            setParameter (processor, effectParameterIds[EffectParam::pitchValue], 1.0f);
        }

        /** One block of network and output; returns the output buffer. */
        juce::AudioBuffer<float> render (int blockIndex)
        {
            auto buffer = inputBlock (blockIndex);
            EXPECT_TRUE (access.beginBlock (buffer));
            access.updateRouting();
            access.runEffectNetwork (buffer);
            access.mixAndClip (buffer);
            return buffer;
        }

        /** Runs the poisoned node by itself on NaN input until every line and ring it has holds
            nothing but NaN: five seconds, the longest ring.
        */
        void fillPoisonedNodeWithNaN()
        {
            auto& nodeBuffer = access.nodeBuffers()[(size_t) poisoned];
            access.currentBlockLength() = blockLength;

            for (int done = 0; done < (int) sampleRate * 5 + blockLength; done += blockLength)
            {
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill (nodeBuffer.getWritePointer (channel), notANumber, blockLength);

                (processor.*access.nodeProcessors()[(size_t) poisoned])();
            }
        }

        const juce::AudioBuffer<float>& nodeBuffer (int node)   { return access.nodeBuffers()[(size_t) node]; }

        const int poisoned, other;
        _velunSynthAudioProcessor processor;
        ProcessorTestAccess access { processor };
    };

    /** How a case makes the node's output go non-finite in the next block, and undoes whatever
        is not the node's own state once that block has run.
    */
    struct Poisoning
    {
        const char* nodeName;
        int node;
        int other;
        bool byParameter;   // false: the node's own lines, rings and filters are filled with NaN
    };

    const Poisoning poisonings[]
    {
        { "Reverb",     EffectNode::reverb,     EffectNode::tremolo,   false },
        { "Delay",      EffectNode::delay,      EffectNode::tremolo,   false },
        { "Chorus",     EffectNode::chorus,     EffectNode::tremolo,   false },
        { "Phasor",     EffectNode::phaser,     EffectNode::tremolo,   false },
        { "Distortion", EffectNode::distortion, EffectNode::tremolo,   false },
        { "Decimator",  EffectNode::decimator,  EffectNode::tremolo,   false },
        { "Vibrato",    EffectNode::vibrato,    EffectNode::tremolo,   false },
        { "PitchShift", EffectNode::pitchShift, EffectNode::tremolo,   false },
        { "CombFilter", EffectNode::combFilter, EffectNode::tremolo,   false },
        // the tremolo keeps no samples: a non-finite depth reaching it stands in for a bad LFO
        { "Tremola",    EffectNode::tremolo,    EffectNode::decimator, true },
    };

    constexpr int blocksBefore = 6;
}

//==============================================================================
TEST (NonFiniteGuard, APoisonedNodeIsSilencedForItsBlockAndThenPlaysAsAFreshlyPreparedOne)
{
    for (const auto& poisoning : poisonings)
    {
        SCOPED_TRACE (poisoning.nodeName);

        Rig poisoned (poisoning.node, poisoning.other);
        Rig healthy (poisoning.node, poisoning.other);   // the same history, never poisoned

        for (int block = 0; block < blocksBefore; ++block)
        {
            poisoned.render (block);
            healthy.render (block);
        }

        auto* depth = poisoned.access.effectParameterValues()[EffectParam::tremoloDepth];
        const auto depthBefore = depth->load();

        if (poisoning.byParameter)
            depth->store (notANumber);
        else
            poisoned.fillPoisonedNodeWithNaN();

        const auto output = poisoned.render (blocksBefore);
        healthy.render (blocksBefore);
        depth->store (depthBefore);

        EXPECT_TRUE (isAllFinite (output));
        EXPECT_TRUE (isSilent (poisoned.nodeBuffer (poisoning.node), blockLength));

        // the other path plays on untouched, and "Out" carries only its half
        EXPECT_EQ (firstDifference (poisoned.nodeBuffer (poisoning.other), healthy.nodeBuffer (poisoning.other), blockLength), "");

        const auto otherGain = poisoned.processor.connectionGainPointers[poisoning.other * numEffectNodes
                                                                          + EffectNode::out]->load() / 2.0f;
        juce::AudioBuffer<float> otherHalf (2, blockLength);
        otherHalf.clear();
        otherHalf.addFrom (0, 0, poisoned.nodeBuffer (poisoning.other), 0, 0, blockLength, otherGain);
        otherHalf.addFrom (1, 0, poisoned.nodeBuffer (poisoning.other), 1, 0, blockLength, otherGain);
        EXPECT_EQ (firstDifference (poisoned.nodeBuffer (EffectNode::out), otherHalf, blockLength), "");
        EXPECT_FALSE (isSilent (otherHalf, blockLength));

        // From here the node must sound exactly as in a processor prepared afresh with these
        // settings: one silent block takes the settings in, preparing again starts every node.
        Rig fresh (poisoning.node, poisoning.other);
        {
            juce::AudioBuffer<float> silence (2, blockLength);
            silence.clear();
            ASSERT_TRUE (fresh.access.beginBlock (silence));
            fresh.access.updateRouting();
            fresh.access.runEffectNetwork (silence);
            fresh.processor.prepareToPlay (sampleRate, blockLength);
        }

        // the pitch heads start 50 ms behind, so the rings need a few blocks to be heard
        bool nodeWasHeard = false;

        for (int block = blocksBefore + 1; block < blocksBefore + 20; ++block)
        {
            SCOPED_TRACE ("block " + std::to_string (block));
            EXPECT_TRUE (isAllFinite (poisoned.render (block)));
            fresh.render (block);

            nodeWasHeard = nodeWasHeard || ! isSilent (poisoned.nodeBuffer (poisoning.node), blockLength);
            EXPECT_EQ (firstDifference (poisoned.nodeBuffer (poisoning.node), fresh.nodeBuffer (poisoning.node), blockLength), "");
        }

        EXPECT_TRUE (nodeWasHeard);
    }
}

TEST (NonFiniteGuard, HugeButFiniteSamplesPassTheGuardsAndAreClipped)
{
    Rig rig (EffectNode::decimator, EffectNode::tremolo);
    setParameter (rig.processor, effectParameterIds[EffectParam::effectDryWet], 0.5f);
    rig.render (0);

    auto buffer = inputBlock (1);
    buffer.applyGain (1.0e30f);
    const auto input = buffer;

    ASSERT_TRUE (rig.access.beginBlock (buffer));
    rig.access.updateRouting();
    rig.access.runEffectNetwork (buffer);

    EXPECT_EQ (firstDifference (rig.nodeBuffer (EffectNode::in), input, blockLength), "");
    EXPECT_FALSE (isSilent (rig.nodeBuffer (EffectNode::decimator), blockLength));

    rig.access.mixAndClip (buffer);

    // every sample is well past full scale, so the clip leaves only the signs
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockLength; ++i)
        {
            if (std::abs (input.getSample (channel, i)) > 1.0e29f)
            {
                EXPECT_EQ (std::abs (buffer.getSample (channel, i)), 1.0f) << channel << ":" << i;
            }
        }
}

TEST (NonFiniteGuard, NonFiniteVoicesNeverReachTheNetworkNorTheDryPath)
{
    for (const auto bad : { notANumber, infinity, -infinity })
    {
        Rig rig (EffectNode::reverb, EffectNode::tremolo);
        setParameter (rig.processor, effectParameterIds[EffectParam::effectDryWet], 0.5f);

        for (int block = 0; block < 3; ++block)
            rig.render (block);

        auto buffer = inputBlock (3);
        buffer.setSample (1, 17, bad);
        ASSERT_TRUE (rig.access.beginBlock (buffer));
        rig.access.updateRouting();
        rig.access.runEffectNetwork (buffer);

        EXPECT_TRUE (isSilent (rig.nodeBuffer (EffectNode::in), blockLength));
        EXPECT_TRUE (isAllFinite (rig.nodeBuffer (EffectNode::reverb)));
        EXPECT_TRUE (isAllFinite (rig.nodeBuffer (EffectNode::out)));

        rig.access.mixAndClip (buffer);
        EXPECT_TRUE (isAllFinite (buffer));

        // the reverb was not at fault: its tail goes on in the next block
        rig.render (4);
        EXPECT_FALSE (isSilent (rig.nodeBuffer (EffectNode::reverb), blockLength));
    }
}

TEST (NonFiniteGuard, WhatStillReachesTheOutputNonFiniteSilencesTheBlock)
{
    struct Case { const char* name; float value; };
    const Case cases[] { { "NaN", notANumber }, { "+inf", infinity }, { "-inf", -infinity } };

    for (const auto& [name, value] : cases)
    {
        SCOPED_TRACE (name);
        Rig rig (EffectNode::reverb, EffectNode::tremolo);
        rig.render (0);

        auto buffer = inputBlock (1);
        ASSERT_TRUE (rig.access.beginBlock (buffer));
        rig.access.updateRouting();
        rig.access.runEffectNetwork (buffer);

        // past the nodes' guards, as a bad mix could leave it
        rig.access.nodeBuffers()[EffectNode::out].setSample (0, 100, value);
        rig.access.mixAndClip (buffer);

        EXPECT_TRUE (isSilent (buffer, blockLength));

        // and the next block plays
        EXPECT_FALSE (isSilent (rig.render (2), blockLength));
    }
}

TEST (NonFiniteGuard, AnAbsurdHostTempoNeitherHangsNorBreaksTheSyncedLfos)
{
    for (const double bpm : { 1.0e30, -1.0e30, 3.0e38, 1.0e12, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (bpm);
        _velunSynthAudioProcessor processor;
        ProcessorTestAccess access { processor };
        processor.prepareToPlay (sampleRate, blockLength);

        clearRouting (processor);
        connect (processor, EffectNode::in, EffectNode::tremolo, 1.0f);
        connect (processor, EffectNode::tremolo, EffectNode::combFilter, 1.0f);
        connect (processor, EffectNode::combFilter, EffectNode::out, 1.0f);
        processor.routingChanged = true;
        setParameter (processor, effectParameterIds[EffectParam::tremoloSync], 1.0f);
        setParameter (processor, effectParameterIds[EffectParam::combFilterSync], 1.0f);

        FixedTempoPlayHead playHead (bpm);
        processor.setPlayHead (&playHead);

        std::atomic<bool> finished { false };
        juce::AudioBuffer<float> output (2, blockLength);

        std::thread audio ([&]
        {
            for (int block = 0; block < 8; ++block)
            {
                auto buffer = inputBlock (block);
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
                output.makeCopyOf (buffer);
            }

            finished = true;
        });

        for (int waited = 0; waited < 1000 && ! finished; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (! finished)
        {
            ADD_FAILURE() << "the audio thread hangs at a host tempo of " << bpm;
            std::fflush (stdout);
            std::_Exit (3);   // the thread cannot be stopped
        }

        audio.join();
        processor.setPlayHead (nullptr);
        EXPECT_TRUE (isAllFinite (output));
    }
}
