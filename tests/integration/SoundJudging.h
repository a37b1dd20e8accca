#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/**
    Measurements that judge a rendered sound the way a listener would: loudness, DC and slow
    pumping, aliasing, and how far two sounds are apart. Everything works on plain buffers, so
    the same figures come out whether the audio was rendered through the VST3 module or not.

    Stretches are given in samples and must lie inside the buffer; the channels are mixed to
    mono where a measure needs one signal. Allocates; not for the audio thread.
*/
namespace SoundJudging
{
    inline double toDb (double gain)   { return 20.0 * std::log10 (juce::jmax (gain, 1.0e-12)); }

    /** The channels of a stretch averaged into one signal, in double precision. */
    inline std::vector<double> monoMix (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        std::vector<double> mono ((size_t) juce::jmax (0, length), 0.0);
        const auto channels = juce::jmax (1, audio.getNumChannels());

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < length; ++i)
                mono[(size_t) i] += audio.getSample (c, start + i) / channels;

        return mono;
    }

    /** RMS over every channel of a stretch (the power of all channels averaged). */
    inline double rms (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        double sum = 0.0;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                sum += (double) audio.getSample (c, i) * audio.getSample (c, i);

        return std::sqrt (sum / juce::jmax (1, length * audio.getNumChannels()));
    }

    /** The DC of the worst channel as a share of that channel's RMS (0.01 = 1 %). The mean is
        taken under a Hann window, so a low partial that decays inside the stretch does not pass
        for an offset; the RMS is taken plainly.
    */
    inline double dcShare (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        double worst = 0.0;

        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            double weighted = 0.0, weights = 0.0, squares = 0.0;

            for (int i = 0; i < length; ++i)
            {
                const auto x = (double) audio.getSample (c, start + i);
                const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / juce::jmax (1, length - 1));
                weighted += w * x;
                weights += w;
                squares += x * x;
            }

            const auto level = std::sqrt (squares / juce::jmax (1, length));

            if (level > 0.0 && weights > 0.0)
                worst = juce::jmax (worst, std::abs (weighted / weights) / level);
        }

        return worst;
    }

    //==============================================================================
    /** In-place radix-2 FFT; the size must be a power of two. */
    inline void fft (std::vector<std::complex<double>>& data)
    {
        const auto n = data.size();

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;

            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;

            j ^= bit;

            if (i < j)
                std::swap (data[i], data[j]);
        }

        for (size_t length = 2; length <= n; length <<= 1)
        {
            const auto angle = -juce::MathConstants<double>::twoPi / (double) length;
            const std::complex<double> step (std::cos (angle), std::sin (angle));

            for (size_t i = 0; i < n; i += length)
            {
                std::complex<double> w (1.0, 0.0);

                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto u = data[i + k];
                    const auto v = data[i + k + length / 2] * w;
                    data[i + k] = u + v;
                    data[i + k + length / 2] = u - v;
                    w *= step;
                }
            }
        }
    }

    enum class Window { hann, blackmanHarris };

    /** Amplitude spectrum of a mono stretch, zero-padded to fftSize (a power of two), bins 0 to
        fftSize / 2. Scaled so that a full-scale sine reads about 1 at its bin, whatever the window.
    */
    inline std::vector<double> amplitudeSpectrum (const std::vector<double>& signal, size_t fftSize,
                                                  Window window = Window::blackmanHarris)
    {
        std::vector<std::complex<double>> data (fftSize);
        const auto length = juce::jmin (signal.size(), fftSize);
        double windowSum = 0.0;

        for (size_t i = 0; i < length; ++i)
        {
            const auto x = juce::MathConstants<double>::twoPi * (double) i / (double) juce::jmax ((size_t) 1, length - 1);
            const auto w = window == Window::hann ? 0.5 - 0.5 * std::cos (x)
                                                  : 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x)
                                                        - 0.01168 * std::cos (3.0 * x);
            data[i] = signal[i] * w;
            windowSum += w;
        }

        fft (data);

        std::vector<double> amplitude (fftSize / 2 + 1);

        for (size_t k = 0; k < amplitude.size(); ++k)
            amplitude[k] = 2.0 * std::abs (data[k]) / juce::jmax (1.0e-12, windowSum);

        return amplitude;
    }

    inline size_t nextPowerOfTwo (size_t n)
    {
        size_t size = 1;

        while (size < n)
            size <<= 1;

        return size;
    }

    /** What share of a stretch's RMS lies between 3 and 20 Hz: slow pumping that a speaker
        moves with but nobody hears as pitch. DC itself is left out (see dcShare).
    */
    inline double subsonicShare (const juce::AudioBuffer<float>& audio, int start, int length, double sampleRate)
    {
        const auto mono = monoMix (audio, start, length);
        const auto fftSize = nextPowerOfTwo ((size_t) length);
        const auto spectrum = amplitudeSpectrum (mono, fftSize, Window::hann);
        const auto binHz = sampleRate / (double) fftSize;

        double band = 0.0, total = 0.0;

        for (size_t k = 1; k < spectrum.size(); ++k)
        {
            const auto power = spectrum[k] * spectrum[k];
            total += power;

            if (k * binHz >= 3.0 && k * binHz <= 20.0)
                band += power;
        }

        return total > 0.0 ? std::sqrt (band / total) : 0.0;
    }

    //==============================================================================
    /** The strongest partial below maxFrequency that a render at the working rate has and a
        render of the same notes at a much higher rate lacks: energy folded back from above the
        working Nyquist frequency.

        Both stretches cover the same time span of the same performance. A peak of the working
        spectrum (within 40 dB of its strongest bin, below maxFrequency) counts as an alias
        when the reference, within a few hertz, lies more than 40 dB below it, each relative to
        its own strongest bin: the reference has no partial there at all. The voice filter's
        corner moves with the sample rate, so a real partial can be a good deal louder or
        quieter in the reference, but it is there.
    */
    struct AliasFinding
    {
        double worstDb = -200.0;      // level of the worst alias relative to the strongest partial
        double frequency = 0.0;       // where it lies, Hz
        int count = 0;                // aliases found within 40 dB
    };

    inline AliasFinding findAliases (const juce::AudioBuffer<float>& working, double workingRate,
                                     const juce::AudioBuffer<float>& reference, double referenceRate,
                                     double startSeconds, double maxFrequency = 16000.0)
    {
        constexpr size_t workingSize = 32768;
        const auto ratio = juce::roundToInt (referenceRate / workingRate);
        const auto referenceSize = workingSize * (size_t) ratio;

        const auto workingSpectrum = amplitudeSpectrum (monoMix (working, juce::roundToInt (startSeconds * workingRate),
                                                                 (int) workingSize), workingSize);
        const auto referenceSpectrum = amplitudeSpectrum (monoMix (reference, juce::roundToInt (startSeconds * referenceRate),
                                                                   (int) referenceSize), referenceSize);

        const auto binHz = workingRate / (double) workingSize;   // the same for both
        const auto lastBin = (size_t) (maxFrequency / binHz);

        const auto strongest = [] (const std::vector<double>& spectrum, size_t from, size_t to)
        {
            double largest = 0.0;

            for (size_t k = from; k <= to && k < spectrum.size(); ++k)
                largest = juce::jmax (largest, spectrum[k]);

            return largest;
        };

        // 20 Hz up: below that is the business of dcShare and subsonicShare.
        const auto firstBin = (size_t) std::ceil (20.0 / binHz);
        const auto workingTop = strongest (workingSpectrum, firstBin, workingSpectrum.size() - 1);
        const auto referenceTop = strongest (referenceSpectrum, firstBin, lastBin);

        AliasFinding finding;

        if (workingTop <= 0.0 || referenceTop <= 0.0)
            return finding;

        constexpr size_t peakReach = 3, matchReach = 5;

        for (size_t k = juce::jmax (firstBin, peakReach); k <= lastBin; ++k)
        {
            const auto level = toDb (workingSpectrum[k] / workingTop);

            if (level < -40.0 || workingSpectrum[k] < strongest (workingSpectrum, k - peakReach, k + peakReach))
                continue;

            const auto referenceLevel = toDb (strongest (referenceSpectrum, k - matchReach, k + matchReach) / referenceTop);

            if (referenceLevel < level - 40.0)
            {
                ++finding.count;

                if (level > finding.worstDb)
                {
                    finding.worstDb = level;
                    finding.frequency = (double) k * binHz;
                }
            }
        }

        return finding;
    }

    //==============================================================================
    /** Levels in dB of 32 log-spaced bands from 60 Hz to 12 kHz, relative to their mean, so two
        sounds compare by colour and not by loudness. Bands more than 80 dB below the loudest
        count as 80 dB below it.
    */
    inline std::vector<double> spectralShape (const juce::AudioBuffer<float>& audio, int start, int length,
                                              double sampleRate)
    {
        const auto fftSize = nextPowerOfTwo ((size_t) length);
        const auto spectrum = amplitudeSpectrum (monoMix (audio, start, length), fftSize, Window::hann);
        const auto binHz = sampleRate / (double) fftSize;

        std::vector<double> bands;

        for (int b = 0; b < 32; ++b)
        {
            const auto low = 60.0 * std::pow (200.0, (b - 0.5) / 31.0), high = 60.0 * std::pow (200.0, (b + 0.5) / 31.0);
            double power = 0.0;

            for (auto k = (size_t) std::ceil (low / binHz); k <= (size_t) (high / binHz) && k < spectrum.size(); ++k)
                power += spectrum[k] * spectrum[k];

            bands.push_back (10.0 * std::log10 (power + 1.0e-20));
        }

        const auto loudest = *std::max_element (bands.begin(), bands.end());
        double mean = 0.0;

        for (auto& band : bands)
        {
            band = juce::jmax (band, loudest - 80.0);
            mean += band / (double) bands.size();
        }

        for (auto& band : bands)
            band -= mean;

        return bands;
    }

    /** RMS in dB of 50 ms frames relative to the loudest frame, floored at -60 dB: the shape of
        the sound over time (attack, decay, tremolo, echoes, release), not its loudness.
    */
    inline std::vector<double> envelopeShape (const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        const auto frame = juce::roundToInt (0.05 * sampleRate);
        std::vector<double> frames;

        for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
            frames.push_back (toDb (rms (audio, start, frame)));

        if (frames.empty())
            return frames;

        const auto loudest = *std::max_element (frames.begin(), frames.end());

        for (auto& f : frames)
            f = juce::jmax (f - loudest, -60.0);

        return frames;
    }

    inline double meanAbsoluteDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        const auto n = juce::jmin (a.size(), b.size());
        double sum = 0.0;

        for (size_t i = 0; i < n; ++i)
            sum += std::abs (a[i] - b[i]);

        return n > 0 ? sum / (double) n : 0.0;
    }
}
