#pragma once

#include "../parameters/RawParameterTable.h"
#include "../presets/Preset.h"
#include "DistortionShaper.h"
#include "EffectLFOBank.h"
#include "PitchShiftState.h"
#include "ProgramChangeHandOff.h"
#include "VoiceFilter.h"
#include "WaveTableSet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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

/** The twelve nodes: "In", the ten effects, "Out", indexed by node number. */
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

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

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
    // The editor's interface. Message thread; none of these blocks the audio thread.

    /** Copies the first `numSamples` (at most 1024) of the oscilloscope's latest snapshot.
        Lock-free, never allocates; a copy may mix two blocks.
    */
    void readScopeSnapshot (float* destination, int numSamples) const noexcept;

    /** When the audio thread has a spectrum block ready, copies its 2048 floats (1024 samples,
        then room for the transform), hands the buffer back to the audio thread and returns
        true; otherwise returns false and copies nothing. Lock-free, never allocates.
    */
    bool takeSpectrumBlock (float* destination) noexcept;

    /** The level meter value of output channel 0 or 1, in dB (-100 at silence). */
    float getLevelMeterDb (int channel) const noexcept;

    /** The oscilloscope's decay of the clip flash: reads the clip level c, writes back 0 when
        c <= 0 and c - 0.01 otherwise, and returns the value written.
    */
    float decayClipLevel() noexcept;

    /** Re-creates the voices for the current "syhthMono" value (one voice or six), under the
        synthesiser's lock. Message thread only; allocates.
    */
    void rebuildVoicesForMonoSwitch();

    /** Writes a 12 x 12 matrix (rows are sources) into the connection switches through the
        parameters, notifying the host, and marks the routing for rebuild; the audio thread then
        rebuilds from the complete matrix. Message thread.
    */
    void writeConnectionSwitches (const std::array<std::array<int, numEffectNodes>, numEffectNodes>& matrix);

    //==============================================================================
    /** The spectrum feed for one sample of output channel 0. Audio thread. */
    void pushNextSampleIntoFifo (float sample) noexcept;

    /** Routing evaluation; audio thread only. */
    void rebuildRouting() noexcept;
    void countEffectInputs (int node) noexcept;
    void processEffectGraph (int node) noexcept;

    //==============================================================================
    // Node process operations, in catalogue order. Audio thread only.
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
    juce::AudioProcessorValueTreeState valueTreeState;

    juce::AudioBuffer<float> scopeRingBuffer { 1, 1024 };
    juce::AudioBuffer<float> scopeSnapshot { 1, 1024 };
    int scopeWriteIndex = 0;

    RawParameterTable rawParameters;

    /** Largest overshoot removed by the hard clip; raised by the audio thread, decayed by the
        oscilloscope.
    */
    std::atomic<float> clipLevel { 0.0f };

    float fftData[2048] {};
    std::atomic<bool> nextFFTBlockReady { false };

    juce::MidiKeyboardState keyboardState;

    std::atomic<float>* connectionGainPointers[numEffectNodes * numEffectNodes] {};
    std::atomic<float>* connectionSwitchPointers[numEffectNodes * numEffectNodes] {};
    std::atomic<float>* nodeXPointers[numEffectNodes] {};
    std::atomic<float>* nodeYPointers[numEffectNodes] {};

    juce::ChangeBroadcaster presetChangeBroadcaster;

    float previousConnectionGains[numEffectNodes * numEffectNodes] {};
    std::vector<NodeInputCount> nodeInputCounts;
    std::vector<std::vector<int>> activeConnections;

    juce::Synthesiser synth;
    juce::UndoManager undoManager;
    WaveTableSet waveTables;

    //==============================================================================
    // "Delay" node state
    float delayFeedbackSample[2] {};
    float delayTimeSmoothed = 0.0f;
    float delaySamples = 0.0f;

    // "Vibrato" node ring buffers
    std::vector<float> vibratoBuffers[2];
    int vibratoWriteIndex = 0;
    int vibratoLength = 0;

    juce::Reverb reverb;

    float spectrumFifo[1024] {};
    int spectrumFifoIndex = 0;

    int currentProgram = 0;
    std::vector<Preset> presets;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> combDelay;

    juce::StringArray randomizeExclusions;

    float previousMasterVolume = 0.0f;

    std::vector<nodeProcessFunction> nodeProcessors;
    std::vector<juce::AudioBuffer<float>> nodeBuffers;

    std::atomic<float>* effectParameterValues[EffectParam::numEffectParameters] {};

    int numChannelsInUse = 2;
    double hostBpm = 120.0;

    std::unique_ptr<juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>> delayLine;
    juce::dsp::Chorus<float> chorus;
    juce::dsp::Phaser<float> phaser;
    juce::Reverb::Parameters reverbSettings;

    // "PitchShift" and "CombFilter" ring buffers
    std::vector<float> pitchBuffers[2];
    int pitchWriteIndex = 0;
    int pitchLength = 0;
    std::vector<float> combBuffers[2];
    int combWriteIndex = 0;
    int combLength = 0;

    /** Output levels of channels 0 and 1 in dB, as the level meter shows them. */
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> levelMeters[2];
    std::atomic<float> levelMeterValues[2] { { -100.0f }, { -100.0f } };   // whole values for the editor

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> chorusCentreDelay;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionDrive { 1.0f };   // first ramp starts in range
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionThreshold;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> distortionCutoff;
    std::unique_ptr<DistortionShaper> distortionShaper;

    double pitchSampleRate = 0.0;
    float pitchWindowMs = 100.0f;

    EffectLFOBank tremoloLfo, vibratoLfo, combFilterLfo;

    double semitoneRatio = 0.0;
    std::unique_ptr<PitchShiftState> pitchShiftState;

    int currentBlockLength = 0;
    std::atomic<bool> routingChanged { false };
    float previousEffectMix = 0.0f;

    VoiceFilter decimatorFilters[2];
    VoiceFilter distortionFilters[2];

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
    void createEffectParameters();
    void createRoutingParameters();

    /** The effect nodes' share of prepareToPlay: lines, engines, ring buffers, smoothers, LFOs. */
    void prepareEffectNodes (double sampleRate, int samplesPerBlock);

    void createVoices (double sampleRate, int samplesPerBlock);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (_velunSynthAudioProcessor)
};
