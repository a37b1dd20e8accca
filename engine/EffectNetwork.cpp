#include "VelunSynthAudioProcessor.h"

// Routing evaluation: depth first from "In", destinations in increasing index order. A node
// runs once every counted input has been mixed into its buffer, so nodes on a cycle never run.

void _velunSynthAudioProcessor::updateRouting() noexcept
{
    // Taken first, so that a write ending while this block reads is announced again.
    const bool isAnnounced = routingChanged.exchange (false);

    if (! readCompleteSwitches())
    {
        if (isAnnounced)
            routingChanged = true;   // the write under way announces itself again when it ends

        return;
    }

    const auto isActive = [this] (const SwitchMatrix& switches)
    {
        for (int source = 0; source < numEffectNodes; ++source)
            for (int destination = 0; destination < numEffectNodes; ++destination)
                if (switches[(size_t) source][(size_t) destination]
                      != activeConnections[(size_t) source][(size_t) destination])
                    return false;

        return true;
    };

    if (isAnnounced)
    {
        rebuildRouting();
        return;
    }

    // A switch changed without a bracketed write (host automation, a host setting parameters one
    // by one) is taken once it has held from one block to the next, so that a host still busy
    // writing the matrix is not followed halfway.
    if (isActive (readSwitches))
    {
        hasCandidateSwitches = false;
        return;
    }

    if (hasCandidateSwitches && candidateSwitches == readSwitches)
    {
        rebuildRouting();
        return;
    }

    candidateSwitches = readSwitches;
    hasCandidateSwitches = true;
}

bool _velunSynthAudioProcessor::readCompleteSwitches() noexcept
{
    const auto writesBefore = routingWritesStarted.load();

    if (routingWritesInProgress.load() > 0)
        return false;

    for (int source = 0; source < numEffectNodes; ++source)
        for (int destination = 0; destination < numEffectNodes; ++destination)
            readSwitches[(size_t) source][(size_t) destination]
                = (int) connectionSwitchPointers[source * numEffectNodes + destination]->load();

    // A write that began while the switches were read may have left some of them behind.
    return routingWritesStarted.load() == writesBefore && routingWritesInProgress.load() == 0;
}

void _velunSynthAudioProcessor::rebuildRouting() noexcept
{
    for (int source = 0; source < numEffectNodes; ++source)
        for (int destination = 0; destination < numEffectNodes; ++destination)
            activeConnections[(size_t) source][(size_t) destination] = readSwitches[(size_t) source][(size_t) destination];

    for (auto& counts : nodeInputCounts)
        counts = {};

    countEffectInputs (EffectNode::in);
    hasCandidateSwitches = false;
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
            keepNodeOutputFinite (destination);
            processEffectGraph (destination);
        }
    }
}

//==============================================================================
bool _velunSynthAudioProcessor::isFiniteBlock (const juce::AudioBuffer<float>& buffer, int numChannels,
                                               int numSamples) noexcept
{
    // x - x is 0 for a finite x and NaN otherwise. Eight separate sums leave the compiler free
    // to vectorise, which one running sum would not: it may not reorder float additions.
    constexpr int lanes = 8;
    float sums[lanes] {};
    float tail = 0.0f;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        int i = 0;

        for (; i + lanes <= numSamples; i += lanes)
            for (int k = 0; k < lanes; ++k)
                sums[k] += samples[i + k] - samples[i + k];

        for (; i < numSamples; ++i)
            tail += samples[i] - samples[i];
    }

    for (const auto sum : sums)
        tail += sum;

    return tail == 0.0f;
}

bool _velunSynthAudioProcessor::keepNodeOutputFinite (int node) noexcept
{
    auto& buffer = nodeBuffers[(size_t) node];

    if (isFiniteBlock (buffer, buffer.getNumChannels(), currentBlockLength))
        return true;

    buffer.clear();
    resetEffectNode (node);
    return false;
}
