#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Drives components as a person would: in a real window on the X display (Xvfb in the test
    runs), with mouse events delivered through the window's peer, so the framework's own
    dispatch, modifiers and drags apply. Message thread (the test thread).
*/
namespace GuiHarness
{
    /** True when a display is there; GUI tests skip otherwise. */
    bool hasDisplay();

    /** Creates the window-manager atoms that the framework looks up but a bare X server lacks.
        Called once by the test main before the framework opens its display.
    */
    void prepareDisplay();

    /** Runs the message loop for a while, so timers, async updates and repaints happen. */
    void pump (int milliseconds = 30);

    /** Paints whatever the window holding `component` has waiting to be painted, now. */
    void paintNow (juce::Component& component);

    //==============================================================================
    /** Puts a component into a window of its own on the desktop for the lifetime of this object
        (or of the component, when that goes first).
    */
    class DesktopWindow
    {
    public:
        explicit DesktopWindow (juce::Component& content);
        ~DesktopWindow();

        juce::ComponentPeer& getPeer() const;

    private:
        juce::Component::SafePointer<juce::Component> content;
    };

    //==============================================================================
    /** Mouse events at a point in `target`'s coordinates, through the peer of its window.
        `modifiers` are the keyboard modifiers held (ctrl, shift, ...); the button is separate.
    */
    void mouseMove (juce::Component& target, juce::Point<int> position, juce::ModifierKeys modifiers = {});
    void mouseDown (juce::Component& target, juce::Point<int> position,
                    juce::ModifierKeys modifiers = {}, bool rightButton = false);
    void mouseDragTo (juce::Component& target, juce::Point<int> position,
                      juce::ModifierKeys modifiers = {}, bool rightButton = false);
    void mouseUp (juce::Component& target, juce::Point<int> position,
                  juce::ModifierKeys modifiers = {}, bool rightButton = false);

    /** Down and up at one point. */
    void click (juce::Component& target, juce::Point<int> position,
                juce::ModifierKeys modifiers = {}, bool rightButton = false);

    /** Down at `from`, `steps` drag events to `to`, up at `to`. */
    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to,
               juce::ModifierKeys modifiers = {}, bool rightButton = false, int steps = 10);

    //==============================================================================
    /** The item texts of the pop-up menus open now, in the order they are laid out; empty when
        no menu is open.
    */
    juce::StringArray openMenuItems();

    /** Chooses the item with this text from the open pop-up menu through the item's own press
        action, then runs the message loop so that the menu's result arrives. False when no open
        menu has the item.

        Call it without running the message loop after the menu opened: on a bare X server
        without a window manager, focus events can close a menu within a few milliseconds.
    */
    bool chooseMenuItem (const juce::String& text);

    /** Closes every open pop-up menu without choosing. */
    void dismissMenus();

    /** Resizes `content`'s window as a window manager or a host does: through the window's
        peer, which then sets the component's size without asking its constrainer. Runs the
        message loop afterwards, so that the component can answer.
    */
    void resizeThroughPeer (juce::Component& content, int newWidth, int newHeight);

    /** The centre of `child` in `parent`'s coordinates. */
    juce::Point<int> centreOf (juce::Component& child, juce::Component& parent);

    //==============================================================================
    /** Writes the component as it is painted now to <build>/snapshots/<name>.png and returns
        the file.
    */
    juce::File snapshot (juce::Component& component, const juce::String& name);

    /** The component as it is painted now. */
    juce::Image render (juce::Component& component);
}
