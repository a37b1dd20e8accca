/*
 * Lays the effect panels out in one row and passes a node's highlight on to its panel's title. The
 * panels array sets the left-to-right order, while lookup asks each panel for its node and so does
 * not depend on array position.
 */
#include "EffectPanel.h"

#include "editor/look/Theme.h"

EffectPanel::EffectPanel (_velunSynthAudioProcessor& p)
    : reverbePanel (p), delayPanel (p), chorusPanel (p), phaserPanel (p), distortionPanel (p),
      decimatorPanel (p), vibratoPanel (p), tremoloPanel (p), pitchShifterPanel (p), combFilterPanel (p)
{
    for (auto* panel : panels)
        addAndMakeVisible (panel);
}

EffectPanel::~EffectPanel() = default;

void EffectPanel::paint (juce::Graphics& g)
{
    // What the panels leave uncovered, at widths that are not a multiple of ten.
    g.fillAll (juce::Colours::black);
}

void EffectPanel::resized()
{
    const auto column = (int) (effectWindowScale * 100.0f);
    auto x = 0;

    for (auto* panel : panels)
    {
        // Clamped to the space left: at scale 1 a strip 950 wide gives nine columns of 100 and a
        // last one of 50, and a panel past the edge gets width 0.
        const auto width = juce::jmax (0, juce::jmin (column, getWidth() - x));
        panel->setBounds (x, 0, width, getHeight());
        x += width;
    }
}

EffectPanelFrame* EffectPanel::getPanel (int node) noexcept
{
    for (auto* panel : panels)
        if (panel->getNode() == node)
            return panel;

    return nullptr;
}

void EffectPanel::highlightEffectTitle (int node, bool on)
{
    if (auto* panel = getPanel (node))
        panel->setTitleHighlighted (on);
}
