#pragma once

#include "WaveTableSet.h"

/**
    One voice layer's table oscillator: reads the shared WaveTableSet, with a hard-sync master
    phase that restarts the slave phase, polyBLEP corrections on the saw and square, and a
    noise source of its own.

    Audio thread only after construction; nothing here allocates or locks.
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
    double nextSample (double frequencyHz, double syncRatio, int waveNumber) noexcept;

    /** The band-limiting correction at normalised phase t in [0, 1), for the current increment. */
    double polyBlep (double t) const noexcept;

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
    JUCE_LEAK_DETECTOR (WaveTableOscillator)
};
