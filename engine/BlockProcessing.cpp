#include "VelunSynthAudioProcessor.h"

#include <cmath>

void _velunSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const ProgramChangeHandOff::ScopedProcessBlock processBlockScope { programChangeHandOff };
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();

    if (nodeBuffers.size() != effectCatalog.size() || numSamples > nodeBuffers.front().getNumSamples())
    {
        jassertfalse;   // the host must call prepareToPlay with at least this block size first
        buffer.clear();
        return;
    }
    currentBlockLength = numSamples;
    numChannelsInUse = juce::jmin (buffer.getNumChannels(), 2);

    if (routingChanged.load())
        rebuildRouting();

    keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);

    buffer.clear();
    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    if (auto* currentPlayHead = getPlayHead())
    {
        double bpm = 120.0;

        if (const auto position = currentPlayHead->getPosition())
            if (const auto hostTempo = position->getBpm())
                bpm = *hostTempo;

        if (bpm != 0.0)   // NaN counts as a tempo
        {
            hostBpm = bpm;
            rawParameters.tempoRate = ((float) bpm / 60.0f) * 0.25f;
        }
    }

    // After the voices, so the next block's voices see this block's values.
    auto advance = [numSamples] (auto& smoother, float target)
    {
        smoother.skip (numSamples);
        smoother.setTargetValue (target);
        return smoother.getNextValue();
    };

    for (int layer = 0; layer < 2; ++layer)
    {
        rawParameters.smoothedSync[layer] = advance (rawParameters.smoothers[layer],
                                                     rawParameters.oscillator[layer][4]->load());
        rawParameters.smoothedLevel[layer] = advance (rawParameters.smoothers[2 + layer],
                                                      rawParameters.oscillator[layer][0]->load());
    }

    rawParameters.smoothedRing = advance (rawParameters.smoothers[4], rawParameters.global[0]->load());

    // Effect network
    for (auto& nodeBuffer : nodeBuffers)
        if (! nodeBuffer.hasBeenCleared())
            nodeBuffer.clear();

    auto& inNode = nodeBuffers.front();
    auto& outNode = nodeBuffers.back();

    for (int channel = 0; channel < numChannelsInUse; ++channel)
        inNode.copyFrom (channel, 0, buffer, channel, 0, numSamples);

    buffer.clear();

    for (auto& counts : nodeInputCounts)
        counts.pending = counts.inputCount;

    processEffectGraph (0);

    // Dry/effect mix and master volume, each ramped from the previous block's value.
    const float mix = effectParameterValues[EffectParam::effectDryWet]->load();
    const float previousMix = previousEffectMix;

    for (int channel = 0; channel < numChannelsInUse; ++channel)
        buffer.copyFromWithRamp (channel, 0, outNode.getReadPointer (channel), numSamples, previousMix, mix);

    for (int channel = 0; channel < numChannelsInUse; ++channel)
        buffer.addFromWithRamp (channel, 0, inNode.getReadPointer (channel), numSamples, 1.0f - previousMix, 1.0f - mix);

    auto* masterVolume = rawParameters.global[4];
    buffer.applyGainRamp (0, numSamples, previousMasterVolume, masterVolume->load());

    float largestOvershoot = clipLevel.load (std::memory_order_relaxed);

    for (int channel = 0; channel < numChannelsInUse; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
        {
            const double s = samples[i];

            if (s < -1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (-1.0 - s));
                samples[i] = -1.0f;
            }
            else if (s > 1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (s - 1.0));
                samples[i] = 1.0f;
            }
        }
    }

    if (largestOvershoot > clipLevel.load (std::memory_order_relaxed))
        clipLevel.store (largestOvershoot, std::memory_order_relaxed);

    previousMasterVolume = masterVolume->load();

    // Visualiser feeds, from output channel 0.
    if (buffer.getNumChannels() > 0)
    {
        const auto* channelZero = buffer.getReadPointer (0);
        auto* ring = scopeRingBuffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
        {
            if (scopeWriteIndex == 1023)
                scopeSnapshot.makeCopyOf (scopeRingBuffer, true);

            scopeWriteIndex = (scopeWriteIndex + 1) % 1024;
            ring[scopeWriteIndex] = channelZero[i] * 3.0f;
        }

        for (int i = 0; i < numSamples; ++i)
            pushNextSampleIntoFifo (channelZero[i]);
    }

    previousEffectMix = effectParameterValues[EffectParam::effectDryWet]->load();

    for (int channel = 0; channel < numChannelsInUse; ++channel)
    {
        auto& meter = levelMeters[channel];
        meter.skip (numSamples);

        float level = -100.0f;

        if (currentBlockLength > 0 && channel < buffer.getNumChannels() && ! buffer.hasBeenCleared())
        {
            const auto* samples = buffer.getReadPointer (channel);
            double sumOfSquares = 0.0;

            for (int i = 0; i < currentBlockLength; ++i)
                sumOfSquares += (double) samples[i] * (double) samples[i];

            const auto rms = (float) std::sqrt (sumOfSquares / currentBlockLength);
            level = rms > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (rms)) : -100.0f;
        }

        if (level < meter.getCurrentValue())
            meter.setTargetValue (level);
        else
            meter.setCurrentAndTargetValue (level);

        levelMeterValues[channel].store (meter.getCurrentValue(), std::memory_order_relaxed);
    }
}

void _velunSynthAudioProcessor::pushNextSampleIntoFifo (float sample) noexcept
{
    if (spectrumFifoIndex == 1024)
    {
        if (! nextFFTBlockReady.load (std::memory_order_acquire))
        {
            std::fill (std::begin (fftData), std::end (fftData), 0.0f);
            std::copy (std::begin (spectrumFifo), std::end (spectrumFifo), std::begin (fftData));
            nextFFTBlockReady.store (true, std::memory_order_release);
        }

        spectrumFifoIndex = 0;
    }

    spectrumFifo[spectrumFifoIndex++] = sample;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new _velunSynthAudioProcessor();
}
