#pragma once

#include "VectorSine.h"

#include <juce_audio_basics/juce_audio_basics.h>

//==============================================================================
/**
    The sine LFO of the chorus and the phaser: it fills a block with what a
    juce::dsp::Oscillator<float> running std::sin writes into a cleared block, the same phase
    steps and the same bits, with the sines taken many at a time. Real-time safe.
*/
class EffectSineLFO
{
public:
    /** Stores the rate the LFO steps at and resets it. */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = (float) newSampleRate;
        reset();
    }

    /** Back to the start of the cycle; the rate jumps to its target. */
    void reset() noexcept
    {
        phase = 0.0f;

        if (sampleRate > 0)
            frequency.reset (sampleRate, 0.05);
    }

    /** The rate in Hz, reached over 50 ms. */
    void setFrequency (float newFrequencyHz) noexcept   { frequency.setTargetValue (newFrequencyHz); }

    /** Writes the next numSamples values, -1 .. 1, to destination. */
    void process (float* destination, int numSamples) noexcept
    {
        constexpr auto twoPi = juce::MathConstants<float>::twoPi;
        constexpr auto pi = juce::MathConstants<float>::pi;
        const auto baseIncrement = twoPi / sampleRate;

        // the phase stays in a register: kept in the member, each step would wait on the
        // store of the step before, as the block written might alias it
        auto currentPhase = phase;

        auto advance = [&currentPhase] (float increment)
        {
            const auto last = currentPhase;
            auto next = last + increment;

            while (next >= twoPi)
                next -= twoPi;

            currentPhase = next;
            return last;
        };

        if (frequency.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
                destination[i] = advance (baseIncrement * frequency.getNextValue()) - pi;
        }
        else
        {
            const auto increment = baseIncrement * frequency.getNextValue();

            for (int i = 0; i < numSamples; ++i)
                destination[i] = advance (increment) - pi;
        }

        phase = currentPhase;
        // the framework's oscillator adds the sine to the cleared block
        velun::sineOfArrayAddedToZero (destination, destination, numSamples);
    }

private:
    //==============================================================================
    juce::SmoothedValue<float> frequency { 440.0f };
    float phase = 0.0f;
    float sampleRate = 48000.0f;
};
