#pragma once

#include "SoundJudging.h"

#include <juce_graphics/juce_graphics.h>

/**
    A spectrogram of a render as a picture, for a person to look at: time runs left to right
    (one column per 512 samples), frequency bottom to top on a linear scale up to Nyquist, so
    aliases show as partials that bend down while the played ones rise. Level is colour from
    black (-110 dBFS and below) through blue, red and yellow to white (0 dBFS). Faint grey lines
    mark every 4 kHz; the markers given mark the start of each part of the render. Message
    thread; allocates.
*/
namespace SpectrogramImage
{
    inline juce::Colour levelColour (double db)
    {
        const auto x = (float) juce::jlimit (0.0, 1.0, (db + 110.0) / 110.0);

        const juce::Colour stops[] { juce::Colours::black, juce::Colour (0xff1a237e), juce::Colour (0xffc62828),
                                     juce::Colour (0xffffd54f), juce::Colours::white };
        const auto position = x * 4.0f;
        const auto index = juce::jmin (3, (int) position);
        return stops[index].interpolatedWith (stops[index + 1], position - (float) index);
    }

    inline juce::Image draw (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::String& title,
                             const std::vector<int>& partStarts = {})
    {
        constexpr int fftSize = 2048, hop = 512, height = 512, titleHeight = 18;
        const auto columns = juce::jmax (1, (audio.getNumSamples() - fftSize) / hop);

        juce::Image image (juce::Image::RGB, columns, height + titleHeight, true);

        {
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int x = 0; x < columns; ++x)
            {
                const auto spectrum = SoundJudging::amplitudeSpectrum (SoundJudging::monoMix (audio, x * hop, fftSize),
                                                                       (size_t) fftSize, SoundJudging::Window::hann);

                for (int y = 0; y < height; ++y)
                {
                    // Each row shows the loudest of the bins it covers, so thin partials stay visible.
                    const auto firstBin = (size_t) ((height - 1 - y) * (fftSize / 2) / height);
                    const auto lastBin = (size_t) ((height - y) * (fftSize / 2) / height);
                    double level = 0.0;

                    for (auto k = firstBin; k <= lastBin && k < spectrum.size(); ++k)
                        level = juce::jmax (level, spectrum[k]);

                    pixels.setPixelColour (x, titleHeight + y, levelColour (SoundJudging::toDb (level)));
                }
            }
        }

        juce::Graphics g (image);
        g.setColour (juce::Colours::grey.withAlpha (0.35f));

        for (double hz = 4000.0; hz < sampleRate / 2.0; hz += 4000.0)
            g.drawHorizontalLine (titleHeight + juce::roundToInt (height * (1.0 - hz / (sampleRate / 2.0))), 0.0f,
                                  (float) columns);

        g.setColour (juce::Colours::white.withAlpha (0.6f));

        for (auto start : partStarts)
            g.drawVerticalLine (start / hop, (float) titleHeight, (float) (titleHeight + height));

        g.setColour (juce::Colours::white);
        g.setFont (13.0f);
        g.drawText (title, 4, 0, columns - 8, titleHeight, juce::Justification::centredLeft);
        return image;
    }

    /** Writes a PNG, replacing any existing file; false when it cannot be written. */
    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream stream (file);

        if (! stream.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream);
    }
}
