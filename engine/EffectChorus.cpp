#include "EffectChorus.h"
#include "EffectLanes.h"

EffectChorus::EffectChorus()
{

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

    const auto maxPossibleDelay = std::ceil ((maximumDelayModulation * maxDepth * oscVolumeMultiplier + maxCentreDelayMs)
                                             * sampleRate / 1000.0);
    totalSize = juce::jmax (4, (int) maxPossibleDelay + 1);
    line.assign ((size_t) (totalSize + 1) * 2, 0.0f);

    osc.prepare (spec.sampleRate);
    bufferDelayTimes.setSize (1, (int) spec.maximumBlockSize, false, false, true);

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
    numSamples = juce::jmin (numSamples, maximumBlockSize);

    if (numSamples <= 0 || line.empty())
        return;

    auto* delaySamples = bufferDelayTimes.getWritePointer (0);
    osc.process (delaySamples, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto modulation = delaySamples[i] * oscVolume.getNextValue();
        const auto lfo = juce::jmax (1.0f, maximumDelayModulation * modulation + centreDelay);
        delaySamples[i] = (float) (lfo * sampleRate / 1000.0);
    }

    const auto upperLimit = (float) (totalSize - 1);
    auto* data = line.data();
    auto last = FloatLanes::of (lastOutput[0], lastOutput[1], 0.0f, 0.0f);
    auto p = position;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = FloatLanes::of (left[i], right[i], 0.0f, 0.0f);
        const auto pushed = input - last;

        // the write and read points move together, one position down per sample
        pushed.storePair (data + 2 * p);

        if (p == 0)
            pushed.storePair (data + 2 * totalSize);

        const auto delay = juce::jlimit (0.0f, upperLimit, delaySamples[i]);
        const auto delayInt = (int) std::floor (delay);
        const auto delayFrac = FloatLanes::broadcast (delay - (float) delayInt);

        auto index = p + delayInt;

        if (index >= totalSize)
            index -= totalSize;

        const auto value1 = FloatLanes::loadPair (data + 2 * index);
        const auto value2 = FloatLanes::loadPair (data + 2 * index + 2);
        const auto output = value1 + delayFrac * (value2 - value1);

        last = output * FloatLanes::broadcast (feedbackVolume.getNextValue());

        // the mixer scales the wet block, then adds the scaled dry block
        const auto wet = output * FloatLanes::broadcast (wetVolume.getNextValue());
        const auto mixed = wet + input * FloatLanes::broadcast (dryVolume.getNextValue());
        left[i] = mixed.lane0();
        right[i] = mixed.lane1();

        p = p == 0 ? totalSize - 1 : p - 1;
    }

    lastOutput[0] = last.lane0();
    lastOutput[1] = last.lane1();
    position = p;
}
