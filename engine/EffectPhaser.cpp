#include "EffectPhaser.h"
#include "EffectLanes.h"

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

    for (int n = 0; n < numStages; ++n)
        states[n] = FloatLanes::of (stageStates[n][0], stageStates[n][1], 0.0f, 0.0f);

    auto last = FloatLanes::of (lastOutput[0], lastOutput[1], 0.0f, 0.0f);
    const auto two = FloatLanes::broadcast (2.0f);
    auto g = FloatLanes::broadcast (coefficient);

    // The stages run sample by sample, each waiting on the one before, so the next cutoff's
    // coefficient is worked out ahead, alongside the stages' chain of the current one.
    auto runStages = [&] (int from, int to, auto steadyGains)
    {
        constexpr bool steady = decltype (steadyGains)::value;
        FeedbackMixer mixer (feedbackVolume, wetVolume, dryVolume);

        for (int i = from; i < to; ++i)
        {
            const auto input = FloatLanes::of (left[i], right[i], 0.0f, 0.0f);
            auto output = input - last;

            for (auto& s : states)
            {
                const auto v = g * (output - s);
                const auto y = v + s;
                s = y + v;
                output = two * y - output;
            }

            const auto mixed = mixer.template mix<steady> (output, input, last);

            left[i] = mixed.lane0();
            right[i] = mixed.lane1();
        }
    };

    auto run = [&] (auto steadyGains)
    {
        if (numSamplesDown > 0)
            computeCoefficient (0);

        // the samples before this block's first new cutoff keep the one held
        auto i = juce::jmin (numSamples, (maxUpdateCounter - updateCounter) % maxUpdateCounter);
        runStages (0, i, steadyGains);

        for (int k = 0; k < numSamplesDown; ++k)
        {
            if (k + 1 < numSamplesDown)
                computeCoefficient (k + 1);

            g = FloatLanes::broadcast (coefficients[k]);
            cutoffFrequency = freqSamples[k];
            coefficient = coefficients[k];

            const auto end = juce::jmin (numSamples, i + maxUpdateCounter);
            runStages (i, end, steadyGains);
            i = end;
        }
    };

    if (feedbackVolume.isSmoothing() || wetVolume.isSmoothing() || dryVolume.isSmoothing())
        run (std::false_type {});
    else
        run (std::true_type {});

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
