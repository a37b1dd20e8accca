/*
 * Saves a rendered float buffer to disk as WAV, reporting failure through a bool and a message,
 * and measures a buffer's peak; the two functions share no state.
 */
#include "WavOutput.h"

namespace velun
{

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   int bitsPerSample, juce::String& errorMessage)
{
    // Checked before the delete below, so an unsupported depth such as 8 leaves an existing file
    // untouched.
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
    {
        errorMessage = "unsupported WAV sample size " + juce::String (bitsPerSample) + " (use 16, 24 or 32)";
        return false;
    }

    // JUCE opens an existing file positioned at its end, so without the delete the new WAV would
    // land after the old bytes.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
    {
        errorMessage = "cannot write \"" + file.getFullPathName() + "\"";
        return false;
    }

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                             (unsigned int) audio.getNumChannels(),
                                                                             bitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        errorMessage = "cannot create a WAV writer for \"" + file.getFullPathName() + "\"";
        return false;
    }

    // Released only after the null check: earlier, a failed creation would leak the stream; never,
    // it would be deleted twice.
    stream.release();   // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
    {
        errorMessage = "writing \"" + file.getFullPathName() + "\" failed";
        return false;
    }

    return true;
}

float getPeakLevel (const juce::AudioBuffer<float>& audio)
{
    // Starting at zero makes an empty buffer return 0; samples -0.8 and 0.5 give 0.8.
    float peak = 0.0f;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = juce::jmax (peak, audio.getMagnitude (channel, 0, audio.getNumSamples()));

    return peak;
}

} // namespace velun
