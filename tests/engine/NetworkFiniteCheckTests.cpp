#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

// A node's output is checked for non-finite samples before its first connection reads it; where
// that connection overwrites a stale buffer, the check is made in the same pass as the copy.
// Whatever the routing, gains, input and wherever a node goes bad, every node buffer must end
// the block with the bits, and the cleared mark, the plain path gives: every buffer zeroed
// before the block, each output checked on its own pass.

using namespace TestHelpers;

namespace
{
    constexpr int longest = 4096;

    /** Stand-in nodes that scale their buffer by a factor of their own and may plant one
        non-finite sample in it, so that the routing alone decides what reaches each node.
    */
    class PoisoningProcessor  : public _velunSynthAudioProcessor
    {
    public:
        PoisoningProcessor()
        {
            const auto runners = tableOf (std::make_integer_sequence<int, numEffectNodes> {});

            for (int node = EffectNode::reverb; node <= EffectNode::out; ++node)
                inside.nodeProcessors()[(size_t) node] = static_cast<nodeProcessFunction> (runners[(size_t) node]);
        }

        void evaluate (const juce::AudioBuffer<float>& input, bool zeroFirst)
        {
            juce::AudioBuffer<float> buffer (input);

            if (zeroFirst)
                for (auto& nodeBuffer : inside.nodeBuffers())
                    nodeBuffer.clear();

            ASSERT_TRUE (inside.beginBlock (buffer));
            inside.updateRouting();

            ScopedAllocationCounter allocations;
            inside.runEffectNetwork (buffer);
            EXPECT_EQ (allocations.getCount(), 0);
        }

        struct Poison
        {
            int channel = -1;   // none
            int index = 0;
            float value = 0.0f;
        };

        float factors[numEffectNodes] {};
        Poison poisons[numEffectNodes] {};
        bool hasRun[numEffectNodes] {};
        ProcessorTestAccess inside { *this };

    private:
        template <int node>
        void run()
        {
            hasRun[node] = true;
            auto& buffer = inside.nodeBuffers()[(size_t) node];
            const auto length = inside.currentBlockLength();

            if (factors[node] != 0.0f)
                buffer.applyGain (0, length, factors[node]);

            const auto& poison = poisons[node];

            if (poison.channel >= 0 && poison.index < length)
                buffer.setSample (poison.channel, poison.index, poison.value);
        }

        template <int... nodes>
        static std::array<void (PoisoningProcessor::*)(), sizeof... (nodes)> tableOf (std::integer_sequence<int, nodes...>)
        {
            return { &PoisoningProcessor::run<nodes>... };
        }
    };

    std::uint32_t bitsOf (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    TEST (NetworkFiniteCheck, CheckingWithTheCopyLeavesWhatCheckingOnItsOwnPassLeaves)
    {
        const int lengths[] = { 1, 2, 7, 8, 9, 15, 16, 17, 33, 64, 100, 512, 1023, 4096 };
        const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity() };

        PoisoningProcessor checkedWithCopy, checkedAlone;

        for (auto* p : { &checkedWithCopy, &checkedAlone })
        {
            p->prepareToPlay (48000.0, longest);
            clearRouting (*p);
        }

        juce::Random random (41);
        int poisonedRuns = 0;

        for (int block = 0; block < 400; ++block)
        {
            // a new routing now and then, mostly chains so that copies overwrite; gains held or moving
            if (block % 5 == 0)
            {
                const auto isChain = random.nextBool();

                for (int source = 0; source < numEffectNodes - 1; ++source)
                {
                    for (int destination = 1; destination < numEffectNodes; ++destination)
                    {
                        const auto isOn = source != destination
                                           && (isChain ? destination == source + 1 || random.nextInt (12) == 0
                                                       : random.nextInt (4) == 0);
                        const auto pick = random.nextInt (5);
                        const auto gain = pick <= 1 ? 1.0f : pick == 2 ? 0.0f : pick == 3 ? -0.5f : 0.01f + 2.0f * random.nextFloat();

                        for (auto* p : { &checkedWithCopy, &checkedAlone })
                        {
                            setParameter (*p, connectionSwitchId (source, destination), isOn ? 1.0f : 0.0f);
                            p->valueTreeState.getRawParameterValue (connectionGainId (source, destination))->store (gain);
                        }
                    }
                }

                for (auto* p : { &checkedWithCopy, &checkedAlone })
                    p->routingChanged = true;
            }

            const auto length = random.nextInt (4) == 0 ? 1 + random.nextInt (longest)
                                                        : lengths[(size_t) random.nextInt ((int) std::size (lengths))];

            for (int node = 0; node < numEffectNodes; ++node)
            {
                const auto pick = random.nextInt (4);
                const auto factor = pick == 0 ? 0.0f : pick == 1 ? -1.0f : 0.5f + random.nextFloat();

                // a node goes bad now and then, in the vector body or the tail of either channel
                PoisoningProcessor::Poison poison;

                if (random.nextInt (6) == 0)
                    poison = { random.nextInt (2), random.nextInt (length),
                               badValues[(size_t) random.nextInt ((int) std::size (badValues))] };

                for (auto* p : { &checkedWithCopy, &checkedAlone })
                {
                    p->factors[node] = factor;
                    p->poisons[node] = poison;
                }
            }

            juce::AudioBuffer<float> input (2, length);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    input.setSample (channel, i, random.nextInt (5) == 0 ? -0.0f : random.nextInt (7) == 0 ? 0.0f : random.nextFloat() - 0.5f);

            // now and then a non-finite voice sum, which "In" must stop
            if (random.nextInt (15) == 0)
                input.setSample (random.nextInt (2), random.nextInt (length), badValues[(size_t) random.nextInt (3)]);

            for (auto* p : { &checkedWithCopy, &checkedAlone })
                std::fill (std::begin (p->hasRun), std::end (p->hasRun), false);

            checkedWithCopy.evaluate (input, false);
            checkedAlone.evaluate (input, true);

            for (int node = 0; node < numEffectNodes; ++node)
            {
                const auto& expected = checkedAlone.inside.nodeBuffers()[(size_t) node];
                const auto& actual = checkedWithCopy.inside.nodeBuffers()[(size_t) node];

                ASSERT_EQ (checkedAlone.hasRun[node], checkedWithCopy.hasRun[node]) << "block " << block << ", node " << node;
                ASSERT_EQ (expected.hasBeenCleared(), actual.hasBeenCleared()) << "block " << block << ", node " << node;

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        ASSERT_EQ (bitsOf (expected.getSample (channel, i)), bitsOf (actual.getSample (channel, i)))
                            << "block " << block << ", length " << length << ", node " << node << ", channel " << channel << ", sample " << i;

                poisonedRuns += checkedAlone.hasRun[node] && checkedAlone.poisons[node].channel >= 0 ? 1 : 0;
            }
        }

        // bad nodes must have run, not only been planned
        EXPECT_GT (poisonedRuns, 50);
    }
}
