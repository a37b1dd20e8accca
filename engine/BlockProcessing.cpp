#include "VelunSynthAudioProcessor.h"
#include "BlockKernels.h"
#include "EffectLanes.h"

#include <cmath>

namespace
{
    /** The sum of the squares of numSamples samples, in double, added in order. */
    double sumSquares (const float* samples, int numSamples) noexcept
    {
        double sum = 0.0;

        for (int i = 0; i < numSamples; ++i)
            sum += (double) samples[i] * (double) samples[i];

        return sum;
    }

    /** sumSquares() of two channels at once: each sum gets exactly its own additions. */
    void sumSquaresOfPair (const float* left, const float* right, int numSamples, double (&sums)[2]) noexcept
    {
       #if VELUN_EFFECT_LANES_SSE2
        auto sum = _mm_setzero_pd();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto pair = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));
            sum = _mm_add_pd (sum, _mm_mul_pd (pair, pair));
        }

        _mm_storeu_pd (sums, sum);
       #else
        sums[0] = sumSquares (left, numSamples);
        sums[1] = sumSquares (right, numSamples);
       #endif
    }

   #if VELUN_EFFECT_LANES_SSE2
    /** The hard clip of two channels at +-1 and then sumSquaresOfPair() of what it leaves, in one
        pass: largestOvershoot rises to the largest amount a sample lay beyond +-1.
    */
    void clipAndSumSquaresOfPair (float* left, float* right, int numSamples, float& largestOvershoot,
                                  double (&sums)[2]) noexcept
    {
        auto clip = [&largestOvershoot] (float& sample)
        {
            const double s = sample;

            if (s < -1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (-1.0 - s));
                sample = -1.0f;
            }
            else if (s > 1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (s - 1.0));
                sample = 1.0f;
            }
        };

        const auto top = _mm_set1_ps (1.0f), bottom = _mm_set1_ps (-1.0f);
        auto sum = _mm_setzero_pd();
        int i = 0;

        for (; i + 4 <= numSamples; i += 4)
        {
            auto l = _mm_loadu_ps (left + i);
            auto r = _mm_loadu_ps (right + i);
            const auto outside = _mm_or_ps (_mm_or_ps (_mm_cmplt_ps (l, bottom), _mm_cmpgt_ps (l, top)),
                                            _mm_or_ps (_mm_cmplt_ps (r, bottom), _mm_cmpgt_ps (r, top)));

            if (_mm_movemask_ps (outside) != 0)
            {
                for (int k = i; k < i + 4; ++k)
                {
                    clip (left[k]);
                    clip (right[k]);
                }

                l = _mm_loadu_ps (left + i);
                r = _mm_loadu_ps (right + i);
            }

            // the pairs (left, right) in sample order, each square added on its own
            const auto low = _mm_unpacklo_ps (l, r), high = _mm_unpackhi_ps (l, r);
            const auto p0 = _mm_cvtps_pd (low), p1 = _mm_cvtps_pd (_mm_movehl_ps (low, low));
            const auto p2 = _mm_cvtps_pd (high), p3 = _mm_cvtps_pd (_mm_movehl_ps (high, high));
            sum = _mm_add_pd (sum, _mm_mul_pd (p0, p0));
            sum = _mm_add_pd (sum, _mm_mul_pd (p1, p1));
            sum = _mm_add_pd (sum, _mm_mul_pd (p2, p2));
            sum = _mm_add_pd (sum, _mm_mul_pd (p3, p3));
        }

        for (; i < numSamples; ++i)
        {
            clip (left[i]);
            clip (right[i]);
            const auto pair = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));
            sum = _mm_add_pd (sum, _mm_mul_pd (pair, pair));
        }

        _mm_storeu_pd (sums, sum);
    }
   #endif
}

void _velunSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const ProgramChangeHandOff::ScopedProcessBlock processBlockScope { programChangeHandOff };
    juce::ScopedNoDenormals noDenormals;

    if (! beginBlock (buffer))
        return;

    updateRouting();
    renderVoices (buffer, midiMessages);
    updateTempo();
    advanceSmoothers();
    runEffectNetwork (buffer);
    finishBlock (buffer);
}

//==============================================================================
bool _velunSynthAudioProcessor::beginBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (nodeBuffers.size() != effectCatalog.size() || numSamples > nodeBuffers.front().getNumSamples())
    {
        jassertfalse;   // the host must call prepareToPlay with at least this block size first
        buffer.clear();
        return false;
    }

    currentBlockLength = numSamples;
    numChannelsInUse = juce::jmin (buffer.getNumChannels(), 2);
    return true;
}

void _velunSynthAudioProcessor::renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept
{
    keyboardState.processNextMidiBuffer (midiMessages, 0, currentBlockLength, true);

    buffer.clear();
    synth.renderNextBlock (buffer, midiMessages, 0, currentBlockLength);
}

void _velunSynthAudioProcessor::updateTempo() noexcept
{
    auto* currentPlayHead = getPlayHead();

    if (currentPlayHead == nullptr)
        return;

    double bpm = 120.0;

    if (const auto position = currentPlayHead->getPosition())
        if (const auto hostTempo = position->getBpm())
            bpm = *hostTempo;

    // A synced LFO's phase steps by its rate per sample and wraps by whole cycles: a rate
    // billions of cycles per sample never wraps and stalls the audio thread. No host plays
    // near this limit.
    constexpr double maximumTempo = 100000.0;

    if (! std::isnan (bpm))
        bpm = juce::jlimit (-maximumTempo, maximumTempo, bpm);

    if (bpm != 0.0)   // NaN counts as a tempo
    {
        hostBpm = bpm;
        rawParameters.tempoRate = ((float) bpm / 60.0f) * 0.25f;
    }
}

void _velunSynthAudioProcessor::advanceSmoothers() noexcept
{
    auto& raw = rawParameters;

    const auto advance = [numSamples = currentBlockLength] (auto& smoother, float target)
    {
        smoother.skip (numSamples);
        smoother.setTargetValue (target);
        return smoother.getNextValue();
    };

    for (int layer = 0; layer < 2; ++layer)
    {
        const auto& oscillator = raw.oscillator[layer];
        raw.smoothedSync[layer] = advance (raw.smoothers[RawParameterTable::syncSmoother (layer)],
                                           oscillator[OscillatorRow::syncRatio]->load());
        raw.smoothedLevel[layer] = advance (raw.smoothers[RawParameterTable::levelSmoother (layer)],
                                            oscillator[OscillatorRow::level]->load());
    }

    raw.smoothedRing = advance (raw.smoothers[RawParameterTable::ringSmoother], raw.global[GlobalRow::ring]->load());
}

void _velunSynthAudioProcessor::runEffectNetwork (juce::AudioBuffer<float>& buffer) noexcept
{
    // A buffer written last block is zeroed when it is first fed, unless that first input
    // overwrites it as it would overwrite a zeroed one; see beginNodeInput().
    jassert (nodeBuffers.size() <= nodeBufferIsStale.size());

    for (size_t node = 0; node < nodeBuffers.size(); ++node)
        nodeBufferIsStale[node] = ! nodeBuffers[node].hasBeenCleared();

    auto& inNode = nodeBuffers[EffectNode::in];
    const auto numSamples = currentBlockLength;

    // Into a zeroed buffer both channels would be copied as they are, the rest left at zero.
    if (nodeBufferIsStale[EffectNode::in] && numChannelsInUse == inNode.getNumChannels()
         && numSamples > 0 && ! buffer.hasBeenCleared())
    {
        for (int channel = 0; channel < numChannelsInUse; ++channel)
        {
            auto* destination = inNode.getWritePointer (channel);
            juce::FloatVectorOperations::copy (destination, buffer.getReadPointer (channel), numSamples);
            juce::FloatVectorOperations::clear (destination + numSamples, inNode.getNumSamples() - numSamples);
        }
    }
    else
    {
        if (nodeBufferIsStale[EffectNode::in])
            inNode.clear();

        for (int channel = 0; channel < numChannelsInUse; ++channel)
            inNode.copyFrom (channel, 0, buffer, channel, 0, numSamples);
    }

    nodeBufferIsStale[EffectNode::in] = false;
    buffer.clear();

    for (auto& counts : nodeInputCounts)
        counts.pending = counts.inputCount;

    // a voice that went non-finite must not reach the network nor the dry path: "In" is checked
    // as any node's output is, before its first connection reads it
    processEffectGraph (EffectNode::in, false);

    // the nodes no input reached this block hold silence, as they would have from the start
    for (size_t node = 0; node < nodeBuffers.size(); ++node)
    {
        if (nodeBufferIsStale[node])
        {
            nodeBuffers[node].clear();
            nodeBufferIsStale[node] = false;
        }
    }
}

void _velunSynthAudioProcessor::finishBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    double sumsOfSquares[2] {};

    if (mixAndClipHeld (buffer, sumsOfSquares))
    {
        feedVisualisers (buffer);
        setMeterLevels (buffer, sumsOfSquares);
        return;
    }

    mixAndClip (buffer);
    feedVisualisers (buffer);
    updateMeters (buffer);
}

bool _velunSynthAudioProcessor::mixAndClipHeld (juce::AudioBuffer<float>& buffer, double (&sumsOfSquares)[2]) noexcept
{
   #if VELUN_EFFECT_LANES_SSE2
    const auto numSamples = currentBlockLength;
    auto* effectMix = effectParameterValues[EffectParam::effectDryWet];
    auto* masterVolume = rawParameters.global[GlobalRow::masterVolume];
    const float mix = effectMix->load();
    const float volume = masterVolume->load();

    // Held gains, two channels and nothing else in the buffer. A gain of 1 scales as the
    // framework's copy leaves it, but for the payload of a NaN, which silences the block either
    // way; a dry gain of 0 adds nothing, where a product would turn -0 into +0. Left out: a
    // master volume of 0, which clears where a product would keep -0, and a fully dry mix,
    // whose first channel is copied and second added to zero.
    if (! (numChannelsInUse == 2 && buffer.getNumChannels() == 2 && numSamples > 0
            && mix == previousEffectMix && volume == previousMasterVolume && volume != 0.0f && mix != 0.0f))
        return false;

    const auto& inNode = nodeBuffers[EffectNode::in];
    const auto& outNode = nodeBuffers[EffectNode::out];
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    const auto mixChannel = [&] (float* destination, int channel)
    {
        const auto* wet = outNode.getReadPointer (channel);
        const auto* dry = inNode.getReadPointer (channel);

        if (1.0f - mix == 0.0f)
            return velun::blockKernels::mixScaled (destination, wet, nullptr, mix, 0.0f, volume, numSamples);

        return velun::blockKernels::mixScaled (destination, wet, dry, mix, 1.0f - mix, volume, numSamples);
    };

    const bool leftIsFinite = mixChannel (left, 0);
    const bool rightIsFinite = mixChannel (right, 1);

    if (! (leftIsFinite && rightIsFinite))
    {
        buffer.clear (0, 0, numSamples);
        buffer.clear (1, 0, numSamples);
    }

    float largestOvershoot = clipLevel.load (std::memory_order_relaxed);
    clipAndSumSquaresOfPair (left, right, numSamples, largestOvershoot, sumsOfSquares);

    if (largestOvershoot > clipLevel.load (std::memory_order_relaxed))
        clipLevel.store (largestOvershoot, std::memory_order_relaxed);

    previousMasterVolume = masterVolume->load();
    previousEffectMix = effectMix->load();
    return true;
   #else
    juce::ignoreUnused (buffer, sumsOfSquares);
    return false;
   #endif
}

void _velunSynthAudioProcessor::mixAndClip (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = currentBlockLength;
    const auto& inNode = nodeBuffers[EffectNode::in];
    const auto& outNode = nodeBuffers[EffectNode::out];
    auto* effectMix = effectParameterValues[EffectParam::effectDryWet];
    auto* masterVolume = rawParameters.global[GlobalRow::masterVolume];

    // Dry/effect mix and master volume, each ramped from the previous block's value.
    const float mix = effectMix->load();
    const float previousMix = previousEffectMix;

    for (int channel = 0; channel < numChannelsInUse; ++channel)
        buffer.copyFromWithRamp (channel, 0, outNode.getReadPointer (channel), numSamples, previousMix, mix);

    for (int channel = 0; channel < numChannelsInUse; ++channel)
        buffer.addFromWithRamp (channel, 0, inNode.getReadPointer (channel), numSamples, 1.0f - previousMix, 1.0f - mix);

    buffer.applyGainRamp (0, numSamples, previousMasterVolume, masterVolume->load());

    // The clip below lets a NaN through: whatever non-finite still got here silences the block.
    if (! isFiniteBlock (buffer, numChannelsInUse, numSamples))
        for (int channel = 0; channel < numChannelsInUse; ++channel)
            buffer.clear (channel, 0, numSamples);

    float largestOvershoot = clipLevel.load (std::memory_order_relaxed);

    for (int channel = 0; channel < numChannelsInUse; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        int i = 0;

        auto clip = [&] (int index)
        {
            const double s = samples[index];

            if (s < -1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (-1.0 - s));
                samples[index] = -1.0f;
            }
            else if (s > 1.0)
            {
                largestOvershoot = juce::jmax (largestOvershoot, (float) (s - 1.0));
                samples[index] = 1.0f;
            }
        };

       #if VELUN_EFFECT_LANES_SSE2
        // Most groups of four lie within +-1 (a float compares with 1 as its double does) and
        // need nothing; the others are clipped one by one.
        const auto top = _mm_set1_ps (1.0f), bottom = _mm_set1_ps (-1.0f);

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto x = _mm_loadu_ps (samples + i);

            if (_mm_movemask_ps (_mm_or_ps (_mm_cmplt_ps (x, bottom), _mm_cmpgt_ps (x, top))) != 0)
                for (int k = i; k < i + 4; ++k)
                    clip (k);
        }
       #endif

        for (; i < numSamples; ++i)
            clip (i);
    }

    if (largestOvershoot > clipLevel.load (std::memory_order_relaxed))
        clipLevel.store (largestOvershoot, std::memory_order_relaxed);

    // read again: a change during the block ramps from where the host left it
    previousMasterVolume = masterVolume->load();
    previousEffectMix = effectMix->load();
}

void _velunSynthAudioProcessor::feedVisualisers (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.getNumChannels() == 0)
        return;

    const auto* channelZero = buffer.getReadPointer (0);
    auto* ring = scopeRingBuffer.getWritePointer (0);
    const auto numSamples = currentBlockLength;

    // The scope's ring takes samples after its write index; a snapshot of the whole ring is
    // taken each time the index is about to wrap, before the next sample goes in.
    constexpr int lastScopeIndex = 1023;
    jassert (scopeWriteIndex >= 0 && scopeWriteIndex <= lastScopeIndex);
    scopeWriteIndex = juce::jlimit (0, lastScopeIndex, scopeWriteIndex);

    for (int i = 0; i < numSamples;)
    {
        if (scopeWriteIndex == lastScopeIndex)
        {
            for (size_t k = 0; k < scopeSnapshot.size(); ++k)
                scopeSnapshot[k].store (ring[k], std::memory_order_relaxed);

            scopeWriteIndex = 0;
            ring[0] = channelZero[i++] * 3.0f;
            continue;
        }

        const auto run = juce::jmin (numSamples - i, lastScopeIndex - scopeWriteIndex);
        auto* destination = ring + scopeWriteIndex + 1;

        for (int k = 0; k < run; ++k)
            destination[k] = channelZero[i + k] * 3.0f;

        scopeWriteIndex += run;
        i += run;
    }

    // the spectrum's FIFO in runs up to its end; a full FIFO is handed on when the next sample comes
    const int fifoLength = (int) std::size (spectrumFifo);

    for (int i = 0; i < numSamples;)
    {
        if (spectrumFifoIndex >= fifoLength)
        {
            pushNextSampleIntoFifo (channelZero[i++]);
            continue;
        }

        const auto run = juce::jmin (numSamples - i, fifoLength - spectrumFifoIndex);
        std::copy (channelZero + i, channelZero + i + run, spectrumFifo + spectrumFifoIndex);
        spectrumFifoIndex += run;
        i += run;
    }
}

void _velunSynthAudioProcessor::updateMeters (const juce::AudioBuffer<float>& buffer) noexcept
{
    const bool isMeasured = currentBlockLength > 0 && ! buffer.hasBeenCleared();
    double sumsOfSquares[2] {};

    // Each channel's running sum in its own order; two channels side by side keep both in flight.
    if (isMeasured && numChannelsInUse == 2 && buffer.getNumChannels() >= 2)
        sumSquaresOfPair (buffer.getReadPointer (0), buffer.getReadPointer (1), currentBlockLength, sumsOfSquares);
    else if (isMeasured && numChannelsInUse >= 1 && buffer.getNumChannels() >= 1)
        for (int channel = 0; channel < juce::jmin (2, numChannelsInUse, buffer.getNumChannels()); ++channel)
            sumsOfSquares[channel] = sumSquares (buffer.getReadPointer (channel), currentBlockLength);

    setMeterLevels (buffer, sumsOfSquares);
}

void _velunSynthAudioProcessor::setMeterLevels (const juce::AudioBuffer<float>& buffer, const double (&sumsOfSquares)[2]) noexcept
{
    const bool isMeasured = currentBlockLength > 0 && ! buffer.hasBeenCleared();

    for (int channel = 0; channel < numChannelsInUse; ++channel)
    {
        auto& meter = levelMeters[channel];
        meter.skip (currentBlockLength);

        float level = -100.0f;

        if (isMeasured && channel < buffer.getNumChannels())
        {
            const auto rms = (float) std::sqrt (sumsOfSquares[channel] / currentBlockLength);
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
