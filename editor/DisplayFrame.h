#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** What the envelope, filter-curve and waveform displays share: their frame, the mouse
    overlay of the two editable displays and the layer a mouse event edits.
*/
namespace DisplayFrame
{
    inline const juce::Colour frameLine     { 0xff808080 };   // grey
    inline const juce::Colour outline       { 0xff000000 };
    inline const juce::Colour idleOverlay   { 0xff7fffd4 };   // aquamarine
    inline const juce::Colour layerOne      { 0xffffa500 };   // orange
    inline const juce::Colour layerTwo      { 0xffff4500 };   // orange-red

    /** 1 for a right-button event without the left button, else 0. */
    int layerOfEvent (const juce::MouseEvent&) noexcept;

    /** Background, grey frame, black rounded outline and the brightness tint. */
    void paintFrame (juce::Graphics&, juce::Component& display);

    /** The overlay colour: aquamarine while no layer is edited (-1), else the layer's colour. */
    juce::Colour overlayColour (int activeLayer) noexcept;

    /** "Mouse L/R" while no layer is edited, else `prefix` and the layer number and a blank. */
    juce::String overlayText (int activeLayer, const juce::String& prefix);

    /** The pointer circle and its text, when the mouse is over the display. */
    void paintOverlay (juce::Graphics&, juce::Point<int> mouse, bool mouseOver, int activeLayer,
                       const juce::String& prefix);
}
