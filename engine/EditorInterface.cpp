/*
 * Hands scope, spectrum and meter values out through atomics, and carries voice rebuilds and
 * routing changes into the processor. Routing writes are bracketed by a scoped guard, so that a
 * whole matrix counts as one change.
 */
#include "VelunSynthAudioProcessor.h"

void _velunSynthAudioProcessor::readScopeSnapshot (float* destination, int numSamples) const noexcept
{
    // A negative count copies nothing, and places in destination past the snapshot's size are left
    // untouched.
    const auto n = juce::jlimit (0, (int) scopeSnapshot.size(), numSamples);

    for (int k = 0; k < n; ++k)
        destination[k] = scopeSnapshot[(size_t) k].load (std::memory_order_relaxed);
}

bool _velunSynthAudioProcessor::takeSpectrumBlock (float* destination) noexcept
{
    if (! nextFFTBlockReady.load (std::memory_order_acquire))
        return false;

    std::copy (std::begin (fftData), std::end (fftData), destination);
    // Cleared only after the copy, so that the flag still marks the block as taken up while it is
    // being read.
    nextFFTBlockReady.store (false, std::memory_order_release);
    return true;
}

float _velunSynthAudioProcessor::getLevelMeterDb (int channel) const noexcept
{
    jassert (channel == 0 || channel == 1);
    return levelMeterValues[juce::jlimit (0, 1, channel)].load (std::memory_order_relaxed);
}

float _velunSynthAudioProcessor::decayClipLevel() noexcept
{
    const auto c = clipLevel.load (std::memory_order_relaxed);
    // The fall depends on how often this is called: from 1 it takes about 100 calls.
    const auto decayed = c <= 0.0f ? 0.0f : c - 0.01f;
    clipLevel.store (decayed, std::memory_order_relaxed);
    return decayed;
}

void _velunSynthAudioProcessor::rebuildVoicesForMonoSwitch()
{
    const juce::ScopedLock sl (voiceRebuildLock);

    // Before a sample rate and block size are known there is nothing to build voices for.
    if (preparedSampleRate > 0.0 && preparedBlockSize > 0)
        createVoices (preparedSampleRate, preparedBlockSize);
}

void _velunSynthAudioProcessor::writeConnectionSwitches (const std::array<std::array<int, numEffectNodes>, numEffectNodes>& matrix)
{
    // Must outlive both loops: its destructor announces the change once the last switch is
    // written.
    const ScopedRoutingWrite routingWrite (*this);

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            if (auto* parameter = valueTreeState.getParameter (connectionSwitchId (i, j)))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) matrix[(size_t) i][(size_t) j]));
}

//==============================================================================
_velunSynthAudioProcessor::ScopedRoutingWrite::ScopedRoutingWrite (_velunSynthAudioProcessor& processorToWrite) noexcept
    : processor (processorToWrite)
{
    // In progress first, then counted: a block that reads the switches while this write runs
    // sees one or the other and keeps its routing.
    ++processor.routingWritesInProgress;
    // This class only counts it up, so a write that begins and ends between two looks still shows.
    ++processor.routingWritesStarted;
}

_velunSynthAudioProcessor::ScopedRoutingWrite::~ScopedRoutingWrite() noexcept
{
    // Flagged before the count drops, so the change is already marked when the write stops being
    // in progress.
    processor.routingChanged = true;
    --processor.routingWritesInProgress;
}
