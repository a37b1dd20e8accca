#include "EffectPhaser.h"
#include "EffectLanes.h"

#include <algorithm>
#include <limits>
#include <type_traits>

EffectPhaser::EffectPhaser()
{
    coefficient = coefficientFor (cutoffFrequency);

    // the mixer starts fully wet at its own 44.1 kHz ramp, as the framework's does
    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    dryVolume.setCurrentAndTargetValue (1.0f - dryWetMix);
    wetVolume.setCurrentAndTargetValue (dryWetMix);
}

float EffectPhaser::coefficientFor (float cutoffHz) const noexcept
{
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);
    return g / (1.0f + g);
}

void EffectPhaser::setRate (float newRateHz) noexcept
{
    jassert (juce::isPositiveAndBelow (newRateHz, 100.0f));
    rate = newRateHz;
    update();
}

void EffectPhaser::setDepth (float newDepth) noexcept
{
    jassert (juce::isPositiveAndNotGreaterThan (newDepth, 1.0f));
    depth = newDepth;
    update();
}

void EffectPhaser::setCentreFrequency (float newCentreHz) noexcept
{
    jassert (juce::isPositiveAndBelow (newCentreHz, (float) (sampleRate * 0.5)));
    centreFrequency = newCentreHz;
    normCentreFrequency = juce::mapFromLog10 (centreFrequency, 20.0f, (float) juce::jmin (20000.0, 0.49 * sampleRate));
}

void EffectPhaser::setFeedback (float newFeedback) noexcept
{
    jassert (newFeedback >= -1.0f && newFeedback <= 1.0f);
    feedback = newFeedback;
    update();
}

void EffectPhaser::setMix (float newMix) noexcept
{
    jassert (juce::isPositiveAndNotGreaterThan (newMix, 1.0f));
    mix = newMix;
    update();
}

void EffectPhaser::update() noexcept
{
    osc.setFrequency (rate);
    oscVolume.setTargetValue (depth * 0.5f);

    dryWetMix = juce::jlimit (0.0f, 1.0f, mix);
    dryVolume.setTargetValue (1.0f - dryWetMix);
    wetVolume.setTargetValue (dryWetMix);

    feedbackVolume.setTargetValue (feedback);
}

void EffectPhaser::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);

    sampleRate = spec.sampleRate;
    maximumBlockSize = (int) spec.maximumBlockSize;
    coefficient = coefficientFor (cutoffFrequency);

    // the LFO runs at a quarter of the rate: one value per coefficient update
    auto specDown = spec;
    specDown.sampleRate /= (double) maxUpdateCounter;
    specDown.maximumBlockSize = specDown.maximumBlockSize / (juce::uint32) maxUpdateCounter + 1;

    osc.prepare (specDown.sampleRate);
    bufferFrequency.setSize (1, (int) specDown.maximumBlockSize, false, false, true);
    bufferCoefficients.setSize (1, (int) specDown.maximumBlockSize, false, false, true);
    bufferInput.setSize (2, maximumBlockSize, false, false, true);

    update();
    reset();
}

void EffectPhaser::reset() noexcept
{
    lastOutput[0] = lastOutput[1] = 0.0f;

    for (auto& state : stageStates)
        state[0] = state[1] = 0.0f;

    osc.reset();

    dryVolume.reset (sampleRate, 0.05);
    wetVolume.reset (sampleRate, 0.05);
    oscVolume.reset (sampleRate / (double) maxUpdateCounter, 0.05);
    feedbackVolume.reset (sampleRate, 0.05);

    updateCounter = 0;
}

namespace
{
   #if VELUN_EFFECT_LANES_SSE2
    /** Keeps the smallest non-zero magnitude among the values it is shown, lane by lane, so
        that a whole block can be judged at its end. Off the stages' chain: it only reads
        their results.
    */
    struct RangeWatch
    {
        // a block whose every watched value is 0 or above 2^-100 in magnitude, and whose
        // stages end finite, stays exact
        static constexpr float smallest = 0x1p-100f;

        __m128 lowest = _mm_set1_ps (1.0f);

        void watch (FloatLanes x) noexcept
        {
            const auto magnitude = _mm_and_ps (x.v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff)));

            // one step down in the bit pattern: every positive float stays in order and
            // zero becomes a NaN, which minps (candidate, lowest) passes over
            const auto candidate = _mm_castsi128_ps (_mm_sub_epi32 (_mm_castps_si128 (magnitude), _mm_set1_epi32 (1)));
            lowest = _mm_min_ps (candidate, lowest);
        }

        /** Shows lanes 0 and 1 of both at once, side by side in one register. */
        void watchPair (FloatLanes a, FloatLanes b) noexcept
        {
            watch ({ _mm_movelh_ps (a.v, b.v) });
        }

        /** True when every value shown was 0 or above the smallest, and `finalStates` are
            all finite. An overflow needs no watch of its own: an infinite state turns into
            a NaN at the next sample (x - inf, then -inf + inf) and a NaN state stays one, so
            the block's last states show it.
        */
        bool allInRange (const FloatLanes* finalStates, int numStates) const noexcept
        {
            const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            const auto largestFinite = _mm_set1_ps (std::numeric_limits<float>::max());
            auto bad = _mm_cmplt_ps (lowest, _mm_set1_ps (smallest));

            // not (|s| <= largest) is true for infinities and NaN alike
            for (int n = 0; n < numStates; ++n)
                bad = _mm_or_ps (bad, _mm_cmpnle_ps (_mm_and_ps (finalStates[n].v, magnitudeMask), largestFinite));

            return _mm_movemask_ps (bad) == 0;
        }
    };
   #endif
}

void EffectPhaser::process (float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples <= maximumBlockSize);   // block longer than prepared
    numSamples = juce::jmin (numSamples, maximumBlockSize);

    if (numSamples <= 0)
        return;

    // which samples of this block take a new cutoff
    int numSamplesDown = 0;

    for (int counter = updateCounter, i = 0; i < numSamples; ++i)
    {
        if (counter == 0)
            ++numSamplesDown;

        if (++counter == maxUpdateCounter)
            counter = 0;
    }

    auto* freqSamples = bufferFrequency.getWritePointer (0);
    auto* coefficients = bufferCoefficients.getWritePointer (0);

    if (numSamplesDown > 0)
        osc.process (freqSamples, numSamplesDown);

    // what juce::mapToLog10 works out, with its two logarithms taken once per block
    const auto highest = (float) juce::jmin (20000.0, 0.49 * sampleRate);
    const auto logMin = std::log10 (20.0f), logMax = std::log10 (highest);

    auto computeCoefficient = [&] (int index)
    {
        const auto lfo = juce::jlimit (0.0f, 1.0f, freqSamples[index] * oscVolume.getNextValue() + normCentreFrequency);
        freqSamples[index] = std::pow (10.0f, lfo * (logMax - logMin) + logMin);
        coefficients[index] = coefficientFor (freqSamples[index]);
    };

    FloatLanes states[numStages];
    auto last = FloatLanes::of (lastOutput[0], lastOutput[1], 0.0f, 0.0f);
    const auto two = FloatLanes::broadcast (2.0f);
    const auto half = FloatLanes::broadcast (0.5f);
    const auto startCoefficient = coefficient;

    auto loadStates = [&]
    {
        for (int n = 0; n < numStages; ++n)
            states[n] = FloatLanes::of (stageStates[n][0], stageStates[n][1], 0.0f, 0.0f);

        last = FloatLanes::of (lastOutput[0], lastOutput[1], 0.0f, 0.0f);
    };

    // Runs the block's stages and mixer; with `computing` the cutoffs are worked out on the
    // way, the next one ahead alongside the stages' chain of the current one, otherwise they
    // are read back as an earlier run left them.
    auto run = [&] (auto steadyGains, auto doubledChain, bool computing, auto& rangeWatch)
    {
        constexpr bool steady = decltype (steadyGains)::value;
        constexpr bool doubled = decltype (doubledChain)::value;
        FeedbackMixer mixer (feedbackVolume, wetVolume, dryVolume);
        auto g = FloatLanes::broadcast (doubled ? 2.0f * startCoefficient : startCoefficient);

        auto runStages = [&] (int from, int to)
        {
            // locals whose address is never taken, so that they stay in registers between
            // the writes to the channels
            FloatLanes held[numStages];
            std::copy (std::begin (states), std::end (states), held);
            auto heldLast = last;
            auto heldWatch = rangeWatch;

            for (int i = from; i < to; ++i)
            {
                const auto input = FloatLanes::of (left[i], right[i], 0.0f, 0.0f);
                auto output = input - heldLast;

                for (auto& s : held)
                {
                    if constexpr (doubled)
                    {
                        // s holds twice the state and g twice the coefficient: each value
                        // below is twice the framework's, one operation sooner
                        const auto w = g * (output - half * s);
                        const auto twoY = w + s;
                        output = twoY - output;
                        s = twoY + w;
                        heldWatch.watchPair (w, s);
                    }
                    else
                    {
                        const auto v = g * (output - s);
                        const auto y = v + s;
                        s = y + v;
                        output = two * y - output;
                    }
                }

                const auto mixed = mixer.template mix<steady> (output, input, heldLast);

                left[i] = mixed.lane0();
                right[i] = mixed.lane1();
            }

            std::copy (std::begin (held), std::end (held), states);
            last = heldLast;
            rangeWatch = heldWatch;
        };

        if (computing && numSamplesDown > 0)
            computeCoefficient (0);

        // the samples before this block's first new cutoff keep the one held
        auto i = juce::jmin (numSamples, (maxUpdateCounter - updateCounter) % maxUpdateCounter);
        runStages (0, i);

        for (int k = 0; k < numSamplesDown; ++k)
        {
            if (computing && k + 1 < numSamplesDown)
                computeCoefficient (k + 1);

            g = FloatLanes::broadcast (doubled ? 2.0f * coefficients[k] : coefficients[k]);
            cutoffFrequency = freqSamples[k];
            coefficient = coefficients[k];

            const auto end = juce::jmin (numSamples, i + maxUpdateCounter);
            runStages (i, end);
            i = end;
        }
    };

    auto runExact = [&] (auto steadyGains, bool computing)
    {
        struct NoWatch { void watchPair (FloatLanes, FloatLanes) noexcept {} } noWatch;
        run (steadyGains, std::false_type {}, computing, noWatch);
    };

    auto runBlock = [&] (auto steadyGains)
    {
        loadStates();

       #if VELUN_EFFECT_LANES_SSE2
        // The doubled chain is exact while every product and state it makes is 0 or a
        // finite float above 2^-100 in magnitude, because scaling by two then commutes with
        // rounding. With w = round (2G d) = 2 round (G d) = 2v and S = 2s: twoY = round (w + S)
        // = 2y, since w and S are each 0 or above 2^-100, so a non-zero sum is a multiple of
        // 2^-123, far from subnormal (and if it overflows, so does the framework's 2y); so
        // output = twoY - output is the very same operation on the same operands; and
        // S' = round (twoY + w) = 2 round (y + v) = 2s', with 0.5 S' = s' exactly. A zero w or
        // S' (flushed or not) is a zero of the same sign in the framework's chain too, its
        // exact value being half as large. Any other block is done again from its start the
        // framework's way: the input, the stages and the gains' ramps are kept for it.
        RangeWatch rangeWatch;

        for (auto& s : states)
        {
            s = s + s;
            rangeWatch.watch (s);
        }

        if (rangeWatch.allInRange (states, numStages))
        {
            const auto feedbackStart = feedbackVolume, wetStart = wetVolume, dryStart = dryVolume;
            auto* savedLeft = bufferInput.getWritePointer (0);
            auto* savedRight = bufferInput.getWritePointer (1);
            std::copy (left, left + numSamples, savedLeft);
            std::copy (right, right + numSamples, savedRight);

            run (steadyGains, std::true_type {}, true, rangeWatch);

            if (rangeWatch.allInRange (states, numStages))
            {
                for (auto& s : states)
                    s = half * s;

                return;
            }

            std::copy (savedLeft, savedLeft + numSamples, left);
            std::copy (savedRight, savedRight + numSamples, right);
            feedbackVolume = feedbackStart;
            wetVolume = wetStart;
            dryVolume = dryStart;
            loadStates();
            runExact (steadyGains, false);
            return;
        }

        loadStates();
       #endif

        runExact (steadyGains, true);
    };

    if (feedbackVolume.isSmoothing() || wetVolume.isSmoothing() || dryVolume.isSmoothing())
        runBlock (std::false_type {});
    else
        runBlock (std::true_type {});

    float stored[4];

    for (int n = 0; n < numStages; ++n)
    {
        states[n].store (stored);
        stageStates[n][0] = stored[0];
        stageStates[n][1] = stored[1];
    }

    lastOutput[0] = last.lane0();
    lastOutput[1] = last.lane1();

    updateCounter = (updateCounter + numSamples) % maxUpdateCounter;
}
