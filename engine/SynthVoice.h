#pragma once

#include "../parameters/RawParameterTable.h"
#include "LFOBank.h"
#include "VoiceEnvelope.h"
#include "VoiceFilter.h"
#include "VoiceLanes.h"
#include "WaveTableOscillator.h"
#include "WaveTableSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>

//==============================================================================
/** The synthesiser's one sound: every note on every channel plays it. */
class SynthSound  : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

//==============================================================================
/**
    One sounding note made of two layers. Each layer has a table oscillator with hard sync, an
    amplitude and a filter envelope, a VoiceFilter and four LFOs (amplitude, filter cutoff,
    pitch, sync ratio). Layer one frequency-modulates layer two and the two can be
    ring-modulated; their filtered sum is folded back into range and added to every channel.

    Parameters come from the processor's RawParameterTable, read once a block (the plain
    per-sample reference reads some every sample). The voice renders in one of several ways
    (RenderPath) that give the same bits: the fastest one the processor has, unless a test
    chooses another. Everything but construction and prepare() runs on the audio thread under
    the synthesiser's lock, and none of it allocates.

    A voice whose output or state turns non-finite (a NaN or an infinity) contributes silence
    for the stretch of at most renderChunkLength samples where that happened, resets to the
    state of a freshly prepared voice and frees itself, so its next note plays normally.
*/
class SynthVoice  : public juce::SynthesiserVoice
{
public:
    /** Both pointers are shared with the processor and must outlive the voice. */
    SynthVoice (const WaveTableSet* sharedWaveTables, RawParameterTable* sharedParameters, int voiceNumber);
    ~SynthVoice() override;

    /** Sets the rates of the oscillators, envelopes and LFOs and the glide step size.
        Call before the voice joins the synthesiser, so it never sounds unprepared. Not for
        the audio thread.
    */
    void prepare (double sampleRate, int maximumBlockLength);

    //==============================================================================
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;

    /** Adds this voice into [startSample, startSample + numSamples) of every channel, in
        stretches of at most renderChunkLength samples, each added only if it is all finite.
    */
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using SynthesiserVoice::renderNextBlock;

    //==============================================================================
    /** The note's frequency with the pitch wheel applied, in Hz. */
    double getTargetFrequency() const noexcept  { return targetFrequency; }

    /** The base frequency the monophonic glide has reached, in Hz. */
    float getGlideFrequency() const noexcept    { return glide.getCurrentValue(); }

    /** The longest stretch rendered before it is checked and added to the output. */
    static constexpr int renderChunkLength = 256;

    /** How a stretch is worked out; every way gives the same bits. */
    enum class RenderPath
    {
        perSample,   // every quantity stepped inside one sample loop: the plain reference
        runs,        // envelopes, smoothers, LFOs and cutoffs first, a run at a time
        sse2Lanes,   // runs, then the sample loop of two voices side by side with SSE2
        avx2Lanes    // runs, then the sample loop of four voices side by side with AVX2
    };

    /** The fastest way this processor has; a new voice renders that way. */
    static RenderPath getFastestRenderPath() noexcept;

    /** False for a lane path the processor (or the build) does not have. */
    static bool canRenderPath (RenderPath path) noexcept;

    /** Chooses the way this voice renders, for tests that compare one with another. Only a
        path canRenderPath() allows.
    */
    void setRenderPath (RenderPath newPath) noexcept
    {
        jassert (canRenderPath (newPath));
        renderPath = canRenderPath (newPath) ? newPath : RenderPath::runs;
    }

    RenderPath getRenderPath() const noexcept            { return renderPath; }

    /** Renders the voices into [startSample, startSample + numSamples) as each one's
        renderNextBlock() would, one after the other in the order given, with the same bits;
        the voices that render in lanes share their sample loops. Audio thread, under the
        synthesiser's lock; allocates nothing.
    */
    static void renderTogether (SynthVoice* const* voices, int numVoices, juce::AudioBuffer<float>& outputBuffer,
                                int startSample, int numSamples) noexcept;

private:
    friend struct SynthVoiceTestAccess;   // the unit tests reach a voice's state to poison it

    using LinearSmoothedFloat = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    static constexpr int numLayers = 2;
    static constexpr int lfosPerLayer = 4;

    enum LfoRole { amplitudeLfo = 0, filterLfo = 1, pitchLfo = 2, syncLfo = 3 };

    LFOBank& getLfo (int layer, int role) noexcept   { return lfoBanks[(size_t) (lfosPerLayer * layer + role)]; }

    /** Restarts the glide from where it is towards the target, over steps worked out from the
        distance, the glide time and the block length.
    */
    void restartGlide() noexcept;

    /** Settings read once per block and held for the sample loop. */
    struct LayerBlockSettings
    {
        float pitch = 0.0f;
        float cutoff = 0.0f;
        float amplitudeLfoDepth = 0.0f, filterLfoDepth = 0.0f, pitchLfoDepth = 0.0f;
        int waveNumber = 0;
    };

    void updateLayerForBlock (int layer, float baseFrequency, LayerBlockSettings& settings) noexcept;

    /** Everything a sample loop touches, looked up once a block. */
    struct LayerLoopState
    {
        WaveTableOscillator* oscillator;
        VoiceFilter* filter;
        LFOBank *pitch, *filterModulation, *sync, *amplitude;
        VoiceEnvelope *ampEnvelope, *filterEnvelope;
        LinearSmoothedFloat* gain;
        RawParameterTable::RawValue filterEnvelopeAmount, filterVelocityAmount, syncDepth, ampVelocityAmount;
        float syncRatio, cutoffHeadroom;
        double levelFactor;
    };

    /** Held for a whole block: the mix of the layers and the fold-back bounds. */
    struct BlockMix
    {
        RawParameterTable::RawValue fmAmount;
        float ring, ringComplement, upperBound, lowerBound;
        double noteVelocity;
    };

    /** The block's settings into blockSettings, blockLoop and blockMix; false when the voice
        renders nothing this block (and has freed itself if it is done).
    */
    bool beginBlock (int numSamples) noexcept;

    /** Adds renderedChunk to every channel from startSample if it is all finite; otherwise resets
        the voice, frees it and returns false.
    */
    bool finishChunk (juce::AudioBuffer<float>& outputBuffer, int startSample, int chunkLength) noexcept;

    /** Frees the voice once both amplitude envelopes have ended. */
    void endBlock() noexcept;

    /** Steps all eight LFOs' phases for a chunk into layerRuns. */
    void advanceLfos (int chunkLength) noexcept;

    /** Works out the chunk's runs and hands them and the state to voiceLane. */
    void prepareLane (int chunkLength) noexcept;

    /** Takes the oscillator and filter state back from voiceLane. */
    void finishLane() noexcept;

    /** The vector sample loops over the voices' lanes, consecutive voices of the same settings together. */
    static void renderLaneGroups (SynthVoice* const* voices, int numVoices, int chunkLength) noexcept;

    /** The two ways of filling renderedChunk with chunkLength samples. */
    void renderChunkPerSample (const LayerBlockSettings* settings, LayerLoopState* loop,
                               const BlockMix& mix, int chunkLength) noexcept;
    void renderChunkInRuns (const LayerBlockSettings* settings, LayerLoopState* loop,
                            const BlockMix& mix, int chunkLength) noexcept;

    /** What a run holds after it was last filled with one value: that value's bits and how many
        samples long; a length of 0 when anything else was written there since.
    */
    struct HeldRun
    {
        std::uint64_t bits = 0;
        int length = 0;
    };

    /** One layer's signal-independent values for a chunk, worked out ahead of its sample loop. */
    struct LayerRuns
    {
        std::array<float, renderChunkLength> gain, envelope, value, range, pitchFrequency, ratio, amplitude;
        std::array<double, renderChunkLength> filterEnvelope, cutoffStart, cutoff, feedback, noise;

        // a steady run is filled again only when its value or length changes
        HeldRun heldPitchFrequency, heldRatio, heldAmplitude, heldCutoff, heldFeedback;
    };

    /** Fills one layer's runs and leaves its envelopes, smoothers, LFOs and filter coefficients
        where the chunk's last sample leaves them.
    */
    void fillLayerRuns (int layer, const LayerBlockSettings& settings, LayerLoopState& loop, double noteVelocity,
                        int chunkLength) noexcept;

    /** Steps both layers' four envelopes for a chunk, the moving ones side by side, into each
        layer's runs (filter levels in envelope, amplitude levels in amplitude) and
        envelopeSteps. The first layer's fillLayerRuns() calls it for both.
    */
    void renderEnvelopes (int chunkLength) noexcept;

    /** True when the phases, filter stages, envelopes and smoothers hold only finite values. */
    bool stateIsFinite() const noexcept;

    /** Puts phases, filter stages, envelopes, LFOs, smoothers and glide back where prepare()
        leaves a newly constructed voice. Audio thread; allocates nothing.
    */
    void resetState() noexcept;

    //==============================================================================
    double velocity = 0.0;
    double noteFrequency = 0.0;
    double targetFrequency = 0.0;
    LinearSmoothedFloat glide;
    double glideFactor = 0.0;

    VoiceEnvelope ampEnvelopes[numLayers];
    VoiceEnvelope filterEnvelopes[numLayers];
    juce::ADSR::Parameters appliedAmpParameters[numLayers];
    juce::ADSR::Parameters appliedFilterParameters[numLayers];
    LinearSmoothedFloat envelopeGain[numLayers];

    const WaveTableSet* waveTables = nullptr;
    RawParameterTable* rawParameters = nullptr;
    int voiceIndex = 0;
    int tableLength = 1024;

    std::unique_ptr<WaveTableOscillator> layerOscillators[numLayers];
    std::unique_ptr<VoiceFilter> layerFilters[numLayers];
    std::array<LFOBank, numLayers * lfosPerLayer> lfoBanks;

    int voiceSampleRate = 0;
    int lastBlockLength = 0;
    double preparedSampleRate = 0.0;
    int preparedBlockLength = 0;

    // one stretch of this voice's output, held until it is known to be finite
    std::array<float, renderChunkLength> renderedChunk {};
    LayerRuns layerRuns[numLayers];

    // the eight LFOs' phase arguments for a chunk, a run for each: [(4 * layer + role) * renderChunkLength + i]
    std::array<float, renderChunkLength * numLayers * lfosPerLayer> lfoPhaseArguments {};

    // the LFOs whose phase stood still through the chunk, [4 * layer + role]: their argument is
    // the same every sample. When all of them do, only the first sample's arguments are written.
    std::array<bool, numLayers * lfosPerLayer> lfoHeld {};
    RenderPath renderPath = getFastestRenderPath();

    // for each layer, whether its envelopes hold one level through the chunk, and which
    struct EnvelopeSteps
    {
        bool filterHeld = false, ampHeld = false;
        float filterLevel = 0.0f, ampLevel = 0.0f;
    };

    EnvelopeSteps envelopeSteps[numLayers];

    // what beginBlock() works out, held for the block's chunks
    LayerBlockSettings blockSettings[numLayers];
    LayerLoopState blockLoop[numLayers] {};
    BlockMix blockMix {};
    VoiceLane voiceLane {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
