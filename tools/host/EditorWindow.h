#pragma once

#include "HostedPlugin.h"

namespace velun
{

//==============================================================================
/**
    A hosted plug-in's editor in a top-level window of its own, the way a host shows it: the
    host's view of the editor on the desktop, with the plug-in's own window embedded in it.
    Needs an X display. Message thread only; the message loop must be run (pump) for the
    plug-in to open, paint and answer.
*/
class EditorWindow
{
public:
    /** Opens the editor of `plugin`. On failure returns nullptr and puts a one-line reason into
        errorMessage: no display, or a plug-in without an editor.
    */
    static std::unique_ptr<EditorWindow> open (HostedPlugin& plugin, juce::String& errorMessage);

    /** Closes the editor as a host does: the host's view goes, which makes the plug-in delete
        its editor.
    */
    ~EditorWindow();

    /** The editor's size as the host has it (the plug-in reports its own size changes). */
    juce::Rectangle<int> getSize() const;

    /** Where the window is on the screen, for a screenshot taken from outside. */
    juce::Rectangle<int> getScreenBounds() const;

    /** Asks for a new size as a host resizing its window does: the plug-in's size check comes
        first, and the window takes the size it gives. Returns that size.
    */
    juce::Rectangle<int> resize (int newWidth, int newHeight);

    /** Writes what the window shows on the screen, the plug-in's window included, to a PNG,
        once the plug-in has painted it (at most 10 s later). False when the file cannot be
        written.
    */
    bool saveSnapshot (const juce::File& pngFile) const;

    /** A left click at a point of the editor, delivered to the plug-in's window under it as the
        X server delivers one.
    */
    void click (juce::Point<int> positionInEditor);

    //==============================================================================
    /** Creates the window-manager atoms that the framework looks up but a bare X server (Xvfb
        without a window manager) lacks; windows do not map without them. Call before the
        framework opens the display (before its GUI initialiser).
    */
    static void prepareDisplay();

    /** Runs the message loop (the host's and, through its run loop, the plug-in's) for a while. */
    static void pump (int milliseconds);

    /** The top-level windows of this process (the host's and the plug-in's) that are on the
        screen now; other programs on the same display do not count.
    */
    static int countVisibleTopLevelWindows();

private:
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor>);

    juce::Image grabScreen() const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWindow)
};

} // namespace velun
