#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MySlider;

//==============================================================================
/**
    One layer's filter magnitude curve: a two-pole section over one decade of a logarithmic
    frequency axis (0.1 … 1 of the display scale), 0 dB at mid-height, one decade of magnitude
    per half height. Message thread only.
*/
class FilterFreqDrawGui  : public juce::Component
{
public:
    explicit FilterFreqDrawGui (int newLayer);

    void paint (juce::Graphics&) override;

    /** The curve's log10 magnitude at a frequency f of the display scale (0.1 … 1). */
    double logMagnitudeAt (double f) const noexcept;

    /** The curve's height at column x of a view of `viewWidth` × `viewHeight`. */
    float curveY (int x, int viewWidth, int viewHeight) const noexcept;

    /** The cutoff on the display scale, 0.1 … 1; starts at the cutoff parameter's default. */
    double frequency;

    /** 0 … 1 over the resonance knob's range; starts at the default. */
    double resonance;

    /** 0 low-pass, 1 high-pass, 2 band-pass. */
    int filterType = 0;

    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterFreqDrawGui)
};

//==============================================================================
/**
    Both layers' filter curves. A left-button drag edits layer one, a right-button drag layer
    two: to the right raises the cutoff (the width is 1), up raises the resonance (the height
    is 1). The filter panels fill the knob slots. Message thread only.
*/
class FilterFreqGui  : public juce::Component
{
public:
    FilterFreqGui();
    ~FilterFreqGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    MySlider* cutoffKnobs[2] {};
    MySlider* resonanceKnobs[2] {};

    FilterFreqDrawGui views[2] { FilterFreqDrawGui { 0 }, FilterFreqDrawGui { 1 } };

    int mouseX = 0, mouseY = 0;
    bool mouseOver = false;
    int activeLayer = -1;
    float lastX = 0.0f, lastY = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterFreqGui)
};
