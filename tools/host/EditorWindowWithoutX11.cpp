// EditorWindow where there is no X display to talk to (the Windows build): the editor opens, sizes
// and closes as with X, but the screen cannot be read and no input can be sent, so snapshots
// fail, clicks do nothing and only the host's own windows are counted. A screenshot of such a
// window is taken from outside (`editor --hold`).

#include "EditorWindow.h"

namespace juce
{
    // The framework's message pump step (this host is built without modal loops).
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace velun
{

namespace
{
    constexpr int settleMs = 200;   // time for the plug-in to answer, lay out and paint
}

void EditorWindow::prepareDisplay() {}

std::unique_ptr<EditorWindow> EditorWindow::open (HostedPlugin& plugin, juce::String& errorMessage)
{
    JUCE_ASSERT_MESSAGE_THREAD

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

    std::unique_ptr<EditorWindow> window (new EditorWindow (std::move (editor)));
    pump (settleMs);
    return window;
}

EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> newEditor)
    : editor (std::move (newEditor))
{
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
}

EditorWindow::~EditorWindow()
{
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
    pump (settleMs);
    return getSize();
}

bool EditorWindow::saveSnapshot (const juce::File&) const
{
    return false;
}

juce::Image EditorWindow::grabScreen() const
{
    return {};
}

void EditorWindow::click (juce::Point<int>) {}

void EditorWindow::pump (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    do
    {
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

int EditorWindow::countVisibleTopLevelWindows()
{
    // The host's windows only: the plug-in's live in its own copy of the framework.
    auto& desktop = juce::Desktop::getInstance();
    int visible = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i); component != nullptr && component->isShowing())
            ++visible;

    return visible;
}

} // namespace velun
