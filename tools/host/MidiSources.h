#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velun
{

/** Reads a standard MIDI file and merges all its tracks into one sequence with timestamps in
    seconds (tempo maps applied). Returns false with a one-line reason when the file cannot be
    read or holds no events. Message thread; allocates.
*/
bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& errorMessage);

/** The built-in test phrase, timestamps in seconds, channel 1, about 3.5 s long: a rising
    arpeggio C4 E4 G4 C5 (0.25 s steps, overlapping), a held C major chord with a bass C3, and a
    short high note at velocity 40, every note released by 3.0 s.
*/
juce::MidiMessageSequence makeTestPhrase();

/** Notes played together: each note starts at startSeconds + i · staggerSeconds and ends at
    endSeconds, velocity 0.8, channel 1. Used to load every voice for measurements.
*/
juce::MidiMessageSequence makeChord (const juce::Array<int>& noteNumbers, double startSeconds,
                                     double staggerSeconds, double endSeconds);

/** The time of the last event of a sequence in seconds, 0 for an empty one. */
double getEndTime (const juce::MidiMessageSequence& sequence);

} // namespace velun
