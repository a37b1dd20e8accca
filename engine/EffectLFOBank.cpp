#include "EffectLFOBank.h"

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
    float (*const functions[numWaveforms]) (float) noexcept { sine, square, saw, inverseSaw };

    for (size_t i = 0; i < oscillators.size(); ++i)
    {
        oscillators[i].initialise (functions[i]);
        oscillators[i].prepare (spec);
    }
}

void EffectLFOBank::reset() noexcept
{
    for (auto& oscillator : oscillators)
        oscillator.reset();
}

void EffectLFOBank::setFrequency (float newRateHz) noexcept
{
    // a negative or non-finite rate would stop or poison the phase for good
    if (std::isfinite (newRateHz))
        oscillators[(size_t) selectedIndex].setFrequency (juce::jmax (0.0f, newRateHz));
}

void EffectLFOBank::setSelectedIndex (int newIndex) noexcept
{
    selectedIndex = juce::jlimit (0, numWaveforms - 1, newIndex);
}

float EffectLFOBank::processSample() noexcept
{
    return oscillators[(size_t) selectedIndex].processSample (0.0f);
}
