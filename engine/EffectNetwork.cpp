#include "VelunSynthAudioProcessor.h"

// Routing evaluation: depth first from "In", destinations in increasing index order. A node
// runs once every counted input has been mixed into its buffer, so nodes on a cycle never run.

void _velunSynthAudioProcessor::rebuildRouting() noexcept
{
    for (int source = 0; source < numEffectNodes; ++source)
        for (int destination = 0; destination < numEffectNodes; ++destination)
            activeConnections[(size_t) source][(size_t) destination]
                = (int) connectionSwitchPointers[source * numEffectNodes + destination]->load();

    for (auto& counts : nodeInputCounts)
        counts = {};

    countEffectInputs (0);
    routingChanged = false;
}

void _velunSynthAudioProcessor::countEffectInputs (int node) noexcept
{
    for (int destination = 0; destination < numEffectNodes; ++destination)
    {
        if (activeConnections[(size_t) node][(size_t) destination] != 1)
            continue;

        // A node is expanded only on its first arrival, which ends the recursion on cycles.
        if (++nodeInputCounts[(size_t) destination].inputCount == 1)
            countEffectInputs (destination);
    }
}

void _velunSynthAudioProcessor::processEffectGraph (int node) noexcept
{
    auto& source = nodeBuffers[(size_t) node];

    for (int destination = 0; destination < numEffectNodes; ++destination)
    {
        if (activeConnections[(size_t) node][(size_t) destination] != 1)
            continue;

        const auto index = node * numEffectNodes + destination;
        auto& counts = nodeInputCounts[(size_t) destination];
        auto& target = nodeBuffers[(size_t) destination];
        const float gain = connectionGainPointers[index]->load() / (float) counts.inputCount;
        const float previous = previousConnectionGains[index];

        for (int channel = 0; channel < 2; ++channel)
        {
            if (previous == gain)
                target.addFrom (channel, 0, source, channel, 0, currentBlockLength, gain);
            else
                target.addFromWithRamp (channel, 0, source.getReadPointer (channel), currentBlockLength,
                                        previous, gain);
        }

        previousConnectionGains[index] = gain;

        if (--counts.pending == 0)
        {
            (this->*nodeProcessors[(size_t) destination])();
            processEffectGraph (destination);
        }
    }
}
