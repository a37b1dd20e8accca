#include "VelunSynthAudioProcessor.h"

#include <cmath>

// "Vibrato", "Tremola", "PitchShift" and "CombFilter": the nodes built on our own ring
// buffers and effect LFO banks.

namespace
{
    // the LFO values are worked out this many at a time, on the stack
    constexpr int lfoChunkLength = 64;

    /** Hands an effect LFO its rate, then its waveform: a new waveform therefore starts at the
        rate the previous one had and reaches the new rate from the next block on.
        Synced, the LFO runs one cycle per division of a four-beat bar.
    */
    void updateEffectLfo (EffectLFOBank& lfo, std::atomic<float>* const* values, int syncCode,
                          int divisionCode, int rateCode, int waveCode, double bpm) noexcept
    {
        auto rate = values[rateCode]->load();

        if (values[syncCode]->load() != 0.0f)
        {
            const auto index = juce::jlimit (0, (int) effectSyncDivisions.size() - 1,
                                             (int) values[divisionCode]->load());
            rate = (float) (bpm / (effectSyncDivisions[(size_t) index] * 240.0));
        }

        lfo.setFrequency (rate);
        lfo.setSelectedIndex ((int) values[waveCode]->load());
    }

    /** Where a tap `delay` samples behind ring position `position` reads: two neighbouring
        indices and the weight of the second.
    */
    struct RingTap
    {
        int index, nextIndex;
        float fraction;
    };

    RingTap tapBehind (int position, float delay, int length) noexcept
    {
        const auto ringLength = (float) length;

        // Subtracted at the unwrapped position, then wrapped once: past the ring's end the
        // fraction keeps the precision of that larger position.
        auto o = (float) position - delay;

        if (o >= ringLength)
            o -= ringLength;

        if (o < 0.0f)
            o += ringLength;

        if (o >= ringLength)   // a tiny negative o can round up to the length itself
            o -= ringLength;

        if (! (o >= 0.0f && o < ringLength))   // NaN, a delay beyond the ring, or a block longer than it
        {
            o = (float) (position % length) - delay;

            if (o < 0.0f)
                o += ringLength;

            if (! (o >= 0.0f && o < ringLength))
                o = 0.0f;
        }

        const auto index = juce::jlimit (0, length - 1, (int) o);
        return { index, index + 1 < length ? index + 1 : 0, o - (float) index };
    }

    /** The vibrato's read position for an unwrapped one more than a ring length away from the
        ring: fmod, then a negative result moved up a length; what is still outside reads 0.
    */
    float wrappedReadPosition (float unwrapped, int length) noexcept
    {
        auto p = std::fmod (unwrapped, (float) length);

        if (p < 0.0f)
            p += (float) length;

        if (! (p >= 0.0f && p < (float) length))
            p = 0.0f;

        return p;
    }

    /** Writes numSamples samples into a ring of `length` from position `start` on, wrapping:
        what a write per sample leaves, in runs split at the ring's end.
    */
    void copyIntoRing (float* ring, int length, int start, const float* source, int numSamples) noexcept
    {
        // only the last ring length of a longer block survives
        if (numSamples > length)
        {
            const auto skipped = numSamples - length;
            start = (int) (((juce::int64) start + skipped) % length);
            source += skipped;
            numSamples = length;
        }

        const auto firstRun = juce::jmin (numSamples, length - start);
        std::copy (source, source + firstRun, ring + start);
        std::copy (source + firstRun, source + numSamples, ring);
    }

    /** Reads numSamples samples of a ring of `length` from position `start` on, wrapping. */
    void copyFromRing (float* destination, const float* ring, int length, int start, int numSamples) noexcept
    {
        for (int done = 0; done < numSamples;)
        {
            const auto run = juce::jmin (numSamples - done, length - start);
            std::copy (ring + start, ring + start + run, destination + done);
            done += run;
            start = 0;
        }
    }

    float readTap (const std::vector<float>& ring, RingTap tap) noexcept
    {
        return (1.0f - tap.fraction) * ring[(size_t) tap.index] + tap.fraction * ring[(size_t) tap.nextIndex];
    }
}

//==============================================================================
void _velunSynthAudioProcessor::processVibrato() noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto length = vibratoLength;

    if (length <= 0 || (int) vibratoBuffers[0].size() < length || (int) vibratoBuffers[1].size() < length)
    {
        jassertfalse;   // prepareToPlay first
        return;
    }

    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::vibrato);

    vibratoLfo.setFrequency (effectParameterValues[EffectParam::vibratoLfoFreq]->load());
    vibratoLfo.setSelectedIndex ((int) effectParameterValues[EffectParam::vibratoLfoWave]->load());

    const auto width = effectParameterValues[EffectParam::vibratoWidth]->load();
    auto* left = nodeBuffer.getWritePointer (0);
    auto* right = nodeBuffer.getWritePointer (1);
    auto* leftRing = vibratoBuffers[0].data();
    auto* rightRing = vibratoBuffers[1].data();
    auto w = vibratoWriteIndex;
    float lfoValues[lfoChunkLength];
    float positions[lfoChunkLength];
    const auto ringLength = (float) length;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += lfoChunkLength)
    {
        const auto chunkLength = juce::jmin (lfoChunkLength, numSamples - chunkStart);
        vibratoLfo.processBlock (lfoValues, chunkLength);

        // the read positions of the chunk first: they depend on the LFO and the write index alone
        for (int k = 0, r = w; k < chunkLength; ++k)
        {
            // the read position lags the write position by d + 1 samples: 101 at rest
            const auto d = (float) (((double) lfoValues[k] * width + 1.0) * 100.0);
            const auto unwrapped = (float) r - d + (float) length - 1.0f;

            // Within one ring length past the end the subtraction is exact, so it equals fmod.
            positions[k] = unwrapped >= 0.0f && unwrapped < ringLength ? unwrapped
                         : unwrapped >= ringLength && unwrapped < 2.0f * ringLength ? unwrapped - ringLength
                         : wrappedReadPosition (unwrapped, length);

            if (++r >= length)
                r -= length;
        }

        for (int k = 0; k < chunkLength; ++k)
        {
            const auto i = chunkStart + k;
            leftRing[w] = left[i];
            rightRing[w] = right[i];

            // positions lie in [0, length): truncation is the floor there
            const auto p = positions[k];
            const auto index = (int) p;
            const auto next = index + 1 < length ? index + 1 : 0;
            const auto fraction = p - (float) index;

            left[i] = leftRing[index] + (leftRing[next] - leftRing[index]) * fraction;
            right[i] = rightRing[index] + (rightRing[next] - rightRing[index]) * fraction;

            if (++w >= length)
                w -= length;
        }
    }

    vibratoWriteIndex = w;
}

void _velunSynthAudioProcessor::processTremolo() noexcept
{
    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::tremolo);

    updateEffectLfo (tremoloLfo, effectParameterValues, EffectParam::tremoloSync,
                     EffectParam::tremoloFreqSync, EffectParam::tremoloFreq, EffectParam::tremoloWave, hostBpm);

    const auto depth = effectParameterValues[EffectParam::tremoloDepth]->load();
    auto* left = nodeBuffer.getWritePointer (0);
    auto* right = nodeBuffer.getWritePointer (1);

    float lfoValues[lfoChunkLength];

    for (int i = 0; i < numSamples; ++i)
    {
        if (i % lfoChunkLength == 0)
            tremoloLfo.processBlock (lfoValues, juce::jmin (lfoChunkLength, numSamples - i));

        const auto gain = lfoValues[i % lfoChunkLength] * depth + (1.0f - depth);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void _velunSynthAudioProcessor::processPitchShift() noexcept
{
    const auto length = pitchLength;

    if (pitchShiftState == nullptr || length <= 0)
    {
        jassertfalse;   // prepareToPlay first
        return;
    }

    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::pitchShift);
    const auto start = pitchWriteIndex;

    // The whole block goes into the rings first; the heads then rebuild the output from them.
    // A block longer than the ring overwrites its own start, as one sample at a time would.
    for (int channel = 0; channel < numChannels; ++channel)
        copyIntoRing (pitchBuffers[channel].data(), length, start, nodeBuffer.getReadPointer (channel), numSamples);

    pitchWriteIndex = (int) (((juce::int64) start + numSamples) % length);

    const auto value = effectParameterValues[EffectParam::pitchValue]->load();
    const auto isMusical = effectParameterValues[EffectParam::pitchMusicalSet]->load() != 0.0f;
    const auto octave = effectParameterValues[EffectParam::pitchMusicalOctave]->load();
    const auto fine = effectParameterValues[EffectParam::pitchMusicalFine]->load();
    const auto slide = effectParameterValues[EffectParam::pitchSlideValue]->load();

    const bool isUnshifted = isMusical ? (octave == 0.0f && fine == 0.0f) : value == 0.0f;

    if (slide == 0.0f && isUnshifted)
    {
        for (int channel = 0; channel < numChannels; ++channel)
            copyFromRing (nodeBuffer.getWritePointer (channel), pitchBuffers[channel].data(), length, start, numSamples);

        return;
    }

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (nodeBuffer.getWritePointer (channel), numSamples);

    // Shift in octaves; a musical fine value of 12 adds one octave.
    const auto shift = isMusical ? (float) (std::pow (semitoneRatio, (double) fine) - 1.0 + octave)
                                 : value;
    const auto ratio = std::pow (2.0, (double) shift);
    const auto increment = (float) ((1.0 - ratio) * 1000.0 / pitchWindowMs) / pitchShiftState->sampleRate;

    // Two heads half a sweep apart, each under a triangular window, so one is loud while the
    // other jumps back to the far end of its sweep.
    for (int head = 0; head < 2; ++head)
    {
        auto& headPhase = pitchShiftState->headPhase[head];

        for (int i = 0; i < numSamples; ++i)
        {
            double phase = 0.0;
            float gain = 0.0f;

            if (increment != 0.0f)
            {
                headPhase += increment;

                if (headPhase > 1.0)
                    headPhase -= 1.0;

                if (headPhase < 0.0)
                    headPhase += 1.0;

                phase = headPhase;
                gain = (float) (phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase));
            }

            const auto delay = (float) (phase * pitchSampleRate * pitchWindowMs / 1000.0);
            const auto tap = tapBehind (start + i, delay, length);

            for (int channel = 0; channel < numChannels; ++channel)
                nodeBuffer.getWritePointer (channel)[i] += readTap (pitchBuffers[channel], tap) * gain;
        }
    }
}

void _velunSynthAudioProcessor::processCombFilter() noexcept
{
    const auto length = combLength;

    if (length <= 0)
    {
        jassertfalse;   // prepareToPlay first
        return;
    }

    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::combFilter);

    updateEffectLfo (combFilterLfo, effectParameterValues, EffectParam::combFilterSync,
                     EffectParam::combFilterLfoFreqSync, EffectParam::combFilterLfoFreq,
                     EffectParam::combFilterLfoWave, hostBpm);

    // The whole block is written before anything is read.
    const auto start = combWriteIndex;

    for (int channel = 0; channel < numChannels; ++channel)
        copyIntoRing (combBuffers[channel].data(), length, start, nodeBuffer.getReadPointer (channel), numSamples);

    combWriteIndex = (int) (((juce::int64) start + numSamples) % length);

    const auto delayTarget = effectParameterValues[EffectParam::combFilterDelay]->load();

    if (combDelay.getTargetValue() != delayTarget)
        combDelay.setTargetValue (delayTarget);

    const auto depth = effectParameterValues[EffectParam::combFilterDepth]->load();

    auto* left = nodeBuffer.getWritePointer (0);
    auto* right = nodeBuffer.getWritePointer (1);
    const auto* leftRing = combBuffers[0].data();
    const auto* rightRing = combBuffers[1].data();
    auto current = start % length;
    float lfoValues[lfoChunkLength];

    float delays[lfoChunkLength];
    const auto ringLength = (float) length;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += lfoChunkLength)
    {
        const auto chunkLength = juce::jmin (lfoChunkLength, numSamples - chunkStart);
        combFilterLfo.processBlock (lfoValues, chunkLength);

        // the delay parameter counts in units of ten samples
        auto delayOf = [depth] (float lfo, float f)
        {
            return juce::jmax (0.0f, (float) (((double) lfo * (double) (depth * f) + (double) f) * 10.0));
        };

        if (combDelay.isSmoothing())
        {
            for (int k = 0; k < chunkLength; ++k)
                delays[k] = delayOf (lfoValues[k], combDelay.getNextValue());
        }
        else
        {
            const auto f = combDelay.getNextValue();

            for (int k = 0; k < chunkLength; ++k)
                delays[k] = delayOf (lfoValues[k], f);
        }

        for (int k = 0; k < chunkLength; ++k)
        {
            const auto i = chunkStart + k;
            const auto position = start + i;
            const auto o = (float) position - delays[k];

            // within the ring already, the tap needs no wrapping
            const auto tap = o >= 0.0f && o < ringLength ? RingTap { (int) o, (int) o + 1 < length ? (int) o + 1 : 0, o - (float) (int) o }
                                                         : tapBehind (position, delays[k], length);
            const auto weight = 1.0f - tap.fraction;

            // twice the input plus the delayed signal
            if (numChannels > 0)
                left[i] = left[i] + ((weight * leftRing[tap.index] + tap.fraction * leftRing[tap.nextIndex]) + leftRing[current]);

            if (numChannels > 1)
                right[i] = right[i] + ((weight * rightRing[tap.index] + tap.fraction * rightRing[tap.nextIndex]) + rightRing[current]);

            if (++current >= length)
                current = 0;
        }
    }
}
