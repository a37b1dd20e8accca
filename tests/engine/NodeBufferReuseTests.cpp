#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

// The network zeroes a node's buffer from last block only where its first input does not
// overwrite it anyway. Whatever the routing, gains and input, every node buffer must end each
// block with the bits, and the cleared mark, it would have had if all of them had been zeroed
// before the block.

using namespace TestHelpers;

namespace
{
    /** Stand-in nodes that scale their buffer by a factor of their own, so that negative zeros
        come and go and the routing alone decides what reaches each node. A node with factor 0
        leaves its buffer untouched, as a node that writes nothing.
    */
    class ScalingProcessor  : public _velunSynthAudioProcessor
    {
    public:
        ScalingProcessor()
        {
            const auto runners = tableOf (std::make_integer_sequence<int, numEffectNodes> {});

            for (int node = EffectNode::reverb; node <= EffectNode::out; ++node)
                inside.nodeProcessors()[(size_t) node] = static_cast<nodeProcessFunction> (runners[(size_t) node]);
        }

        /** One block through the routing and the network with `input` as the voice sum; the
            reference first zeroes every node buffer, as the network once did itself.
        */
        void evaluate (const juce::AudioBuffer<float>& input, bool zeroFirst)
        {
            juce::AudioBuffer<float> buffer (input);

            if (input.hasBeenCleared())
                buffer.clear();

            if (zeroFirst)
                for (auto& nodeBuffer : inside.nodeBuffers())
                    nodeBuffer.clear();

            ASSERT_TRUE (inside.beginBlock (buffer));
            inside.updateRouting();

            ScopedAllocationCounter allocations;
            inside.runEffectNetwork (buffer);
            EXPECT_EQ (allocations.getCount(), 0);
        }

        float factors[numEffectNodes] {};
        ProcessorTestAccess inside { *this };

        bool hasRun[numEffectNodes] {};

    private:
        template <int node>
        void run()
        {
            hasRun[node] = true;

            if (factors[node] != 0.0f)
                inside.nodeBuffers()[(size_t) node].applyGain (0, inside.currentBlockLength(), factors[node]);
        }

        template <int... nodes>
        static std::array<void (ScalingProcessor::*)(), sizeof... (nodes)> tableOf (std::integer_sequence<int, nodes...>)
        {
            return { &ScalingProcessor::run<nodes>... };
        }
    };

    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    TEST (NodeBufferReuse, EveryNodeEndsTheBlockAsIfAllHadBeenZeroedFirst)
    {
        constexpr int longest = 300;
        constexpr int lengths[] = { 300, 1, 299, 64, 300, 2, 150 };

        ScalingProcessor lazy, zeroed;

        for (auto* p : { &lazy, &zeroed })
        {
            p->prepareToPlay (48000.0, longest);
            clearRouting (*p);
        }

        juce::Random random (17);
        int copiedNodes = 0;

        for (int block = 0; block < 300; ++block)
        {
            // a new routing now and then, the gains moving or held, some at 0 and 1 exactly
            if (block % 5 == 0)
            {
                for (int source = 0; source < numEffectNodes - 1; ++source)
                {
                    for (int destination = 1; destination < numEffectNodes; ++destination)
                    {
                        const auto isOn = source != destination && random.nextInt (4) == 0;
                        const auto pick = random.nextInt (4);
                        const auto gain = pick == 0 ? 1.0f : pick == 1 ? 0.0f : 0.01f + 0.99f * random.nextFloat();

                        for (auto* p : { &lazy, &zeroed })
                        {
                            setParameter (*p, connectionSwitchId (source, destination), isOn ? 1.0f : 0.0f);
                            p->valueTreeState.getRawParameterValue (connectionGainId (source, destination))->store (gain);
                        }
                    }
                }

                for (int node = 0; node < numEffectNodes; ++node)
                {
                    const auto pick = random.nextInt (4);
                    lazy.factors[node] = zeroed.factors[node] = pick == 0 ? 0.0f : pick == 1 ? -1.0f : 0.5f + random.nextFloat();
                }

                for (auto* p : { &lazy, &zeroed })
                    p->routingChanged = true;
            }

            const auto length = lengths[(size_t) block % std::size (lengths)];
            juce::AudioBuffer<float> input (2, length);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    input.setSample (channel, i, random.nextInt (5) == 0 ? -0.0f : random.nextInt (7) == 0 ? 0.0f : random.nextFloat() - 0.5f);

            // now and then a block in which no voice played
            if (block % 11 == 3)
                input.clear();

            for (auto* p : { &lazy, &zeroed })
                std::fill (std::begin (p->hasRun), std::end (p->hasRun), false);

            lazy.evaluate (input, false);
            zeroed.evaluate (input, true);

            for (int node = 0; node < numEffectNodes; ++node)
            {
                const auto& expected = zeroed.inside.nodeBuffers()[(size_t) node];
                const auto& actual = lazy.inside.nodeBuffers()[(size_t) node];

                ASSERT_EQ (expected.hasBeenCleared(), actual.hasBeenCleared()) << "block " << block << ", node " << node;

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < longest; ++i)
                        ASSERT_EQ (bitsOf (expected.getSample (channel, i)), bitsOf (actual.getSample (channel, i)))
                            << "block " << block << ", node " << node << ", channel " << channel << ", sample " << i;

                copiedNodes += lazy.hasRun[node] ? 1 : 0;
            }
        }

        // the routings must have run nodes, not only left them silent
        EXPECT_GT (copiedNodes, 100);
    }
}
