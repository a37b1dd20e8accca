/*
 * Stands in for a user: it opens components in windows, feeds mouse events to their peers, presses
 * menu items and takes pictures. Mouse events funnel through send(), which needs the target to be
 * in a window, so a DesktopWindow comes first. Much of what an action causes arrives later as
 * messages; the larger actions therefore end with pump(), while a lone mouseDown, mouseDragTo or
 * mouseUp leaves that to the caller. prepareDisplay() has to run before the framework connects to
 * the server.
 */
#include "GuiHarness.h"

#include <X11/Xlib.h>

#ifndef VELUN_SNAPSHOT_DIR
 #define VELUN_SNAPSHOT_DIR "snapshots"
#endif

namespace juce
{
    // The framework's own message pump step (the plug-in is built without modal loops, so
    // MessageManager::runDispatchLoopUntil is not there).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace GuiHarness
{
    bool hasDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    void prepareDisplay()
    {
        if (! hasDisplay())
            return;

        // Inside a plug-in the framework leaves X errors to the host, and Xlib's default handler
        // ends the process. The test processes share one server, so a window of another test
        // can vanish between a query and its reply: such errors are harmless here.
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });

        // Kept where the leak checkers can see it: it stays open on purpose (see below).
        static ::Display* display = nullptr;
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        // The framework asks for these with "only if exists", which a server without a window
        // manager answers with None; windows then never map properly.
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                            "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                            "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_STATE_FULLSCREEN",
                            "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                            "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                            "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
                            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
            XInternAtom (display, name, False);

        // Stays open: a server whose last client goes resets itself and forgets the atoms.
        XSync (display, False);
    }

    // Dispatches at least once, even for 0 or a negative time. The time is a minimum: a slow
    // message handler can overrun it.
    void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

        do
        {
            // Does not block on an empty queue, so the deadline is still checked; the sleep keeps
            // the wait from using a whole core.
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        while (juce::Time::getMillisecondCounter() < end);
    }

    void paintNow (juce::Component& component)
    {
        if (auto* peer = component.getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    //==============================================================================
    DesktopWindow::DesktopWindow (juce::Component& c) : content (&c)
    {
        // Placed before the window exists, so that it opens there; the pump at the end gives the
        // server time to map it.
        c.setTopLeftPosition (20, 20);
        c.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        c.setVisible (true);
        pump (50);
    }

    DesktopWindow::~DesktopWindow()
    {
        // The pointer clears itself when the component is deleted, and a test may already have
        // taken the component off the desktop.
        if (content != nullptr && content->isOnDesktop())
            content->removeFromDesktop();
    }

    // The reference is good only while the component stays on the desktop; taking it off deletes
    // the peer.
    juce::ComponentPeer& DesktopWindow::getPeer() const
    {
        jassert (content != nullptr);   // the component has gone
        auto* peer = content->getPeer();
        jassert (peer != nullptr);
        return *peer;
    }

    //==============================================================================
    namespace
    {
        // Sends one event with the state of the mouse, not a named action: the framework compares
        // the buttons with those of the event before and works out a move, press, drag or release.
        void send (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys,
                   int buttonFlags)
        {
            auto* peer = target.getPeer();
            jassert (peer != nullptr);   // show the component in a DesktopWindow first

            if (peer == nullptr)
                return;

            // The peer expects coordinates of its top component: (5, 5) in a child placed at (30,
            // 40) becomes (35, 45).
            const auto inPeer = peer->getComponent().getLocalPoint (&target, position);
            const auto modifiers = keys.withoutMouseButtons().withFlags (buttonFlags);

            // The X peer sets the current modifiers from each event before dispatching it.
            juce::ModifierKeys::currentModifiers = modifiers;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer.toFloat(),
                                    modifiers, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }

        int buttonFlag (bool rightButton)
        {
            return rightButton ? juce::ModifierKeys::rightButtonModifier
                               : juce::ModifierKeys::leftButtonModifier;
        }
    }

    void mouseMove (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys)
    {
        send (target, position, keys, 0);
    }

    void mouseDown (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
    {
        // Brings the pointer here with no button first, so that the press does not also carry a
        // jump from the last position.
        send (target, position, keys, 0);
        send (target, position, keys, buttonFlag (rightButton));
    }

    void mouseDragTo (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
    {
        // Is a drag only after mouseDown() with the same rightButton; without it the framework
        // sees a new press.
        send (target, position, keys, buttonFlag (rightButton));
    }

    void mouseUp (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
    {
        // A release is an event with no button held, so which one it was does not matter.
        juce::ignoreUnused (rightButton);
        send (target, position, keys, 0);
        // Held keys such as ctrl would otherwise stay set for whatever runs next.
        juce::ModifierKeys::currentModifiers = {};
    }

    // Two of these close together at one point may count as a double click, since real time stamps
    // are sent.
    void click (juce::Component& target, juce::Point<int> position, juce::ModifierKeys keys, bool rightButton)
    {
        mouseDown (target, position, keys, rightButton);
        mouseUp (target, position, keys, rightButton);
        pump (10);
    }

    void drag (juce::Component& target, juce::Point<int> from, juce::Point<int> to,
               juce::ModifierKeys keys, bool rightButton, int steps)
    {
        mouseDown (target, from, keys, rightButton);

        // Multiplies before dividing to land exactly on the end: for 25 pixels in 10 steps the
        // offsets are 2, 5, 7 and so on to 25, where 25 / 10 taken first would stop at 20.
        for (int i = 1; i <= steps; ++i)
            mouseDragTo (target, from + (to - from) * i / steps, keys, rightButton);

        mouseUp (target, to, keys, rightButton);
        pump (10);
    }

    //==============================================================================
    namespace
    {
        // Recognises items by accessibility role, as the menu's own component classes are not
        // public. A parent goes in before its children.
        void findMenuItems (juce::Component& component, std::vector<juce::Component*>& items)
        {
            if (auto* handler = component.getAccessibilityHandler())
                if (handler->getRole() == juce::AccessibilityRole::menuItem)
                    items.push_back (&component);

            for (auto* child : component.getChildren())
                findMenuItems (*child, items);
        }

        // The pointers hold only until messages run again, since a closing menu deletes its items.
        std::vector<juce::Component*> openMenuItemComponents()
        {
            std::vector<juce::Component*> items;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
                    findMenuItems (*window, items);

            return items;
        }

        juce::String titleOf (juce::Component& item)
        {
            auto* handler = item.getAccessibilityHandler();
            return handler != nullptr ? handler->getTitle() : juce::String();
        }
    }

    juce::StringArray openMenuItems()
    {
        juce::StringArray texts;

        for (auto* item : openMenuItemComponents())
            texts.add (titleOf (*item));

        return texts;
    }

    bool chooseMenuItem (const juce::String& text)
    {
        for (auto* item : openMenuItemComponents())
        {
            auto* handler = item->getAccessibilityHandler();

            if (handler == nullptr || handler->getTitle() != text)
                continue;

            // The item's own press action, as Return on a highlighted item would trigger it.
            const auto pressed = handler->getActions().invoke (juce::AccessibilityActionType::press);
            // The item may be deleted while this runs, so pressed is saved before and the loop is
            // left right after.
            pump (50);
            return pressed;
        }

        return false;
    }

    void dismissMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
    }

    void resizeThroughPeer (juce::Component& content, int newWidth, int newHeight)
    {
        auto* peer = content.getPeer();
        jassert (peer != nullptr);   // show the component in a DesktopWindow first

        if (peer == nullptr)
            return;

        peer->setBounds (peer->getBounds().withSize (newWidth, newHeight), false);
        pump (100);
    }

    juce::Point<int> centreOf (juce::Component& child, juce::Component& parent)
    {
        return parent.getLocalPoint (&child, child.getLocalBounds().getCentre());
    }

    //==============================================================================
    juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    juce::File snapshot (juce::Component& component, const juce::String& name)
    {
        const auto folder = juce::File (VELUN_SNAPSHOT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        // The output stream appends to an existing file, so an old picture would stay in front of
        // the new one.
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        // On failure the file is still returned, so a caller that needs it has to check that it
        // exists.
        if (out.openedOk())
            png.writeImageToStream (render (component), out);

        return file;
    }
}
