#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/**
    The processor's synthesiser: the framework's, with the voice takeover made free of the heap,
    a voice rebuild that the audio thread sees whole, and voices that share vector sample loops.

    Taking over a sounding voice chooses exactly the voice that the framework's
    Synthesiser::findVoiceToSteal chooses, by the same rules in the same order: the oldest voice
    playing the new note; else the oldest released voice; else the oldest voice without a key
    down; else the oldest voice; the lowest and the highest held notes protected in the first
    three steps, and the highest given up before the lowest. The framework keeps its candidates
    in an array that it empties with clear(), which frees the storage, and refills with add(),
    which allocates: once per takeover on the audio thread. Here each "oldest" is found by a scan
    over the voices, which needs no storage at all.
*/
class VelunSynthesiser  : public juce::Synthesiser
{
public:
    VelunSynthesiser() = default;

    /** Makes `newVoices` the synthesiser's voices, taking ownership of them; `newVoices` ends
        up holding the previous voices, for the caller to delete. The voice list is swapped
        under the synthesiser's lock in one hold, so a block renders either the old voices or
        the new ones, never an empty or partial list. The new voices must be prepared before
        (they may sound in the next block); they get the synthesiser's sample rate here, as
        addVoice gives it.
        Message thread or prepareToPlay, never the audio thread: the caller allocates the voices.
    */
    void replaceVoices (juce::OwnedArray<juce::SynthesiserVoice>& newVoices);

    /** The lock that guards the voice list, the notes and rendering. The audio thread takes it
        for each block, so hold it only briefly and never allocate under it.
    */
    const juce::CriticalSection& getLock() const noexcept   { return lock; }

protected:
    /** Renders the voices in their order, as the framework does, with the same bits; when every
        voice is a SynthVoice that renders in vector lanes, their sample loops are shared.
        Called per sub-block between MIDI events, under the lock.
    */
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using Synthesiser::renderVoices;

    /** The framework's choice of voice to take over, without allocating. Called under the lock. */
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                              int midiChannel,
                                              int midiNoteNumber) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelunSynthesiser)
};
