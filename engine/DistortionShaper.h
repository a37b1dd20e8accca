#pragma once

//==============================================================================
/**
    The waveshaper of the "Distortion" node: twelve shaping curves (the order of
    `distortionModeNames`) and a dry/shaped mix. It keeps no signal memory, so one instance
    serves both channels; the node sets `drive` and `threshold` per sample and `mode` and
    `mix` per block. Real-time safe.
*/
class DistortionShaper
{
public:
    /** The curves, in the order of `distortionModeNames`. */
    enum Mode
    {
        byPass, analogClip1, analogClip2, hardClip, hardAnalog, rectifier, foldBack,
        nonLinear1, squareRoot, nonLinear2, waveshaper1, waveshaper2,
        numModes
    };

    DistortionShaper() = default;

    /** Shapes one sample by `mode` and mixes it with the input:
        ((mix + 1) * shaped + (1 - mix) * x) / 2. A mode outside 0 .. 11 shapes nothing.
        A finite input always gives a finite result: the pole of "Non Linear 1" shapes to 0
        and "Waveshaper 1" keeps its limit of +-threshold / 20 where its exponentials overflow.
    */
    float processSample (float x) const noexcept;

    /** Shapes and mixes numSamples samples in place at the present drive, threshold, mode
        and mix: each result is exactly what processSample() gives for it.
    */
    void processBlock (float* samples, int numSamples) const noexcept;

    /** The shaped value alone, before the mix. */
    float shape (float x) const noexcept;

    //==============================================================================
    /** 0 .. 11, see Mode. */
    int mode = byPass;

    /** 1 .. 100: how hard the curve is driven. */
    float drive = 1.0f;

    /** 0.02 .. 1: the output gain in most modes, the clip or fold level in "Hard Clip",
        "Rectifier" and "FoldBack".
    */
    float threshold = 1.0f;

    /** -1 (dry) .. 1 (fully shaped); 0 is the average of the two. */
    float mix = 0.0f;
};
