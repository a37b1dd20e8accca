#include "MySlider.h"

#include "Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <algorithm>

namespace
{
    constexpr int markHeight = 10;          // the bar along the bottom of a marked knob
    constexpr double markFadeStart = 0.7;   // the bar fades in from this fraction of the height
}

MySlider::MySlider()
{
    addComponentListener (this);   // hears its own name, which restores the mark
}

MySlider::~MySlider()
{
    // The framework tells a component's listeners of its deletion after this listener has gone.
    removeComponentListener (this);
}

void MySlider::mouseDown (const juce::MouseEvent& e)
{
    toggleSelection();
    Slider::mouseDown (e);
}

void MySlider::toggleSelection()
{
    if (juce::ModifierKeys::currentModifiers.isCtrlDown())
    {
        selectedMark = ! selectedMark;
        setParameterSelection (processor, getName(), selectedMark);
    }

    repaint();
}

void MySlider::componentNameChanged (juce::Component&)
{
    if (processor != nullptr && processor->randomizeExclusions.contains (getName()))
        selectedMark = true;
}

void MySlider::clearSelectionIfListed (std::vector<juce::String> ids)
{
    if (std::find (ids.begin(), ids.end(), getName()) == ids.end())
        return;

    selectedMark = false;
    setParameterSelection (processor, getName(), false);
    repaint();
}

void MySlider::paint (juce::Graphics& g)
{
    Slider::paint (g);

    if (! selectedMark)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.0f),
                                             (float) (w / 2), (float) (markFadeStart * h),
                                             ThemeColours::hotPink,
                                             (float) (w / 2), (float) h, false));
    g.fillRect (w / 4, h - markHeight, w / 2, markHeight);
    g.setColour (ThemeColours::grey);
    g.drawRect (0, 0, w, h, 1);
}

void setParameterSelection (_velunSynthAudioProcessor* processor, const juce::String& id, bool selected)
{
    if (processor == nullptr)
        return;

    auto& list = processor->randomizeExclusions;

    if (selected)
    {
        list.add (id);
        return;
    }

    const auto index = list.indexOf (id);   // only the first match goes

    if (index >= 0)
        list.remove (index);
}
