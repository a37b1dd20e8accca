/*
 * Opens a hosted plug-in's editor on an X display and works it from the outside: resizing it,
 * clicking in it, capturing its pixels and counting the process's windows. The editor component
 * goes through the framework, while screen reading and synthetic input use separate Xlib
 * connections opened per call. Nothing progresses by itself, so operations that need an answer
 * from the plug-in call pump before they read a result or return. An open editor refers to its
 * processor until destruction, so the plug-in has to outlive the window.
 */
#include "EditorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace juce
{
    // The framework's message pump step on Linux (this host is built without modal loops).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velun
{

namespace
{
    constexpr int settleMs = 200;   // time for the plug-in to answer, lay out and paint
    constexpr int snapshotIntervalMs = 100;
    constexpr int snapshotPatienceMs = 10000;

    // Compares every pixel with the top-left one and stops at the first difference. An image
    // without pixels counts as uniform, since the loops never run.
    bool isUniform (const juce::Image& image)
    {
        const auto first = image.getPixelAt (0, 0);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) != first)
                    return false;

        return true;
    }

    // The comparison is exact: one changed pixel, such as part of a blinking caret, makes the
    // images differ. Checking the bounds first keeps both reads inside their images.
    bool isSameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** A connection of our own to the display, for what the framework does not offer: reading
        the screen and sending the plug-in's window its input.
    */
    class XConnection
    {
    public:
        // A null name makes Xlib use the DISPLAY variable. Failure leaves a null pointer, so users
        // test get() before any X call.
        XConnection() : display (XOpenDisplay (nullptr)) {}
        ~XConnection()                      { if (display != nullptr) XCloseDisplay (display); }

        ::Display* get() const noexcept     { return display; }

    private:
        ::Display* display;
    };

    int ignoreXError (::Display*, XErrorEvent*)     { return 0; }

    /** While it lives, X errors are ignored instead of ending the process: other programs on the
        display may destroy their windows between our listing and our looking at them.
    */
    class IgnoredXErrors
    {
    public:
        // The error handler belongs to the whole process, not to one connection, so the
        // framework's X errors are swallowed too during this object's lifetime.
        explicit IgnoredXErrors (::Display* d) : display (d), previous (XSetErrorHandler (ignoreXError)) {}

        ~IgnoredXErrors()
        {
            // Errors arrive asynchronously. Waiting for the server here brings in those of earlier
            // requests while our handler is still installed; otherwise they would reach the
            // restored one.
            XSync (display, False);
            XSetErrorHandler (previous);
        }

    private:
        ::Display* display;
        XErrorHandler previous;
    };

    ::Window windowOf (const juce::Component& component)
    {
        // There is no peer until the component is on the desktop; callers treat the resulting 0 as
        // "no window".
        auto* peer = component.getPeer();
        return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    /** The deepest window under a point of `window`, and the point in its coordinates. */
    std::pair<::Window, juce::Point<int>> findDeepestWindow (::Display* display, ::Window window, juce::Point<int> position)
    {
        // Goes down one level per pass until no child contains the point. With a child at (10,
        // 20), the point (50, 60) becomes (40, 40) in that child, and the search continues from
        // there.
        for (;;)
        {
            ::Window child = 0;
            int x = 0, y = 0;

            // Source and destination are the same window, so the coordinates do not change; the
            // call serves only to learn which child lies under the point.
            if (! XTranslateCoordinates (display, window, window, position.x, position.y, &x, &y, &child) || child == 0)
                return { window, position };

            ::Window ignored = 0;
            XTranslateCoordinates (display, window, child, position.x, position.y, &x, &y, &ignored);
            window = child;
            position = { x, y };
        }
    }

    void sendButtonEvent (::Display* display, ::Window window, juce::Point<int> position, int type)
    {
        XEvent event {};
        auto& button = event.xbutton;
        button.type = type;
        button.display = display;
        button.window = window;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = position.x;
        button.y = position.y;

        ::Window ignored = 0;
        XTranslateCoordinates (display, window, button.root, position.x, position.y, &button.x_root, &button.y_root, &ignored);

        // X reports the buttons held just before the event: none for the press, button 1 for the
        // release.
        button.state = type == ButtonRelease ? Button1Mask : 0;
        button.button = Button1;
        button.same_screen = True;

        // Propagation is on, so if no client has selected this event on the window, the server
        // offers it to the ancestors.
        XSendEvent (display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        // Without the flush the event could stay in this connection's buffer while the caller
        // pumps messages and waits for a reaction.
        XFlush (display);
    }
}

//==============================================================================
void EditorWindow::prepareDisplay()
{
    // Stays open for the whole process: a server whose last client goes resets itself and
    // forgets the atoms.
    static XConnection connection;

    if (connection.get() == nullptr)
        return;

    // The framework asks for these with "only if exists", which a server without a window
    // manager answers with None.
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                        "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                        "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                        "_NET_WM_WINDOW_TYPE_COMBO", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
                        "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_STATE_FULLSCREEN",
                        "_WIN_HINTS", "KWM_WIN_DECORATION", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE",
                        "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN",
                        "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
                        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
        XInternAtom (connection.get(), name, False);

    XSync (connection.get(), False);
}

std::unique_ptr<EditorWindow> EditorWindow::open (HostedPlugin& plugin, juce::String& errorMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (XConnection().get() == nullptr)
    {
        errorMessage = "no X display to open the editor on (is DISPLAY set?)";
        return {};
    }

    auto& instance = plugin.getInstance();

    if (! instance.hasEditor())
    {
        errorMessage = "the plug-in has no editor";
        return {};
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
    {
        errorMessage = "the plug-in did not create its editor";
        return {};
    }

    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<EditorWindow> window (new EditorWindow (std::move (editor)));
    pump (settleMs);
    return window;
}

EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> newEditor)
    : editor (std::move (newEditor))
{
    editor->setTopLeftPosition (40, 40);
    // This creates the native window that windowOf later looks up.
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
}

EditorWindow::~EditorWindow()
{
    // The processor must drop its pointer to the active editor before the editor is deleted. The
    // pump afterwards lets messages caused by the closing run before the destructor returns.
    editor->processor.editorBeingDeleted (editor.get());
    editor.reset();
    pump (settleMs);
}

juce::Rectangle<int> EditorWindow::getSize() const
{
    return editor->getLocalBounds();
}

juce::Rectangle<int> EditorWindow::getScreenBounds() const
{
    return editor->getScreenBounds();
}

juce::Rectangle<int> EditorWindow::resize (int newWidth, int newHeight)
{
    editor->setSize (newWidth, newHeight);
    // The plug-in may answer with a size of its own, so the size is read only after its messages
    // have run.
    pump (settleMs);
    return getSize();
}

bool EditorWindow::saveSnapshot (const juce::File& pngFile) const
{
    // The plug-in paints on its own schedule: wait until the window shows more than one colour
    // and two looks a moment apart agree, so that a busy machine does not give a blank or a
    // half-painted picture.
    juce::Image previous;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) snapshotPatienceMs;

    for (;;)
    {
        const auto image = grabScreen();

        if (! image.isValid())
            return false;

        // The first pass has nothing to compare with, so settling takes at least two grabs. For
        // blank, half-painted, finished, finished, the fourth is saved.
        const auto settled = previous.isValid() && ! isUniform (image) && isSameImage (image, previous);

        // An editor that animates without pause never settles; after about ten seconds the latest
        // grab is written anyway, and the result is still true if writing succeeds.
        if (settled || juce::Time::getMillisecondCounter() > giveUpAt)
        {
            // FileOutputStream appends to an existing file, so an old picture has to go first.
            pngFile.deleteFile();
            juce::FileOutputStream out (pngFile);
            juce::PNGImageFormat png;
            return out.openedOk() && png.writeImageToStream (image, out);
        }

        // This shares the pixels rather than copying them, which works because grabScreen creates
        // a new image each time.
        previous = image;
        pump (snapshotIntervalMs);
    }
}

juce::Image EditorWindow::grabScreen() const
{
    const XConnection display;
    const auto window = windowOf (*editor);

    if (display.get() == nullptr || window == 0)
        return {};

    const auto w = editor->getWidth();
    const auto h = editor->getHeight();

    // The window's image on the screen holds its children's, the plug-in's window among them.
    auto* xImage = XGetImage (display.get(), window, 0, 0, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap);

    if (xImage == nullptr)
        return {};

    // The image is left uncleared because the loop writes every pixel.
    juce::Image image (juce::Image::RGB, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // The shifts expect eight bits per channel with red highest: 0x336699 gives red 0x33,
            // green 0x66 and blue 0x99.
            const auto pixel = XGetPixel (xImage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & xImage->red_mask) >> 16),
                                                  (juce::uint8) ((pixel & xImage->green_mask) >> 8),
                                                  (juce::uint8) (pixel & xImage->blue_mask)));
        }

    XDestroyImage (xImage);
    return image;
}

void EditorWindow::click (juce::Point<int> positionInEditor)
{
    const XConnection display;
    const auto window = windowOf (*editor);

    if (display.get() == nullptr || window == 0)
        return;

    // The target is found once, before the press, so the release goes to the same window even if
    // the press opens another on top.
    const auto [target, position] = findDeepestWindow (display.get(), window, positionInEditor);
    sendButtonEvent (display.get(), target, position, ButtonPress);
    // Gives the plug-in time to handle the press before the release arrives.
    pump (50);
    sendButtonEvent (display.get(), target, position, ButtonRelease);
    pump (settleMs);
}

//==============================================================================
void EditorWindow::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        // The argument true makes the call return when the queue is empty; the short sleep then
        // avoids a busy loop. The time is checked after each step, so even 0 ms handles one
        // message, and a slow handler can overrun the end.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

// Examines the direct children of the root window. A result of 0 can also mean that the display
// could not be opened or queried.
int EditorWindow::countVisibleTopLevelWindows()
{
    const XConnection display;

    if (display.get() == nullptr)
        return 0;

    // Declared after the connection so that it is destroyed first: its destructor still needs the
    // display open.
    const IgnoredXErrors ignoredErrors (display.get());
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    if (! XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children, &numChildren))
        return 0;

    // Looks the atom up without creating it. If it does not exist, no window can carry the
    // property and nothing is counted.
    const auto pidAtom = XInternAtom (display.get(), "_NET_WM_PID", True);
    const auto ourPid = (unsigned long) getpid();
    int visible = 0;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes {};

        // A window destroyed since the listing fails here and is skipped.
        if (! XGetWindowAttributes (display.get(), children[i], &attributes) || attributes.map_state != IsViewable)
            continue;

        // The framework gives every window it makes its process id.
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, bytesLeft = 0;
        unsigned char* data = nullptr;

        if (pidAtom != 0
             && XGetWindowProperty (display.get(), children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                    &type, &format, &numItems, &bytesLeft, &data) == Success
             && data != nullptr)
        {
            // Xlib returns 32-bit property items as C longs, even where a long has 64 bits, hence
            // the unsigned long.
            if (format == 32 && numItems == 1 && *reinterpret_cast<unsigned long*> (data) == ourPid)
                ++visible;

            XFree (data);
        }
    }

    if (children != nullptr)
        XFree (children);

    return visible;
}

} // namespace velun
