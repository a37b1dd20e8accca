#pragma once

#include <juce_core/juce_core.h>

class _velunSynthAudioProcessor;

/** Gives the synth parameters new random values from the framework's shared generator: every
    descriptor-table row except the two fine-tune rows draws one number, excluded rows
    (processor.randomizeExclusions, exact match) keep their values, filter rows get 0.95 of the
    drawn value, "volumegen" ends at 0.5 and "syhthMono" off. Effect and routing parameters stay.
    Sets the parameters, and through the parameter state the tree and its undo history; a program
    change still waiting from the audio thread is dropped. Any thread but the audio thread;
    runs under the processor's stateLock.

    The generator can be given (the framework's shared one refuses a new seed), so that a test
    can repeat a draw.
*/
void randomizeParameters (_velunSynthAudioProcessor& processor,
                          juce::Random& random = juce::Random::getSystemRandom());

/** Appends a preset named `name` (may be empty) holding every parameter's current value.
    Changes no parameter, file or program. Any thread but the audio thread; runs under the
    processor's stateLock.
*/
void addPresetFromCurrentState (_velunSynthAudioProcessor& processor, const juce::String& name);
