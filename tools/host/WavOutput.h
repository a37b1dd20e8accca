#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace velun
{

/** Writes audio to a WAV file, replacing any existing file. bitsPerSample is 16 or 24 (integer
    PCM) or 32 (float). Returns false with a one-line reason on failure. Message thread.
*/
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   int bitsPerSample, juce::String& errorMessage);

/** The largest absolute sample of a buffer, over all channels. */
float getPeakLevel (const juce::AudioBuffer<float>& audio);

} // namespace velun
