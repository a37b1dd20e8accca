#pragma once

#include <juce_core/juce_core.h>

/**
    The five single-cycle wavetables every voice layer reads: sine, saw, triangle, square and a
    table of noise, 1024 doubles each, indexed by the oscillator's wave number.

    Built once in the constructor (allocates) and only read afterwards, from any number of
    voices on the audio thread, without locks.
*/
class WaveTableSet
{
public:
    /** The length of every table. */
    static constexpr int tableSize = 1024;

    /** Builds the tables in the order sine, saw, triangle, square, noise. Allocates. */
    WaveTableSet();

    /** The table for a wave number 0 .. 4 ("Sin", "Saw", "Triangle", "Square", "Noise");
        any other number gives the sine table.
    */
    const juce::Array<double>& getTable (int waveNumber) const noexcept;

    //==============================================================================
    /** The voice lanes do not read saw and square inside the table: they work out the same
        values from the formulas the constructor writes them with. Change both together.
    */
    juce::Array<double> sine, saw, triangle, square, noise;

    /** Sine and triangle again, tableSize + 1 long, each with its first value once more at the
        end: the value after index i is always at i + 1, so a vector loop reads a value and its
        neighbour in one load. Written with the tables above, never apart from them.
    */
    juce::Array<double> sineWrapped, triangleWrapped;

    /** Clock-seeded; used only to fill the noise table. */
    juce::Random random;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveTableSet)
};
