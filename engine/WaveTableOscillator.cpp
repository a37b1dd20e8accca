/*
 * Starts an oscillator over borrowed tables, with the sync length at one table, a ratio of 1.
 */
#include "WaveTableOscillator.h"

WaveTableOscillator::WaveTableOscillator (const WaveTableSet* tablesToUse, double newTableSize,
                                          double newSampleRate)
    : tables (tablesToUse),
      tableSize (newTableSize),
      sampleRate (std::trunc (newSampleRate)),
      syncLength (newTableSize)
{
    jassert (tables != nullptr);
}
