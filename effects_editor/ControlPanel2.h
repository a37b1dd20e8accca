#pragma once

#include "MainWindow.h"
#include "editor/look/VectorLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/**
    The effect-mix strip of the editor: the dry/effect mix slider on "EFFECTDRYWET" with its
    label, and the "EffectsRouting" toggle that shows and hides the "Effect Network" window.
    The strip creates that window, hidden, and deletes it with itself. Message thread only.
*/
class ControlPanel2  : public juce::Component
{
public:
    explicit ControlPanel2 (_velunSynthAudioProcessor&);
    ~ControlPanel2() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** The "Effect Network" window, owned by this strip. */
    std::unique_ptr<MainWindow> effectWindow;

    _velunSynthAudioProcessor& processor;
    juce::TextButton routingButton;
    MyLookAndFeel mixLookAndFeel;
    juce::Slider mixSlider;
    juce::Label mixLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

    static constexpr juce::Point<int> effectWindowPosition { 40, 40 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlPanel2)
};
