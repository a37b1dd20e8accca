/*
 * Supplies the drawing and button rules shared by the editable displays, keeping no state of its
 * own. A display calls paintFrame first and paintOverlay afterwards, since the frame fills the
 * whole area; the layer number from layerOfEvent then selects the overlay's colour and text.
 */
#include "DisplayFrame.h"

#include "editor/look/Theme.h"

namespace DisplayFrame
{
    int layerOfEvent (const juce::MouseEvent& e) noexcept
    {
        // With both buttons down the left one wins. Callers index two-element arrays with the
        // result, so it must stay 0 or 1.
        return e.mods.isRightButtonDown() && ! e.mods.isLeftButtonDown() ? 1 : 0;
    }

    void paintFrame (juce::Graphics& g, juce::Component& display)
    {
        const auto w = display.getWidth();
        const auto h = display.getHeight();

        g.fillAll (display.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        g.setColour (frameLine);
        g.drawRect (0, 0, w, h, 1);
        g.setColour (outline);
        g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f, 2.0f);

        // Radial, centred on the top edge with the height as its radius. It is filled over the
        // lines as well, so both colours need a low alpha to keep them visible.
        g.setGradientFill (juce::ColourGradient (backgroundGradientColour, (float) (w / 2), 0.0f,
                                                 juce::Colours::black.withAlpha (0.2f), (float) (w / 2), (float) h,
                                                 true));
        g.fillAll();
    }

    juce::Colour overlayColour (int activeLayer) noexcept
    {
        return activeLayer == 0 ? layerOne : (activeLayer == 1 ? layerTwo : idleOverlay);
    }

    juce::String overlayText (int activeLayer, const juce::String& prefix)
    {
        if (activeLayer < 0)
            return "Mouse L/R";

        // Layers count from 0 but are shown from 1: layer 0 with prefix "ADSR" reads "ADSR 1 ".
        return prefix + " " + juce::String (activeLayer + 1) + " ";
    }

    void paintOverlay (juce::Graphics& g, juce::Point<int> mouse, bool mouseOver, int activeLayer,
                       const juce::String& prefix)
    {
        g.setColour (overlayColour (activeLayer));

        if (! mouseOver)
            return;

        g.setFont (11.0f);
        // The offset of half the diameter centres the circle on the pointer.
        g.drawEllipse ((float) mouse.x - 5.0f, (float) mouse.y - 5.0f, 10.0f, 10.0f, 2.0f);
        g.drawText (overlayText (activeLayer, prefix), mouse.x + 10, mouse.y - 5, 100, 5,
                    juce::Justification (0), true);
    }
}
