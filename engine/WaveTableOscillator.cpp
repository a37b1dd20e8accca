#include "WaveTableOscillator.h"

#include <cmath>

namespace
{
    // A read outside the table (a phase pushed out of range by an extreme frequency) is silent.
    double readTable (const juce::Array<double>& table, int index) noexcept
    {
        return juce::isPositiveAndBelow (index, table.size()) ? table.getUnchecked (index) : 0.0;
    }
}

WaveTableOscillator::WaveTableOscillator (const WaveTableSet* tablesToUse, double newTableSize,
                                          double newSampleRate)
    : tables (tablesToUse),
      tableSize (newTableSize),
      sampleRate (std::trunc (newSampleRate)),
      syncLength (newTableSize)
{
    jassert (tables != nullptr);
}

double WaveTableOscillator::polyBlep (double t) const noexcept
{
    const auto dt = increment / tableSize;

    if (t < dt)
    {
        const auto x = t / dt;
        return x + x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const auto x = (t - 1.0) / dt;
        return x * x + x + x + 1.0;
    }

    return 0.0;
}

double WaveTableOscillator::nextSample (double frequencyHz, double syncRatio, int waveNumber) noexcept
{
    syncLength = syncRatio * tableSize;
    increment = frequencyHz * tableSize / sampleRate;

    masterPhase += increment;
    phase += increment;

    // hard sync: each master cycle restarts the slave where the master now stands
    if (masterPhase >= syncLength)
    {
        masterPhase = std::fmod (masterPhase, syncLength);
        phase = std::fmod (masterPhase, tableSize);
    }

    if (masterPhase < 0.0)
        masterPhase += syncLength;

    if (phase >= tableSize)
        phase -= tableSize;
    else if (phase < 0.0)
        phase += tableSize;

    if (waveNumber == 4)
        return random.nextDouble() * 0.25 - 0.125;

    if (tables == nullptr)
        return 0.0;   // constructed without a table set

    // only an increment beyond a whole table (or a NaN) leaves the range: read that as silence
    if (! (phase >= 0.0 && phase < tableSize))
        return 0.0;

    const int i = static_cast<int> (phase);
    const int j = (i + 1) % WaveTableSet::tableSize;
    const auto frac = static_cast<float> (phase - i);
    const auto t = phase / tableSize;

    switch (waveNumber)
    {
        case 1:
            return readTable (tables->saw, i) - polyBlep (t);

        case 3:
            return readTable (tables->square, i) + polyBlep (t) - polyBlep (std::fmod (t + 0.5, 1.0));

        case 0:
        case 2:
        {
            const auto& table = waveNumber == 0 ? tables->sine : tables->triangle;
            const auto a = static_cast<float> (readTable (table, i));
            const auto b = static_cast<float> (readTable (table, j));
            return (1.0f - frac) * a + frac * b;
        }

        default:
            return 0.0;
    }
}
