#pragma once

#include "EffectPanel.h"
#include "editor/look/VectorLookAndFeels.h"
#include "parameters/ParameterDescriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

class _velunSynthAudioProcessor;

/** The nodes of the effect network by name, as the window and the panels use them. */
namespace NetworkNode
{
    enum : int
    {
        in, reverb, delay, chorus, phasor, distortion, decimator, vibrato, tremola, pitchShift,
        combFilter, out
    };
}

//==============================================================================
/**
    The "Effect Network" window: the twelve nodes of the effect network as coloured boxes joined
    by curves, edited with the mouse. Dragging from a box's right-edge port connects it to the
    box where the drag ends (never closing a cycle), a right-click near a line offers "Delete",
    the handle in a connection's middle drags its gain, and a box dragged by its centre moves.
    Every edit goes straight into the host parameters; the graph is painted from them. The
    effect panel strip fills the bottom edge.

    Message thread only.
*/
class MainWindow  : public juce::ResizableWindow,
                    public juce::ChangeListener,
                    private juce::Timer
{
public:
    using ConnectionMatrix = std::array<std::array<int, numEffectNodes>, numEffectNodes>;

    MainWindow (const juce::String& name, _velunSynthAudioProcessor& processor);
    ~MainWindow() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Redraws after the processor has loaded a program. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    //==============================================================================
    /** Darkens a node's box while its effect panel is pressed; -1 (or on = false) for none. */
    void setHighlightedNode (int node, bool on);
    int getHighlightedNode() const noexcept   { return highlightedNode; }

    /** The node boxes in window pixels, as last painted. */
    const std::vector<juce::Rectangle<int>>& getNodeBounds() const noexcept   { return nodeBounds; }

    /** The box of a node as the parameters place it now, at the current scale. */
    juce::Rectangle<int> getNodeBoundsFromParameters (int node) const;

    /** The point between two box centres where a connection's gain handle sits. */
    juce::Point<int> getConnectionHandle (int source, int destination) const;

    EffectPanel& getEffectPanel() noexcept   { return effectPanel; }

    //==============================================================================
    /** The stored window size ("width" and "height" of "lastSizeEffectWindow"), 1000 x 600
        when none is stored. Creates the settings child when it is missing.
    */
    static int getEffectWindowWidth (_velunSynthAudioProcessor&);
    static int getEffectWindowHeight (_velunSynthAudioProcessor&);
    static void setEffectWindowSize (_velunSynthAudioProcessor&, int width, int height);

    /** Writes a whole matrix into the connection switches and marks the routing for rebuild.
        An edit made while an earlier rebuild is still pending is written too: the next rebuild
        takes both.
    */
    static void writeEffectConnections (_velunSynthAudioProcessor&, const ConnectionMatrix& matrix);

    /** The gain label text: two significant digits ("0.95", "1", "0.12"). */
    static juce::String formatGain (float gain);

    static constexpr int referenceWidth = 1000, referenceHeight = 600;
    static constexpr int minimumWidth = 750, minimumHeight = 450;

private:
    //==============================================================================
    bool canReach (int from, int to) const;
    void setConnection (int from, int to, int value);
    void showNodeMenu (int node);
    void showDeleteMenu (int from, int to);
    void showDeleteMenuAt (const juce::MouseEvent&);
    void preparePopupMenuLook();
    juce::PopupMenu::Options popupMenuOptions();

    bool isSwitchedOn (int from, int to) const noexcept;
    float getGain (int from, int to) const noexcept;
    int findBoxAt (juce::Point<int>) const noexcept;
    void refreshConnectionMatrix();
    void writeParameter (const juce::String& id, float realValue);
    void writeNormalisedParameter (const juce::String& id, float normalisedValue);

    /** Repaints when the routing, the gains or the positions change other than by this window
        (host automation, a state restore), reading only the parameters' atomic values.
    */
    void timerCallback() override;
    void readGraphParameters (std::vector<float>& values) const;

    //==============================================================================
    MyLookAndFeelx menuLookAndFeel;
    int highlightedNode = -1;
    _velunSynthAudioProcessor& processor;
    juce::Point<int> connectStart, mousePosition;
    int selectedNode = -1;
    int connectSource = -1;
    int dropTarget = -1;
    std::vector<juce::Rectangle<int>> nodeBounds;
    bool connecting = false;
    std::pair<int, int> gainEditConnection { -1, -1 };
    std::pair<int, int> hoveredConnection { -1, -1 };
    juce::Point<float> gainDragPoint;
    ConnectionMatrix connectionMatrix {};
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    EffectPanel effectPanel;

    std::vector<float> paintedGraphParameters, polledGraphParameters;
    int numOpenMenus = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
