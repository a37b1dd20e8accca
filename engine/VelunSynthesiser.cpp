#include "VelunSynthesiser.h"

#include "SynthVoice.h"

void VelunSynthesiser::replaceVoices (juce::OwnedArray<juce::SynthesiserVoice>& newVoices)
{
    for (auto* voice : newVoices)
        voice->setCurrentPlaybackSampleRate (getSampleRate());

    const juce::ScopedLock sl (lock);
    voices.swapWith (newVoices);
}

void VelunSynthesiser::renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples)
{
    const auto rendersInLanes = [] (juce::SynthesiserVoice* voice)
    {
        auto* synthVoice = dynamic_cast<SynthVoice*> (voice);
        return synthVoice != nullptr && (synthVoice->getRenderPath() == SynthVoice::RenderPath::sse2Lanes
                                         || synthVoice->getRenderPath() == SynthVoice::RenderPath::avx2Lanes);
    };

    if (! std::all_of (voices.begin(), voices.end(), rendersInLanes))
    {
        Synthesiser::renderVoices (outputAudio, startSample, numSamples);
        return;
    }

    // in groups, each rendered whole before the next, so every sample gets the voices in order
    constexpr int groupSize = 16;
    SynthVoice* group[groupSize];

    for (int first = 0; first < voices.size(); first += groupSize)
    {
        const int count = juce::jmin (groupSize, voices.size() - first);

        for (int i = 0; i < count; ++i)
            group[i] = static_cast<SynthVoice*> (voices.getUnchecked (first + i));

        SynthVoice::renderTogether (group, count, outputAudio, startSample, numSamples);
    }
}

juce::SynthesiserVoice* VelunSynthesiser::findVoiceToSteal (juce::SynthesiserSound* soundToPlay,
                                                            int /*midiChannel*/, int midiNoteNumber) const
{
    jassert (! voices.isEmpty());   // rendering without voices

    // The lowest and the highest sounding note not yet released are protected.
    juce::SynthesiserVoice* low = nullptr;
    juce::SynthesiserVoice* top = nullptr;

    for (auto* voice : voices)
    {
        if (! voice->canPlaySound (soundToPlay) || voice->isPlayingButReleased())
            continue;

        const auto note = voice->getCurrentlyPlayingNote();

        if (low == nullptr || note < low->getCurrentlyPlayingNote())
            low = voice;

        if (top == nullptr || note > top->getCurrentlyPlayingNote())
            top = voice;
    }

    // A single held note is the lowest one.
    if (top == low)
        top = nullptr;

    // The framework's candidate list, oldest first: the first voice in that list that passes a
    // test is the candidate started before all others that pass. Voices that can play the
    // sound are all sounding here (a free one would have been taken), and every sounding voice
    // has its own start count, so "oldest" is never a tie.
    const auto oldest = [this, soundToPlay] (const auto& passes) -> juce::SynthesiserVoice*
    {
        juce::SynthesiserVoice* found = nullptr;

        for (auto* voice : voices)
            if (voice->canPlaySound (soundToPlay) && passes (*voice)
                 && (found == nullptr || voice->wasStartedBefore (*found)))
                found = voice;

        return found;
    };

    const auto isUnprotected = [low, top] (const juce::SynthesiserVoice& voice)
    {
        return &voice != low && &voice != top;
    };

    if (auto* voice = oldest ([midiNoteNumber] (const juce::SynthesiserVoice& v)
                              { return v.getCurrentlyPlayingNote() == midiNoteNumber; }))
        return voice;

    if (auto* voice = oldest ([&isUnprotected] (const juce::SynthesiserVoice& v)
                              { return isUnprotected (v) && v.isPlayingButReleased(); }))
        return voice;

    if (auto* voice = oldest ([&isUnprotected] (const juce::SynthesiserVoice& v)
                              { return isUnprotected (v) && ! v.isKeyDown(); }))
        return voice;

    if (auto* voice = oldest (isUnprotected))
        return voice;

    // Only protected voices are left: the highest note goes before the lowest.
    jassert (low != nullptr);
    return top != nullptr ? top : low;
}
