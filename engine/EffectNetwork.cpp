#include "VelunSynthAudioProcessor.h"
#include "BlockKernels.h"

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

namespace
{
    /** True where adding `source` at `gain` (held from last block) to a zeroed `target` would
        overwrite every sample the block covers: what beginNodeInput() takes as a first input.
    */
    bool firstInputOverwrites (const juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& source,
                               float gain, float previous, int numSamples) noexcept
    {
        return previous == gain && gain != 0.0f && numSamples > 0 && ! source.hasBeenCleared()
                && target.getNumChannels() == 2 && source.getNumChannels() >= 2;
    }

    /** The first input of a node whose buffer still holds last block's samples. Where adding
        the input to a zeroed buffer would overwrite what it covers (a held, non-zero gain from
        a source holding samples), it writes exactly that and returns true: the first channel
        is copied, as into a buffer marked clear, and the second added to zero, as into a
        buffer no longer marked so; beyond the block the buffer is zeroed. Otherwise it zeroes
        the buffer, for the ordinary mix to add to, and returns false. Either way the buffer is
        no longer stale. A buffer that is not stale is left alone (false).
    */
    bool beginNodeInput (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& source,
                         float gain, float previous, bool& isStale, int numSamples) noexcept
    {
        if (! isStale)
            return false;

        isStale = false;

        if (! firstInputOverwrites (target, source, gain, previous, numSamples))
        {
            target.clear();
            return false;
        }

        auto* first = target.getWritePointer (0);
        auto* second = target.getWritePointer (1);
        const auto* firstSource = source.getReadPointer (0);
        const auto* secondSource = source.getReadPointer (1);

        velun::blockKernels::copyScaled (first, firstSource, gain, numSamples);
        velun::blockKernels::addScaledToZero (second, secondSource, gain, numSamples);

        const auto rest = target.getNumSamples() - numSamples;
        juce::FloatVectorOperations::clear (first + numSamples, rest);
        juce::FloatVectorOperations::clear (second + numSamples, rest);
        return true;
    }

    /** beginNodeInput() where it overwrites, in the same pass checking that the source holds
        only finite samples: false when it does not, and then the target holds garbage.
    */
    bool beginNodeInputChecked (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& source,
                                float gain, int numSamples) noexcept
    {
        auto* first = target.getWritePointer (0);
        auto* second = target.getWritePointer (1);

        const bool isFirstFinite = velun::blockKernels::copyScaledChecked (first, source.getReadPointer (0), gain, numSamples);
        const bool isSecondFinite = velun::blockKernels::addScaledToZeroChecked (second, source.getReadPointer (1), gain, numSamples);

        const auto rest = target.getNumSamples() - numSamples;
        juce::FloatVectorOperations::clear (first + numSamples, rest);
        juce::FloatVectorOperations::clear (second + numSamples, rest);
        return isFirstFinite && isSecondFinite;
    }
}

void _velunSynthAudioProcessor::processEffectGraph (int node, bool outputIsChecked) noexcept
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
        bool isWritten = false;

        // The node's output is checked before its first connection reads it; where that
        // connection overwrites a stale buffer, the check rides along with the copy.
        if (! outputIsChecked)
        {
            outputIsChecked = true;
            auto& isStale = nodeBufferIsStale[(size_t) destination];

            if (isStale && firstInputOverwrites (target, source, gain, previous, currentBlockLength)
                 && source.getNumChannels() == 2)
            {
                isStale = false;
                isWritten = beginNodeInputChecked (target, source, gain, currentBlockLength);

                if (! isWritten)
                {
                    isStale = true;   // the garbage written goes as a stale buffer would
                    keepNodeOutputFinite (node);
                }
            }
            else
            {
                keepNodeOutputFinite (node);
            }
        }

        if (! isWritten
             && ! beginNodeInput (target, source, gain, previous, nodeBufferIsStale[(size_t) destination], currentBlockLength))
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                if (previous == gain)
                    target.addFrom (channel, 0, source, channel, 0, currentBlockLength, gain);
                else
                    target.addFromWithRamp (channel, 0, source.getReadPointer (channel), currentBlockLength,
                                            previous, gain);
            }
        }

        previousConnectionGains[index] = gain;

        if (--counts.pending == 0)
        {
            (this->*nodeProcessors[(size_t) destination])();
            processEffectGraph (destination, false);
        }
    }

    if (! outputIsChecked)
        keepNodeOutputFinite (node);
}

//==============================================================================
bool _velunSynthAudioProcessor::isFiniteBlock (const juce::AudioBuffer<float>& buffer, int numChannels,
                                               int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        if (! velun::blockKernels::allFinite (buffer.getReadPointer (channel), numSamples))
            return false;

    return true;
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
