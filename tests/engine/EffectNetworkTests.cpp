/*
 * Checks how the effect network routes, mixes and orders its nodes, with real signal processing
 * replaced so that expected samples can be worked out by hand. A test sets connection switches and
 * gains, marks the routing as changed or leaves the processor to notice, then pushes blocks of a
 * known ramp through the routing and network stages. It then reads the order in which nodes ran,
 * the input counts and the samples left in the node buffers. State carries over between blocks of
 * one test, so the number of evaluated blocks matters: gains ramp across a block and unannounced
 * switch changes take two. A last test uses the plain processor to check the node table itself.
 */
#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

using namespace TestHelpers;

namespace
{
    using namespace EffectNode;

    /** A processor whose effect nodes are stand-ins: each records that it ran and scales its
        buffer by a known factor, so the routing alone decides the output.
    */
    class StandInProcessor  : public _velunSynthAudioProcessor
    {
    public:
        // Overwrites the processor's node table after the base constructor has run. The entry for
        // "In" keeps its real operation, because the loop starts at reverb.
        StandInProcessor()
        {
            // The cast turns a pointer to a derived member into one to a base member. Calling
            // through it is valid only because the object behind the table really is a
            // StandInProcessor.
            for (int node = EffectNode::reverb; node < EffectNode::out; ++node)
                inside.nodeProcessors()[(size_t) node] = static_cast<nodeProcessFunction> (standIns[node]);

            const auto runOutNode = &StandInProcessor::runOut;
            inside.nodeProcessors()[EffectNode::out] = static_cast<nodeProcessFunction> (runOutNode);
        }

        // Holds the nodes of the latest block only, since evaluate() clears it first. "In" never
        // appears here because its operation is not replaced.
        std::vector<int> runOrder;
        // Indexed by node id; 1 leaves a buffer unchanged. The twelve initialisers match the node
        // count: with more nodes the extra factors would be 0 and silence their nodes.
        float nodeFactor[numEffectNodes] { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };

        /** One block through the processor's own routing and network stages, with `input` as
            the voice sum on both channels.
        */
        void evaluate (const std::vector<float>& input)
        {
            // A fresh buffer for each block, so whatever the network writes into it cannot leak
            // into the next block's input.
            juce::AudioBuffer<float> buffer (2, (int) input.size());

            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input.data(), (int) input.size());

            runOrder.clear();
            // The order matters: the block must be opened before the routing is updated, and the
            // routing settled before the network runs. A failed ASSERT_TRUE returns from
            // evaluate() only; the calling test carries on, with an empty runOrder.
            ASSERT_TRUE (inside.beginBlock (buffer));
            inside.updateRouting();
            inside.runEffectNetwork (buffer);
        }

        // Reads the node buffer of "Out" rather than the block passed in, so the value is that of
        // the last evaluated block.
        float outSample (int channel, int index)
        {
            return inside.nodeBuffers()[EffectNode::out].getSample (channel, index);
        }

        const NodeInputCount& counts (int node)   { return inside.nodeInputCounts()[(size_t) node]; }

        ProcessorTestAccess inside { *this };

    private:
        // The node is a template argument because the table's functions take no parameters; each
        // instantiation therefore knows which id to record and which buffer to scale.
        template <int node>
        void run()
        {
            runOrder.push_back (node);
            // Scales in place, on every channel, and only over the current block's samples. What
            // the nodes downstream receive is already multiplied by the factor.
            inside.nodeBuffers()[(size_t) node].applyGain (0, inside.currentBlockLength(), nodeFactor[node]);
        }

        void runOut()   { runOrder.push_back (EffectNode::out); }

        using StandIn = void (StandInProcessor::*)();
        // Entries must follow the node index order, since the constructor copies them by index.
        // The null first and last entries stand for "In" and "Out", which that loop never reads.
        static constexpr StandIn standIns[numEffectNodes]
        {
            nullptr,
            &StandInProcessor::run<EffectNode::reverb>,     &StandInProcessor::run<EffectNode::delay>,
            &StandInProcessor::run<EffectNode::chorus>,     &StandInProcessor::run<EffectNode::phaser>,
            &StandInProcessor::run<EffectNode::distortion>, &StandInProcessor::run<EffectNode::decimator>,
            &StandInProcessor::run<EffectNode::vibrato>,    &StandInProcessor::run<EffectNode::tremolo>,
            &StandInProcessor::run<EffectNode::pitchShift>, &StandInProcessor::run<EffectNode::combFilter>,
            nullptr
        };
    };

    constexpr int blockLength = 64;

    // Runs from 0.25 up to 0.88 and has no zero or repeated sample, so silence, a shifted sample
    // or a wrong gain shows up in the output.
    std::vector<float> rampInput()
    {
        std::vector<float> input (blockLength);

        for (int i = 0; i < blockLength; ++i)
            input[(size_t) i] = 0.25f + 0.01f * (float) i;

        return input;
    }

    // googletest builds a new fixture for each test, so each starts with a newly prepared
    // processor, default routing and gains that have yet to ramp up from zero.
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

    // The ramp divides by the block length, not by length minus one, so it stops one step short of
    // its target. At k = 32 the gain is 0.475 and the output 0.57 * 0.475 = 0.27075; at k = 63 the
    // gain is about 0.935.
    for (int k = 0; k < blockLength; ++k)
    {
        const float expectedGain = 0.95f * (float) k / (float) blockLength;
        EXPECT_NEAR (processor.outSample (0, k), input[(size_t) k] * expectedGain, 1.0e-6f) << "sample " << k;
        EXPECT_NEAR (processor.outSample (1, k), input[(size_t) k] * expectedGain, 1.0e-6f) << "sample " << k;
    }

    // The second block starts where the ramp ended, so the gain is a steady 0.95.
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
    // Announces the edit, so the very next block rebuilds the routing instead of waiting for the
    // switches to hold.
    processor.routingChanged = true;

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { chorus, delay, reverb, out }));

    // In the first block the new connections are still ramping up, so only the order is checked
    // there. By the second block every gain is 1 and the samples must match the input.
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

    // The first block only serves to finish the gain ramps; the assertions look at the second.
    processor.evaluate (input);
    processor.evaluate (input);

    EXPECT_EQ (processor.counts (out).inputCount, 2);

    // 2x via one path and 3x via the other, each at half gain.
    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 2.5f * input[(size_t) k], 1.0e-5f);
}

TEST_F (EffectNetworkTests, UnfedSourceIsNotCountedAndAddsNothing)
{
    // The default "In" to "Out" connection is left in place here, so "Out" has one live source and
    // one that no signal reaches. Counting the latter would halve the gain to 0.475 and leave
    // "Out" waiting for an input that never comes.
    connect (processor, tremolo, out, 1.0f);   // nothing feeds "Tremola"
    processor.routingChanged = true;
    processor.nodeFactor[tremolo] = 5.0f;

    processor.evaluate (input);
    processor.evaluate (input);

    EXPECT_EQ (processor.counts (out).inputCount, 1);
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

    // "Reverb" waits for both "In" and "Delay", while "Delay" waits for "Reverb", so neither
    // starts. Several blocks are run because an arrival carried over from one block to the next
    // would complete the two inputs and release "Reverb".
    for (int block = 0; block < 3; ++block)
    {
        processor.evaluate (input);

        EXPECT_TRUE (processor.runOrder.empty());
        EXPECT_EQ (processor.counts (reverb).inputCount, 2);

        for (int k = 0; k < blockLength; ++k)
            EXPECT_EQ (processor.outSample (0, k), 0.0f);
    }
}

TEST_F (EffectNetworkTests, GainsApplyInTheNextBlockWithARampAcrossIt)
{
    processor.evaluate (input);
    processor.evaluate (input);

    // A gain is not part of the routing, so routingChanged stays untouched and the change is
    // picked up by the next block.
    setParameter (processor, connectionGainId (in, out), 0.5f);
    processor.evaluate (input);

    for (int k = 0; k < blockLength; ++k)
    {
        // The ramp starts from the gain reached before, not from zero: at k = 32 it is 0.95 - 0.45
        // / 2 = 0.725.
        const float gain = 0.95f + (0.5f - 0.95f) * (float) k / (float) blockLength;
        EXPECT_NEAR (processor.outSample (0, k), gain * input[(size_t) k], 1.0e-6f);
    }

    processor.evaluate (input);

    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 0.5f * input[(size_t) k], 1.0e-6f);
}

TEST_F (EffectNetworkTests, SwitchesChangedByTheHostRerouteOnceTheyHoldForABlock)
{
    // Host automation writes switches without announcing a routing edit: the block that first
    // sees the change keeps the routing, the next one rebuilds from the switches.
    processor.evaluate (input);

    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, out, 1.0f);

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, std::vector<int> { out });

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { reverb, out }));
    // The direct connection from "In" is still on, so "Out" now counts it as well as "Reverb".
    EXPECT_EQ (processor.counts (out).inputCount, 2);

    // Switched off, the same way.
    setParameter (processor, connectionSwitchId (in, out), 0.0f);
    processor.evaluate (input);
    EXPECT_EQ (processor.counts (out).inputCount, 2);
    processor.evaluate (input);
    EXPECT_EQ (processor.counts (out).inputCount, 1);
}

TEST_F (EffectNetworkTests, ASwitchThatMovesAgainBeforeItHeldIsNotFollowed)
{
    processor.evaluate (input);

    // on for one block, then on elsewhere: only the matrix that held from one block to the next
    connect (processor, in, reverb, 1.0f);
    processor.evaluate (input);
    setParameter (processor, connectionSwitchId (in, reverb), 0.0f);
    connect (processor, in, delay, 1.0f);
    connect (processor, delay, out, 1.0f);
    // This block sees a matrix that differs from the one the previous block saw, so the wait
    // starts again and the default routing keeps playing.
    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, std::vector<int> { out });

    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { delay, out }));
    // "Reverb" was switched on for one block only; a count of 0 shows that the short-lived matrix
    // left no trace in the rebuilt routing.
    EXPECT_EQ (processor.counts (reverb).inputCount, 0);
}

TEST_F (EffectNetworkTests, WhileAWholeMatrixIsBeingWrittenTheRoutingStaysAsItWas)
{
    processor.evaluate (input);

    {
        // a state restore or program load, halfway through its switches
        const _velunSynthAudioProcessor::ScopedRoutingWrite restore (processor);
        setParameter (processor, connectionSwitchId (in, out), 0.0f);
        connect (processor, in, chorus, 1.0f);

        // Four unchanged blocks are more than an ordinary switch edit needs to be followed, so it
        // is the guard, not the one-block wait, that keeps the old routing.
        for (int block = 0; block < 4; ++block)
        {
            processor.evaluate (input);
            EXPECT_EQ (processor.runOrder, std::vector<int> { out }) << "block " << block;
            EXPECT_EQ (processor.counts (out).inputCount, 1);
        }

        connect (processor, chorus, out, 1.0f);
    }

    // the write is complete: the next block plays it
    EXPECT_TRUE (processor.routingChanged.load());
    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { chorus, out }));
    EXPECT_FALSE (processor.routingChanged.load());
}

TEST_F (EffectNetworkTests, ARoutingEditWhileARebuildIsPendingIsWrittenAndTheLatestPlays)
{
    // A program load has just marked a rebuild; no block has run since.
    processor.evaluate (input);
    processor.routingChanged = true;

    // Indexed as [source][destination] and zeroed at first. The write covers the whole matrix, so
    // the default "In" to "Out" connection, left at 0, is switched off.
    std::array<std::array<int, numEffectNodes>, numEffectNodes> matrix {};
    matrix[in][reverb] = 1;
    matrix[reverb][out] = 1;
    processor.writeConnectionSwitches (matrix);

    matrix[reverb][out] = 0;
    matrix[reverb][delay] = 1;
    matrix[delay][out] = 1;
    processor.writeConnectionSwitches (matrix);

    EXPECT_EQ (getParameter (processor, connectionSwitchId (reverb, delay)), 1.0f);
    EXPECT_EQ (getParameter (processor, connectionSwitchId (reverb, out)), 0.0f);
    EXPECT_EQ (getParameter (processor, connectionSwitchId (in, out)), 0.0f);

    // One block is enough, because the rebuild was already pending and reads the switches as they
    // stand now, after the second write.
    processor.evaluate (input);
    EXPECT_EQ (processor.runOrder, (std::vector<int> { reverb, delay, out }));
}

TEST_F (EffectNetworkTests, ConnectionBackIntoInCountsItsOutgoingConnectionsTwice)
{
    clearRouting (processor);
    connect (processor, in, reverb, 1.0f);
    connect (processor, reverb, in, 1.0f);
    connect (processor, in, out, 1.0f);
    processor.routingChanged = true;

    processor.evaluate (input);

    // Traced: "In" first gives "Reverb" and "Out" one count each. "Reverb" then reaches "In" for
    // the first time, which counts the connections leaving "In" again, so both rise to 2 while
    // "In" stays at 1.
    EXPECT_EQ (processor.counts (in).inputCount, 1);
    EXPECT_EQ (processor.counts (reverb).inputCount, 2);
    EXPECT_EQ (processor.counts (out).inputCount, 2);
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
    // A factor other than 1 exposes a run that should not happen: had "Reverb" been processed, its
    // buffer would hold 2 times the input instead of 0.5.
    processor.nodeFactor[reverb] = 4.0f;

    for (int block = 0; block < 3; ++block)
    {
        processor.evaluate (input);

        EXPECT_TRUE (processor.runOrder.empty()) << "block " << block;
        EXPECT_EQ (processor.counts (reverb).pending, 1);
        EXPECT_EQ (processor.counts (out).pending, 1);
    }

    // Gain 1 over two counted inputs: half of "In"; the unrun "Reverb" holds the same half.
    for (int k = 0; k < blockLength; ++k)
    {
        EXPECT_NEAR (processor.outSample (0, k), 0.5f * input[(size_t) k], 1.0e-6f) << "sample " << k;
        EXPECT_NEAR (processor.inside.nodeBuffers()[reverb].getSample (1, k), 0.5f * input[(size_t) k], 1.0e-6f);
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

    EXPECT_EQ (processor.counts (in).inputCount, 2);
    EXPECT_EQ (processor.counts (out).inputCount, 2);
    EXPECT_TRUE (processor.runOrder.empty());

    // "In" becomes 1 + 0.5 / 2 = 1.25 times the input, and "Out" takes 0.95 / 2 = 0.475 of that,
    // about 0.594 in total. Mixed in the other order, "Out" would get just 0.475.
    for (int k = 0; k < blockLength; ++k)
        EXPECT_NEAR (processor.outSample (0, k), 1.25f * 0.475f * input[(size_t) k], 1.0e-6f) << "sample " << k;
}

TEST (EffectCatalogTests, ListsTheTwelveNodesInIndexOrderWithTheirNamesColoursAndOperations)
{
    using P = _velunSynthAudioProcessor;

    struct Entry { const char* name; juce::uint32 colour; nodeProcessFunction process; };

    // The position in this list is the expected node id, so the rows must stay in index order.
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

    // Stops the test before the loop below could index past the end of the catalog; the assertion
    // on the processor's table does the same for that table.
    ASSERT_EQ (effectCatalog.size(), (size_t) numEffectNodes);

    // The plain processor is needed here, as StandInProcessor replaces the very table entries
    // being compared.
    _velunSynthAudioProcessor processor;
    ProcessorTestAccess inside (processor);
    ASSERT_EQ (inside.nodeProcessors().size(), (size_t) numEffectNodes);

    for (int node = 0; node < numEffectNodes; ++node)
    {
        const auto& entry = effectCatalog[(size_t) node];
        EXPECT_EQ (entry.id, node);
        EXPECT_EQ (entry.name, expected[node].name) << node;
        EXPECT_EQ (entry.colour, expected[node].colour) << node;
        EXPECT_TRUE (entry.process == expected[node].process) << node;
        EXPECT_TRUE (inside.nodeProcessors()[(size_t) node] == expected[node].process) << node;
    }
}
