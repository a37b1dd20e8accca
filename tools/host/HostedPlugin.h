#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace velun
{

//==============================================================================
/** Who created a parameter that the host sees.

    JUCE's VST3 wrapper appends its own parameters after the plug-in's: a "Bypass" switch, a
    "Program" selector (only when the plug-in has more than one program) and, per MIDI channel,
    one "MIDI CC" proxy for each controller. They are real host parameters, so we keep them,
    but they are not part of the plug-in's own parameter set.
*/
enum class ParameterOwner
{
    plugin,
    frameworkBypass,
    frameworkProgram,
    frameworkMidiController
};

/** A short fixed label for an owner: "plugin", "framework:bypass", "framework:program" or
    "framework:midi-cc".
*/
const char* getOwnerLabel (ParameterOwner owner) noexcept;

//==============================================================================
/** A fixed-tempo transport for offline rendering: always playing, 4/4, counting samples. */
class OfflinePlayHead  : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void setTempo (double newBeatsPerMinute) noexcept    { beatsPerMinute = newBeatsPerMinute; }
    void setSampleRate (double newSampleRate) noexcept   { sampleRate = newSampleRate; }
    void rewind() noexcept                               { timeInSamples = 0; }
    void advance (int numSamples) noexcept               { timeInSamples += numSamples; }

    double getTempo() const noexcept                     { return beatsPerMinute; }

private:
    double beatsPerMinute = 120.0;
    double sampleRate = 48000.0;
    juce::int64 timeInSamples = 0;
};

//==============================================================================
/**
    One instance of a VST3 plug-in, loaded from a bundle path through JUCE's VST3 hosting.

    Everything here runs on the message thread, with a juce::ScopedJuceInitialiser_GUI alive for
    as long as any HostedPlugin exists: VST3 requires state, setup and controller calls on the UI
    thread, and this host processes audio on the same thread. Nothing here is real-time safe;
    processBlock allocates nothing itself but the plug-in's work runs inside it.
*/
class HostedPlugin
{
public:
    /** Loads the first audio-module class of a VST3 bundle and creates an instance of it.

        On failure returns nullptr and puts a one-line reason into errorMessage: the path does
        not exist, is not a .vst3 bundle, holds no loadable VST3 factory, or the instance could
        not be created.
    */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, juce::String& errorMessage);

    /** Creates one more instance of the same plug-in class, without scanning the bundle again,
        as a host does when a session uses a plug-in several times. On failure returns nullptr
        with a one-line reason in errorMessage.
    */
    std::unique_ptr<HostedPlugin> createAnotherInstance (juce::String& errorMessage) const;

    ~HostedPlugin();

    //==============================================================================
    /** The factory's answers: name, manufacturerName, version, category ("Instrument|Synth"). */
    const juce::PluginDescription& getDescription() const noexcept  { return description; }

    juce::AudioPluginInstance& getInstance() noexcept                { return *instance; }
    const juce::File& getBundle() const noexcept                     { return bundleFile; }

    //==============================================================================
    /** Every host parameter, in host order: the plug-in's own first, then the framework's. */
    juce::Array<juce::AudioProcessorParameter*> getParameters() const;
    int getNumParameters() const;

    /** How many of the leading parameters are the plug-in's own (those before the framework's
        "Bypass" switch).
    */
    int getNumOwnParameters() const noexcept                         { return numOwnParameters; }

    ParameterOwner getOwner (int parameterIndex) const;

    /** The VST3 parameter id that JUCE's wrapper gives a parameter with this JUCE id: the
        string's hash with the top bit cleared. This is how a host can address a parameter by the
        plug-in's own identifier, which VST3 does not transport.
    */
    static juce::uint32 getVst3IdForParameterId (const juce::String& parameterId) noexcept;

    /** Finds a parameter by key: the plug-in's parameter id (e.g. "cutoff"), else a display
        name that only one parameter has, else "#<index>". Returns nullptr when nothing matches
        or a name is ambiguous.
    */
    juce::AudioProcessorParameter* findParameter (const juce::String& key) const;

    /** Sets a parameter from a command-line style value: "@0.25" is a normalised value, any
        other text goes through the plug-in's own text-to-value conversion ("0.5", "1/4", "On",
        "Saw"). Returns false with a one-line reason when the key or value is not usable.
    */
    bool setParameterFromText (const juce::String& key, const juce::String& valueText,
                               juce::String& errorMessage);

    //==============================================================================
    /** True when the plug-in accepts a layout with no input and this one output bus layout. */
    bool supportsOutputLayout (const juce::AudioChannelSet& outputLayout) const;

    /** Sets the output layout (1 = mono, 2 = stereo) and prepares the instance for blocks of up
        to maxBlockSize samples. Returns false when the plug-in refuses the layout.
    */
    bool prepare (double sampleRate, int maxBlockSize, int numOutputChannels);

    /** Stops processing; prepare() may be called again afterwards. */
    void release();

    bool isPrepared() const noexcept                        { return prepared; }
    double getSampleRate() const noexcept                   { return preparedSampleRate; }
    int getMaxBlockSize() const noexcept                    { return preparedBlockSize; }
    int getNumOutputChannels() const noexcept               { return preparedChannels; }

    /** Processes one block in place and moves the transport on. The buffer must have
        getNumOutputChannels() channels and at most getMaxBlockSize() samples; the MIDI buffer
        receives the plug-in's MIDI output.
    */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    OfflinePlayHead& getPlayHead() noexcept                 { return playHead; }

    //==============================================================================
    /** Programs as the host sees them. JUCE's hosting reports none when the plug-in exposes
        no program-change parameter (a plug-in with a single program).
    */
    int getNumPrograms() const;
    juce::String getProgramName (int index) const;
    int getCurrentProgram() const;

    /** Selects a program through the host's program-change parameter; false when out of range. */
    bool selectProgram (int index);

    //==============================================================================
    /** The component state exactly as a VST3 host stores it in a project: the plug-in's chunk
        followed by whatever the framework appends.
    */
    juce::MemoryBlock getComponentState();

    /** Restores a component state saved by getComponentState() (or the bare plug-in chunk) into
        the component and the controller, then refreshes the host's parameter values.
    */
    void setComponentState (const juce::MemoryBlock& state);

    /** The plug-in's own chunk inside a component state: the bytes before the JUCE wrapper's
        private trailer (8 zero bytes, data, its 64-bit size, "JUCEPrivateData"), or the whole
        block when there is no trailer.
    */
    static juce::MemoryBlock getPluginChunk (const juce::MemoryBlock& componentState);

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance>, const juce::PluginDescription&,
                  const juce::File& bundle);

    static std::unique_ptr<HostedPlugin> createInstance (const juce::PluginDescription&, const juce::File& bundle,
                                                         juce::String& errorMessage);

    juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& output) const;

    juce::File bundleFile;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::map<juce::uint32, int> indexOfVst3Id;
    int numOwnParameters = 0;

    OfflinePlayHead playHead;
    bool prepared = false;
    double preparedSampleRate = 0.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPlugin)
};

} // namespace velun
