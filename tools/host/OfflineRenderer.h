#pragma once

#include "HostedPlugin.h"

namespace velun
{

/**
    Plays MIDI through a prepared HostedPlugin block by block, the way a host's offline bounce
    does: each block gets the events that fall inside it at their sample offsets.
*/
class OfflineRenderer
{
public:
    /** The plug-in must already be prepared (HostedPlugin::prepare). */
    explicit OfflineRenderer (HostedPlugin& pluginToRender);

    /** Renders numSamples samples, starting at this renderer's current position. Events of the
        sequence (timestamps in seconds from the renderer's start) that fall inside the span are
        delivered; later ones wait for the next call. Returns the rendered audio with the
        plug-in's output channel count. Allocates the result; message thread.
    */
    juce::AudioBuffer<float> render (const juce::MidiMessageSequence& eventsInSeconds, juce::int64 numSamples);

    /** Renders numBlocks whole blocks of the prepared block size with MIDI given at sample
        positions counted from the start of this call (positions past the end are dropped).
    */
    juce::AudioBuffer<float> renderBlocks (int numBlocks, const juce::MidiBuffer& midiAtSamplePositions);

    /** Samples rendered so far. */
    juce::int64 getPosition() const noexcept        { return position; }

    /** MIDI the plug-in sent back during the last render call, at positions from its start. */
    const juce::MidiBuffer& getMidiOutput() const noexcept  { return midiOutput; }

private:
    void processSpan (juce::AudioBuffer<float>& destination, const juce::MidiBuffer& spanMidi);

    HostedPlugin& plugin;
    juce::int64 position = 0;
    juce::MidiBuffer midiOutput;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineRenderer)
};

} // namespace velun
