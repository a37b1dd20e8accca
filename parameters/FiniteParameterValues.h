#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Makes every float parameter of the processor keep its last finite value when it is given a
    NaN or an infinity, whether from the host, a restored state or a loaded preset: they all
    reach the value through the parameter's range, which this wraps. Finite values snap exactly
    as before.

    Call once from the processor's constructor, after the last parameter is added and before any
    other thread can reach the parameters. Allocates; setting a value afterwards does not.
*/
void keepParameterValuesFinite (juce::AudioProcessor& processor);
