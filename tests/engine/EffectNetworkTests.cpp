#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace TestHelpers;

namespace
{
    enum Node { in = 0, reverb = 1, delay = 2, chorus = 3, tremolo = 8, out = 11 };

    /** A processor whose effect nodes are stand-ins: each records that it ran and scales its
        buffer by a known factor, so the routing alone decides the output.
    */
    class StandInProcessor  : public _velunSynthAudioProcessor
    {
    public:
        StandInProcessor()
        {
            for (int node = 1; node < numEffectNodes - 1; ++node)
                nodeProcessors[(size_t) node] = static_cast<nodeProcessFunction> (standIns[node]);

            nodeProcessors[out] = static_cast<nodeProcessFunction> (&StandInProcessor::runOut);
        }

        std::vector<int> runOrder;
        float nodeFactor[numEffectNodes] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

        /** Routing rebuild and one evaluation of the network with `input` in node "In". */
        void evaluate (const std::vector<float>& input)
        {
            currentBlockLength = (int) input.size();

            if (routingChanged)
                rebuildRouting();

            for (auto& buffer : nodeBuffers)
                buffer.clear();

            for (int channel = 0; channel < 2; ++channel)
                nodeBuffers[in].copyFrom (channel, 0, input.data(), (int) input.size());

            for (auto& counts : nodeInputCounts)
                counts.pending = counts.inputCount;

            runOrder.clear();
            processEffectGraph (0);
        }

        float outSample (int channel, int index) const   { return nodeBuffers[out].getSample (channel, index); }

    private:
        template <int node>
        void run()
        {
            runOrder.push_back (node);
            nodeBuffers[(size_t) node].applyGain (0, currentBlockLength, nodeFactor[node]);
        }

        void runOut()   { runOrder.push_back (out); }

        using StandIn = void (StandInProcessor::*)();
        static constexpr StandIn standIns[numEffectNodes]
        {
            nullptr, &StandInProcessor::run<1>, &StandInProcessor::run<2>, &StandInProcessor::run<3>,
            &StandInProcessor::run<4>, &StandInProcessor::run<5>, &StandInProcessor::run<6>,
            &StandInProcessor::run<7>, &StandInProcessor::run<8>, &StandInProcessor::run<9>,
            &StandInProcessor::run<10>, nullptr
        };
    };

    constexpr int blockLength = 64;

    std::vector<float> rampInput()
    {
        std::vector<float> input (blockLength);

        for (int i = 0; i < blockLength; ++i)
            input[(size_t) i] = 0.25f + 0.01f * (float) i;

        return input;
    }

    struct EffectNetworkTests  : public ::testing::Test
    {
        void SetUp() override
        {
            processor.prepareToPlay (48000.0, blockLength);
        }

        StandInProcessor processor;
        const std::vector<float> input = rampInput();
    };
}

TEST_F (EffectNetworkTests, DefaultRoutingFeedsOutAtGainPointNineFiveRampedFromZero)
{
    processor.evaluate (input);

    EXPECT_EQ (processor.runOrder, std::vector<int> { out });

    for (int k = 0; k < blockLength; ++k)
    {
        const float expectedGain = 0.95f * (float) k / (float) blockLength;
        EXPECT_NEAR (processor.outSample (0, k), input[(size_t) k] * expectedGain, 1.0e-6f) << "sample " << k;
        EXPECT_NEAR (processor.outSample (1, k), input[(size_t) k] * expectedGain, 1.0e-6f) << "sample " << k;
    }

    processor.evaluate (input);

    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), input[(size_t) k] * 0.95f, 1.0e-6f);
}

TEST_F (EffectNetworkTests, ChainAtUnityGainRunsEachNodeOnceInOrder)
{
    clearRouting (processor);
    connect (processor, in, chorus, 1.0f);
    connect (processor, chorus, delay, 1.0f);
    connect (processor, delay, reverb, 1.0f);
    connect (processor, reverb, out, 1.0f);
    processor.routingChanged = true;

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { chorus, delay, reverb, out }));

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { chorus, delay, reverb, out }));

    for (int k = 0; k < blockLength; ++k)
        EXPECT_FLOAT_EQ (processor.outSample (1, k), input[(size_t) k]);
}

TEST_F (EffectNetworkTests, TwoParallelPathsEachArriveAtHalfTheirGain)
{
    clearRouting (processor);
    connect (processor, in, reverb, 1.0f);
    connect (processor, in, delay, 1.0f);
    connect (processor, reverb, out, 1.0f);
    connect (processor, delay, out, 1.0f);
    processor.routingChanged = true;

    processor.nodeFactor[reverb] = 2.0f;
    processor.nodeFactor[delay] = 3.0f;

    processor.evaluate (input);
    processor.evaluate (input);

    EXPECT_EQ (processor.nodeInputCounts[out].inputCount, 2);

    // 2x via one path and 3x via the other, each at half gain.
    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 2.5f * input[(size_t) k], 1.0e-5f);
}

TEST_F (EffectNetworkTests, UnfedSourceIsNotCountedAndAddsNothing)
{
    connect (processor, tremolo, out, 1.0f);   // nothing feeds "Tremola"
    processor.routingChanged = true;
    processor.nodeFactor[tremolo] = 5.0f;

    processor.evaluate (input);
    processor.evaluate (input);

    EXPECT_EQ (processor.nodeInputCounts[out].inputCount, 1);
    EXPECT_EQ (processor.runOrder, std::vector<int> { out });

    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 0.95f * input[(size_t) k], 1.0e-6f);
}

TEST_F (EffectNetworkTests, CycleStaysSilentAndNeverRuns)
{
    clearRouting (processor);
    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, delay, 1.0f);
    connect (processor, delay, reverb, 1.0f);
    connect (processor, delay, out, 1.0f);
    processor.routingChanged = true;

    for (int block = 0; block < 3; ++block)
    {
        processor.evaluate (input);

        EXPECT_TRUE (processor.runOrder.empty());
        EXPECT_EQ (processor.nodeInputCounts[reverb].inputCount, 2);

        for (int k = 0; k < blockLength; ++k)
            EXPECT_EQ (processor.outSample (0, k), 0.0f);
    }
}

TEST_F (EffectNetworkTests, SwitchChangesWaitForRebuildWhileGainsApplyNextBlockWithRamp)
{
    processor.evaluate (input);

    // A switch written without a routing edit changes nothing yet.
    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, out, 1.0f);
    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, std::vector<int> { out });

    // A gain is read live and ramps across one block.
    setParameter (processor, connectionGainId (in, out), 0.5f);
    processor.evaluate (input);

    for (int k = 0; k < blockLength; ++k)
    {
        const float gain = 0.95f + (0.5f - 0.95f) * (float) k / (float) blockLength;
        EXPECT_NEAR (processor.outSample (0, k), gain * input[(size_t) k], 1.0e-6f);
    }

    processor.evaluate (input);

    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 0.5f * input[(size_t) k], 1.0e-6f);

    processor.routingChanged = true;
    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { reverb, out }));
    EXPECT_EQ (processor.nodeInputCounts[out].inputCount, 2);
}

TEST_F (EffectNetworkTests, ConnectionBackIntoInCountsItsOutgoingConnectionsTwice)
{
    clearRouting (processor);
    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, in, 1.0f);
    connect (processor, in, out, 1.0f);
    processor.routingChanged = true;

    processor.evaluate (input);

    EXPECT_EQ (processor.nodeInputCounts[in].inputCount, 1);
    EXPECT_EQ (processor.nodeInputCounts[reverb].inputCount, 2);
    EXPECT_EQ (processor.nodeInputCounts[out].inputCount, 2);
}

TEST_F (EffectNetworkTests, ConnectionBackIntoInLeavesEveryNodeWaitingAndOutWithHalfItsDirectInput)
{
    // "In" → "Reverb" → "In" and "In" → "Out": every connection leaving "In" is counted twice,
    // but "In" is evaluated only once a block, so "Reverb" and "Out" each get one of two inputs.
    clearRouting (processor);
    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, in, 1.0f);
    connect (processor, in, out, 1.0f);
    processor.routingChanged = true;
    processor.nodeFactor[reverb] = 4.0f;

    for (int block = 0; block < 3; ++block)
    {
        processor.evaluate (input);

        EXPECT_TRUE (processor.runOrder.empty()) << "block " << block;
        EXPECT_EQ (processor.nodeInputCounts[reverb].pending, 1);
        EXPECT_EQ (processor.nodeInputCounts[out].pending, 1);
    }

    // Gain 1 over two counted inputs: half of "In"; the unrun "Reverb" holds the same half.
    for (int k = 0; k < blockLength; ++k)
    {
        EXPECT_NEAR (processor.outSample (0, k), 0.5f * input[(size_t) k], 1.0e-6f) << "sample " << k;
        EXPECT_NEAR (processor.nodeBuffers[reverb].getSample (1, k), 0.5f * input[(size_t) k], 1.0e-6f);
    }
}

TEST_F (EffectNetworkTests, SelfConnectionOfInIsMixedBeforeTheConnectionsAfterIt)
{
    // "In" → "In" at 0.5 counts as the first arrival at "In": its outgoing connections count
    // twice, so the self connection adds "In" at 0.25 into itself before "Out" takes 0.95 / 2.
    clearRouting (processor);
    connect (processor, in, in, 0.5f);
    connect (processor, in, out, 0.95f);
    processor.routingChanged = true;

    processor.evaluate (input);
    processor.evaluate (input);

    EXPECT_EQ (processor.nodeInputCounts[in].inputCount, 2);
    EXPECT_EQ (processor.nodeInputCounts[out].inputCount, 2);
    EXPECT_TRUE (processor.runOrder.empty());

    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 1.25f * 0.475f * input[(size_t) k], 1.0e-6f) << "sample " << k;
}

TEST (EffectCatalogTests, ListsTheTwelveNodesInIndexOrderWithTheirNamesColoursAndOperations)
{
    using P = _velunSynthAudioProcessor;

    struct Entry { const char* name; juce::uint32 colour; nodeProcessFunction process; };

    const Entry expected[]
    {
        { "In",         0xFFF5F5DC, &P::processInNode },
        { "Reverb",     0xFF91B2C7, &P::processReverb },
        { "Delay",      0xFF9E91C7, &P::processDelay },
        { "Chorus",     0xFFC791C2, &P::processChorus },
        { "Phasor",     0xFFC79193, &P::processPhaser },
        { "Distortion", 0xFFC7BD91, &P::processDistortion },
        { "Decimator",  0xFFA3C791, &P::processDecimator },
        { "Vibrato",    0xFF91C7AD, &P::processVibrato },
        { "Tremola",    0xFFFDE0D9, &P::processTremolo },
        { "PitchShift", 0xFFCAEFD1, &P::processPitchShift },
        { "CombFilter", 0xFFFCFFE9, &P::processCombFilter },
        { "Out",        0xFFF5F5DC, &P::processOutNode },
    };

    ASSERT_EQ (effectCatalog.size(), (size_t) numEffectNodes);

    _velunSynthAudioProcessor processor;
    ASSERT_EQ (processor.nodeProcessors.size(), (size_t) numEffectNodes);

    for (int node = 0; node < numEffectNodes; ++node)
    {
        const auto& entry = effectCatalog[(size_t) node];
        EXPECT_EQ (entry.id, node);
        EXPECT_EQ (entry.name, expected[node].name) << node;
        EXPECT_EQ (entry.colour, expected[node].colour) << node;
        EXPECT_TRUE (entry.process == expected[node].process) << node;
        EXPECT_TRUE (processor.nodeProcessors[(size_t) node] == expected[node].process) << node;
    }
}
