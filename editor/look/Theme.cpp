/*
 * Holds the shared theme state and resolves a view's scale from the view itself first, because the
 * parent search skips it, then from its ancestors.
 */
#include "Theme.h"

juce::Colour mainColour { 0xff0f0f0f };
juce::Colour tabColour { 0xff0f0f0f };
juce::Colour backgroundGradientColour { 0x00000000 };
float guiScale = 0.0f;
float effectWindowScale = 0.0f;

float layoutScaleFor (const juce::Component& view)
{
    if (auto* source = dynamic_cast<const LayoutScaleSource*> (&view))
        return source->getLayoutScale();

    if (auto* source = view.findParentComponentOfClass<LayoutScaleSource>())
        return source->getLayoutScale();

    return guiScale;
}
