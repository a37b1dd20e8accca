#pragma once

#include "../parameters/NetworkParameters.h"
#include "../parameters/RawParameterTable.h"
#include "../presets/Preset.h"
#include "DistortionShaper.h"
#include "EffectLFOBank.h"
#include "EffectChorus.h"
#include "EffectDelayLine.h"
#include "EffectPhaser.h"
#include "EffectReverb.h"
#include "PitchShiftState.h"
#include "ProgramChangeHandOff.h"
#include "VelunSynthesiser.h"
#include "VoiceFilter.h"
#include "WaveTableSet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

class _velunSynthAudioProcessor;

/** A node's process operation: works in place on its own node buffer. Audio thread only. */
using nodeProcessFunction = void (_velunSynthAudioProcessor::*)();

/** One node of the effect network. */
struct EffectNodeInfo
{
    int id;
    juce::String name;
    nodeProcessFunction process;
    juce::uint32 colour;   // ARGB
};

/** The twelve nodes: "In", the ten effects, "Out", indexed by node number (EffectNode). */
extern const std::vector<EffectNodeInfo> effectCatalog;

/** Per-node routing counters: counted inputs, and inputs still to arrive in this block. */
struct NodeInputCount
{
    int inputCount = 0;
    int pending = 0;
};

//==============================================================================
/**
    The plug-in's audio processor: the two-layer synth, its effect network, the host state and
    the program list. Constructed on the message thread; processBlock runs on the audio thread.

    Public are the framework's overrides, the members that the editor, the presets and the
    banks work with, and a small interface through which the editor reads the visualiser feeds,
    rebuilds the voices and edits the routing. Everything that only the audio thread touches is
    private.
*/
class _velunSynthAudioProcessor  : public juce::AudioProcessor,
                                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    _velunSynthAudioProcessor();
    ~_velunSynthAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    /** Creates the voices and prepares every node. Allocates. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    /** Renders one block: the stages below, in order. Audio thread; allocates nothing, takes no
        lock of its own (the keyboard state's and the synthesiser's are the framework's).
    */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    /** Defined with the editor, so that the engine never includes a GUI header. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String&, float) override {}

    //==============================================================================
    // The editor's interface. Message thread. None of these makes the audio thread wait, but for
    // the voice rebuild's swap of the voice list under the synthesiser's lock.
    // A program load reaches an open editor through ProgramDisplay, which the editor implements.

    /** Copies the first `numSamples` (at most 1024) of the oscilloscope's latest snapshot.
        Lock-free, never allocates; a copy may mix two blocks.
    */
    void readScopeSnapshot (float* destination, int numSamples) const noexcept;

    /** When the audio thread has a spectrum block ready, copies its 2048 floats (1024 samples,
        then room for the transform), hands the buffer back to the audio thread and returns
        true; otherwise returns false and copies nothing. Lock-free, never allocates.
    */
    bool takeSpectrumBlock (float* destination) noexcept;

    /** The level meter value of output channel 0 or 1, in dB (-100 at silence). Lock-free. */
    float getLevelMeterDb (int channel) const noexcept;

    /** The oscilloscope's decay of the clip flash: reads the clip level c, writes back 0 when
        c <= 0 and c - 0.01 otherwise, and returns the value written. Lock-free.
    */
    float decayClipLevel() noexcept;

    /** Re-creates the voices for the current "syhthMono" value (one voice or six), prepared at
        the rate and block size of the last prepareToPlay, and swaps them in under the
        synthesiser's lock in one hold. Before the first prepareToPlay it does nothing: that
        call builds the voices. The processor calls it itself whenever "syhthMono" changes,
        from whatever source; the editor's toggle may call it too. Message thread only;
        allocates.
    */
    void rebuildVoicesForMonoSwitch();

    /** Writes a 12 x 12 matrix (rows are sources) into the connection switches through the
        parameters, notifying the host, and marks the routing for rebuild. The audio thread keeps
        its routing while the switches are being written and then rebuilds from the complete
        matrix; an edit made while an earlier rebuild is pending is written too, and the rebuild
        takes the latest. Message thread; allocates (the host notifications).
    */
    void writeConnectionSwitches (const std::array<std::array<int, numEffectNodes>, numEffectNodes>& matrix);

    //==============================================================================
    /** Brackets a write of connection switches that must reach the audio thread as a whole: a
        program load, a state restore, a routing edit. While one is under way the audio thread
        keeps the routing it has; when it ends, the routing is marked for rebuild and the next
        block rebuilds from the complete switches. Writes may overlap on several threads.
        Any thread but the audio thread; lock-free, never allocates.
    */
    class ScopedRoutingWrite
    {
    public:
        explicit ScopedRoutingWrite (_velunSynthAudioProcessor& processorToWrite) noexcept;
        ~ScopedRoutingWrite() noexcept;

    private:
        _velunSynthAudioProcessor& processor;

        JUCE_DECLARE_NON_COPYABLE (ScopedRoutingWrite)
    };

    //==============================================================================
    // The nodes' process operations, in catalogue order, as effectCatalog holds them. Audio
    // thread only: the effect network calls each at most once per block, after all its inputs
    // have been mixed into its buffer.
    void processInNode() noexcept {}
    void processReverb() noexcept;
    void processDelay() noexcept;
    void processChorus() noexcept;
    void processPhaser() noexcept;
    void processDistortion() noexcept;
    void processDecimator() noexcept;
    void processVibrato() noexcept;
    void processTremolo() noexcept;
    void processPitchShift() noexcept;
    void processCombFilter() noexcept;
    void processOutNode() noexcept {}

    //==============================================================================
    // Shared with the editor, the presets and the banks. The audio thread reads the parameters
    // behind the pointers lock-free and plays through synth and keyboardState, which guard
    // themselves; the rest is the message thread's.

    /** Declared before the parameter state, which records into it until its own destruction. */
    juce::UndoManager undoManager;

    juce::AudioProcessorValueTreeState valueTreeState;

    /** The synth parameters' raw values, smoothers and tempo; every voice reads them. */
    RawParameterTable rawParameters;

    /** Merges the on-screen keyboard's notes into each block's MIDI. */
    juce::MidiKeyboardState keyboardState;

    ConnectionValues connectionGainPointers {};
    ConnectionValues connectionSwitchPointers {};
    NodeCoordinateValues nodeXPointers {};
    NodeCoordinateValues nodeYPointers {};

    /** Sends a change message after a program has been loaded. */
    juce::ChangeBroadcaster presetChangeBroadcaster;

    /** The voices; its lock guards every change of the voice list. */
    VelunSynthesiser synth;

    int currentProgram = 0;
    std::vector<Preset> presets;
    juce::StringArray randomizeExclusions;

    /** Set when the connection switches have been rewritten as a whole; the next block rebuilds
        the routing from them and clears it. Switches changed one at a time (host automation)
        are followed without it.
    */
    std::atomic<bool> routingChanged { false };

    //==============================================================================
    // Presets and programs
    /** Serialises every operation that replaces or edits the state as a whole: program loads,
        state restores and saves, bank operations, randomising and capturing presets, and the
        editor's actions of that kind. Whichever non-audio thread calls them (a host calls from
        its own threads, the editor from the message thread), one runs at a time. Recursive;
        never taken inside processBlock.

        The editor takes it around such an action with
            const juce::ScopedLock stateLock (processor.stateLock);
    */
    juce::CriticalSection stateLock;

    /** The bank file that this instance loaded: its saves write here, so that the instances in
        one host keep their banks apart. Set by selectPresetBank and the factory restore, under
        stateLock.
    */
    juce::File currentBankFile;

    /** Loads program `index` (1 … N) now, on the calling thread and under stateLock, and returns
        true; other indices do nothing and return false. Any thread but the one inside
        processBlock (setCurrentProgram hands that one's requests to programChangeHandOff).
        Allocates.
    */
    bool loadProgram (int index);

    /** Holds a program change asked for inside processBlock until the message thread loads it. */
    ProgramChangeHandOff programChangeHandOff { *this };

private:
    //==============================================================================
    friend struct ProcessorTestAccess;   // the unit tests call single stages and read node state

    // The stages of processBlock, in order. Audio thread.

    /** Takes the block's length and channel count; false (and a silent block) when the
        processor is not prepared for a block this long.
    */
    bool beginBlock (juce::AudioBuffer<float>& buffer) noexcept;

    /** Rebuilds the routing when the switches have changed and are complete. */
    void updateRouting() noexcept;

    /** Merges the on-screen keyboard into the MIDI and renders the voices into the cleared buffer. */
    void renderVoices (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept;

    /** Takes the host's tempo, when it gives one other than 0. */
    void updateTempo() noexcept;

    /** Advances the block-rate smoothers, after the voices, for the next block's voices. */
    void advanceSmoothers() noexcept;

    /** Moves the voice sum into node "In", leaving the buffer clear, and evaluates the network. */
    void runEffectNetwork (juce::AudioBuffer<float>& buffer) noexcept;

    /** mixAndClip(), feedVisualisers() and updateMeters(), in that order, or the same result
        from fewer passes where the gains hold (mixAndClipHeld()).
    */
    void finishBlock (juce::AudioBuffer<float>& buffer) noexcept;

    /** The dry/effect mix, the master volume and the hard clip, each gain ramped from its last block. */
    void mixAndClip (juce::AudioBuffer<float>& buffer) noexcept;

    /** Where mix and master volume hold from last block, both non-zero, on a buffer of exactly
        two channels in use: what mixAndClip() leaves, with the sums of squares updateMeters()
        would take of it, and true. Otherwise nothing, and false.
    */
    bool mixAndClipHeld (juce::AudioBuffer<float>& buffer, double (&sumsOfSquares)[2]) noexcept;

    /** The oscilloscope ring and the spectrum FIFO, from output channel 0. */
    void feedVisualisers (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The level meters of the channels in use. */
    void updateMeters (const juce::AudioBuffer<float>& buffer) noexcept;

    /** The meters from each channel's sum of squares over the block. */
    void setMeterLevels (const juce::AudioBuffer<float>& buffer, const double (&sumsOfSquares)[2]) noexcept;

    //==============================================================================
    // Routing evaluation, audio thread only

    /** The switches' present values, truncated; false when a bracketed write was under way. */
    bool readCompleteSwitches() noexcept;
    void rebuildRouting() noexcept;
    void countEffectInputs (int node) noexcept;

    /** Feeds node `node`'s output to its connections in increasing destination order, running
        each destination once its last input is in. Unless outputIsChecked, the output first
        goes through keepNodeOutputFinite().
    */
    void processEffectGraph (int node, bool outputIsChecked) noexcept;

    /** The spectrum feed for one sample of output channel 0. */
    void pushNextSampleIntoFifo (float sample) noexcept;

    /** What a node works on in this block: its buffer, the block's samples (never beyond the
        buffer) and the channels in use (at most two). The opening of every process operation.
    */
    struct NodeBlock
    {
        juce::AudioBuffer<float>& buffer;
        int numSamples;
        int numChannels;
    };

    NodeBlock beginNode (int node) noexcept;

    //==============================================================================
    // Non-finite guard, audio thread only

    /** True when both channels of the first `numSamples` samples are finite. One pass of
        x - x sums, no per-sample branch.
    */
    static bool isFiniteBlock (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** After node `node` has run: a buffer holding a NaN or an infinity is cleared, so the
        network carries silence, and the node is reset. False when that happened.
    */
    bool keepNodeOutputFinite (int node) noexcept;

    /** Puts node `node`'s signal state (lines, rings, filters, LFO phases, smoothers) back where
        prepareToPlay leaves it, smoothers at their present targets, so its next block starts
        clean. Allocates nothing; "In" and "Out" hold no state.
    */
    void resetEffectNode (int node) noexcept;

    //==============================================================================
    // Voices, built on the message thread or in prepareToPlay

    class MonoSwitchFollower;

    /** Rebuilds the voices when they no longer match "syhthMono". Message thread: a timer calls it. */
    void followMonoSwitch();

    void createVoices (double sampleRate, int samplesPerBlock);

    /** The effect nodes' share of prepareToPlay: lines, engines, ring buffers, smoothers, LFOs. */
    void prepareEffectNodes (double sampleRate, int samplesPerBlock);

    enum class VoiceSet { none, polyphonic, monophonic };

    /** The voices "syhthMono" asks for now. Any thread. */
    VoiceSet wantedVoices() const noexcept;

    juce::CriticalSection voiceRebuildLock;   // prepareToPlay and the rebuild; never the audio thread
    double preparedSampleRate = 0.0;          // guarded by voiceRebuildLock, as is the next
    int preparedBlockSize = 0;
    std::atomic<VoiceSet> builtVoices { VoiceSet::none };

    WaveTableSet waveTables;

    //==============================================================================
    // Visualiser feeds: written on the audio thread, read through the editor's interface

    juce::AudioBuffer<float> scopeRingBuffer { 1, 1024 };
    /** The last 1024 scope samples; each value is written and read whole, so the editor can copy
        them while the audio thread replaces them (a copy may mix two snapshots).
    */
    std::array<std::atomic<float>, 1024> scopeSnapshot {};
    int scopeWriteIndex = 0;

    /** Largest overshoot removed by the hard clip; raised by the audio thread, decayed by the
        oscilloscope.
    */
    std::atomic<float> clipLevel { 0.0f };

    float fftData[2048] {};
    std::atomic<bool> nextFFTBlockReady { false };

    float spectrumFifo[1024] {};
    int spectrumFifoIndex = 0;

    /** Output levels of channels 0 and 1 in dB, as the level meter shows them. */
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelMeters[2];
    std::atomic<float> levelMeterValues[2] { { -100.0f }, { -100.0f } };   // whole values for the editor

    //==============================================================================
    // Routing state, audio thread only, but for the write brackets

    float previousConnectionGains[numEffectNodes * numEffectNodes] {};
    std::vector<NodeInputCount> nodeInputCounts;
    std::vector<std::vector<int>> activeConnections;

    using SwitchMatrix = std::array<std::array<int, numEffectNodes>, numEffectNodes>;
    SwitchMatrix readSwitches {};      // the switches as read at the start of this block
    SwitchMatrix candidateSwitches {}; // a change seen one block ago, rebuilt once it holds
    bool hasCandidateSwitches = false;

    std::atomic<int> routingWritesInProgress { 0 };
    std::atomic<juce::uint32> routingWritesStarted { 0 };

    std::vector<nodeProcessFunction> nodeProcessors;
    std::vector<juce::AudioBuffer<float>> nodeBuffers;

    // written last block and not yet zeroed in this one: a node's first input may overwrite it whole
    std::array<bool, numEffectNodes> nodeBufferIsStale {};

    EffectParameterValues effectParameterValues {};

    int currentBlockLength = 0;
    int numChannelsInUse = 2;
    double hostBpm = 120.0;
    float previousMasterVolume = 0.0f;
    float previousEffectMix = 0.0f;

    //==============================================================================
    // Node state, audio thread only

    // "Reverb"
    EffectReverb reverb;
    EffectReverb::Parameters reverbSettings;

    // "Delay"
    std::unique_ptr<EffectDelayLine> delayLine;
    float delayFeedbackSample[2] {};
    float delayTimeSmoothed = 0.0f;
    float delaySamples = 0.0f;

    // "Chorus" and "Phasor"
    EffectChorus chorus;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> chorusCentreDelay;
    EffectPhaser phaser;

    // "Distortion"
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionDrive { 1.0f };   // first ramp starts in range
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionThreshold;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionCutoff;
    std::unique_ptr<DistortionShaper> distortionShaper;
    VoiceFilter distortionFilters[2];

    // "Decimator"
    VoiceFilter decimatorFilters[2];

    // "Vibrato"
    std::vector<float> vibratoBuffers[2];
    int vibratoWriteIndex = 0;
    int vibratoLength = 0;

    // "PitchShift"
    std::vector<float> pitchBuffers[2];
    int pitchWriteIndex = 0;
    int pitchLength = 0;
    double pitchSampleRate = 0.0;
    float pitchWindowMs = 100.0f;
    double semitoneRatio = 0.0;
    std::unique_ptr<PitchShiftState> pitchShiftState;

    // "CombFilter"
    std::vector<float> combBuffers[2];
    int combWriteIndex = 0;
    int combLength = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> combDelay;

    // "Tremola", "Vibrato" and "CombFilter"
    EffectLFOBank tremoloLfo, vibratoLfo, combFilterLfo;

    //==============================================================================
    // Last, so that it stops before anything it rebuilds goes.
    std::unique_ptr<MonoSwitchFollower> monoSwitchFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (_velunSynthAudioProcessor)
};
