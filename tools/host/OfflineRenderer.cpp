/*
 * Renders a plug-in offline by cutting a span of any length into blocks, passing each through
 * HostedPlugin::processBlock() and joining the audio and MIDI output. render() takes events at
 * absolute times and renderBlocks() takes positions relative to the span; both end in
 * processSpan(). The running position carries over, so successive calls continue one timeline.
 */
#include "OfflineRenderer.h"

namespace velun
{

OfflineRenderer::OfflineRenderer (HostedPlugin& pluginToRender)
    : plugin (pluginToRender)
{
    jassert (plugin.isPrepared());   // prepare the plug-in before rendering
}

juce::AudioBuffer<float> OfflineRenderer::render (const juce::MidiMessageSequence& eventsInSeconds,
                                                  juce::int64 numSamples)
{
    const auto sampleRate = plugin.getSampleRate();
    juce::MidiBuffer spanMidi;

    for (const auto* holder : eventsInSeconds)
    {
        // With position at 48000 and a rate of 48000 Hz, an event at 1.5 s lands at 72000 - 48000
        // = 24000. An event exactly at the end of the span is left for the next call.
        const auto samplePosition = (juce::int64) std::llround (holder->message.getTimeStamp() * sampleRate) - position;

        if (samplePosition >= 0 && samplePosition < numSamples)
            spanMidi.addEvent (holder->message, (int) samplePosition);
    }

    juce::AudioBuffer<float> result (plugin.getNumOutputChannels(), (int) numSamples);
    processSpan (result, spanMidi);
    return result;
}

juce::AudioBuffer<float> OfflineRenderer::renderBlocks (int numBlocks, const juce::MidiBuffer& midiAtSamplePositions)
{
    juce::AudioBuffer<float> result (plugin.getNumOutputChannels(), numBlocks * plugin.getMaxBlockSize());
    processSpan (result, midiAtSamplePositions);
    return result;
}

void OfflineRenderer::processSpan (juce::AudioBuffer<float>& destination, const juce::MidiBuffer& spanMidi)
{
    const auto blockSize = plugin.getMaxBlockSize();
    const auto numChannels = plugin.getNumOutputChannels();
    const auto total = destination.getNumSamples();

    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer blockMidi;
    midiOutput.clear();

    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1200 samples in blocks of 512 give 512, 512 and 176.
        const auto length = juce::jmin (blockSize, total - start);

        block.setSize (numChannels, length, false, false, true);
        // Processing is in place, so without this the plug-in would be handed the previous block's
        // output.
        block.clear();
        blockMidi.clear();
        // Takes the events inside this block and shifts them to its start: with blocks of 512, an
        // event at 600 goes into the second block at 88.
        blockMidi.addEvents (spanMidi, start, length, -start);

        plugin.processBlock (block, blockMidi);

        for (int channel = 0; channel < numChannels; ++channel)
            destination.copyFrom (channel, start, block, channel, 0, length);

        // blockMidi now holds what the plug-in sent, and adding start turns its positions back
        // into span positions.
        midiOutput.addEvents (blockMidi, 0, length, start);
        position += length;
    }
}

} // namespace velun
