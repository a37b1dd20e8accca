#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    A synth knob that can carry a selection mark. The knob's component name is its parameter
    id; a marked knob's id is in the processor's randomizeExclusions, which randomising skips.
    Ctrl-click toggles the mark. Message thread only.
*/
class MySlider  : public juce::Slider,
                  public juce::ComponentListener
{
public:
    MySlider();
    ~MySlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void componentNameChanged (juce::Component&) override;

    /** With Ctrl held now, inverts the mark and edits the exclusion list; always repaints. */
    void toggleSelection();

    /** Clears the mark (and the list entry) when this knob's id is in `ids`. */
    void clearSelectionIfListed (std::vector<juce::String> ids);

    /** Set by the creating group before it names the knob. Not owned. */
    _velunSynthAudioProcessor* processor = nullptr;
    bool selectedMark = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySlider)
};

/** Appends `id` to randomizeExclusions (selected) or removes its first occurrence. */
void setParameterSelection (_velunSynthAudioProcessor* processor, const juce::String& id, bool selected);
