#pragma once

#include "../parameters/RawParameterTable.h"
#include "LFOBank.h"
#include "VoiceEnvelope.h"
#include "VoiceFilter.h"
#include "WaveTableOscillator.h"
#include "WaveTableSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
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

    Parameters come from the processor's RawParameterTable, read per block or per sample.
    Everything but construction and prepare() runs on the audio thread under the synthesiser's
    lock, and none of it allocates.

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
        runs         // envelopes, smoothers, LFOs and cutoffs first, a run at a time
    };

    /** Chooses the way this voice renders, for tests that compare one with another. */
    void setRenderPath (RenderPath newPath) noexcept    { renderPath = newPath; }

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

    /** The two ways of filling renderedChunk with chunkLength samples. */
    void renderChunkPerSample (const LayerBlockSettings* settings, LayerLoopState* loop,
                               const BlockMix& mix, int chunkLength) noexcept;
    void renderChunkInRuns (const LayerBlockSettings* settings, LayerLoopState* loop,
                            const BlockMix& mix, int chunkLength) noexcept;

    /** One layer's signal-independent values for a chunk, worked out ahead of its sample loop. */
    struct LayerRuns
    {
        std::array<float, renderChunkLength> gain, envelope, value, range, pitchFrequency, ratio, amplitude;
        std::array<float, renderChunkLength> phases[lfosPerLayer];   // LFO phase arguments, by role
        std::array<double, renderChunkLength> filterEnvelope, cutoffStart, cutoff, feedback;
    };

    /** Fills one layer's runs and leaves its envelopes, smoothers, LFOs and filter coefficients
        where the chunk's last sample leaves them.
    */
    void fillLayerRuns (const LayerBlockSettings& settings, LayerLoopState& loop, double noteVelocity,
                        int chunkLength, LayerRuns& runs) noexcept;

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
    RenderPath renderPath = RenderPath::runs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
