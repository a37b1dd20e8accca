/*
 * Measures level, single-frequency strength, pitch, finiteness and peak directly on an audio
 * buffer's samples. The three measurements of a stretch take one channel, a start and a length in
 * samples, and check that range before reading any sample. The two whole-buffer checks walk every
 * channel instead and need no range. Nothing is kept between calls, so they can run in any order.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Small measurements on rendered audio, shared by the integration tests. */
namespace SignalMeasures
{
    /** True when the stretch lies inside the buffer; a measurement outside it gives NaN, which
        fails every comparison.
    */
    inline bool fits (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return juce::isPositiveAndBelow (channel, buffer.getNumChannels()) && start >= 0 && length > 0
            && start + length <= buffer.getNumSamples();
    }

    /* Squares are summed in double precision, so long stretches lose little to rounding. DC counts
       towards the result, as no mean is removed. */
    inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        if (! fits (buffer, channel, start, length))
            return std::nan ("");

        double sum = 0.0;

        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

        return std::sqrt (sum / juce::jmax (1, length));
    }

    /** Level of one frequency in a stretch of a channel (Goertzel, Hann window). */
    inline double magnitudeAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                               double frequency, double sampleRate)
    {
        if (! fits (buffer, channel, start, length))
            return std::nan ("");

        const double w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const double coefficient = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
            const double s0 = window * buffer.getSample (channel, start + i) + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }

        /* Power comes from the last two filter states alone, so no complex arithmetic is needed.
           Only the length is divided out, not the window's gain: a sine of amplitude 1 at this
           frequency reads about 0.25, not 1. */
        return std::sqrt (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / length;
    }

    /** Frequency from rising zero crossings, interpolated between samples. */
    inline double zeroCrossingFrequency (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                                         double sampleRate)
    {
        if (! fits (buffer, channel, start, length))
            return std::nan ("");

        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = start + 1; i < start + length; ++i)
        {
            const float a = buffer.getSample (channel, i - 1), b = buffer.getSample (channel, i);

            /* The uneven comparison counts a sample of exactly zero once: -0.1, 0, 0.1 gives one
               crossing. */
            if (a < 0.0f && b >= 0.0f)
            {
                /* With a = -0.25 and b = 0.75 the crossing lies 0.25 samples after i - 1. The
                   signs tested above keep a - b below zero, so the division is defined. */
                const double position = (i - 1) + (double) a / (double) (a - b);

                /* Positions are never negative, so -1 can mean that none was found yet. The first
                   crossing only opens the span, which makes the count one of whole periods. */
                if (first < 0.0)
                    first = position;
                else
                    ++crossings;

                last = position;
            }
        }

        /* Crossings at 10.5, 110.5 and 210.5 are 2 periods in 200 samples, 480 Hz at a rate of
           48000. Fewer than two crossings, as in silence, give 0. */
        return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
    }

    /* Both NaN and infinity fail; an empty buffer passes. */
    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    /* Largest absolute sample value over all channels, as linear gain; 0 for an empty buffer. */
    inline float peak (const juce::AudioBuffer<float>& buffer)
    {
        float largest = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            largest = juce::jmax (largest, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

        return largest;
    }
}
