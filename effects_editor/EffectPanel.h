#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The strip of effect panels along the bottom of the "Effect Network" window, one panel per
    effect node side by side in node order. Message thread only.
*/
class EffectPanel  : public juce::Component
{
public:
    explicit EffectPanel (_velunSynthAudioProcessor&);
    ~EffectPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Emphasises (on) or restores the title of a node's panel while that node is pressed in
        the graph. Nodes without a panel ("In", "Out") change nothing.
    */
    void highlightEffectTitle (int node, bool on);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};
