#include "LFOBank.h"

#include <cmath>

float LFOBank::evaluate (int waveform, float x) noexcept
{
    // 3.14 rather than pi: the ramps overshoot 1 very slightly at the cycle ends
    switch (waveform)
    {
        case 0:  return std::sin (x);
        case 1:  return static_cast<float> (x / 3.14);
        case 2:  return static_cast<float> (-std::abs (x) / 3.14);
        case 3:  return x < 0.0f ? -1.0f : 1.0f;
        case 4:  return static_cast<float> (-x / 3.14);
        default: return 0.0f;
    }
}

void LFOBank::prepare (double sampleRate, int maximumBlockSize)
{
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (1, maximumBlockSize)), 1 };

    for (int i = 0; i < numWaveforms; ++i)
    {
        auto& oscillator = oscillators[(size_t) i];
        oscillator.initialise ([i] (float x) { return evaluate (i, x); });
        oscillator.prepare (spec);
    }
}

void LFOBank::select (float waveformValue) noexcept
{
    // a host can send anything: NaN picks the first waveform, the rest is held to the bank
    const auto limited = waveformValue == waveformValue ? juce::jlimit (0.0f, (float) (numWaveforms - 1), waveformValue)
                                                        : 0.0f;
    selectedIndex = static_cast<int> (limited);
}

void LFOBank::setFrequency (float newRateHz) noexcept
{
    oscillators[(size_t) selectedIndex].setFrequency (newRateHz);
}

float LFOBank::getNextSample() noexcept
{
    return oscillators[(size_t) selectedIndex].processSample (0.0f);
}
