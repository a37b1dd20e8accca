/*
 * Fills the noise table from random numbers and the others from formulas, then copies sine and
 * triangle into their wrapped versions, which therefore have to come last.
 */
#include "WaveTableSet.h"

#include <cmath>
#include <utility>

WaveTableSet::WaveTableSet()
{
    constexpr double pi = 3.141592653589793;

    for (auto* table : { &sine, &saw, &triangle, &square, &noise })
        table->ensureStorageAllocated (tableSize);

    for (int i = 0; i < tableSize; ++i)
        sine.add (std::sin (i * 2.0 * pi / (double) tableSize));

    for (int i = 0; i < tableSize; ++i)
        saw.add (i * 2.0 / (double) tableSize - 1.0);

    // Starts at 1, falls to -1 at index 512 and climbs again: index 256 gives 0.25 * 4 - 1 = 0.
    for (int i = 0; i < tableSize; ++i)
        triangle.add (std::abs ((i - 512) / (double) tableSize) * 4.0 - 1.0);

    for (int i = 0; i < tableSize; ++i)
        square.add (i <= 511 ? 1.0 : -1.0);

    for (int i = 0; i < tableSize; ++i)
        noise.add (random.nextDouble() - 0.5);

    for (auto [wrapped, table] : { std::pair (&sineWrapped, &sine), std::pair (&triangleWrapped, &triangle) })
    {
        wrapped->ensureStorageAllocated (tableSize + 1);
        wrapped->addArray (*table);
        // Repeats index 0 at index 1024, so interpolation from 1023 meets the start of the cycle.
        wrapped->add (table->getFirst());
    }
}

const juce::Array<double>& WaveTableSet::getTable (int waveNumber) const noexcept
{
    switch (waveNumber)
    {
        case 1:  return saw;
        case 2:  return triangle;
        case 3:  return square;
        case 4:  return noise;
        default: return sine;
    }
}
