#include "EffectLFOBank.h"
#include "EffectSineLFO.h"
#include "VectorSine.h"

#include <cmath>

float EffectLFOBank::sine (float x) noexcept        { return std::sin (x); }
float EffectLFOBank::square (float x) noexcept      { return x < 0.0f ? -1.0f : 1.0f; }

// The ramps divide in double so that the cycle ends reach exactly -1 and 1.
float EffectLFOBank::saw (float x) noexcept
{
    return (float) ((double) x / juce::MathConstants<double>::pi);
}

float EffectLFOBank::inverseSaw (float x) noexcept
{
    return (float) (-(double) x / juce::MathConstants<double>::pi);
}

void EffectLFOBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) spec.sampleRate;
    reset();
}

void EffectLFOBank::reset() noexcept
{
    for (auto& oscillator : oscillators)
    {
        oscillator.phase = 0.0f;

        if (sampleRate > 0)
            oscillator.frequency.reset (sampleRate, 0.05);
    }
}

void EffectLFOBank::setFrequency (float newRateHz) noexcept
{
    // a negative or non-finite rate would stop or poison the phase for good
    if (std::isfinite (newRateHz))
        oscillators[(size_t) selectedIndex].frequency.setTargetValue (juce::jmax (0.0f, newRateHz));
}

void EffectLFOBank::setSelectedIndex (int newIndex) noexcept
{
    selectedIndex = juce::jlimit (0, numWaveforms - 1, newIndex);
}

float EffectLFOBank::processSample() noexcept
{
    auto& oscillator = oscillators[(size_t) selectedIndex];
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    const auto increment = twoPi * oscillator.frequency.getNextValue() / sampleRate;
    const auto last = oscillator.phase;
    auto next = last + increment;

    while (next >= twoPi)
        next -= twoPi;

    oscillator.phase = next;
    const auto x = last - juce::MathConstants<float>::pi;

    // the framework's oscillator adds its (silent) input to the waveform
    switch (selectedIndex)
    {
        case 0:  return 0.0f + sine (x);
        case 1:  return 0.0f + square (x);
        case 2:  return 0.0f + saw (x);
        default: return 0.0f + inverseSaw (x);
    }
}

void EffectLFOBank::processBlock (float* destination, int numSamples) noexcept
{
    auto& oscillator = oscillators[(size_t) selectedIndex];
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr auto pi = juce::MathConstants<float>::pi;

    // the phase arguments first, stepped as processSample() steps them
    auto phases = [&] (auto&& incrementAt)
    {
        auto phase = oscillator.phase;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto last = phase;
            auto next = last + incrementAt();

            while (next >= twoPi)
                next -= twoPi;

            phase = next;
            destination[i] = last - pi;
        }

        oscillator.phase = phase;
    };

    // A settled rate gives the same increment every sample: worked out once, it is the same value.
    if (oscillator.frequency.isSmoothing())
    {
        phases ([&] { return twoPi * oscillator.frequency.getNextValue() / sampleRate; });
    }
    else
    {
        stepHeldPhases (oscillator.phase, twoPi * oscillator.frequency.getNextValue() / sampleRate, destination, numSamples);
    }

    // the framework's oscillator adds its (silent) input to the waveform
    switch (selectedIndex)
    {
        case 0:
            velun::sineOfArrayAddedToZero (destination, destination, numSamples);

            break;

        case 1:
            for (int i = 0; i < numSamples; ++i)
                destination[i] = 0.0f + square (destination[i]);

            break;

        case 2:
            for (int i = 0; i < numSamples; ++i)
                destination[i] = 0.0f + saw (destination[i]);

            break;

        default:
            for (int i = 0; i < numSamples; ++i)
                destination[i] = 0.0f + inverseSaw (destination[i]);

            break;
    }
}
