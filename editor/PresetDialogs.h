#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

//==============================================================================
/*  The asynchronous boxes of the preset panel and the bank browser. Each one is an AlertWindow
    that deletes itself when dismissed; its answer arrives later on the message thread, so
    whoever opens one keeps it in an OpenDialogs and closes it when going away.
*/
namespace PresetDialogs
{
    /** An OK/Cancel confirmation with the warning icon, drawn by the default look-and-feel as
        the framework's own box is: "Yes" (return key) calls `onYes`, "Cancel" (escape) nothing.
    */
    juce::AlertWindow* showConfirmation (const juce::String& title, const juce::String& message,
                                         juce::Component* associatedComponent,
                                         std::function<void()> onYes);

    /** A name prompt titled "Add Preset": black, orange text, one text editor, "OK" (return key)
        and "Cancel" (escape). "OK" calls `onOk` with the text as typed.
    */
    juce::AlertWindow* showNamePrompt (const juce::String& message, const juce::String& editorName,
                                       const juce::String& initialText,
                                       std::function<void (const juce::String&)> onOk);

    /** Tells the user that something failed, and why; one "OK" button. */
    juce::AlertWindow* showFailure (const juce::String& title, const juce::String& reason);
}

//==============================================================================
/**
    The boxes an owner has open. Closing them (or destroying this) dismisses each one that is
    still there with the answer "Cancel", so no answer can reach an owner that has gone.
*/
class OpenDialogs
{
public:
    OpenDialogs() = default;
    ~OpenDialogs()    { closeAll(); }

    /** Keeps `window` (may be null) until it is dismissed. */
    juce::AlertWindow* add (juce::AlertWindow* window);

    /** Dismisses every box still open with result 0; they delete themselves afterwards. */
    void closeAll();

    /** The boxes still open, oldest first. */
    std::vector<juce::AlertWindow*> getOpenDialogs() const;

private:
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> windows;

    JUCE_DECLARE_NON_COPYABLE (OpenDialogs)
};
