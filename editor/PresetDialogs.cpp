/*
 * Opens modal alert boxes without blocking and keeps track of those still open. Each function in
 * PresetDialogs sets up a window and passes it to open(), which starts the modal state and returns
 * a pointer that is valid only until the box is dismissed. The button's result arrives later in
 * the callback given to open(). OpenDialogs holds such pointers weakly, so it can end the
 * remaining boxes with result 0 when their owner goes.
 */
#include "PresetDialogs.h"

namespace
{
    const juce::Colour promptBackground { 0xff000000 };
    const juce::Colour promptText { 0xffffa500 };

    juce::AlertWindow* open (std::unique_ptr<juce::AlertWindow> window, const juce::String& message,
                             std::function<void (int)> onResult)
    {
        // Screen readers announce the message with the title.
        window->setDescription (message);
        // The last argument makes the modal state delete the window after dismissal, which is why
        // the unique_ptr gives it up below.
        window->enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), true);
        return window.release();   // deletes itself when dismissed
    }
}

juce::AlertWindow* PresetDialogs::showConfirmation (const juce::String& title, const juce::String& message,
                                                    juce::Component* associatedComponent,
                                                    std::function<void()> onYes)
{
    auto& lookAndFeel = associatedComponent != nullptr ? associatedComponent->getLookAndFeel()
                                                       : juce::LookAndFeel::getDefaultLookAndFeel();

    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow (title, message, "Yes", "Cancel", {},
                                                                              juce::MessageBoxIconType::WarningIcon,
                                                                              2, associatedComponent));

    return open (std::move (window), message, [onYes = std::move (onYes)] (int result)
    {
        // 1 is the first button. 0 comes from "Cancel" and from OpenDialogs::closeAll(), and does
        // nothing.
        if (result == 1 && onYes != nullptr)
            onYes();
    });
}

juce::AlertWindow* PresetDialogs::showNamePrompt (const juce::String& message, const juce::String& editorName,
                                                  const juce::String& initialText,
                                                  std::function<void (const juce::String&)> onOk)
{
    auto window = std::make_unique<juce::AlertWindow> ("Add Preset", message, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor (editorName, initialText, {}, false);
    window->setColour (juce::AlertWindow::textColourId, promptText);
    window->setColour (juce::AlertWindow::backgroundColourId, promptBackground);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Taken here because the window has been moved from by the time the callback runs, and held
    // weakly because the callback does not own it.
    auto* raw = window.get();
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (raw);

    // The callback runs before the window is deleted, so its text is still there.
    return open (std::move (window), message, [safeWindow, editorName, onOk = std::move (onOk)] (int result)
    {
        if (result == 0 || onOk == nullptr)
            return;

        // Stays empty if the window or its text editor is not found; onOk is called all the same.
        juce::String name;

        if (safeWindow != nullptr)
            if (auto* editor = safeWindow->getTextEditor (editorName))
                name = editor->getText();

        onOk (name);
    });
}

juce::AlertWindow* PresetDialogs::showFailure (const juce::String& title, const juce::String& reason)
{
    auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    // With a single button there is nothing to decide, so the callback ignores the result.
    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow (title, reason, "OK", {}, {},
                                                                              juce::MessageBoxIconType::WarningIcon,
                                                                              1, nullptr));
    return open (std::move (window), reason, [] (int) {});
}

//==============================================================================
juce::AlertWindow* OpenDialogs::add (juce::AlertWindow* window)
{
    // Forget the ones that have gone, so a long session does not collect dead pointers.
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (auto& w) { return w == nullptr; }),
                   windows.end());

    if (window != nullptr)
        windows.emplace_back (window);

    return window;
}

void OpenDialogs::closeAll()
{
    // Emptied before the loop, so a box added while the old ones are being dismissed cannot
    // disturb the iteration. A moved-from vector has no guaranteed content, hence the clear().
    auto toClose = std::move (windows);
    windows.clear();

    // The argument false accepts a box anywhere in the modal stack. With true only the front one
    // would count, and of two stacked boxes the lower could be passed over.
    for (auto& window : toClose)
        if (window != nullptr && window->isCurrentlyModal (false))
            window->exitModalState (0);
}

std::vector<juce::AlertWindow*> OpenDialogs::getOpenDialogs() const
{
    std::vector<juce::AlertWindow*> result;

    // A box that has been dismissed but not yet deleted is still non-null; the modal check leaves
    // it out.
    for (auto& window : windows)
        if (window != nullptr && window->isCurrentlyModal (false))
            result.push_back (window.getComponent());

    return result;
}
