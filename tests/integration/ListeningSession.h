#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    What a musician plays to judge a preset, one passage at a time, each from a freshly
    prepared instance so that no tail of one passage colours the next: a chord, two held low
    notes, a half-second note, a scale and a high note. Velocity 0.8 throughout, the velocity
    our host plays.
*/
namespace ListeningSession
{
    constexpr float velocity = 0.8f;

    struct Passage
    {
        const char* name;
        std::vector<int> notes;      // played one after another when stepSeconds > 0
        double stepSeconds;          // time from one note's start to the next's; 0 plays them together
        double holdSeconds;          // how long each note is held
        double lengthSeconds;        // the whole render, release included
    };

    enum PassageIndex { chord, lowNote, lowerNote, halfSecondNote, scale, highNote, numPassages };

    /** In the order of PassageIndex. */
    inline const std::vector<Passage>& passages()
    {
        static const std::vector<Passage> all
        {
            { "chord C4 E4 G4",    { 60, 64, 67 }, 0.0, 1.5, 2.5 },
            { "held C2",           { 36 },         0.0, 2.0, 3.0 },
            { "held F#2",          { 42 },         0.0, 2.0, 3.0 },
            { "half-second C4",    { 60 },         0.0, 0.5, 1.5 },
            { "scale C3 to C5",    { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67, 69, 71, 72 }, 0.2, 0.18, 4.0 },
            { "held C6",           { 84 },         0.0, 1.5, 2.0 },
        };

        return all;
    }

    /** The passage's notes at sample positions for a render at this rate. */
    inline juce::MidiBuffer toMidi (const Passage& passage, double sampleRate)
    {
        juce::MidiBuffer midi;

        for (size_t i = 0; i < passage.notes.size(); ++i)
        {
            const auto on = (double) i * passage.stepSeconds;
            midi.addEvent (juce::MidiMessage::noteOn (1, passage.notes[i], velocity), juce::roundToInt (on * sampleRate));
            midi.addEvent (juce::MidiMessage::noteOff (1, passage.notes[i]),
                           juce::roundToInt ((on + passage.holdSeconds) * sampleRate));
        }

        return midi;
    }

    /** Samples in a passage's render at this rate, rounded up to whole blocks. */
    inline int lengthInSamples (const Passage& passage, double sampleRate, int blockSize)
    {
        const auto samples = (int) std::ceil (passage.lengthSeconds * sampleRate);
        return (samples + blockSize - 1) / blockSize * blockSize;
    }
}
