#pragma once

#include "WaveTableSet.h"

#include <cmath>

/**
    One voice layer's table oscillator: reads the shared WaveTableSet, with a hard-sync master
    phase that restarts the slave phase, polyBLEP corrections on the saw and square, and a
    noise source of its own.

    Audio thread only after construction; nothing here allocates or locks. The per-sample
    functions live here so the voice loop can inline them.
*/
class WaveTableOscillator
{
public:
    /** The set is shared and not owned; it must outlive the oscillator. The sample rate is
        truncated to a whole number.
    */
    WaveTableOscillator (const WaveTableSet* tablesToUse, double newTableSize, double newSampleRate);

    /** Produces one sample.
        @param frequencyHz   already multiplied by the sync ratio; may be negative (FM)
        @param syncRatio     master cycle length in slave cycles, 1 .. 12
        @param waveNumber    0 sine, 1 saw, 2 triangle, 3 square, 4 noise; others give 0
    */
    double nextSample (double frequencyHz, double syncRatio, int waveNumber) noexcept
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

        // NaN, or a phase too far out to be truncated to an int, is read as silence
        if (! (phase > -2147483648.0 && phase < 2147483647.0))
            return 0.0;

        // An increment of a whole table or more can leave the phase outside the table: such a
        // position reads as 0, but the corrections and the wrapped neighbour still apply.
        const int i = static_cast<int> (phase);
        const auto t = divideByTableSize (phase);

        switch (waveNumber)
        {
            case 1:
                return readTable (tables->saw, i) - polyBlep (t, divideByTableSize (increment));

            case 3:
            {
                const auto dt = divideByTableSize (increment);

                // fmod (t + 0.5, 1.0): for the usual t in [0, 1) the subtraction is exact and
                // much cheaper
                const auto halfCycleLater = t + 0.5;
                const auto shifted = halfCycleLater >= 0.0 && halfCycleLater < 2.0
                                         ? (halfCycleLater >= 1.0 ? halfCycleLater - 1.0 : halfCycleLater)
                                         : std::fmod (halfCycleLater, 1.0);

                return readTable (tables->square, i) + polyBlep (t, dt) - polyBlep (shifted, dt);
            }

            case 0:
            case 2:
            {
                static_assert ((WaveTableSet::tableSize & (WaveTableSet::tableSize - 1)) == 0,
                               "the neighbour wraps by masking");
                const int j = (i + 1) & (WaveTableSet::tableSize - 1);
                const auto frac = static_cast<float> (phase - i);
                const auto& table = waveNumber == 0 ? tables->sine : tables->triangle;
                const auto a = static_cast<float> (readTable (table, i));
                const auto b = static_cast<float> (readTable (table, j));
                return (1.0f - frac) * a + frac * b;
            }

            default:
                return 0.0;
        }
    }

    /** The band-limiting correction at normalised phase t in [0, 1), for the current increment. */
    double polyBlep (double t) const noexcept   { return polyBlep (t, divideByTableSize (increment)); }

    //==============================================================================
    const WaveTableSet* tables = nullptr;
    double tableSize = 1024.0;
    double sampleRate = 44100.0;
    double increment = 0.0;          // table positions per sample
    double phase = 0.0;              // in [0, tableSize)
    double masterPhase = 0.0;        // in [0, syncLength)
    double syncLength = 1024.0;      // sync ratio * tableSize
    juce::Random random;             // clock-seeded noise source

private:
    /** The correction for a phase step dt (increment / tableSize). */
    static double polyBlep (double t, double dt) noexcept
    {
        if (t < dt)
        {
            const auto x = t / dt;
            return x + x - x * x - 1.0;
        }

        if (t > 1.0 - dt)
        {
            const auto x = (t - 1.0) / dt;
            return x * x + 2.0 * x + 1.0;
        }

        return 0.0;
    }

    // For the usual power-of-two length, multiplying by the reciprocal rounds exactly as the
    // division does and is much cheaper.
    double divideByTableSize (double value) const noexcept
    {
        return tableSize == 1024.0 ? value * (1.0 / 1024.0) : value / tableSize;
    }

    // A position outside the table (a phase pushed out of range by an extreme frequency) reads as 0.
    static double readTable (const juce::Array<double>& table, int index) noexcept
    {
        return juce::isPositiveAndBelow (index, table.size()) ? table.getUnchecked (index) : 0.0;
    }

    JUCE_LEAK_DETECTOR (WaveTableOscillator)
};
