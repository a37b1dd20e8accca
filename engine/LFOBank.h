#pragma once

#include "LFOBankAvx2.h"
#include "VectorSine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <limits>

#if defined (__x86_64__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

/**
    A voice LFO: one oscillator per waveform ("Sin", "Saw", "Triangle", "Square", "InvSaw") and
    an index choosing the one that runs. Switching waveform switches oscillator, so each
    waveform keeps its own phase while it is not selected.

    Each oscillator does exactly what a juce::dsp::Oscillator<float> does for one sample (the
    same frequency ramp, the same single-precision phase steps and wrap), but calls its
    waveform directly: eight banks per voice sample every sample, and a std::function call per
    sample was a large part of a voice's cost.

    Nothing here allocates; everything but construction and prepare() belongs to the audio thread.
*/
class LFOBank
{
public:
    static constexpr int numWaveforms = 5;

    /** One waveform's phase and frequency ramp, stepped as juce::dsp::Oscillator<float> steps them. */
    struct PhaseOscillator
    {
        /** Stores the rate, puts the phase at 0 and sets a 0.05 s frequency ramp. */
        void prepare (double newSampleRate) noexcept
        {
            sampleRate = static_cast<float> (newSampleRate);
            phase.reset();

            if (sampleRate > 0)
                frequency.reset (sampleRate, 0.05);
        }

        /** Ramps towards a new frequency over the 0.05 s ramp. */
        void setFrequency (float newFrequency) noexcept   { frequency.setTargetValue (newFrequency); }

        /** Returns the phase argument in [-pi, pi) for this sample and advances the phase. */
        float advance() noexcept
        {
            const auto increment = juce::MathConstants<float>::twoPi * frequency.getNextValue() / sampleRate;
            return phase.advance (increment) - juce::MathConstants<float>::pi;
        }

        juce::SmoothedValue<float> frequency { 440.0f };
        float sampleRate = 48000.0f;
        juce::dsp::Phase<float> phase;
    };

    LFOBank() = default;

    /** Prepares every oscillator: phase 0, a 0.05 s frequency ramp. The block size is not needed
        any more; it stays in the signature so the owner prepares every part the same way.
    */
    void prepare (double sampleRate, int maximumBlockSize) noexcept;

    /** Chooses the running oscillator from a waveform value, truncated and held within 0 .. 4. */
    void select (float waveformValue) noexcept;

    /** Hands a new rate to the selected oscillator; it ramps there over 0.05 s. */
    void setFrequency (float newRateHz) noexcept
    {
        oscillators[(size_t) selectedIndex].setFrequency (newRateHz);
    }

    /** Advances only the selected oscillator by one sample and returns its value. */
    float getNextSample() noexcept
    {
        const auto x = oscillators[(size_t) selectedIndex].advance();

        // the framework adds its input (0) to the waveform, which turns -0 into +0
        return 0.0f + evaluate (selectedIndex, x);
    }

    /** Advances the selected oscillator exactly as getNextSample() does, without working out
        its value: for an LFO whose value would only be multiplied by zero.
    */
    void skipSample() noexcept
    {
        oscillators[(size_t) selectedIndex].advance();
    }

    /** Advances the selected oscillator by numSamples samples, exactly as that many
        skipSample() calls do, and writes each sample's phase argument.
    */
    void advanceRun (float* phaseArguments, int numSamples) noexcept
    {
        auto& oscillator = oscillators[(size_t) selectedIndex];
        int i = 0;

        for (; i < numSamples && oscillator.frequency.isSmoothing(); ++i)
            phaseArguments[i] = oscillator.advance();

        if (i < numSamples)
        {
            // a settled ramp gives its target every sample, so every step is the same
            const auto increment = juce::MathConstants<float>::twoPi * oscillator.frequency.getTargetValue()
                                   / oscillator.sampleRate;

            for (; i < numSamples; ++i)
                phaseArguments[i] = oscillator.phase.advance (increment) - juce::MathConstants<float>::pi;
        }
    }

    /** advanceRun() for numBanks banks at once, writing bank b's argument for sample i to
        phaseArguments[b * rowLength + i] (rowLength >= numSamples), so that each bank's run lies
        in one stretch for evaluateRun(). Each bank's steps are a chain in which every sample waits
        for the one before, so the banks are stepped side by side, sample by sample (eight of
        them in two vectors where the processor has SSE2: the same additions and wraps).
    */
    template <int numBanks>
    static void advanceRunsTogether (LFOBank* const* banks, float* phaseArguments, int rowLength, int numSamples) noexcept
    {
        advanceRunsTogether<numBanks> (banks, phaseArguments, rowLength, numSamples, canStepWithAvx2());
    }

    /** advanceRunsTogether() with AVX2 (eight banks in one vector) or without it, for tests that
        compare the two; AVX2 only where canStepWithAvx2().
    */
    static bool canStepWithAvx2() noexcept;

    template <int numBanks>
    static void advanceRunsTogether (LFOBank* const* banks, float* phaseArguments, int rowLength, int numSamples,
                                     bool withAvx2) noexcept
    {
        juce::ignoreUnused (withAvx2);
        bool anyRamping = false;

        for (int b = 0; b < numBanks; ++b)
            anyRamping = anyRamping || banks[b]->oscillators[(size_t) banks[b]->selectedIndex].frequency.isSmoothing();

        // a rate ramp lasts only a moment after a change: then each bank steps on its own, or all
        // eight side by side where the processor has SSE2
        if (anyRamping)
        {
           #if defined (__x86_64__) || defined (_M_X64)
            if constexpr (numBanks == 8)
            {
                advanceEightRamping (banks, phaseArguments, rowLength, numSamples);
                return;
            }
           #endif

            for (int b = 0; b < numBanks; ++b)
                banks[b]->advanceRun (phaseArguments + b * rowLength, numSamples);

            return;
        }

        constexpr auto twoPi = juce::MathConstants<float>::twoPi;
        constexpr auto pi = juce::MathConstants<float>::pi;
        alignas (16) std::array<float, (size_t) numBanks> increments {}, phases {};

        for (int b = 0; b < numBanks; ++b)
        {
            auto& oscillator = banks[b]->oscillators[(size_t) banks[b]->selectedIndex];
            increments[(size_t) b] = twoPi * oscillator.frequency.getTargetValue() / oscillator.sampleRate;
            phases[(size_t) b] = oscillator.phase.phase;
        }

       #if VELUN_LFO_AVX2
        if (numBanks == 8 && withAvx2)
        {
            advanceEightPhasesAvx2 (phases.data(), increments.data(), twoPi, pi, phaseArguments, rowLength, numSamples);
        }
        else
       #endif
       #if defined (__x86_64__) || defined (_M_X64)
        if constexpr (numBanks == 8)
        {
            const auto increment0 = _mm_load_ps (increments.data()), increment1 = _mm_load_ps (increments.data() + 4);
            auto phase0 = _mm_load_ps (phases.data()), phase1 = _mm_load_ps (phases.data() + 4);

            // one sample's step of all eight; its arguments (the phases before the step, as
            // juce::dsp::Phase::advance returns them) into argument0 and argument1
            const auto step = [&] (int, __m128& argument0, __m128& argument1)
            {
                stepEightPhases (phase0, phase1, increment0, increment1, argument0, argument1);
            };

            writeEightRows (step, phaseArguments, rowLength, numSamples);

            _mm_store_ps (phases.data(), phase0);
            _mm_store_ps (phases.data() + 4, phase1);
        }
        else
       #endif
        {
            for (int i = 0; i < numSamples; ++i)
            {
                for (int b = 0; b < numBanks; ++b)
                {
                    // juce::dsp::Phase::advance, step for step
                    const auto last = phases[(size_t) b];
                    auto next = last + increments[(size_t) b];

                    while (next >= twoPi)
                        next -= twoPi;

                    phases[(size_t) b] = next;
                    phaseArguments[b * rowLength + i] = last - pi;
                }
            }
        }

        for (int b = 0; b < numBanks; ++b)
            banks[b]->oscillators[(size_t) banks[b]->selectedIndex].phase.phase = phases[(size_t) b];
    }

    /** True when advancing the selected oscillator leaves its phase exactly where it is, for
        any number of samples: no ramp under way, an increment of zero and a phase that adding
        that zero does not change (not -0 beside a +0 increment, no NaN, no subnormal a
        flush-to-zero mode would turn into 0) and that does not wrap. Its phase argument is then
        the same every sample.
    */
    bool holdsStill() const noexcept
    {
        const auto& oscillator = oscillators[(size_t) selectedIndex];

        if (oscillator.frequency.isSmoothing())
            return false;

        // worked out as advanceRunsTogether() works the settled step out
        const auto increment = juce::MathConstants<float>::twoPi * oscillator.frequency.getTargetValue()
                               / oscillator.sampleRate;

        if (! (increment == 0.0f))
            return false;

        const auto phase = oscillator.phase.phase;

        if (phase == 0.0f)
            return ! std::signbit (phase) || std::signbit (increment);

        return std::abs (phase) >= std::numeric_limits<float>::min() && phase < juce::MathConstants<float>::twoPi;
    }

    /** The phase argument the selected oscillator gives next, without advancing it. */
    float getNextPhaseArgument() const noexcept
    {
        return oscillators[(size_t) selectedIndex].phase.phase - juce::MathConstants<float>::pi;
    }

    /** The values getNextSample() gives at phase arguments written stride floats apart. */
    void evaluateRun (const float* phaseArguments, int stride, float* values, int numSamples) const noexcept
    {
        switch (selectedIndex)
        {
            case 0:  evaluateRunOf<0> (phaseArguments, stride, values, numSamples); break;
            case 1:  evaluateRunOf<1> (phaseArguments, stride, values, numSamples); break;
            case 2:  evaluateRunOf<2> (phaseArguments, stride, values, numSamples); break;
            case 3:  evaluateRunOf<3> (phaseArguments, stride, values, numSamples); break;
            case 4:  evaluateRunOf<4> (phaseArguments, stride, values, numSamples); break;
            default: evaluateRunOf<-1> (phaseArguments, stride, values, numSamples); break;
        }
    }

    /** The waveform of a given index at phase argument x in [-pi, pi). */
    static float evaluate (int waveform, float x) noexcept
    {
        // 3.14 rather than pi: the ramps overshoot 1 very slightly at the cycle ends
        switch (waveform)
        {
            case 0:  return std::sin (x);
            case 1:  return static_cast<float> (x / 3.14);
            case 2:  return static_cast<float> (-std::abs (x) / 3.14);
            case 3:  return x < 0.0f ? -1.0f : 1.0f;
            case 4:  return static_cast<float> (-x / 3.14);
            default: return 0.0f;
        }
    }

    //==============================================================================
    std::array<PhaseOscillator, numWaveforms> oscillators;
    int selectedIndex = 0;

private:
    // whether this processor works the ramp and square runs out with AVX2; chosen as the module loads
    static const bool rampsWithAvx2;

   #if defined (__x86_64__) || defined (_M_X64)
    /** One sample's step of eight phases, two vectors of four, by the increments given, each lane
        as juce::dsp::Phase::advance steps it; the arguments it returns (the phases before the
        step, less pi) into argument0 and argument1.
    */
    static forcedinline void stepEightPhases (__m128& phase0, __m128& phase1, __m128 increment0, __m128 increment1,
                                              __m128& argument0, __m128& argument1) noexcept
    {
        constexpr auto twoPi = juce::MathConstants<float>::twoPi;
        const auto cycle = _mm_set1_ps (twoPi), half = _mm_set1_ps (juce::MathConstants<float>::pi);

        argument0 = _mm_sub_ps (phase0, half);
        argument1 = _mm_sub_ps (phase1, half);

        auto next0 = _mm_add_ps (phase0, increment0), next1 = _mm_add_ps (phase1, increment1);
        const auto wrap0 = _mm_cmpge_ps (next0, cycle), wrap1 = _mm_cmpge_ps (next1, cycle);

        // A wrap comes once a cycle at an LFO's rates: a branch the processor predicts keeps the
        // compare and the blend out of the chain from one sample to the next, which is then the
        // addition alone.
        if ((_mm_movemask_ps (wrap0) | _mm_movemask_ps (wrap1)) != 0)
        {
            next0 = _mm_or_ps (_mm_and_ps (wrap0, _mm_sub_ps (next0, cycle)), _mm_andnot_ps (wrap0, next0));
            next1 = _mm_or_ps (_mm_and_ps (wrap1, _mm_sub_ps (next1, cycle)), _mm_andnot_ps (wrap1, next1));

            // an increment of a cycle or more wraps more than once: lane by lane
            if ((_mm_movemask_ps (_mm_cmpge_ps (next0, cycle)) | _mm_movemask_ps (_mm_cmpge_ps (next1, cycle))) != 0)
            {
                alignas (16) float lanes[8];
                _mm_store_ps (lanes, next0);
                _mm_store_ps (lanes + 4, next1);

                for (auto& lane : lanes)
                    while (lane >= twoPi)
                        lane -= twoPi;

                next0 = _mm_load_ps (lanes);
                next1 = _mm_load_ps (lanes + 4);
            }
        }

        phase0 = next0;
        phase1 = next1;
    }

    /** Writes `length` samples of eight banks' phase arguments, one row of rowLength per bank,
        from step (i, argument0, argument1) called for each sample i in order.
    */
    template <typename Step>
    static forcedinline void writeEightRows (Step&& step, float* phaseArguments, int rowLength, int length) noexcept
    {
        int i = 0;

        // four samples at a time, turned from one vector per sample into one per bank
        for (; i + 4 <= length; i += 4)
        {
            __m128 low0, low1, low2, low3, high0, high1, high2, high3;
            step (i, low0, high0);
            step (i + 1, low1, high1);
            step (i + 2, low2, high2);
            step (i + 3, low3, high3);
            _MM_TRANSPOSE4_PS (low0, low1, low2, low3);
            _MM_TRANSPOSE4_PS (high0, high1, high2, high3);
            _mm_storeu_ps (phaseArguments + i, low0);
            _mm_storeu_ps (phaseArguments + rowLength + i, low1);
            _mm_storeu_ps (phaseArguments + 2 * rowLength + i, low2);
            _mm_storeu_ps (phaseArguments + 3 * rowLength + i, low3);
            _mm_storeu_ps (phaseArguments + 4 * rowLength + i, high0);
            _mm_storeu_ps (phaseArguments + 5 * rowLength + i, high1);
            _mm_storeu_ps (phaseArguments + 6 * rowLength + i, high2);
            _mm_storeu_ps (phaseArguments + 7 * rowLength + i, high3);
        }

        for (; i < length; ++i)
        {
            __m128 low, high;
            step (i, low, high);
            alignas (16) float lanes[8];
            _mm_store_ps (lanes, low);
            _mm_store_ps (lanes + 4, high);

            for (int b = 0; b < 8; ++b)
                phaseArguments[b * rowLength + i] = lanes[b];
        }
    }

    /** advanceRun() for eight banks, some or all of them in a rate ramp: each bank's frequencies
        as its own smoother gives them, then the increments, twoPi * f / rate, eight at a time,
        then the phases side by side with each sample's increments; the same operations as each
        bank's own steps. Frequencies and increments go through a buffer on the stack, a piece
        at a time.
    */
    static void advanceEightRamping (LFOBank* const* banks, float* phaseArguments, int rowLength, int numSamples) noexcept
    {
        constexpr auto twoPi = juce::MathConstants<float>::twoPi;
        constexpr int pieceLength = 64;

        PhaseOscillator* oscillators[8];
        alignas (16) float rates[8], phases[8];
        alignas (16) float increments[pieceLength * 8];   // [8 * i + b]

        for (int b = 0; b < 8; ++b)
        {
            oscillators[b] = &banks[b]->oscillators[(size_t) banks[b]->selectedIndex];
            rates[b] = oscillators[b]->sampleRate;
            phases[b] = oscillators[b]->phase.phase;
        }

        const auto rate0 = _mm_load_ps (rates), rate1 = _mm_load_ps (rates + 4);
        auto phase0 = _mm_load_ps (phases), phase1 = _mm_load_ps (phases + 4);

        for (int start = 0; start < numSamples; start += pieceLength)
        {
            const int length = juce::jmin (pieceLength, numSamples - start);

            // each smoother one sample after another (past its ramp it gives its target); the
            // eight chains of additions side by side
            for (int i = 0; i < length; ++i)
                for (int b = 0; b < 8; ++b)
                    increments[8 * i + b] = oscillators[b]->frequency.getNextValue();

            const auto twoPiVector = _mm_set1_ps (twoPi);

            for (int i = 0; i < length; ++i)
            {
                auto* x = increments + 8 * i;
                _mm_store_ps (x, _mm_div_ps (_mm_mul_ps (twoPiVector, _mm_load_ps (x)), rate0));
                _mm_store_ps (x + 4, _mm_div_ps (_mm_mul_ps (twoPiVector, _mm_load_ps (x + 4)), rate1));
            }

            // one sample's step of all eight by that sample's increments, as in the settled case
            const auto step = [&] (int i, __m128& argument0, __m128& argument1)
            {
                const auto* increment = increments + 8 * i;
                stepEightPhases (phase0, phase1, _mm_load_ps (increment), _mm_load_ps (increment + 4),
                                 argument0, argument1);
            };

            writeEightRows (step, phaseArguments + start, rowLength, length);
        }

        _mm_store_ps (phases, phase0);
        _mm_store_ps (phases + 4, phase1);

        for (int b = 0; b < 8; ++b)
            oscillators[b]->phase.phase = phases[b];
    }

    // four arguments stride floats apart, in one load where they lie side by side
    static __m128 loadFour (const float* x, int stride) noexcept
    {
        if (stride == 1)
            return _mm_loadu_ps (x);

        return _mm_setr_ps (x[0], x[stride], x[2 * stride], x[3 * stride]);
    }
   #endif

    template <int waveform>
    static void evaluateRunOf (const float* phaseArguments, int stride, float* values, int numSamples) noexcept
    {
        if constexpr (waveform == 0)
        {
            // the vector sine has std::sin's bits; it wants its arguments side by side
            if (stride == 1)
            {
                velun::sineOfArrayAddedToZero (phaseArguments, values, numSamples);
                return;
            }

            std::array<float, 256> gathered;

            for (int start = 0; start < numSamples; start += (int) gathered.size())
            {
                const int n = juce::jmin ((int) gathered.size(), numSamples - start);

                for (int i = 0; i < n; ++i)
                    gathered[(size_t) i] = phaseArguments[(start + i) * stride];

                velun::sineOfArrayAddedToZero (gathered.data(), values + start, n);
            }
        }
        else
        {
            int i = 0;

           #if VELUN_LFO_AVX2
            if constexpr (waveform >= 1)
                if (stride == 1 && numSamples >= 8 && rampsWithAvx2)
                    i = evaluateRampOrSquareAvx2 (waveform, phaseArguments, values, numSamples);
           #endif

           #if defined (__x86_64__) || defined (_M_X64)
            if constexpr (waveform == 1 || waveform == 2 || waveform == 4)
            {
                // The ramps four at a time; the sign bit is set (2) or flipped (4) in double, which
                // is what negating the float does before it is widened. For a float x,
                // float (x * (1 / 3.14)) is float (x / 3.14): the quotient lies at least 2^-32 of
                // itself away from any point where rounding to float changes (it is 50x / 157,
                // and 157 is prime), while the product is within 2^-52 of it. So the double
                // division, the slowest step here, is a multiplication.
                const auto reciprocal = _mm_set1_pd (1.0 / 3.14);
                const auto signBit = _mm_set1_pd (-0.0);
                const auto zero = _mm_setzero_ps();

                const auto ramp = [&] (__m128d x)
                {
                    if constexpr (waveform == 2)
                        x = _mm_or_pd (x, signBit);
                    else if constexpr (waveform == 4)
                        x = _mm_xor_pd (x, signBit);

                    return _mm_cvtpd_ps (_mm_mul_pd (x, reciprocal));
                };

                for (; i + 4 <= numSamples; i += 4)
                {
                    const auto x = loadFour (phaseArguments + i * stride, stride);
                    const auto low = ramp (_mm_cvtps_pd (x));
                    const auto high = ramp (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
                    _mm_storeu_ps (values + i, _mm_add_ps (zero, _mm_movelh_ps (low, high)));
                }
            }
            else if constexpr (waveform == 3)
            {
                // the square's choice as a mask: a NaN or -0 is not below 0, so gives 1, as there
                const auto minusOne = _mm_set1_ps (-1.0f), one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();

                for (; i + 4 <= numSamples; i += 4)
                {
                    const auto x = loadFour (phaseArguments + i * stride, stride);
                    const auto below = _mm_cmplt_ps (x, zero);
                    const auto y = _mm_or_ps (_mm_and_ps (below, minusOne), _mm_andnot_ps (below, one));
                    _mm_storeu_ps (values + i, _mm_add_ps (zero, y));
                }
            }
           #endif

            for (; i < numSamples; ++i)
                values[i] = 0.0f + evaluate (waveform, phaseArguments[i * stride]);
        }
    }
};

