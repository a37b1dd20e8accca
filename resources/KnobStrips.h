#pragma once

//==============================================================================
/*  The knob film strips embedded in the module: PNG bytes, 8-bit RGBA, 31 square frames stacked
    from top to bottom, frame 0 at the knob's minimum. Decode them with
    juce::ImageCache::getFromMemory, so every look-and-feel shares one decoded image. The pointers
    are references to the embedded data's own, so they are valid even while other files are
    being statically initialised.
*/
namespace KnobStrips
{
    /** 38 x 1178: the knob groups' knobs and the effect knobs. */
    extern const char* const& knobPng;
    extern const int knobPngSize;

    /** 32 x 992: the LFO knob groups' knobs. */
    extern const char* const& lfoKnobPng;
    extern const int lfoKnobPngSize;

    /** 32 x 992: the filter knobs and the synth delay group's knobs. */
    extern const char* const& filterKnobPng;
    extern const int filterKnobPngSize;
}
