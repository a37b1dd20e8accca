/*
 * Builds note sequences with timestamps in seconds, either from a standard MIDI file or from fixed
 * and caller-chosen notes. Each builder collects its events, sorts them and then links every
 * note-on to its note-off. That order matters, because the matching searches forward in time from
 * each note-on.
 */
#include "MidiSources.h"

namespace velun
{

bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& errorMessage)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        errorMessage = "cannot open MIDI file \"" + file.getFullPathName() + "\"";
        return false;
    }

    juce::MidiFile midiFile;
    int fileType = 0;

    if (! midiFile.readFrom (stream, true, &fileType))
    {
        errorMessage = "\"" + file.getFullPathName() + "\" is not a standard MIDI file";
        return false;
    }

    // Must run before the tracks are merged: tempo changes often sit in a track of their own, and
    // the conversion applies them to all tracks.
    midiFile.convertTimestampTicksToSeconds();
    // Earlier failures leave the caller's sequence as it was; from here on its old content is
    // gone, even if the file turns out to be empty.
    result.clear();

    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        result.addSequence (*midiFile.getTrack (track), 0.0);

    result.sort();
    result.updateMatchedPairs();

    if (result.getNumEvents() == 0)
    {
        errorMessage = "MIDI file \"" + file.getFullPathName() + "\" holds no events";
        return false;
    }

    return true;
}

namespace
{
    void addNote (juce::MidiMessageSequence& sequence, int noteNumber, float velocity,
                  double startSeconds, double endSeconds)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (1, noteNumber, velocity), startSeconds);
        sequence.addEvent (juce::MidiMessage::noteOff (1, noteNumber), endSeconds);
    }
}

juce::MidiMessageSequence makeTestPhrase()
{
    juce::MidiMessageSequence phrase;

    const int arpeggio[] { 60, 64, 67, 72 };

    // Each note lasts 0.4 s but the next starts after 0.25 s, so neighbours overlap by 0.15 s. The
    // last one ends at 1.15 s, just before the chord at 1.25 s.
    for (int i = 0; i < 4; ++i)
        addNote (phrase, arpeggio[i], 0.8f, 0.25 * i, 0.25 * i + 0.4);

    for (const int note : { 48, 60, 64, 67 })
        addNote (phrase, note, 0.7f, 1.25, 2.5);

    addNote (phrase, 84, 0.32f, 2.6, 3.0);

    phrase.sort();
    phrase.updateMatchedPairs();
    return phrase;
}

juce::MidiMessageSequence makeChord (const juce::Array<int>& noteNumbers, double startSeconds,
                                     double staggerSeconds, double endSeconds)
{
    juce::MidiMessageSequence chord;

    // With a start of 0 and a stagger of 0.01, the fourth note starts at 0.03 s. endSeconds must
    // lie after the last start for every note to sound.
    for (int i = 0; i < noteNumbers.size(); ++i)
        addNote (chord, noteNumbers[i], 0.8f, startSeconds + staggerSeconds * i, endSeconds);

    chord.sort();
    chord.updateMatchedPairs();
    return chord;
}

double getEndTime (const juce::MidiMessageSequence& sequence)
{
    return sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
}

} // namespace velun
