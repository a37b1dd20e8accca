#include "LFOBank.h"

const bool LFOBank::rampsWithAvx2 = LFOBank::canStepWithAvx2();

void LFOBank::prepare (double sampleRate, int maximumBlockSize) noexcept
{
    juce::ignoreUnused (maximumBlockSize);

    for (auto& oscillator : oscillators)
        oscillator.prepare (sampleRate);
}

void LFOBank::select (float waveformValue) noexcept
{
    // a host can send anything: NaN picks the first waveform, the rest is held to the bank
    const auto limited = waveformValue == waveformValue ? juce::jlimit (0.0f, (float) (numWaveforms - 1), waveformValue)
                                                        : 0.0f;
    selectedIndex = static_cast<int> (limited);
}

bool LFOBank::canStepWithAvx2() noexcept
{
   #if VELUN_LFO_AVX2
    return juce::SystemStats::hasAVX2();
   #else
    return false;
   #endif
}
