#pragma once

#include "EffectPanels.h"

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The strip of effect panels along the bottom of the "Effect Network" window: one panel per
    effect node, side by side in node order, each a tenth of the window's reference width.
    Message thread only.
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

    /** The panel of an effect node, or nullptr for "In", "Out" and anything else. */
    EffectPanelFrame* getPanel (int node) noexcept;

    static constexpr int numPanels = 10;

private:
    ReverbePanel reverbePanel;
    DelayPanel delayPanel;
    ChorusPanel chorusPanel;
    PhaserPanel phaserPanel;
    DistortionPanel distortionPanel;
    DecimatorPanel decimatorPanel;
    VibratoPanel vibratoPanel;
    TremoloPanel tremoloPanel;
    PitchShifterPanel pitchShifterPanel;
    CombFilterPanel combFilterPanel;

    EffectPanelFrame* const panels[numPanels] { &reverbePanel, &delayPanel, &chorusPanel, &phaserPanel,
                                                &distortionPanel, &decimatorPanel, &vibratoPanel,
                                                &tremoloPanel, &pitchShifterPanel, &combFilterPanel };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanel)
};
