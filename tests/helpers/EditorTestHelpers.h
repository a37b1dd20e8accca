#pragma once

#include "editor/PluginEditor.h"
#include "engine/VelunSynthAudioProcessor.h"

namespace TestHelpers
{
    /** The main editor opened on a processor as a host opens it, and closed as a host closes it
        (the processor hears of it first). Message thread.
    */
    class OpenEditor
    {
    public:
        explicit OpenEditor (_velunSynthAudioProcessor& p)
            : processor (p),
              editor (dynamic_cast<_velunSynthAudioProcessorEditor*> (p.createEditorIfNeeded()))
        {
            jassert (editor != nullptr);   // createEditor makes the wrong class
        }

        ~OpenEditor()       { close(); }

        void close()
        {
            if (editor == nullptr)
                return;

            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        _velunSynthAudioProcessorEditor* operator->() const noexcept   { return editor.get(); }
        _velunSynthAudioProcessorEditor& operator*() const noexcept    { return *editor; }

        _velunSynthAudioProcessor& processor;
        std::unique_ptr<_velunSynthAudioProcessorEditor> editor;
    };

    /** An editor-settings child of the processor's state, or an invalid tree when it is missing. */
    inline juce::ValueTree findSettings (_velunSynthAudioProcessor& processor, const juce::String& child)
    {
        return processor.valueTreeState.state.getChildWithName (child);
    }

    /** The processor's host state chunk restored into another processor. */
    inline void copyState (_velunSynthAudioProcessor& from, _velunSynthAudioProcessor& to)
    {
        juce::MemoryBlock chunk;
        from.getStateInformation (chunk);
        to.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }
}
