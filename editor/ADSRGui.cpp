/*
 * Draws two layers' ADSR curves over each other and turns mouse drags on them into knob changes.
 * Each view's paint turns its shares into pixel break points and keeps them; a press on the
 * surrounding component searches those points for the nearest one, and the drag that follows
 * nudges the matching knob together with the sustain knob. A drag never writes a view's shares
 * itself, so a curve moves only once they are set from outside and the view paints again.
 */
#include "ADSRGui.h"

#include "DisplayFrame.h"
#include "editor/look/MySlider.h"

namespace
{
    const juce::Colour edgeLines { 0xffffffff };

    juce::Colour envelopeColour (int layer)
    {
        return layer == 0 ? juce::Colour (0xffffff00) : juce::Colour (0xffff4500);
    }

    /** Moves a knob by `delta` in its own units; the knob clamps, its attachment follows later. */
    void nudge (MySlider* knob, double delta)
    {
        // The value changes at once and only the notification is deferred, so the nudges of quick
        // successive drag events add up. An unfilled knob slot is skipped.
        if (knob != nullptr)
            knob->setValue (knob->getValue() + delta, juce::sendNotificationAsync);
    }
}

//==============================================================================
ADSRDrawGui::ADSRDrawGui (int newLayer) : layer (newLayer)
{
}

void ADSRDrawGui::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto colour = envelopeColour (layer);

    // With w = 400, attack 0.5 and decay 1.0 give a = 50 and d = 150; the hold ends at e = 300,
    // and release 1.0 ends at 400, the right edge.
    const auto a = (int) (w * attack * 0.25);
    const auto d = a + (int) (w * decay * 0.25);
    const auto e = 3 * w / 4;
    const auto r = (int) (w * release * 0.25);
    // Runs from h at sustain 0 up to 10 at sustain 1, level with the attack peak. For h = 110,
    // sustain 0.5 gives 100 - 40 = 60, halfway between the two.
    const auto sy = (h - 10) - (int) ((h - 10) * sustain - 10);

    g.setColour (edgeLines);
    g.drawLine (0.0f, (float) h, (float) w, (float) h, 1.0f);
    g.drawLine (0.0f, 0.0f, 0.0f, (float) h, 1.0f);

    g.setColour (colour.withAlpha ((juce::uint8) 0xb2));
    juce::Path path;
    path.startNewSubPath (0.0f, (float) h);
    path.lineTo ((float) a, 10.0f);
    path.lineTo ((float) d, (float) sy);
    path.lineTo ((float) e, (float) sy);
    path.lineTo ((float) (e + r), (float) h);
    // ADSRGui::mouseDown hit-tests against these, so they must use the same x values as the path.
    points = { juce::Point<int> { a, 0 }, { d, sy }, { e, sy }, { e + r, h } };

    // The markers straddle the top edge, so clipping leaves just their lower two pixels visible.
    for (const auto x : { a, d, e })
        g.fillRect ((float) x - 2.0f, -2.0f, 4.0f, 4.0f);

    g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::DropShadow (colour.withAlpha ((juce::uint8) 0x26), 1, { 0, 1 }).drawForPath (g, path);

    // Changes the opacity alone, so the guide lines keep the envelope's hue.
    g.setOpacity (0.26f);
    g.drawLine ((float) a, -2.0f, (float) a, (float) h, 1.0f);
    g.drawLine ((float) d, (float) sy, (float) d, (float) h, 1.0f);
    g.drawLine ((float) e, (float) sy, (float) e, (float) h, 1.0f);
}

//==============================================================================
ADSRGui::ADSRGui()
{
    for (int layer = 0; layer < 2; ++layer)
    {
        views[(size_t) layer] = std::make_unique<ADSRDrawGui> (layer);
        addAndMakeVisible (*views[(size_t) layer]);
        // Without this the views, which cover nearly the whole area, would take the mouse events
        // meant for this component.
        views[(size_t) layer]->setInterceptsMouseClicks (false, false);
    }
}

ADSRGui::~ADSRGui() = default;

void ADSRGui::paint (juce::Graphics& g)
{
    DisplayFrame::paintFrame (g, *this);
    // Child components paint after their parent, so both curves lie over the pointer circle and
    // its text.
    DisplayFrame::paintOverlay (g, { mouseX, mouseY }, mouseOver, activeLayer, "ADSR");
}

void ADSRGui::resized()
{
    for (auto& view : views)
        view->setBounds (5, 5, getWidth() - 10, getHeight() - 10);
}

void ADSRGui::mouseEnter (const juce::MouseEvent&)
{
    activeLayer = -1;
    mouseOver = true;
}

void ADSRGui::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void ADSRGui::mouseMove (const juce::MouseEvent& e)
{
    mouseX = (int) e.position.x;
    mouseY = (int) e.position.y;
    repaint();
}

void ADSRGui::mouseDown (const juce::MouseEvent& e)
{
    activeLayer = DisplayFrame::layerOfEvent (e);

    // The break points are in the view's coordinates, which sit inside this frame.
    const auto& view = *views[(size_t) activeLayer];
    const auto x = e.position.x - (float) view.getX();
    // Also the reach of the search: a point 1000 or more pixels away is not taken, and the earlier
    // selection stays.
    auto bestDistance = 1000;

    for (const auto point : { 0, 1, 3 })
    {
        const auto distance = (int) std::abs (x - (float) view.points[(size_t) point].x);

        // The strict comparison lets the earlier point win a tie: with decay at 0 its point
        // coincides with the attack peak, and the attack is selected.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            selectedPoint = point;
        }
    }

    lastX = e.position.x;
    lastY = e.position.y;
    repaint();
}

void ADSRGui::mouseDrag (const juce::MouseEvent& e)
{
    const auto layer = DisplayFrame::layerOfEvent (e);
    const auto dx = e.position.x - lastX;
    const auto dy = e.position.y - lastY;
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();

    // y grows downwards, hence the minus sign: with h = 200 and a maximum of 1.0, moving up 20
    // pixels adds 0.1.
    if (auto* sustain = sustainKnobs[layer])
        nudge (sustain, -dy * sustain->getMaximum() / h);

    auto* timeKnob = selectedPoint == 0 ? attackKnobs[layer]
                   : selectedPoint == 1 ? decayKnobs[layer]
                                        : releaseKnobs[layer];

    // The factor 4 matches the quarter width that paint gives a full time: at w = 400, 10 pixels
    // add a tenth of the maximum.
    if (timeKnob != nullptr)
        nudge (timeKnob, timeKnob->getMaximum() * 4.0 * dx / w);

    mouseX = (int) e.position.x;
    mouseY = (int) e.position.y;
    // Each event applies just the movement since the previous one; without this update the earlier
    // distance would be added again.
    lastX = e.position.x;
    lastY = e.position.y;
}

void ADSRGui::mouseUp (const juce::MouseEvent&)
{
    activeLayer = -1;
    repaint();
}
