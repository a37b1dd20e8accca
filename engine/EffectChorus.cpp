/*
 * Delays a stereo signal by a time that an oscillator sweeps, and mixes it with the input and a
 * feedback path. process() first turns a block of oscillator values into whole and fractional
 * delays, then walks the delay line sample by sample, interpolating between neighbours. The
 * setters mostly move smoother targets, which process() follows. prepare() must come first, since
 * it sizes the line and the block buffers.
 */
#include "EffectChorus.h"
#include "EffectLanes.h"

#include <type_traits>

EffectChorus::EffectChorus()
{

    // Gain changes ramp over 0.05 s; setting current and target together starts without a ramp.
    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    dryVolume.setCurrentAndTargetValue (1.0f - dryWetMix);
    wetVolume.setCurrentAndTargetValue (dryWetMix);
}

void EffectChorus::setRate (float newRateHz) noexcept
{
    jassert (juce::isPositiveAndBelow (newRateHz, 100.0f));
    rate = newRateHz;
    update();
}

void EffectChorus::setDepth (float newDepth) noexcept
{
    jassert (juce::isPositiveAndNotGreaterThan (newDepth, maxDepth));
    depth = newDepth;
    update();
}

void EffectChorus::setCentreDelay (float newDelayMs) noexcept
{
    jassert (juce::isPositiveAndBelow (newDelayMs, maxCentreDelayMs));
    // Needs no update(): process() reads the centre delay directly, so a new value applies from
    // the next block without a ramp. A delay of 0 passes the assertion but is raised to 1 ms.
    centreDelay = juce::jlimit (1.0f, maxCentreDelayMs, newDelayMs);
}

void EffectChorus::setFeedback (float newFeedback) noexcept
{
    jassert (newFeedback >= -1.0f && newFeedback <= 1.0f);
    feedback = newFeedback;
    update();
}

void EffectChorus::setMix (float newMix) noexcept
{
    jassert (juce::isPositiveAndNotGreaterThan (newMix, 1.0f));
    mix = newMix;
    update();
}

void EffectChorus::update() noexcept
{
    osc.setFrequency (rate);
    oscVolume.setTargetValue (depth * oscVolumeMultiplier);

    // The two gains add up to 1, and the clamp keeps both within 0 .. 1 where the assertion in
    // setMix() is compiled out.
    dryWetMix = juce::jlimit (0.0f, 1.0f, mix);
    dryVolume.setTargetValue (1.0f - dryWetMix);
    wetVolume.setTargetValue (dryWetMix);

    feedbackVolume.setTargetValue (feedback);
}

void EffectChorus::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);

    sampleRate = spec.sampleRate;
    maximumBlockSize = (int) spec.maximumBlockSize;

    // The longest delay the settings allow, turned from milliseconds into samples: 10 ms at 48000
    // Hz would be 480.
    const auto maxPossibleDelay = std::ceil ((maximumDelayModulation * maxDepth * oscVolumeMultiplier + maxCentreDelayMs)
                                             * sampleRate / 1000.0);
    totalSize = juce::jmax (4, (int) maxPossibleDelay + 1);
    // Left and right lie side by side, hence the 2. The extra pair at the end repeats slot 0, so
    // that interpolation can read one slot past the last without wrapping.
    line.assign ((size_t) (totalSize + 1) * 2, 0.0f);

    osc.prepare (spec.sampleRate);
    bufferDelayTimes.setSize (1, (int) spec.maximumBlockSize, false, false, true);
    delayWholeSamples.assign ((size_t) spec.maximumBlockSize, 0);

    // Targets first, then reset(), which makes the smoothers jump to them; the other way round,
    // playback would begin with a ramp.
    update();
    reset();
}

void EffectChorus::reset() noexcept
{
    lastOutput[0] = lastOutput[1] = 0.0f;
    std::fill (line.begin(), line.end(), 0.0f);
    position = 0;

    osc.reset();

    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    oscVolume.reset (sampleRate, 0.05);
    feedbackVolume.reset (sampleRate, 0.05);
}

void EffectChorus::process (float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples <= maximumBlockSize);   // block longer than prepared
    // Of a longer block, only the first maximumBlockSize samples are processed; the rest stay as
    // they came.
    numSamples = juce::jmin (numSamples, maximumBlockSize);

    if (numSamples <= 0 || line.empty())
        return;

    auto* delaySamples = bufferDelayTimes.getWritePointer (0);
    auto* delayInts = delayWholeSamples.data();
    // The buffer holds oscillator values here and is overwritten below with the fractional part of
    // each delay.
    osc.process (delaySamples, numSamples);

    // At this limit the fraction is 0, so the neighbour that wraps round to the newest sample has
    // no weight.
    const auto upperLimit = (float) (totalSize - 1);
    int i = 0;

   #if VELUN_EFFECT_LANES_SSE2
    // While the depth holds, four samples at a time: the same float and double operations
    // as below, lane by lane. The delay is never negative here, so truncating is flooring.
    if (! oscVolume.isSmoothing())
    {
        const auto volume = _mm_set1_ps (oscVolume.getTargetValue());
        const auto modulationScale = _mm_set1_ps (maximumDelayModulation);
        const auto centre = _mm_set1_ps (centreDelay);
        const auto one = _mm_set1_ps (1.0f);
        const auto rateLanes = _mm_set1_pd (sampleRate);
        const auto thousand = _mm_set1_pd (1000.0);
        const auto upper = _mm_set1_ps (upperLimit);
        const auto zero = _mm_setzero_ps();

        auto toDelay = [&] (__m128d lfo)   { return _mm_cvtpd_ps (_mm_div_pd (_mm_mul_pd (lfo, rateLanes), thousand)); };

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto modulation = _mm_mul_ps (_mm_loadu_ps (delaySamples + i), volume);
            // jmax (1, x) keeps 1 unless x is greater, as maxps (x, 1) does
            const auto lfo = _mm_max_ps (_mm_add_ps (_mm_mul_ps (modulationScale, modulation), centre), one);
            // sampleRate is a double, so the four lanes are converted two at a time and joined
            // again in order.
            const auto delay = _mm_movelh_ps (toDelay (_mm_cvtps_pd (lfo)), toDelay (_mm_cvtps_pd (_mm_movehl_ps (lfo, lfo))));

            // jlimit (0, upper, x): below 0 gives 0, above upper gives upper
            const auto limited = _mm_max_ps (zero, _mm_min_ps (upper, delay));
            const auto whole = _mm_cvttps_epi32 (limited);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayInts + i), whole);
            _mm_storeu_ps (delaySamples + i, _mm_sub_ps (limited, _mm_cvtepi32_ps (whole)));
        }
    }
   #endif

    // Takes the last one to three samples after the lanes, or the whole block while the depth
    // glides, as each sample then needs its own volume.
    for (; i < numSamples; ++i)
    {
        const auto modulation = delaySamples[i] * oscVolume.getNextValue();
        const auto lfo = juce::jmax (1.0f, maximumDelayModulation * modulation + centreDelay);
        const auto delay = juce::jlimit (0.0f, upperLimit, (float) (lfo * sampleRate / 1000.0));
        // A 7.01 ms delay at 48000 Hz is 336.48 samples: 336 whole and a fraction of 0.48.
        delayInts[i] = (int) std::floor (delay);
        delaySamples[i] = delay - (float) delayInts[i];
    }

    auto* data = line.data();
    auto last = FloatLanes::of (lastOutput[0], lastOutput[1], 0.0f, 0.0f);
    auto p = position;

    auto run = [&] (auto steadyGains)
    {
        // Fixed at compile time, so the loop need not ask for each sample whether the gains are
        // gliding.
        constexpr bool steady = decltype (steadyGains)::value;
        FeedbackMixer mixer (feedbackVolume, wetVolume, dryVolume);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto input = FloatLanes::of (left[n], right[n], 0.0f, 0.0f);
            // The feedback is subtracted, so a positive setting feeds back with its sign turned.
            const auto pushed = input - last;

            // the write and read points move together, one position down per sample
            pushed.storePair (data + 2 * p);

            if (p == 0)
                pushed.storePair (data + 2 * totalSize);

            const auto delayFrac = FloatLanes::broadcast (delaySamples[n]);
            // As writing moves down, higher slots are older. Both terms are below totalSize, so
            // one subtraction is enough: with 1000 slots, p = 900 and a delay of 336 read slot
            // 236.
            auto index = p + delayInts[n];

            if (index >= totalSize)
                index -= totalSize;

            const auto value1 = FloatLanes::loadPair (data + 2 * index);
            const auto value2 = FloatLanes::loadPair (data + 2 * index + 2);
            const auto output = value1 + delayFrac * (value2 - value1);

            const auto mixed = mixer.template mix<steady> (output, input, last);

            left[n] = mixed.lane0();
            right[n] = mixed.lane1();

            p = p == 0 ? totalSize - 1 : p - 1;
        }
    };

    // One gliding gain is enough to need the per-sample path for the whole block.
    if (feedbackVolume.isSmoothing() || wetVolume.isSmoothing() || dryVolume.isSmoothing())
        run (std::false_type {});
    else
        run (std::true_type {});

    // Carried into the next block; without them the feedback and the delay line would break at
    // each block edge.
    lastOutput[0] = last.lane0();
    lastOutput[1] = last.lane1();
    position = p;
}
