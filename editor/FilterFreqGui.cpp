/*
 * Draws one filter curve per layer and turns mouse drags over them into knob moves. Each paint
 * works its curve out afresh, column by column, from the view's frequency, resonance and
 * filterType. A drag doesn't write those fields: it moves the registered knobs, and the panel
 * listening to them writes the fields and repaints, so the curve follows the knobs and not the
 * mouse. A knob slot that is still null is skipped.
 */
#include "FilterFreqGui.h"

#include "DisplayFrame.h"
#include "editor/look/MySlider.h"
#include "parameters/ParameterDescriptors.h"

#include <cmath>

namespace
{
    juce::Colour curveColour (int layer)
    {
        return layer == 0 ? juce::Colour (0xffffa500) : juce::Colour (0xffff4500);
    }

    juce::Colour shadowColour (int layer)
    {
        return (layer == 0 ? juce::Colour (0xffffff00) : juce::Colour (0xffff4500)).withAlpha ((juce::uint8) 0x1a);
    }

    /** The two-pole magnitude at frequency ratio r. */
    float sectionMagnitude (float r, double resonance) noexcept
    {
        // At r = 1 a is 0 and c is 4 * resonance - 4, so the magnitude is 1 / (4 * (1 -
        // resonance)): 0.25 for resonance 0, 0.5 for 0.5, infinite for 1.
        const auto a = 1.0f - r * r;
        const auto b = 4.0f * r;
        const auto c = (float) (a * a + 4.0 * resonance - b * r);
        return std::sqrt (1.0f / ((b * a) * (b * a) + c * c));
    }

    double cutoffOnDisplayScale (double cutoff, double cutoffMaximum)
    {
        // Gives 0.1 at cutoff 0, about 0.316 at half the maximum and 1 at the maximum.
        // FilterGUI::feedDisplay() repeats this formula, so the two must change together.
        return std::pow (10.0, cutoff / cutoffMaximum) / 10.0;
    }

    double shareOfRange (double value, double minimum, double maximum)
    {
        return (value - minimum) / (maximum - minimum);
    }
}

//==============================================================================
FilterFreqDrawGui::FilterFreqDrawGui (int newLayer)
    : frequency (cutoffOnDisplayScale ((float) filterParameters[0][0].defaultValue, filterParameters[0][0].maxValue)),
      resonance (shareOfRange (filterParameters[0][1].defaultValue, filterParameters[0][1].minValue, filterParameters[0][1].maxValue)),
      layer (newLayer)
{
}

// The high-pass inverts the low-pass's ratio, which mirrors the curve about the cutoff on the
// logarithmic axis. Both f and frequency serve as divisors, so neither may be 0.
double FilterFreqDrawGui::logMagnitudeAt (double f) const noexcept
{
    const auto lowPass  = [this, f] { return std::log10 (sectionMagnitude ((float) (f / frequency), resonance)); };
    const auto highPass = [this, f] { return std::log10 (sectionMagnitude ((float) (frequency / f), resonance)); };

    switch (filterType)
    {
        case 1:   return highPass();
        case 2:   return (lowPass() + highPass()) * 0.5;
        default:  return lowPass();
    }
}

float FilterFreqDrawGui::curveY (int x, int viewWidth, int viewHeight) const noexcept
{
    // Column 0 is 0.1 and column viewWidth is 1. In a view 200 high, a log magnitude of -0.602
    // lands at 100 + 60.2 = 160.2.
    const auto f = (float) (std::pow (10.0, (double) x / viewWidth) / 10.0);
    const auto halfHeight = (float) (viewHeight / 2);
    const auto y = halfHeight - halfHeight * (float) logMagnitudeAt (f);

    // A resonance of 1 right at the cutoff has no finite magnitude; far outside the view the
    // curve's height no longer matters.
    const auto limit = 10.0f * (float) juce::jmax (1, viewHeight);
    return std::isfinite (y) ? juce::jlimit (-limit, limit, y) : -limit;
}

void FilterFreqDrawGui::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    juce::Path path;

    for (int x = 1; x < w; ++x)
    {
        const auto y = curveY (x, w, h);

        if (x == 1)
        {
            if (y < (float) h)
                path.startNewSubPath (-20.0f, (float) h);
            else
                path.startNewSubPath (0.0f, y);
        }

        path.lineTo ((float) x, y);
    }

    if (path.isEmpty())
        return;

    // The shadow is made from the filled path, so the outline must run along the bottom; its
    // corners lie outside the view, where their strokes don't show.
    path.lineTo ((float) (w + 10), (float) h);

    g.setColour (curveColour (layer));
    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::DropShadow (shadowColour (layer), 1, { 0, 1 }).drawForPath (g, path);
}

//==============================================================================
FilterFreqGui::FilterFreqGui()
{
    for (auto& view : views)
    {
        addAndMakeVisible (view);
        // Mouse events over a curve then reach this component, which picks the layer by button and
        // not by position.
        view.setInterceptsMouseClicks (false, false);
    }
}

FilterFreqGui::~FilterFreqGui() = default;

void FilterFreqGui::paint (juce::Graphics& g)
{
    DisplayFrame::paintFrame (g, *this);
    DisplayFrame::paintOverlay (g, { mouseX, mouseY }, mouseOver, activeLayer, "Filter");
}

void FilterFreqGui::resized()
{
    for (auto& view : views)
        view.setBounds (5, 5, getWidth() - 10, getHeight() - 10);
}

void FilterFreqGui::mouseEnter (const juce::MouseEvent&)
{
    activeLayer = -1;
    mouseOver = true;
}

void FilterFreqGui::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void FilterFreqGui::mouseMove (const juce::MouseEvent& e)
{
    mouseX = (int) e.position.x;
    mouseY = (int) e.position.y;
    repaint();
}

void FilterFreqGui::mouseDown (const juce::MouseEvent& e)
{
    activeLayer = DisplayFrame::layerOfEvent (e);
    lastX = e.position.x;
    lastY = e.position.y;
    repaint();
}

void FilterFreqGui::mouseDrag (const juce::MouseEvent& e)
{
    const auto layer = DisplayFrame::layerOfEvent (e);
    activeLayer = layer;
    // Steps count from the last event: 20 pixels to the right in a display 200 wide add 0.1. The
    // anchor moves on even when a knob is at its end, so turning back acts at once.
    const auto dx = e.position.x - lastX;
    const auto dy = e.position.y - lastY;

    // Both knobs run 0 … 1, so the steps need no scaling by their ranges.
    if (auto* cutoff = cutoffKnobs[layer])
        cutoff->setValue (cutoff->getValue() + dx / (double) getWidth(), juce::sendNotificationAsync);

    if (auto* q = resonanceKnobs[layer])
        q->setValue (q->getValue() - dy / (double) getHeight(), juce::sendNotificationAsync);

    mouseX = (int) e.position.x;
    mouseY = (int) e.position.y;
    lastX = e.position.x;
    lastY = e.position.y;
}

void FilterFreqGui::mouseUp (const juce::MouseEvent&)
{
    activeLayer = -1;
    repaint();
}
