#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MySlider;

//==============================================================================
/**
    One layer's envelope shape: attack, decay, sustain and release as shares 0 … 1 of their
    knobs' maxima, drawn over the width (a quarter for each full time, the sustain hold ending
    at three quarters). Keeps the break points of its last paint. Message thread only.
*/
class ADSRDrawGui  : public juce::Component
{
public:
    explicit ADSRDrawGui (int newLayer);

    void paint (juce::Graphics&) override;

    /** Attack peak, decay end, sustain end, release end of the last paint, in this view's
        coordinates. Only the x values are read.
    */
    std::array<juce::Point<int>, 4> points {};

    double attack = 0.0, decay = 0.0, sustain = 0.0, release = 0.0;
    int layer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRDrawGui)
};

//==============================================================================
/**
    Both layers' envelopes on top of each other. A left-button drag edits layer one, a
    right-button drag layer two: horizontally the attack, decay or release nearest to the press
    (a quarter of the width is the whole range), vertically always the sustain (the full height
    is the whole range). The envelope panels fill the knob slots before the editor shows.
    Message thread only.
*/
class ADSRGui  : public juce::Component
{
public:
    ADSRGui();
    ~ADSRGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    //==============================================================================
    MySlider* attackKnobs[2] {};
    MySlider* decayKnobs[2] {};
    MySlider* sustainKnobs[2] {};
    MySlider* releaseKnobs[2] {};

    /** The break point a horizontal drag moves: 0 attack, 1 decay, 3 release. */
    int selectedPoint = 0;

    std::array<std::unique_ptr<ADSRDrawGui>, 2> views;

    int mouseX = 0, mouseY = 0;
    bool mouseOver = false;

    /** The layer being edited, or -1. */
    int activeLayer = -1;
    float lastX = 0.0f, lastY = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRGui)
};
