/*
 * Runs the graph editor as a loop through the host parameters: paint() places the node boxes from
 * them, the mouse handlers hit-test those boxes and write each edit back, and the next paint shows
 * the result. mouseDown() decides which gesture starts (move, connect or gain) and records it in
 * members that mouseDrag() reads and mouseUp() clears. Switch edits go through setConnection(),
 * which rereads the matrix, changes it and writes it back whole. Changes from elsewhere are found
 * by a timer that compares the current values with those last painted. Positions are stored at the
 * reference size, and resized() sets the scale that turns them into window pixels.
 */
#include "MainWindow.h"

#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <cmath>
#include <sstream>

namespace
{
    // These names are the keys of the stored window size. With a renamed key, a size saved under
    // the old name is no longer found and the reference size is used.
    const juce::Identifier settingsKey { "lastSizeEffectWindow" };
    const juce::Identifier widthKey { "width" };
    const juce::Identifier heightKey { "height" };

    const juce::Colour arrowColour { 0xffffa500 };
    const juce::Colour gainTextColour { 0xffffff00 };
    const juce::Colour menuHighlightColour { 0xffffff00 };
    const juce::Colour menuBackgroundColour { 0xff555555 };

    constexpr float arrowThickness = 3.0f, arrowHeadWidth = 10.0f, arrowHeadLength = 20.0f;
    // Fixed window pixels, unlike the boxes, which scale with the window. In a small window the
    // grab circles therefore cover more of the graph.
    constexpr int nodeGrabRadius = 30, handleGrabRadius = 20, lineGrabDistance = 10;
    constexpr int menuMinimumWidth = 200;

    /** (int) hypot, as every hit test of the window measures distances. */
    int distance (juce::Point<int> a, juce::Point<int> b) noexcept
    {
        // Dropping the fraction doesn't alter a test of the form "distance < limit" with a whole
        // limit: 29.9 becomes 29 and still passes a limit of 30, while 30.0 fails.
        return (int) std::hypot ((double) (a.x - b.x), (double) (a.y - b.y));
    }

    juce::Point<int> centreOf (juce::Rectangle<int> box) noexcept
    {
        return { box.getX() + box.getWidth() / 2, box.getY() + box.getHeight() / 2 };
    }

    void drawArrow (juce::Graphics& g, float x0, float y0, float x1, float y1)
    {
        g.drawArrow ({ x0, y0, x1, y1 }, arrowThickness, arrowHeadWidth, arrowHeadLength);
    }

    juce::ValueTree settingsTree (_velunSynthAudioProcessor& processor)
    {
        // The returned tree is a handle on the same data, so a property set on it lands in the
        // processor's state. The null undo manager keeps window sizes out of the undo history.
        return processor.valueTreeState.state.getOrCreateChildWithName (settingsKey, nullptr);
    }
}

//==============================================================================
MainWindow::MainWindow (const juce::String& name, _velunSynthAudioProcessor& p)
    : ResizableWindow (name, juce::Colour (0xff32cd32), true),
      processor (p),
      effectPanel (p)
{
    // Runs resized() at once, which sets effectWindowScale and places the panel strip. The stored
    // size is read here before resized() writes it back.
    setSize (getEffectWindowWidth (processor), getEffectWindowHeight (processor));

    constrainer = std::make_unique<juce::ComponentBoundsConstrainer>();
    setConstrainer (constrainer.get());
    // Both size limits below have this same ratio, 1000 x 600 and 750 x 450, so they can't
    // conflict with it. A change to one of them has to keep 5:3.
    constrainer->setFixedAspectRatio (5.0 / 3.0);
    setResizable (true, true);
    // On the constrainer itself, so that the stored size stands until the user resizes.
    constrainer->setSizeLimits (minimumWidth, minimumHeight, referenceWidth, referenceHeight);

    for (int i = 0; i < numEffectNodes; ++i)
    {
        // A placeholder that gives every node an entry, so the mouse handlers can index the vector
        // before the first paint() sets the real boxes.
        nodeBounds.push_back ({ 0, 0, 50, 50 });

        for (int j = 0; j < numEffectNodes; ++j)
            connectionMatrix[(size_t) i][(size_t) j] = (int) processor.valueTreeState.getParameter (connectionSwitchId (i, j))->getValue();
    }

    writeEffectConnections (processor, connectionMatrix);

    // The false keeps the window from shrinking to fit the panel. The panel is only a strip at the
    // bottom, and resized() sets its bounds.
    setContentNonOwned (&effectPanel, false);
    processor.presetChangeBroadcaster.addChangeListener (this);

    // A first snapshot, so that the timer has something of the right length to compare with before
    // anything has been painted.
    readGraphParameters (paintedGraphParameters);
    startTimerHz (10);
}

MainWindow::~MainWindow()
{
    // The timer and the listener go first, so neither can call back into a window that is being
    // taken apart.
    stopTimer();
    processor.presetChangeBroadcaster.removeChangeListener (this);

    // A menu outlives the component it was shown for; it must not stay open after the window
    // has gone with the editor.
    if (numOpenMenus > 0)
        juce::PopupMenu::dismissAllActiveMenus();

    // The panel is a member: take it out of the window before it goes, so the base class
    // never treats it as content it should remove.
    clearContentComponent();
}

//==============================================================================
int MainWindow::getEffectWindowWidth (_velunSynthAudioProcessor& processor)
{
    const int width = settingsTree (processor).getProperty (widthKey, referenceWidth);
    return width > 0 ? width : referenceWidth;   // a zero-sized window could never be resized back
}

int MainWindow::getEffectWindowHeight (_velunSynthAudioProcessor& processor)
{
    const int height = settingsTree (processor).getProperty (heightKey, referenceHeight);
    return height > 0 ? height : referenceHeight;
}

void MainWindow::setEffectWindowSize (_velunSynthAudioProcessor& processor, int width, int height)
{
    // Reached from resized(), so every size change is stored as it happens and no separate save is
    // needed on closing.
    auto tree = settingsTree (processor);
    tree.setProperty (widthKey, width, nullptr);
    tree.setProperty (heightKey, height, nullptr);
}

void MainWindow::writeEffectConnections (_velunSynthAudioProcessor& processor, const ConnectionMatrix& matrix)
{
    // Always written, even while a rebuild is pending: the parameters then hold every edit and
    // the audio thread rebuilds from the whole matrix.
    processor.writeConnectionSwitches (matrix);
}

juce::String MainWindow::formatGain (float gain)
{
    // Without std::fixed the precision counts significant digits and trailing zeros are dropped:
    // 0.5 stays "0.5", 0.056 stays "0.056" and 0.999 rounds to "1".
    std::ostringstream stream;
    stream.precision (2);
    stream << gain;
    return stream.str();
}

//==============================================================================
bool MainWindow::isSwitchedOn (int from, int to) const noexcept
{
    // The pointers form a flat table, row by source node and column by destination. With twelve
    // nodes, reverb (1) to delay (2) is entry 1 * 12 + 2 = 14. A switch counts as on only at
    // exactly 1.
    return processor.connectionSwitchPointers[from * numEffectNodes + to]->load() == 1.0f;
}

float MainWindow::getGain (int from, int to) const noexcept
{
    return processor.connectionGainPointers[from * numEffectNodes + to]->load();
}

juce::Rectangle<int> MainWindow::getNodeBoundsFromParameters (int node) const
{
    const auto s = effectWindowScale;
    // Stored positions are reference pixels. At scale 0.75 a stored x of 400 becomes 300, and the
    // 70 x 40 box becomes 52 x 30, since the casts drop the fraction.
    return { (int) (processor.nodeXPointers[node]->load() * s), (int) (processor.nodeYPointers[node]->load() * s),
             (int) (s * 70.0f), (int) (s * 40.0f) };
}

juce::Point<int> MainWindow::getConnectionHandle (int source, int destination) const
{
    // Uses the boxes as last painted or dragged, so the handle lies where the user sees it.
    // Centres at (100, 80) and (300, 80) give (200, 80).
    const auto ci = centreOf (nodeBounds[(size_t) source]);
    const auto cj = centreOf (nodeBounds[(size_t) destination]);
    return ci + juce::Point<int> ((int) ((float) (cj.x - ci.x) * 0.5f), (int) ((float) (cj.y - ci.y) * 0.5f));
}

int MainWindow::findBoxAt (juce::Point<int> position) const noexcept
{
    // Where boxes overlap, the one with the lowest node number wins. The result is -1 when the
    // position is over no box.
    for (int i = 0; i < (int) nodeBounds.size(); ++i)
        if (nodeBounds[(size_t) i].contains (position))
            return i;

    return -1;
}

void MainWindow::refreshConnectionMatrix()
{
    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            connectionMatrix[(size_t) i][(size_t) j] = (int) processor.connectionSwitchPointers[i * numEffectNodes + j]->load();
}

void MainWindow::writeNormalisedParameter (const juce::String& id, float normalisedValue)
{
    if (auto* parameter = processor.valueTreeState.getParameter (id))
        parameter->setValueNotifyingHost (normalisedValue);
}

void MainWindow::writeParameter (const juce::String& id, float realValue)
{
    // The value is snapped first, so a position outside the parameter's range, such as a negative
    // x from a drag past the left edge, is stored as the nearest legal one.
    if (auto* parameter = processor.valueTreeState.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (realValue)));
}

//==============================================================================
void MainWindow::setHighlightedNode (int node, bool on)
{
    // Turning the highlight off clears it whichever node is passed.
    highlightedNode = on ? node : -1;
    repaint();
}

void MainWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The load has already marked the routing for rebuild from the new switches; the working
    // copy only follows them.
    refreshConnectionMatrix();
    repaint();
}

void MainWindow::readGraphParameters (std::vector<float>& values) const
{
    // A switch and a gain for each of the 144 node pairs, then x and y for each of the 12 nodes:
    // 312 values. The size must match what the loops write through v, which has no bounds check.
    // The order matters only in being the same for both snapshots.
    values.resize (2 * numEffectNodes * numEffectNodes + 2 * numEffectNodes);
    auto* v = values.data();

    for (int k = 0; k < numEffectNodes * numEffectNodes; ++k)
    {
        *v++ = processor.connectionSwitchPointers[k]->load();
        *v++ = processor.connectionGainPointers[k]->load();
    }

    for (int n = 0; n < numEffectNodes; ++n)
    {
        *v++ = processor.nodeXPointers[n]->load();
        *v++ = processor.nodeYPointers[n]->load();
    }
}

void MainWindow::timerCallback()
{
    // Nothing is polled while the window is hidden. The painted snapshot then stays as it was, so
    // a change made meanwhile is noticed on the first tick after the window shows again.
    if (! isShowing())
        return;

    readGraphParameters (polledGraphParameters);

    // Compared with what was painted, not with the previous poll, so a repaint is asked for again
    // on each tick until paint() has taken the new values.
    if (polledGraphParameters != paintedGraphParameters)
        repaint();
}

//==============================================================================
void MainWindow::resized()
{
    setEffectWindowSize (processor, getWidth(), getHeight());
    // Only the width sets the scale, which is enough because the aspect ratio is fixed. A width of
    // 750 gives 0.75.
    effectWindowScale = (float) (getWidth() / 1000.0);

    // At full size the strip takes 250 of the 600 pixels and leaves 350 for the graph; at 750 x
    // 450 it takes 187. The limit keeps it from being taller than the window.
    const auto strip = juce::jmin (getHeight(), (int) (effectWindowScale * 250.0f));
    effectPanel.setBounds (0, getHeight() - strip, getWidth(), strip);
}

void MainWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Taken before anything is drawn. A value that changes during painting then differs from the
    // snapshot, and the next timer tick repaints.
    readGraphParameters (paintedGraphParameters);

    // All boxes are placed before any drawing, because a connection needs the boxes at both its
    // ends. The mouse handlers use the same boxes until the next paint.
    for (int i = 0; i < numEffectNodes; ++i)
        nodeBounds[(size_t) i] = getNodeBoundsFromParameters (i);

    for (int i = 0; i < numEffectNodes; ++i)
    {
        const auto box = nodeBounds[(size_t) i];
        const auto colour = juce::Colour (effectCatalog[(size_t) i].colour);
        const auto x = (float) box.getX(), w = (float) box.getWidth();
        const auto cy = (float) (box.getY() + box.getHeight() / 2);

        g.setColour (colour);
        g.fillRect (box);
        g.setColour (ThemeColours::lighter (colour));
        g.drawRect (box, 1);

        // The thick border marks both ends of a connection being dragged: the box it starts from
        // and the box it would be dropped on.
        if (i == dropTarget || i == connectSource)
        {
            g.setColour (colour);
            g.drawRect (box, 6);
        }

        if (i == highlightedNode)
        {
            g.setColour (ThemeColours::darker (colour));
            g.fillRect (box);
        }

        g.setColour (arrowColour);
        drawArrow (g, x - 10.0f, cy, x, cy);
        drawArrow (g, x + w, cy, x + w + 15.0f, cy);
    }

    g.setColour (juce::Colours::black);

    // Squeezed rather than cut off when the window is small: "Distortion" is wider than its
    // box below about 0.9 of the reference size.
    for (int i = 0; i < numEffectNodes; ++i)
        g.drawFittedText (effectCatalog[(size_t) i].name, nodeBounds[(size_t) i], juce::Justification::centred, 1, 0.6f);

    g.setColour (arrowColour);

    // The pending connection follows the mouse. It starts 13 pixels past the box so that it meets
    // the 15-pixel output arrow, and the control points, 60 pixels out, make it leave and arrive
    // horizontally.
    if (connecting)
    {
        juce::Path curve;
        curve.startNewSubPath ((float) connectStart.x + 13.0f, (float) connectStart.y);
        curve.cubicTo ((float) connectStart.x + 60.0f, (float) connectStart.y,
                       (float) mousePosition.x - 60.0f, (float) mousePosition.y,
                       (float) mousePosition.x - 10.0f, (float) mousePosition.y);
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }

    {
        // The loop above has drawn short arrows on these two boxes as well. The 40-pixel ones show
        // where the signal enters and leaves the whole network.
        const auto inBox = nodeBounds[NetworkNode::in];
        const auto outBox = nodeBounds[NetworkNode::out];
        const auto inY = (float) (inBox.getY() + inBox.getHeight() / 2);
        const auto outY = (float) (outBox.getY() + outBox.getHeight() / 2);

        drawArrow (g, (float) inBox.getX() - 40.0f, inY, (float) inBox.getX(), inY);
        drawArrow (g, (float) inBox.getRight(), inY, (float) inBox.getRight() + 15.0f, inY);
        drawArrow (g, (float) outBox.getX() - 10.0f, outY, (float) outBox.getX(), outY);
        drawArrow (g, (float) outBox.getRight(), outY, (float) outBox.getRight() + 40.0f, outY);
    }

    for (int i = 0; i < numEffectNodes; ++i)
    {
        for (int j = 0; j < numEffectNodes; ++j)
        {
            if (! isSwitchedOn (i, j))
                continue;

            const auto gain = getGain (i, j);
            const auto from = nodeBounds[(size_t) i];
            const auto to = nodeBounds[(size_t) j];
            const auto ci = centreOf (from), cj = centreOf (to);
            const auto cyi = (float) ci.y, cyj = (float) cj.y;
            const auto xj = (float) to.getX();

            // The gain range 0.01 ... 1 fades the curve from alpha 0.3 to 1.
            const auto alpha = juce::jlimit (0.0f, 1.0f, (gain - 0.01f) * 0.7f / 0.99f + 0.3f);
            // Half way through the range, a gain of 0.505 gives 0.495 * 0.7 / 0.99 + 0.3 = 0.65,
            // so even the weakest connection stays visible.
            g.setColour (arrowColour.withAlpha (alpha));

            juce::Path curve;
            curve.startNewSubPath ((float) from.getRight() + 13.0f, cyi);
            curve.cubicTo ((float) from.getRight() + 60.0f, cyi, xj - 60.0f, cyj, xj - 10.0f, cyj);
            g.strokePath (curve, juce::PathStrokeType (2.0f));
            drawArrow (g, xj - 10.0f, cyj, xj, cyj);

            // A faint curve must not dim the destination's own output arrow.
            g.setColour (arrowColour);
            drawArrow (g, (float) to.getRight(), cyj, (float) to.getRight() + 15.0f, cyj);

            // The angle is measured from straight up, so subtracting a quarter turn points from
            // the source to the destination. p lies half a box height from the source centre along
            // that line, q the same distance before the destination, and m midway between. Centres
            // (100, 100) and (300, 100) give m = (200, 100), which is also where
            // getConnectionHandle() puts the grab area.
            const auto a = std::atan2 ((float) (cj.x - ci.x), (float) (ci.y - cj.y));
            const auto halfI = from.getHeight() / 2, halfJ = to.getHeight() / 2;
            const juce::Point<int> p { ci.x + (int) (std::cos (a - 1.57f) * (float) halfI),
                                       ci.y + (int) (std::sin (a - 1.57f) * (float) halfI) };
            const juce::Point<int> q { cj.x + (int) (std::cos (a + 1.57f) * (float) halfJ),
                                       cj.y + (int) (std::sin (a + 1.57f) * (float) halfJ) };
            const juce::Point<int> m { p.x + (int) ((float) (q.x - p.x) * 0.5f),
                                       p.y + (int) ((float) (q.y - p.y) * 0.5f) };
            // The label's top left corner sits at m. A line that falls to the right, in either
            // direction of flow, would run through the text, so the label moves up by its own
            // height. From (100, 100) to (300, 200) the angle is about 2.03 and d is 20.
            const int d = ((a > 1.57f && a < 3.14f) || (a > -1.57f && a < 0.0f)) ? 20 : 0;

            g.fillEllipse ((float) m.x - 3.0f, (float) m.y - 3.0f, 6.0f, 6.0f);

            const bool isHovered = hoveredConnection == std::make_pair (i, j);
            const juce::Rectangle<int> textArea { m.x, m.y - d, 30, 20 };
            g.setColour (isHovered ? gainTextColour : gainTextColour.withAlpha ((juce::uint8) 153));
            g.drawText (formatGain (gain), textArea, juce::Justification::centred, true);

            // Draws a dial around the label of the hovered connection. Angles run clockwise from
            // the top, from -2.355 to 2.355, leaving a gap at the bottom. The gain covers 4.71 of
            // that: 0.5 ends the arc at the top and 1 fills it.
            if (isHovered)
            {
                const auto centre = textArea.toFloat().getCentre();
                juce::Path arc;
                arc.addCentredArc (centre.x, centre.y, 15.0f, 15.0f, 0.0f,
                                   -2.355f, gain * 6.0f * 3.14f * 0.25f - 2.355f, true);
                g.setColour (gainTextColour);
                g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

                // Added to the path that already holds the gain arc, so the thin, half-transparent
                // stroke covers both the full scale and the gain part.
                arc.addCentredArc (centre.x, centre.y, 15.0f, 15.0f, 0.0f, -2.355f, 2.355f, true);
                g.setColour (gainTextColour.withAlpha ((juce::uint8) 0x80));
                g.strokePath (arc, juce::PathStrokeType (1.5f));
            }
        }
    }
}

//==============================================================================
void MainWindow::mouseDown (const juce::MouseEvent& e)
{
    const auto mouse = e.getPosition();
    highlightedNode = -1;

    for (int i = 0; i < numEffectNodes; ++i)
    {
        const auto box = nodeBounds[(size_t) i];

        // Tested before the port of the same box. The two circles overlap, and a press in the
        // shared area moves the box instead of starting a connection.
        if (distance (mouse, centreOf (box)) < nodeGrabRadius)
        {
            selectedNode = i;
            effectPanel.highlightEffectTitle (i, true);

            if (e.mods.isRightButtonDown() && i != NetworkNode::in && i != NetworkNode::out)
                showNodeMenu (i);

            return;
        }

        // The middle of the right edge. Doubling the halved width loses a pixel when the width is
        // odd, which doesn't matter at this grab radius.
        const juce::Point<int> port { box.getX() + 2 * (box.getWidth() / 2), box.getY() + box.getHeight() / 2 };

        if (distance (mouse, port) < nodeGrabRadius)
        {
            // No return: a later node's port can take over.
            connecting = true;
            connectSource = i;
            connectStart = { box.getRight(), box.getY() + box.getHeight() / 2 };
        }
    }

    if (e.mods.isRightButtonDown() && selectedNode == -1)
        showDeleteMenuAt (e);

    // The first switched-on connection whose handle is in reach is taken, in order of source and
    // then destination. mouseMove() searches the same way, so the connection that lights up is the
    // one a press will edit.
    for (int i = 0; i < numEffectNodes; ++i)
    {
        for (int j = 0; j < numEffectNodes; ++j)
        {
            if (isSwitchedOn (i, j) && distance (mouse, getConnectionHandle (i, j)) < handleGrabRadius)
            {
                gainEditConnection = { i, j };
                gainDragPoint = mouse.toFloat();
                return;
            }
        }
    }

    gainEditConnection = { -1, -1 };
}

void MainWindow::mouseDrag (const juce::MouseEvent& e)
{
    const auto mouse = e.getPosition();

    // Editing a gain takes priority over connecting and moving, and the return keeps one drag from
    // doing both.
    if (gainEditConnection.first != -1 && gainEditConnection.second != -1)
    {
        const auto id = connectionGainId (gainEditConnection.first, gainEditConnection.second);

        if (auto* parameter = processor.valueTreeState.getParameter (id))
        {
            // 100 pixels upwards cover the whole range.
            const auto v = juce::jlimit (0.0f, 1.0f, parameter->getValue() + (gainDragPoint.y - (float) mouse.y) / 100.0f);
            writeNormalisedParameter (id, v);
        }

        // The reference point moves with each event, even when the gain is already at its limit.
        // Dragging 30 pixels too far and then 10 back therefore lowers the gain by 0.1 at once.
        // Measured in the parameter's 0 to 1 range, not in gain.
        gainDragPoint.y = (float) mouse.y;
        repaint();
        return;
    }

    if (connecting)
    {
        mousePosition = mouse;
        const auto box = findBoxAt (mouse);

        if (box >= 0)
        {
            dropTarget = box;
            repaint();
            return;
        }

        repaint();
    }

    if (selectedNode >= 0)
    {
        const auto box = nodeBounds[(size_t) selectedNode];
        const auto halfW = box.getWidth() / 2, halfH = box.getHeight() / 2;

        // Keeps the box inside the right and bottom edges by ignoring a mouse position beyond
        // them. The left and top aren't tested here; writeParameter() limits them to the
        // parameter's range.
        if (getWidth() - halfW >= mouse.x && getHeight() - halfH >= mouse.y)
        {
            const auto newX = mouse.x - halfW, newY = mouse.y - halfH;
            // Moves the box at once, so hit tests before the next paint see the new place. At
            // scale 0.75 a newX of 300 is stored as 400, and paint() turns that back into 300.
            nodeBounds[(size_t) selectedNode].setPosition (newX, newY);

            // Stored in reference pixels, so a box keeps its place at every window size.
            writeParameter (nodeXId (selectedNode), (float) newX / effectWindowScale);
            writeParameter (nodeYId (selectedNode), (float) newY / effectWindowScale);
            repaint();
        }
    }
}

void MainWindow::mouseUp (const juce::MouseEvent& e)
{
    // Has to come before selectedNode is cleared, or the panel title would stay highlighted.
    if (selectedNode >= 0)
        effectPanel.highlightEffectTitle (selectedNode, false);

    selectedNode = -1;
    gainEditConnection = { -1, -1 };
    highlightedNode = -1;
    hoveredConnection = { -1, -1 };

    if (connecting)
    {
        const auto target = findBoxAt (e.getPosition());

        // A connection that would close a cycle is refused.
        if (target >= 0 && ! canReach (target, connectSource))
            setConnection (connectSource, target, 1);
    }

    // Cleared whether or not a connection was made, so a refused drop or one on empty ground
    // leaves nothing behind for the next press.
    connecting = false;
    connectSource = -1;
    dropTarget = -1;
    repaint();
}

void MainWindow::mouseMove (const juce::MouseEvent& e)
{
    const auto mouse = e.getPosition();
    mousePosition = mouse;

    for (int i = 0; i < numEffectNodes; ++i)
    {
        for (int j = 0; j < numEffectNodes; ++j)
        {
            if (isSwitchedOn (i, j) && distance (mouse, getConnectionHandle (i, j)) < handleGrabRadius)
            {
                hoveredConnection = { i, j };
                repaint();
                return;
            }
        }
    }

    // No handle is in reach, so the dial of the connection hovered before disappears with this
    // repaint.
    hoveredConnection = { -1, -1 };
    dropTarget = -1;

    if (connecting)
        dropTarget = findBoxAt (mouse);

    repaint();
}

//==============================================================================
bool MainWindow::canReach (int from, int to) const
{
    // A depth-first search along the switched-on connections, read live from the parameters. If
    // reverb feeds delay, canReach (reverb, delay) is true, and a drag from delay to reverb is
    // refused. A node is marked when it is pushed, so the search ends even if the stored routing
    // contains a cycle.
    std::array<bool, numEffectNodes> visited {};
    std::vector<int> stack { from };

    while (! stack.empty())
    {
        const auto node = stack.back();
        stack.pop_back();

        for (int next = numEffectNodes - 1; next >= 0; --next)
        {
            if (! isSwitchedOn (node, next))
                continue;

            if (next == to)
                return true;

            if (! visited[(size_t) next])
            {
                visited[(size_t) next] = true;
                stack.push_back (next);
            }
        }
    }

    return false;
}

void MainWindow::setConnection (int from, int to, int value)
{
    // Reread first because the whole matrix is written below. A stale copy would undo switches
    // changed by the host since the last refresh.
    refreshConnectionMatrix();

    if (value == 0 || value == 1)
    {
        // A new connection replaces the opposite one; a node never feeds itself.
        connectionMatrix[(size_t) from][(size_t) to] = value;
        // Must come second. When a box is dropped on itself, both lines address the same cell, and
        // the 0 has to be the value that remains. Deleting a connection clears both directions.
        connectionMatrix[(size_t) to][(size_t) from] = 0;
    }

    writeEffectConnections (processor, connectionMatrix);
}

//==============================================================================
void MainWindow::preparePopupMenuLook()
{
    menuLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, menuHighlightColour);
    menuLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, ThemeColours::darker (menuBackgroundColour));
}

juce::PopupMenu::Options MainWindow::popupMenuOptions()
{
    // The target area is the whole window, so the menu is placed against the window and not at the
    // mouse.
    return juce::PopupMenu::Options().withTargetComponent (this)
                                     .withTargetScreenArea (getScreenBounds())
                                     .withMinimumWidth (menuMinimumWidth);
}

void MainWindow::showNodeMenu (int node)
{
    juce::ignoreUnused (node);
    preparePopupMenuLook();

    juce::PopupMenu menu;
    // The menu keeps only a pointer to this member, so it may not stay open longer than the window
    // lives.
    menu.setLookAndFeel (&menuLookAndFeel);

    // The item ids are the node numbers, from 1 to 10. They can't include 0, which the menu
    // returns when it is dismissed without a choice.
    for (int n = NetworkNode::reverb; n <= NetworkNode::combFilter; ++n)
        menu.addItem (n, effectCatalog[(size_t) n].name);

    // The choice has no function yet; the menu only names the effects.
    ++numOpenMenus;
    // Returns at once, and the callback runs when the menu closes, possibly after the window is
    // gone. The safe pointer is then null and no member is touched.
    menu.showMenuAsync (popupMenuOptions(), [safeThis = SafePointer<MainWindow> (this)] (int)
    {
        if (safeThis == nullptr)
            return;

        --safeThis->numOpenMenus;
        safeThis->repaint();
    });
}

void MainWindow::showDeleteMenu (int from, int to)
{
    preparePopupMenuLook();

    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    menu.addItem (1, "Delete");

    ++numOpenMenus;
    // The two nodes are captured by value, so the choice applies to the connection that was
    // clicked even if the mouse state has changed since.
    menu.showMenuAsync (popupMenuOptions(), [safeThis = SafePointer<MainWindow> (this), from, to] (int result)
    {
        if (safeThis == nullptr)
            return;

        // Counted down on dismissal as well as on a choice, since the destructor relies on the
        // count to know whether a menu is open.
        --safeThis->numOpenMenus;

        if (result != 0)
            safeThis->setConnection (from, to, 0);

        safeThis->repaint();
    });
}

void MainWindow::showDeleteMenuAt (const juce::MouseEvent& e)
{
    const auto mx = e.getPosition().x, my = e.getPosition().y;

    for (int i = 0; i < numEffectNodes; ++i)
    {
        for (int j = 0; j < numEffectNodes; ++j)
        {
            if (! isSwitchedOn (i, j))
                continue;

            // The straight line between the centres, not the drawn curve.
            const auto ci = centreOf (nodeBounds[(size_t) i]);
            const auto cj = centreOf (nodeBounds[(size_t) j]);
            const auto dx = cj.x - ci.x, dy = cj.y - ci.y;
            const auto lengthSquared = dx * dx + dy * dy;
            // t is where the mouse projects onto the line, from 0 at the source centre to 1 at the
            // destination. With centres (100, 100) and (300, 100) and the mouse at (150, 106), t
            // is 0.25, the nearest point is (150, 100) and d is 6, close enough for the menu.
            // Coinciding centres would divide by zero, so they get -1.
            const auto t = lengthSquared > 0 ? ((double) (my - ci.y) * dy + (double) (mx - ci.x) * dx) / lengthSquared
                                             : -1.0;

            // Past either end of the line, the distance to the nearer centre counts instead.
            const auto d = (t >= 0.0 && t <= 1.0)
                               ? (int) std::hypot ((double) (mx - ci.x - (int) (dx * t)), (double) (my - ci.y - (int) (dy * t)))
                               : juce::jmin (distance ({ mx, my }, ci), distance ({ mx, my }, cj));

            // The search stops at the first line in reach, so one click opens one menu even where
            // lines cross.
            if (d < lineGrabDistance)
            {
                showDeleteMenu (i, j);
                repaint();
                return;
            }
        }
    }
}
