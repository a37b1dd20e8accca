#pragma once

#include "HostedPlugin.h"
#include "MidiSources.h"
#include "OfflineRenderer.h"

#include <memory>

/**
    Integration-test access to the built VST3 module through our own headless host.

    Everything runs on the test's main thread, which the test main makes the message thread
    (ScopedJuceInitialiser_GUI). The module is opened once per test process and stays open; each
    LoadedPlugin is one plug-in instance in it, created through VST3 exactly as a DAW creates it.
    Because the module is shared, process-wide plug-in state (the current bank, for instance) is
    shared between instances, as it is in a real host.

    Typical use:

        LoadedPlugin plugin;                          // a fresh instance of the built bundle
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        plugin.setValue ("cutoff", 0.3f);             // by the plug-in's parameter id
        plugin.prepare (48000.0, 512, 2);
        auto audio = plugin.renderBlocks (40, LoadedPlugin::makeNote (60, 0.8f, 0, 24000));

    Parameter addressing: VST3 does not carry the plug-in's parameter ids, so the host finds a
    parameter by the VST3 id that JUCE's wrapper derives from it (HostedPlugin::findParameter).
    Values go in and come out through the plug-in's own conversions, so what a test sees is what
    any VST3 host sees. A new value reaches the audio code at the next rendered block.
*/
class LoadedPlugin
{
public:
    /** The bundle built by this build tree (<build>/VelunSynth_artefacts/<config>/VST3/...). */
    static juce::File getBuiltBundle();

    /** The velun-host executable of this build tree. */
    static juce::File getHostExecutable();

    /** Loads a new instance of the bundle. On failure isLoaded() is false and getLoadError()
        says why; the accessors below must then not be used.
    */
    explicit LoadedPlugin (const juce::File& bundle = getBuiltBundle());
    ~LoadedPlugin();

    bool isLoaded() const noexcept                        { return plugin != nullptr; }
    const juce::String& getLoadError() const noexcept     { return loadError; }

    /** One instance shared by every test of the process that only reads (names, defaults,
        texts, layouts). Created on first use; releaseShared() destroys it, which the test main
        does before shutting the framework down. Tests that change parameters, programs or state
        should make their own LoadedPlugin.
    */
    static LoadedPlugin& shared();
    static void releaseShared();

    velun::HostedPlugin& host() noexcept                  { return *plugin; }
    juce::AudioPluginInstance& instance() noexcept        { return plugin->getInstance(); }

    //==============================================================================
    /** The parameter with this plug-in parameter id (e.g. "cutoff", "EFFECTCONN0-11"), or
        nullptr when the plug-in has none.
    */
    juce::AudioProcessorParameter* findParameter (const juce::String& parameterId) const;

    /** The host parameter at a host index, or nullptr. */
    juce::AudioProcessorParameter* parameterAt (int hostIndex) const;

    /** Setters by parameter id; each returns false (and records a test failure) when the id
        does not exist. setValue takes a real value through the plug-in's text parser, which
        suits float, integer and switch parameters; setChoiceIndex takes an index into a choice
        list; setText takes any text the plug-in accepts ("1/4", "Saw", "On").
    */
    bool setNormalised (const juce::String& parameterId, float normalisedValue);
    bool setValue (const juce::String& parameterId, float realValue);
    bool setChoiceIndex (const juce::String& parameterId, int index);
    bool setText (const juce::String& parameterId, const juce::String& text);

    /** The host's current normalised value, or -1 for an unknown id. */
    float getNormalised (const juce::String& parameterId) const;

    /** The plug-in's text for the current value, or an empty string for an unknown id. */
    juce::String getText (const juce::String& parameterId) const;

    //==============================================================================
    /** Sets the output (1 mono, 2 stereo) and prepares; false when the plug-in refuses. Preparing
        again restarts the rendering position at 0.
    */
    bool prepare (double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2);

    /** Renders whole blocks. MIDI is given at sample positions counted from the start of this
        call and may span several blocks. Call prepare() first.
    */
    juce::AudioBuffer<float> renderBlocks (int numBlocks, const juce::MidiBuffer& midi = {});

    /** Renders numSamples samples of a sequence whose timestamps are seconds from the first
        render after prepare(); repeated calls continue where the last one stopped.
    */
    juce::AudioBuffer<float> renderSequence (const juce::MidiMessageSequence& eventsInSeconds,
                                             juce::int64 numSamples);

    /** The MIDI the plug-in sent back during the last render call. */
    const juce::MidiBuffer& getLastMidiOutput() const;

    /** A note-on at onSample and its note-off at offSample (channel 1), for renderBlocks. */
    static juce::MidiBuffer makeNote (int noteNumber, float velocity, int onSample, int offSample);

    //==============================================================================
    int getNumPrograms() const                             { return plugin->getNumPrograms(); }
    juce::String getProgramName (int index) const          { return plugin->getProgramName (index); }
    int getCurrentProgram() const                          { return plugin->getCurrentProgram(); }
    bool selectProgram (int index)                         { return plugin->selectProgram (index); }

    //==============================================================================
    /** The component state as a VST3 host stores it, and its restore. */
    juce::MemoryBlock saveState()                          { return plugin->getComponentState(); }
    void restoreState (const juce::MemoryBlock& state)     { plugin->setComponentState (state); }

    /** The plug-in's own chunk within a saved component state (framework trailer removed). */
    static juce::MemoryBlock getPluginChunk (const juce::MemoryBlock& componentState)
    {
        return velun::HostedPlugin::getPluginChunk (componentState);
    }

private:
    juce::AudioProcessorParameter* requireParameter (const juce::String& parameterId) const;

    std::unique_ptr<velun::HostedPlugin> plugin;
    std::unique_ptr<velun::OfflineRenderer> renderer;
    juce::String loadError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadedPlugin)
};
