#pragma once

#include "VectorSine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

//==============================================================================
namespace effectPhaseDetail
{
    /** How many steps of `increment` from `start` on (at most maxSteps) each add exactly
        the first step's amount: while the phase stays below 2 pi and within start's binade,
        every sum rounds onto the same grid the same way, unless the increment lies halfway
        between two of the grid's points, where the rounding goes by the phase's last bit.
        0 where that cannot be told (tiny or non-finite phases and increments, the first
        step leaving the binade).
    */
    inline int steadyRun (float start, float increment, int maxSteps) noexcept
    {
        constexpr auto twoPi = juce::MathConstants<float>::twoPi;

        // kept well above the subnormals, which the audio thread flushes to zero
        if (! (start >= 0x1.0p-100f && start < twoPi && increment >= 0.0f && increment < twoPi))
            return 0;

        int exponent = 0;
        std::frexp (start, &exponent);
        const auto binadeEnd = std::ldexp (1.0f, exponent);
        const auto end = binadeEnd < twoPi ? binadeEnd : twoPi;
        const auto first = start + increment;

        if (! (first < end))
            return 0;

        const auto grid = std::ldexp (1.0, exponent - 24);   // the spacing of floats in the binade
        const auto units = (double) increment / grid;

        if (units - std::floor (units) == 0.5)
            return 0;

        const auto step = first - start;

        if (step == 0.0f)
            return maxSteps;

        // the largest run whose last phase still lies below the end, the estimate made exact
        auto steps = (int) juce::jmin ((double) maxSteps, std::floor (((double) end - (double) start) / (double) step));

        while (steps > 0 && ! (start + (float) steps * step < end))
            --steps;

        while (steps < maxSteps && start + (float) (steps + 1) * step < end)
            ++steps;

        return steps;
    }
}

/** What numSamples steps of the framework's oscillator phase at a held increment give:
    destination[i] is the phase before step i, less pi, and `phase` ends after the last step.
    The phase wraps below 2 pi as the framework's does. Real-time safe.
*/
inline void stepHeldPhases (float& phase, float increment, float* destination, int numSamples) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    constexpr auto pi = juce::MathConstants<float>::pi;
    auto current = phase;

    for (int i = 0; i < numSamples;)
    {
        const auto run = effectPhaseDetail::steadyRun (current, increment, numSamples - i);

        if (run > 0)
        {
            // each step adds the same exact amount: the phase at step k is one multiplication
            // and one addition away, with no chain through the steps
            const auto step = (current + increment) - current;

            for (int k = 0; k < run; ++k)
                destination[i + k] = (current + (float) k * step) - pi;

            current += (float) run * step;
            i += run;
        }
        else
        {
            auto next = current + increment;

            while (next >= twoPi)
                next -= twoPi;

            destination[i++] = current - pi;
            current = next;
        }
    }

    phase = current;
}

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
            stepHeldPhases (currentPhase, baseIncrement * frequency.getNextValue(), destination, numSamples);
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
