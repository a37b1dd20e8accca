#include "VelunSynthAudioProcessor.h"
#include "EffectLanes.h"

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

    /** Read taps of a chunk, side by side: indices, next indices and fractions. */
    struct ChunkTaps
    {
        int index[lfoChunkLength];
        int nextIndex[lfoChunkLength];
        float fraction[lfoChunkLength];

        void set (int k, RingTap tap) noexcept
        {
            index[k] = tap.index;
            nextIndex[k] = tap.nextIndex;
            fraction[k] = tap.fraction;
        }
    };

    /** The tap of a position already known to lie in [0, length). */
    RingTap tapAt (float position, int length) noexcept
    {
        // truncation is the floor there, and the index needs no limiting
        const auto index = (int) position;
        return { index, index + 1 < length ? index + 1 : 0, position - (float) index };
    }

    /** The vibrato's read position for a sample written at ring index w with LFO value lfo:
        d + 1 samples behind w, wrapped into the ring; outside it, 0.
    */
    float vibratoReadPosition (float lfo, double width, int w, int length) noexcept
    {
        // the read position lags the write position by d + 1 samples: 101 at rest
        const auto d = (float) (((double) lfo * width + 1.0) * 100.0);
        const auto unwrapped = (float) w - d + (float) length - 1.0f;
        const auto ringLength = (float) length;

        // Within one ring length past the end the subtraction is exact, so it equals fmod.
        if (unwrapped >= 0.0f && unwrapped < ringLength)
            return unwrapped;

        if (unwrapped >= ringLength && unwrapped < 2.0f * ringLength)
            return unwrapped - ringLength;

        auto p = std::fmod (unwrapped, ringLength);

        if (p < 0.0f)
            p += ringLength;

        if (! (p >= 0.0f && p < ringLength))
            p = 0.0f;

        return p;
    }

    /** The vibrato's taps for chunkLength samples whose first is written at ring index w. */
    void vibratoTaps (ChunkTaps& taps, const float* lfoValues, int chunkLength, double width, int w, int length) noexcept
    {
        int k = 0;

       #if VELUN_EFFECT_LANES_SSE2
        // four at a time with the same operations; a group with a position off the ring's
        // fast cases is done one by one
        const auto widthLanes = _mm_set1_pd (width);
        const auto one = _mm_set1_pd (1.0);
        const auto hundred = _mm_set1_pd (100.0);
        const auto ringLength = _mm_set1_ps ((float) length);
        const auto twoRingLengths = _mm_set1_ps (2.0f * (float) length);
        const auto zero = _mm_setzero_ps();
        const auto lengthInts = _mm_set1_epi32 (length);
        const auto lastIndex = _mm_set1_epi32 (length - 1);
        const auto steps = _mm_setr_epi32 (0, 1, 2, 3);
        const auto oneInt = _mm_set1_epi32 (1);

        if (length >= 4)
        {
            for (; k + 4 <= chunkLength; k += 4)
            {
                const auto lfo = _mm_loadu_ps (lfoValues + k);
                const auto low = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (lfo), widthLanes), one), hundred);
                const auto high = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (lfo, lfo)), widthLanes), one), hundred);
                const auto d = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));

                auto writeIndices = _mm_add_epi32 (_mm_set1_epi32 (w), steps);
                writeIndices = _mm_sub_epi32 (writeIndices, _mm_and_si128 (_mm_cmpgt_epi32 (writeIndices, lastIndex), lengthInts));

                const auto unwrapped = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (_mm_cvtepi32_ps (writeIndices), d), ringLength), _mm_set1_ps (1.0f));
                const auto inRing = _mm_and_ps (_mm_cmpge_ps (unwrapped, zero), _mm_cmplt_ps (unwrapped, ringLength));
                const auto pastRing = _mm_and_ps (_mm_cmpge_ps (unwrapped, ringLength), _mm_cmplt_ps (unwrapped, twoRingLengths));

                if (_mm_movemask_ps (_mm_or_ps (inRing, pastRing)) == 0xf)
                {
                    const auto p = _mm_or_ps (_mm_and_ps (inRing, unwrapped), _mm_and_ps (pastRing, _mm_sub_ps (unwrapped, ringLength)));
                    const auto index = _mm_cvttps_epi32 (p);
                    const auto next = _mm_add_epi32 (index, oneInt);

                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps.index + k), index);
                    _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps.nextIndex + k), _mm_andnot_si128 (_mm_cmpeq_epi32 (next, lengthInts), next));
                    _mm_storeu_ps (taps.fraction + k, _mm_sub_ps (p, _mm_cvtepi32_ps (index)));
                }
                else
                {
                    for (int j = 0, r = w; j < 4; ++j)
                    {
                        taps.set (k + j, tapAt (vibratoReadPosition (lfoValues[k + j], width, r, length), length));

                        if (++r >= length)
                            r -= length;
                    }
                }

                if ((w += 4) >= length)
                    w -= length;
            }
        }
       #endif

        for (; k < chunkLength; ++k)
        {
            taps.set (k, tapAt (vibratoReadPosition (lfoValues[k], width, w, length), length));

            if (++w >= length)
                w -= length;
        }
    }

    /** The comb's delay in samples at LFO value lfo and delay parameter f: f counts in units
        of ten samples, swept by depth * f.
    */
    float combDelayOf (float lfo, float depth, float f) noexcept
    {
        return juce::jmax (0.0f, (float) (((double) lfo * (double) (depth * f) + (double) f) * 10.0));
    }

    /** combDelayOf() for a chunk at a held f. */
    void combDelays (float* delays, const float* lfoValues, int chunkLength, float depth, float f) noexcept
    {
        int k = 0;

       #if VELUN_EFFECT_LANES_SSE2
        const auto sweep = _mm_set1_pd ((double) (depth * f));
        const auto centre = _mm_set1_pd ((double) f);
        const auto ten = _mm_set1_pd (10.0);
        const auto zero = _mm_setzero_ps();

        for (; k + 4 <= chunkLength; k += 4)
        {
            const auto lfo = _mm_loadu_ps (lfoValues + k);
            const auto low = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (lfo), sweep), centre), ten);
            const auto high = _mm_mul_pd (_mm_add_pd (_mm_mul_pd (_mm_cvtps_pd (_mm_movehl_ps (lfo, lfo)), sweep), centre), ten);
            const auto delay = _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));

            // jmax (0, delay): the delay where 0 < delay, else +0 (NaN included)
            _mm_storeu_ps (delays + k, _mm_and_ps (_mm_cmplt_ps (zero, delay), delay));
        }
       #endif

        for (; k < chunkLength; ++k)
            delays[k] = combDelayOf (lfoValues[k], depth, f);
    }

    /** The comb's taps for a chunk whose first sample sits at unwrapped ring position `position`. */
    void combTaps (ChunkTaps& taps, const float* delays, int chunkLength, int position, int length) noexcept
    {
        const auto ringLength = (float) length;
        int k = 0;

       #if VELUN_EFFECT_LANES_SSE2
        // a group whose taps all lie within the ring needs no wrapping; others go one by one
        const auto ringLengths = _mm_set1_ps (ringLength);
        const auto zero = _mm_setzero_ps();
        const auto lengthInts = _mm_set1_epi32 (length);
        const auto steps = _mm_setr_epi32 (0, 1, 2, 3);
        const auto oneInt = _mm_set1_epi32 (1);

        for (; k + 4 <= chunkLength; k += 4)
        {
            const auto positions = _mm_cvtepi32_ps (_mm_add_epi32 (_mm_set1_epi32 (position + k), steps));
            const auto o = _mm_sub_ps (positions, _mm_loadu_ps (delays + k));
            const auto inRing = _mm_and_ps (_mm_cmpge_ps (o, zero), _mm_cmplt_ps (o, ringLengths));

            if (_mm_movemask_ps (inRing) == 0xf)
            {
                const auto index = _mm_cvttps_epi32 (o);
                const auto next = _mm_add_epi32 (index, oneInt);

                _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps.index + k), index);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (taps.nextIndex + k), _mm_andnot_si128 (_mm_cmpeq_epi32 (next, lengthInts), next));
                _mm_storeu_ps (taps.fraction + k, _mm_sub_ps (o, _mm_cvtepi32_ps (index)));
            }
            else
            {
                for (int j = k; j < k + 4; ++j)
                    taps.set (j, tapBehind (position + j, delays[j], length));
            }
        }
       #endif

        for (; k < chunkLength; ++k)
        {
            const auto o = (float) (position + k) - delays[k];

            // within the ring already, the tap needs no wrapping
            taps.set (k, o >= 0.0f && o < ringLength ? tapAt (o, length) : tapBehind (position + k, delays[k], length));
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
    ChunkTaps taps;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += lfoChunkLength)
    {
        const auto chunkLength = juce::jmin (lfoChunkLength, numSamples - chunkStart);
        vibratoLfo.processBlock (lfoValues, chunkLength);

        // the taps of the chunk first: they depend on the LFO and the write index alone
        vibratoTaps (taps, lfoValues, chunkLength, (double) width, w, length);

        for (int k = 0; k < chunkLength; ++k)
        {
            const auto i = chunkStart + k;
            leftRing[w] = left[i];
            rightRing[w] = right[i];

            const auto index = taps.index[k];
            const auto next = taps.nextIndex[k];
            const auto fraction = taps.fraction[k];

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

    const auto rest = 1.0f - depth;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += lfoChunkLength)
    {
        const auto chunkLength = juce::jmin (lfoChunkLength, numSamples - chunkStart);
        tremoloLfo.processBlock (lfoValues, chunkLength);

        auto* chunkLeft = left + chunkStart;
        auto* chunkRight = right + chunkStart;

        for (int k = 0; k < chunkLength; ++k)
        {
            const auto gain = lfoValues[k] * depth + rest;
            chunkLeft[k] *= gain;
            chunkRight[k] *= gain;
        }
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
        // Read back at once, the ring gives the block itself, unless the block outran the ring.
        if (numSamples > length)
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
    ChunkTaps taps;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += lfoChunkLength)
    {
        const auto chunkLength = juce::jmin (lfoChunkLength, numSamples - chunkStart);
        combFilterLfo.processBlock (lfoValues, chunkLength);

        if (combDelay.isSmoothing())
        {
            for (int k = 0; k < chunkLength; ++k)
                delays[k] = combDelayOf (lfoValues[k], depth, combDelay.getNextValue());
        }
        else
        {
            combDelays (delays, lfoValues, chunkLength, depth, combDelay.getNextValue());
        }

        combTaps (taps, delays, chunkLength, start + chunkStart, length);

        // A block no longer than the ring leaves each sample in the ring where it was written,
        // so the input itself is what the ring holds at the current position.
        if (numSamples <= length)
        {
            for (int k = 0; k < chunkLength; ++k)
            {
                const auto i = chunkStart + k;
                const auto fraction = taps.fraction[k];
                const auto weight = 1.0f - fraction;
                const auto index = taps.index[k];
                const auto next = taps.nextIndex[k];

                // twice the input plus the delayed signal
                if (numChannels > 0)
                {
                    const auto x = left[i];
                    left[i] = x + ((weight * leftRing[index] + fraction * leftRing[next]) + x);
                }

                if (numChannels > 1)
                {
                    const auto x = right[i];
                    right[i] = x + ((weight * rightRing[index] + fraction * rightRing[next]) + x);
                }
            }

            continue;
        }

        for (int k = 0; k < chunkLength; ++k)
        {
            const auto i = chunkStart + k;
            const auto fraction = taps.fraction[k];
            const auto weight = 1.0f - fraction;
            const auto index = taps.index[k];
            const auto next = taps.nextIndex[k];

            // twice the input plus the delayed signal
            if (numChannels > 0)
                left[i] = left[i] + ((weight * leftRing[index] + fraction * leftRing[next]) + leftRing[current]);

            if (numChannels > 1)
                right[i] = right[i] + ((weight * rightRing[index] + fraction * rightRing[next]) + rightRing[current]);

            if (++current >= length)
                current = 0;
        }
    }
}
