#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

//==============================================================================
/**
    The stereo reverb of the "Reverb" node: eight parallel feedback combs and four series
    all-passes per channel with the FreeVerb tunings. It computes, float for float and in the
    same order, what juce::Reverb computes, with the sixteen combs worked on in lanes and the
    comb outputs summed per channel in the framework's order.

    setSampleRate() allocates; setParameters(), reset() and processStereo() are real-time safe.
*/
class EffectReverb
{
public:
    using Parameters = juce::Reverb::Parameters;

    EffectReverb();

    //==============================================================================
    /** Takes new settings; the gains and the damping ramp there over 10 ms. */
    void setParameters (const Parameters& newParams) noexcept;

    const Parameters& getParameters() const noexcept   { return parameters; }

    /** Sizes the combs and all-passes for the rate and clears them; ramps jump to their
        targets. Allocates: never call from the audio thread.
    */
    void setSampleRate (double sampleRate);

    /** Clears the combs and all-passes. */
    void reset() noexcept;

    /** Processes two channels in place. */
    void processStereo (float* left, float* right, int numSamples) noexcept;

    /** Whether settled stretches may run eight samples at a time, where the processor has
        AVX2 (the default there); the bits are the same either way.
    */
    void setWideLanes (bool shouldUseWideLanes) noexcept   { wideLanes = shouldUseWideLanes && reverbCanUseWideLanes(); }

private:
    //==============================================================================
    static constexpr int numCombs = 8, numAllPasses = 4, numChannels = 2;
    static constexpr int numLines = numCombs * numChannels;

    // Past its end each line keeps spare slots, so that a stretch of groups of eight can run
    // on across the end on contiguous slots: the slots it reads there are copies of the
    // line's first slots, and what it writes there goes back to them.
    static constexpr int groupLength = 8, spareLength = 64;

    struct Line
    {
        void setSize (int newSize);
        void clear() noexcept;

        std::vector<float> buffer;   // size slots, then spareLength spare ones
        int size = 0, index = 0;
    };

    void updateDamping() noexcept;
    static bool reverbCanUseWideLanes() noexcept;

    /** With no ramp moving, runs the first numSamples / 8 * 8 samples eight at a time right
        across the lines' ends and returns how many that is.
    */
    int processSteadyEights (float* left, float* right, int numSamples) noexcept;

    Parameters parameters;
    float gain = 0.015f;

    // the combs, left channel's eight then the right's, with the damping filters' states
    Line combs[numLines];
    float combLast[numLines] {};
    Line allPasses[numChannels][numAllPasses];
    int shortestLine = 0;

    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    bool wideLanes = false;
};
