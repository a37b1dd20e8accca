#include "ControlPanel2.h"

#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

namespace
{
    const juce::Colour labelColour { 0xffffff00 };
    const juce::Colour sliderTrackColour { 0xff708090 };
    const juce::Colour sliderThumbColour { 0xffffa500 };
    const juce::Colour outlineColour { 0xff000000 };

    // Eleven blanks on each side of the caption put "DRY" and "WET" over the slider's ends.
    const juce::String mixLabelText { "DRY           EFFECT MIX           WET" };
}

ControlPanel2::ControlPanel2 (_velunSynthAudioProcessor& p)
    : processor (p)
{
    addAndMakeVisible (routingButton);
    addAndMakeVisible (mixSlider);
    addAndMakeVisible (mixLabel);

    mixLabel.setText (mixLabelText, juce::dontSendNotification);
    mixLabel.setColour (juce::Label::textColourId, labelColour);
    mixLabel.setJustificationType (juce::Justification::centred);

    routingButton.setButtonText ("EffectsRouting");
    routingButton.setClickingTogglesState (true);
    ThemeColours::styleTextButton (routingButton);

    effectWindow = std::make_unique<MainWindow> ("Effect Network", processor);

    // Switching the title bar of a window that is on the desktop recreates its peer and brings
    // it to the front, which maps the hidden window on Linux; so switch it with no peer.
    effectWindow->removeFromDesktop();
    effectWindow->setUsingNativeTitleBar (true);
    effectWindow->setWantsKeyboardFocus (true);
    effectWindow->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    effectWindow->setTopLeftPosition (effectWindowPosition);
    effectWindow->addToDesktop();

    routingButton.onClick = [this]
    {
        // The button's toggle state flips with each click too; nothing else shows or hides the
        // window, so the two stay in step.
        effectWindow->setVisible (! effectWindow->isVisible());
    };

    mixSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    mixSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black.withAlpha ((juce::uint8) 0));
    mixSlider.setLookAndFeel (&mixLookAndFeel);
    mixSlider.setColour (juce::Slider::backgroundColourId, sliderTrackColour);
    mixSlider.setColour (juce::Slider::trackColourId, sliderTrackColour);
    mixSlider.setColour (juce::Slider::thumbColourId, sliderThumbColour);
    mixSlider.setColour (juce::Slider::textBoxTextColourId, sliderThumbColour);
    mixSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 25);

    const auto& mixId = effectParameterIds[EffectParam::effectDryWet];

    if (processor.valueTreeState.getParameter (mixId) != nullptr)
        mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState,
                                                                                                mixId, mixSlider);
}

ControlPanel2::~ControlPanel2()
{
    effectWindow.reset();
    mixSlider.setLookAndFeel (nullptr);
    mixAttachment.reset();
}

void ControlPanel2::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setGradientFill (juce::ColourGradient (mainColour, w / 2.0f, 0.0f, ThemeColours::darker (mainColour), w / 2.0f, h, false));
    g.fillAll();

    g.setColour (outlineColour);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 10.0f, 2.0f);
}

void ControlPanel2::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto t = h / 3;

    routingButton.setBounds (30, t + 10, juce::jmax (w - 60, 0), juce::jmax (h - t - 20, 0));
    mixSlider.setBounds (10, t / 2 + 2, juce::jmax (w - 20, 0), t - t / 2 + 6);
    mixLabel.setBounds (0, 4, w, t / 2);
}
