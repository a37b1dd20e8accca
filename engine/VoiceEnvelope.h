#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if defined (__x86_64__) || defined (_M_X64)
 #include <xmmintrin.h>
#endif

/**
    An attack-decay-sustain-release envelope that steps exactly as juce::ADSR steps (the same
    single-precision operations, rates and stage changes), and can also fill a whole run of
    samples at once, so that a voice works its envelopes out before its sample loop.

    Nothing here allocates; everything but setSampleRate() and setParameters() belongs to the
    audio thread, and those two allocate nothing either.
*/
class VoiceEnvelope
{
public:
    using Parameters = juce::ADSR::Parameters;

    VoiceEnvelope() noexcept    { recalculateRates(); }

    /** Takes new times (seconds) and sustain level; a stage that can no longer run is left. */
    void setParameters (const Parameters& newParameters) noexcept
    {
        jassert (sampleRate > 0.0);   // call setSampleRate() first
        parameters = newParameters;
        recalculateRates();
    }

    const Parameters& getParameters() const noexcept    { return parameters; }

    /** True in the attack, decay, sustain or release stage. */
    bool isActive() const noexcept                      { return state != State::idle; }

    void setSampleRate (double newSampleRate) noexcept
    {
        jassert (newSampleRate > 0.0);
        sampleRate = newSampleRate;
    }

    /** Back to idle at level 0. */
    void reset() noexcept
    {
        envelopeVal = 0.0f;
        state = State::idle;
    }

    void noteOn() noexcept
    {
        if (attackRate > 0.0f)
        {
            state = State::attack;
        }
        else if (decayRate > 0.0f)
        {
            envelopeVal = 1.0f;
            state = State::decay;
        }
        else
        {
            envelopeVal = parameters.sustain;
            state = State::sustain;
        }
    }

    void noteOff() noexcept
    {
        if (state != State::idle)
        {
            if (parameters.release > 0.0f)
            {
                releaseRate = (float) (envelopeVal / (parameters.release * sampleRate));
                state = State::release;
            }
            else
            {
                reset();
            }
        }
    }

    /** The next level, as juce::ADSR::getNextSample gives it. */
    float getNextSample() noexcept
    {
        switch (state)
        {
            case State::idle:
                return 0.0f;

            case State::attack:
                envelopeVal += attackRate;

                if (envelopeVal >= 1.0f)
                {
                    envelopeVal = 1.0f;
                    goToNextState();
                }

                break;

            case State::decay:
                envelopeVal -= decayRate;

                if (envelopeVal <= parameters.sustain)
                {
                    envelopeVal = parameters.sustain;
                    goToNextState();
                }

                break;

            case State::sustain:
                envelopeVal = parameters.sustain;
                break;

            case State::release:
                envelopeVal -= releaseRate;

                if (envelopeVal <= 0.0f)
                    goToNextState();

                break;
        }

        return envelopeVal;
    }

    /** True in sustain or idle, where every next level is the same, however many are taken:
        that level into level, with the envelope left as that many getNextSample() calls leave
        it. False in a stage that moves, with nothing changed.
    */
    bool getHeldLevel (float& level) noexcept
    {
        if (state == State::sustain)
        {
            envelopeVal = parameters.sustain;
            level = envelopeVal;
            return true;
        }

        if (state == State::idle)
        {
            level = 0.0f;
            return true;
        }

        return false;
    }

    /** Writes the next numSamples levels, the same sequence as that many getNextSample() calls. */
    void renderRun (float* levels, int numSamples) noexcept
    {
        int i = 0;

        while (i < numSamples)
        {
            switch (state)
            {
                case State::idle:
                    for (; i < numSamples; ++i)
                        levels[i] = 0.0f;
                    return;

                case State::sustain:
                    envelopeVal = parameters.sustain;

                    for (; i < numSamples; ++i)
                        levels[i] = envelopeVal;
                    return;

                case State::attack:
                    for (; i < numSamples && state == State::attack; ++i)
                    {
                        envelopeVal += attackRate;

                        if (envelopeVal >= 1.0f)
                        {
                            envelopeVal = 1.0f;
                            goToNextState();
                        }

                        levels[i] = envelopeVal;
                    }
                    break;

                case State::decay:
                    for (; i < numSamples && state == State::decay; ++i)
                    {
                        envelopeVal -= decayRate;

                        if (envelopeVal <= parameters.sustain)
                        {
                            envelopeVal = parameters.sustain;
                            goToNextState();
                        }

                        levels[i] = envelopeVal;
                    }
                    break;

                case State::release:
                    for (; i < numSamples && state == State::release; ++i)
                    {
                        envelopeVal -= releaseRate;

                        if (envelopeVal <= 0.0f)
                            goToNextState();

                        levels[i] = envelopeVal;
                    }
                    break;
            }
        }
    }

    /** renderRun() for two envelopes, first's levels into firstLevels and second's into
        secondLevels, stepped side by side as renderRunsTogether() for several does.
    */
    static void renderRunsTogether (VoiceEnvelope& first, float* firstLevels,
                                    VoiceEnvelope& second, float* secondLevels, int numSamples) noexcept
    {
        VoiceEnvelope* const envelopes[] { &first, &second };
        float* const levels[] { firstLevels, secondLevels };
        renderRunsTogether<2> (envelopes, levels, numSamples);
    }

    /** renderRun() for numEnvelopes envelopes, envelope e's levels into levels[e]. While all of
        them are in attack, decay or release their steps are taken side by side: independent
        sums, each in its own order, so the processor need not wait on one to start the next.
    */
    template <int numEnvelopes>
    static void renderRunsTogether (VoiceEnvelope* const* envelopes, float* const* levels, int numSamples) noexcept
    {
        const auto allRamping = [envelopes]
        {
            for (int e = 0; e < numEnvelopes; ++e)
                if (! envelopes[e]->isRamping())
                    return false;

            return true;
        };

        int i = 0;

        while (i < numSamples && allRamping())
        {
            // Without a branch on each one's direction: level - rate is level + (-rate) in IEEE
            // arithmetic, and level <= limit is -level >= -limit (both false with a NaN).
            float step[(size_t) numEnvelopes], direction[(size_t) numEnvelopes], bound[(size_t) numEnvelopes],
                  level[(size_t) numEnvelopes];

            for (int e = 0; e < numEnvelopes; ++e)
            {
                const auto ramp = envelopes[e]->getRamp();
                step[e] = ramp.rising ? ramp.rate : -ramp.rate;
                direction[e] = ramp.rising ? 1.0f : -1.0f;
                bound[e] = ramp.rising ? ramp.limit : -ramp.limit;
                level[e] = envelopes[e]->envelopeVal;
            }

            // each step as getNextSample() takes it, up to the first sample where any ends its stage
           #if defined (__x86_64__) || defined (_M_X64)
            if constexpr (numEnvelopes == 4)
            {
                // the four in one vector, the same additions and comparisons lane by lane
                const auto steps = _mm_loadu_ps (step), directions = _mm_loadu_ps (direction),
                           bounds = _mm_loadu_ps (bound);
                auto current = _mm_loadu_ps (level);
                float* const out0 = levels[0];
                float* const out1 = levels[1];
                float* const out2 = levels[2];
                float* const out3 = levels[3];

                for (; i < numSamples; ++i)
                {
                    const auto next = _mm_add_ps (current, steps);

                    if (_mm_movemask_ps (_mm_cmpge_ps (_mm_mul_ps (next, directions), bounds)) != 0)
                        break;

                    current = next;
                    _mm_store_ss (out0 + i, next);
                    _mm_store_ss (out1 + i, _mm_shuffle_ps (next, next, _MM_SHUFFLE (1, 1, 1, 1)));
                    _mm_store_ss (out2 + i, _mm_shuffle_ps (next, next, _MM_SHUFFLE (2, 2, 2, 2)));
                    _mm_store_ss (out3 + i, _mm_shuffle_ps (next, next, _MM_SHUFFLE (3, 3, 3, 3)));
                }

                _mm_storeu_ps (level, current);
            }
            else
           #endif
            {
                for (; i < numSamples; ++i)
                {
                    float next[(size_t) numEnvelopes];
                    int ends = 0;

                    for (int e = 0; e < numEnvelopes; ++e)
                    {
                        next[e] = level[e] + step[e];
                        ends |= next[e] * direction[e] >= bound[e] ? 1 : 0;
                    }

                    if (ends != 0)
                        break;

                    for (int e = 0; e < numEnvelopes; ++e)
                    {
                        level[e] = next[e];
                        levels[e][i] = next[e];
                    }
                }
            }

            for (int e = 0; e < numEnvelopes; ++e)
                envelopes[e]->envelopeVal = level[e];

            if (i < numSamples)
            {
                for (int e = 0; e < numEnvelopes; ++e)
                    levels[e][i] = envelopes[e]->getNextSample();

                ++i;
            }
        }

        for (int e = 0; e < numEnvelopes; ++e)
            envelopes[e]->renderRun (levels[e] + i, numSamples - i);
    }

private:
    // A stage that steps the level by a rate until it reaches its limit.
    struct Ramp
    {
        float rate, limit;
        bool rising;

        bool ends (float level) const noexcept    { return rising ? level >= limit : level <= limit; }
    };

    bool isRamping() const noexcept
    {
        return state == State::attack || state == State::decay || state == State::release;
    }

    Ramp getRamp() const noexcept
    {
        switch (state)
        {
            case State::attack:   return { attackRate, 1.0f, true };
            case State::decay:    return { decayRate, parameters.sustain, false };
            case State::release:
            case State::idle:
            case State::sustain:  break;
        }

        return { releaseRate, 0.0f, false };
    }

    void recalculateRates() noexcept
    {
        const auto getRate = [] (float distance, float timeInSeconds, double sr)
        {
            return timeInSeconds > 0.0f ? (float) (distance / (timeInSeconds * sr)) : -1.0f;
        };

        attackRate  = getRate (1.0f, parameters.attack, sampleRate);
        decayRate   = getRate (1.0f - parameters.sustain, parameters.decay, sampleRate);
        releaseRate = getRate (parameters.sustain, parameters.release, sampleRate);

        if ((state == State::attack && attackRate <= 0.0f)
            || (state == State::decay && (decayRate <= 0.0f || envelopeVal <= parameters.sustain))
            || (state == State::release && releaseRate <= 0.0f))
        {
            goToNextState();
        }
    }

    void goToNextState() noexcept
    {
        if (state == State::attack)
        {
            state = (decayRate > 0.0f ? State::decay : State::sustain);
            return;
        }

        if (state == State::decay)
        {
            state = State::sustain;
            return;
        }

        if (state == State::release)
            reset();
    }

    enum class State { idle, attack, decay, sustain, release };

    State state = State::idle;
    Parameters parameters;

    double sampleRate = 44100.0;
    float envelopeVal = 0.0f, attackRate = 0.0f, decayRate = 0.0f, releaseRate = 0.0f;
};
