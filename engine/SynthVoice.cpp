#include "SynthVoice.h"
#include "VoiceLanes.h"
#include "VoiceRunFills.h"
#include "VoiceRuns.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    juce::ADSR::Parameters makeDefaultEnvelope() noexcept   { return { 0.1f, 0.1f, 1.0f, 0.1f }; }

    // Pitch-wheel factor: +-1 octave across the wheel's range, in single precision.
    float getBendFactor (int wheelPosition) noexcept
    {
        const auto exponent = static_cast<float> ((wheelPosition - 8192) / 8192.0);
        return std::pow (2.0f, exponent);
    }

    // A truncated parameter index that a host's odd value cannot push off its table.
    int toIndex (float value, int numEntries) noexcept
    {
        if (! (value >= 0.0f))
            return 0;

        return static_cast<int> (juce::jmin (value, static_cast<float> (numEntries - 1)));
    }

    // Truncation toward zero of a mode or wave value; NaN and absurd values become harmless.
    int truncateToInt (float value) noexcept
    {
        if (! (std::abs (value) < 1.0e6f))
            return value > 0.0f ? 1000000 : (value < 0.0f ? -1000000 : 0);

        return static_cast<int> (value);
    }

    /** The LFO's next value, or 0 when the factor it is about to be multiplied by is zero; the
        phase advances either way. A finite value times a zero factor is a zero, and in every
        place this is used adding that zero leaves the result's bits as they are (the pitch is
        never -0, the ratio is limited to at least 1, a zero-signed cutoff term ends up as
        abs (m + 0.01)), so skipping the waveform (a sine for the "Sin" LFOs) changes nothing.
    */
    inline float nextLfoSample (LFOBank& bank, float factor) noexcept
    {
        if (factor == 0.0f)
        {
            bank.skipSample();
            return 0.0f;
        }

        return bank.getNextSample();
    }

   #if VELUN_VOICE_RUN_FILLS
    /** The cutoff run fills for this processor: AVX2's where it has them. */
    struct RunFills
    {
        decltype (&fillCutoffCandidatesSse2) candidates;
        decltype (&fillHeldCutoffCandidatesSse2) heldCandidates;
        decltype (&fillLimitedCutoffsAndFeedbackSse2) limitedCutoffsAndFeedback;
        decltype (&fillHeldCutoffsAndFeedbackSse2) heldCutoffsAndFeedback;
        decltype (&fillCutoffsAndFeedbackSse2) cutoffsAndFeedback;
        bool lfoMapsWithAvx2;   // the pitch, ratio and amplitude runs; the plain loops otherwise
    };

    RunFills chooseRunFills() noexcept
    {
        return juce::SystemStats::hasAVX2()
            ? RunFills { fillCutoffCandidatesAvx2, fillHeldCutoffCandidatesAvx2, fillLimitedCutoffsAndFeedbackAvx2,
                         fillHeldCutoffsAndFeedbackAvx2, fillCutoffsAndFeedbackAvx2, true }
            : RunFills { fillCutoffCandidatesSse2, fillHeldCutoffCandidatesSse2, fillLimitedCutoffsAndFeedbackSse2,
                         fillHeldCutoffsAndFeedbackSse2, fillCutoffsAndFeedbackSse2, false };
    }

    // chosen as the module loads, so the audio thread never meets a first-use guard
    const RunFills runFills = chooseRunFills();

    const RunFills& getRunFills() noexcept   { return runFills; }
   #endif

    bool differs (const juce::ADSR::Parameters& a, const juce::ADSR::Parameters& b) noexcept
    {
        return a.attack != b.attack || a.decay != b.decay || a.sustain != b.sustain || a.release != b.release;
    }

    // Exponent bits all set: an infinity or a NaN. Integer tests over the whole stretch, so the
    // check vectorises and costs next to nothing beside the render.
    bool allFinite (const float* samples, int numSamples) noexcept
    {
        std::uint32_t nonFinite = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            nonFinite |= (bits & 0x7f800000u) == 0x7f800000u ? 1u : 0u;
        }

        return nonFinite == 0;
    }

    // x - x is 0 for every finite x and NaN otherwise, and a NaN stays in the sum.
    template <typename... Values>
    bool allFiniteValues (Values... values) noexcept
    {
        const auto sum = (0.0 + ... + (static_cast<double> (values) - static_cast<double> (values)));
        return sum == 0.0;
    }
}

SynthVoice::SynthVoice (const WaveTableSet* sharedWaveTables, RawParameterTable* sharedParameters, int voiceNumber)
    : waveTables (sharedWaveTables),
      rawParameters (sharedParameters),
      voiceIndex (voiceNumber)
{
    jassert (waveTables != nullptr && rawParameters != nullptr);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        appliedAmpParameters[layer] = makeDefaultEnvelope();
        appliedFilterParameters[layer] = makeDefaultEnvelope();
        layerOscillators[layer] = std::make_unique<WaveTableOscillator> (waveTables, (double) tableLength,
                                                                         getSampleRate());
        layerFilters[layer] = std::make_unique<VoiceFilter>();
    }
}

SynthVoice::~SynthVoice() = default;

void SynthVoice::prepare (double sampleRate, int maximumBlockLength)
{
    voiceSampleRate = static_cast<int> (sampleRate);
    lastBlockLength = maximumBlockLength;
    preparedSampleRate = sampleRate;
    preparedBlockLength = maximumBlockLength;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        layerOscillators[layer]->sampleRate = voiceSampleRate;

        for (auto* envelope : { &ampEnvelopes[layer], &filterEnvelopes[layer] })
            envelope->setSampleRate (voiceSampleRate);

        // the framework works its rates out only in setParameters, so re-apply at the new rate
        ampEnvelopes[layer].setParameters (appliedAmpParameters[layer]);
        filterEnvelopes[layer].setParameters (appliedFilterParameters[layer]);

        envelopeGain[layer].reset (static_cast<int> (std::floor (sampleRate * 0.1)));
        envelopeGain[layer].setCurrentAndTargetValue (rawParameters->ampEnvelope[layer][EnvelopeRow::gain]->load());

        for (int role = 0; role < lfosPerLayer; ++role)
            getLfo (layer, role).prepare (sampleRate, maximumBlockLength);
    }

    glide.reset (1000);
    glideFactor = 1.0 / (maximumBlockLength * 250.0);
}

bool SynthVoice::stateIsFinite() const noexcept
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& oscillator = *layerOscillators[layer];
        const auto& filter = *layerFilters[layer];

        if (! allFiniteValues (oscillator.phase, oscillator.masterPhase, filter.stage1, filter.stage2,
                         filter.stage3, filter.stage4, filter.feedback, filter.cutoff,
                         envelopeGain[layer].getCurrentValue()))
            return false;
    }

    return allFiniteValues (glide.getCurrentValue());
}

void SynthVoice::resetState() noexcept
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto& oscillator = *layerOscillators[layer];
        oscillator.phase = 0.0;
        oscillator.masterPhase = 0.0;
        oscillator.increment = 0.0;
        oscillator.syncLength = 1024.0;

        *layerFilters[layer] = VoiceFilter();

        ampEnvelopes[layer].reset();
        filterEnvelopes[layer].reset();

        envelopeGain[layer] = LinearSmoothedFloat();
        envelopeGain[layer].reset (static_cast<int> (std::floor (preparedSampleRate * 0.1)));
        envelopeGain[layer].setCurrentAndTargetValue (rawParameters->ampEnvelope[layer][EnvelopeRow::gain]->load());

        for (int role = 0; role < lfosPerLayer; ++role)
        {
            auto& bank = getLfo (layer, role);
            bank = LFOBank();
            bank.prepare (preparedSampleRate, preparedBlockLength);
        }
    }

    glide = LinearSmoothedFloat();
    glide.reset (1000);
    glideFactor = 1.0 / (preparedBlockLength * 250.0);
    lastBlockLength = preparedBlockLength;
}

//==============================================================================
bool SynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthSound*> (sound) != nullptr;
}

void SynthVoice::restartGlide() noexcept
{
    const auto gliss = static_cast<double> (rawParameters->global[GlobalRow::glide]->load());
    const auto current = glide.getCurrentValue();
    const auto exactSteps = std::floor (std::abs (current - targetFrequency) * glideFactor * 2.0
                                        * gliss * gliss * voiceSampleRate);

    // NaN or a non-positive count jumps; an absurd one is held to what an int can count
    const auto steps = exactSteps > 0.0 ? static_cast<int> (juce::jmin (exactSteps, 1.0e9)) : 0;

    glide.setCurrentAndTargetValue (current);
    glide.reset (steps);
    glide.setTargetValue (static_cast<float> (targetFrequency));
}

void SynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*,
                            int currentPitchWheelPosition)
{
    velocity = newVelocity;
    noteFrequency = 440.0 * std::pow (2.0, (midiNoteNumber - 69) / 12.0);
    targetFrequency = getBendFactor (currentPitchWheelPosition) * noteFrequency;

    restartGlide();

    // oscillator and LFO phases and the filter states carry on from the previous note
    for (int layer = 0; layer < numLayers; ++layer)
    {
        ampEnvelopes[layer].noteOn();
        filterEnvelopes[layer].noteOn();
    }
}

void SynthVoice::stopNote (float, bool allowTailOff)
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        ampEnvelopes[layer].noteOff();
        filterEnvelopes[layer].noteOff();
    }

    if (! allowTailOff)
        clearCurrentNote();
}

void SynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    targetFrequency = getBendFactor (newPitchWheelValue) * noteFrequency;
}

void SynthVoice::controllerMoved (int, int) {}

//==============================================================================
void SynthVoice::updateLayerForBlock (int layer, float baseFrequency, LayerBlockSettings& settings) noexcept
{
    auto& table = *rawParameters;
    auto& filter = *layerFilters[layer];

    filter.mode = truncateToInt (table.filter[layer][FilterRow::type]->load());

    const auto& amp = table.ampEnvelope[layer];
    const juce::ADSR::Parameters newAmpEnvelope { amp[EnvelopeRow::attack]->load(), amp[EnvelopeRow::decay]->load(),
                                                    amp[EnvelopeRow::sustain]->load(), amp[EnvelopeRow::release]->load() };

    if (differs (newAmpEnvelope, appliedAmpParameters[layer]))
    {
        appliedAmpParameters[layer] = newAmpEnvelope;
        ampEnvelopes[layer].setParameters (newAmpEnvelope);
    }

    const auto& fenv = table.filterEnvelope[layer];
    const juce::ADSR::Parameters newFilterEnvelope { fenv[EnvelopeRow::attack]->load(), fenv[EnvelopeRow::decay]->load(),
                                                       fenv[EnvelopeRow::sustain]->load(), fenv[EnvelopeRow::release]->load() };

    if (differs (newFilterEnvelope, appliedFilterParameters[layer]))
    {
        appliedFilterParameters[layer] = newFilterEnvelope;
        filterEnvelopes[layer].setParameters (newFilterEnvelope);
    }

    const auto cutoff = table.filter[layer][FilterRow::cutoff]->load();

    if (cutoff > 0.001f)
    {
        filter.cutoff = cutoff;
        filter.updateCoefficients();
    }

    filter.resonance = table.filter[layer][FilterRow::resonance]->load();
    filter.updateCoefficients();

    const auto& osc = table.oscillator[layer];
    const auto semitone = static_cast<float> (std::pow (2.0, 1.0 / 12.0));
    settings.pitch = std::pow (semitone, osc[OscillatorRow::fineTune]->load())
                   * std::pow (2.0f, osc[OscillatorRow::octave]->load()) * baseFrequency;

    envelopeGain[layer].setTargetValue (amp[EnvelopeRow::gain]->load());

    settings.cutoff = cutoff;
    settings.waveNumber = truncateToInt (osc[OscillatorRow::wave]->load());

    for (int role = 0; role < lfosPerLayer; ++role)
    {
        const auto& lfo = table.lfo[lfosPerLayer * layer + role];
        auto rate = lfo[LfoRow::rate]->load();

        if (table.lfoSync[layer][(size_t) role]->load() == 1.0f)
        {
            const auto division = effectSyncDivisions[(size_t) toIndex (lfo[LfoRow::division]->load(), (int) effectSyncDivisions.size())];
            rate = static_cast<float> (table.tempoRate / division);
        }

        const auto depth = lfo[LfoRow::depth]->load();

        if (role == amplitudeLfo)   settings.amplitudeLfoDepth = depth;
        else if (role == filterLfo) settings.filterLfoDepth = depth;
        else if (role == pitchLfo)  settings.pitchLfoDepth = depth;

        auto& bank = getLfo (layer, role);
        bank.select (lfo[LfoRow::waveform]->load());
        bank.setFrequency (rate);
    }
}

bool SynthVoice::beginBlock (int numSamples) noexcept
{
    if (numSamples <= 0)
        return false;

    glideFactor = 1.0 / (numSamples * 250.0);

    if (! ampEnvelopes[0].isActive() && ! ampEnvelopes[1].isActive())
    {
        clearCurrentNote();
        return false;
    }

    auto& table = *rawParameters;
    float baseFrequency = 0.0f;

    if (table.mono->load() == 1.0f)
    {
        if (numSamples != lastBlockLength)
            restartGlide();

        baseFrequency = glide.getNextValue();
        lastBlockLength = numSamples;
    }
    else
    {
        baseFrequency = static_cast<float> (targetFrequency);
    }

    auto* settings = blockSettings;

    for (int layer = 0; layer < numLayers; ++layer)
        updateLayerForBlock (layer, baseFrequency, settings[layer]);

    const auto foldThreshold = table.global[GlobalRow::foldThreshold]->load();

    auto& mix = blockMix;
    mix.upperBound = static_cast<float> (1.0f - foldThreshold);
    mix.lowerBound = static_cast<float> (foldThreshold - 1.0f);
    mix.fmAmount = table.global[GlobalRow::fm];
    mix.ring = table.smoothedRing;
    mix.ringComplement = 1.0f - mix.ring;
    mix.noteVelocity = velocity;

    // The smoothed level, sync and ring values only change between blocks.
    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto& l = blockLoop[layer];
        l.oscillator = layerOscillators[layer].get();
        l.filter = layerFilters[layer].get();
        l.pitch = &getLfo (layer, pitchLfo);
        l.filterModulation = &getLfo (layer, filterLfo);
        l.sync = &getLfo (layer, syncLfo);
        l.amplitude = &getLfo (layer, amplitudeLfo);
        l.ampEnvelope = &ampEnvelopes[layer];
        l.filterEnvelope = &filterEnvelopes[layer];
        l.gain = &envelopeGain[layer];
        l.filterEnvelopeAmount = table.filterEnvelope[layer][EnvelopeRow::gain];
        l.filterVelocityAmount = table.filterEnvelope[layer][EnvelopeRow::velocityAmount];
        l.syncDepth = table.lfo[lfosPerLayer * layer + syncLfo][LfoRow::depth];
        l.ampVelocityAmount = table.ampEnvelope[layer][EnvelopeRow::velocityAmount];
        l.syncRatio = table.smoothedSync[layer];
        l.cutoffHeadroom = 1.0f - settings[layer].cutoff;
        l.levelFactor = table.smoothedLevel[layer] * 0.1;
    }

    return true;
}

bool SynthVoice::finishChunk (juce::AudioBuffer<float>& outputBuffer, int startSample, int chunkLength) noexcept
{
    // A NaN or an infinity would spread through everything downstream: this stretch stays
    // silent, and the voice starts afresh and makes way for the next note.
    if (! allFinite (renderedChunk.data(), chunkLength) || ! stateIsFinite())
    {
        resetState();
        clearCurrentNote();
        return false;
    }

    for (int channel = 0; channel < outputBuffer.getNumChannels(); ++channel)
        juce::FloatVectorOperations::add (outputBuffer.getWritePointer (channel, startSample),
                                          renderedChunk.data(), chunkLength);

    return true;
}

void SynthVoice::endBlock() noexcept
{
    if (! ampEnvelopes[0].isActive() && ! ampEnvelopes[1].isActive())
        clearCurrentNote();
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (renderPath == RenderPath::sse2Lanes || renderPath == RenderPath::avx2Lanes)
    {
        SynthVoice* self = this;
        renderTogether (&self, 1, outputBuffer, startSample, numSamples);
        return;
    }

    if (! beginBlock (numSamples))
        return;

    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += renderChunkLength)
    {
        const int chunkLength = juce::jmin (renderChunkLength, numSamples - chunkStart);

        if (renderPath == RenderPath::perSample)
            renderChunkPerSample (blockSettings, blockLoop, blockMix, chunkLength);
        else
            renderChunkInRuns (blockSettings, blockLoop, blockMix, chunkLength);

        if (! finishChunk (outputBuffer, startSample + chunkStart, chunkLength))
            return;
    }

    endBlock();
}

SynthVoice::RenderPath SynthVoice::getFastestRenderPath() noexcept
{
   #if VELUN_VOICE_LANES
    if (juce::SystemStats::hasAVX2())
        return RenderPath::avx2Lanes;

    if (juce::SystemStats::hasSSE2())
        return RenderPath::sse2Lanes;
   #endif

    return RenderPath::runs;
}

bool SynthVoice::canRenderPath (RenderPath path) noexcept
{
    switch (path)
    {
       #if VELUN_VOICE_LANES
        case RenderPath::avx2Lanes:  return juce::SystemStats::hasAVX2();
        case RenderPath::sse2Lanes:  return juce::SystemStats::hasSSE2();
       #else
        case RenderPath::avx2Lanes:
        case RenderPath::sse2Lanes:  return false;
       #endif
        case RenderPath::perSample:
        case RenderPath::runs:       return true;
    }

    return false;
}

void SynthVoice::advanceLfos (int chunkLength) noexcept
{
    constexpr int numBanks = numLayers * lfosPerLayer;
    LFOBank* banks[numBanks];
    bool allHeld = true;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        for (int role = 0; role < lfosPerLayer; ++role)
        {
            const auto k = lfosPerLayer * layer + role;
            banks[k] = &getLfo (layer, role);
            lfoHeld[(size_t) k] = banks[k]->holdsStill();
            allHeld = allHeld && lfoHeld[(size_t) k];
        }
    }

    // LFOs at rate 0 (the default) step nowhere: nothing to advance, one argument each
    if (allHeld)
    {
        for (int k = 0; k < numBanks; ++k)
            lfoPhaseArguments[(size_t) (k * renderChunkLength)] = banks[k]->getNextPhaseArgument();

        return;
    }

    LFOBank::advanceRunsTogether<numBanks> (banks, lfoPhaseArguments.data(), renderChunkLength, chunkLength);
}

void SynthVoice::prepareLane (int chunkLength) noexcept
{
    advanceLfos (chunkLength);

    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto& r = layerRuns[layer];
        const auto& s = blockSettings[layer];
        const auto& l = blockLoop[layer];
        fillLayerRuns (layer, s, blockLoop[layer], blockMix.noteVelocity, chunkLength);

        auto& oscillator = *l.oscillator;

        // the noise wave's draws, in the order the sample loop would make them
        if (s.waveNumber == 4)
            for (int i = 0; i < chunkLength; ++i)
                r.noise[(size_t) i] = oscillator.random.nextDouble() * 0.25 - 0.125;

        jassert (waveTables != nullptr && oscillator.tableSize == 1024.0);   // what the lanes assume
        auto& lane = voiceLane.layers[layer];
        lane.pitchFrequency = r.pitchFrequency.data();
        lane.ratio = r.ratio.data();
        lane.amplitude = r.amplitude.data();
        lane.cutoff = r.cutoff.data();
        lane.feedback = r.feedback.data();
        lane.noise = r.noise.data();
        lane.pitch = s.pitch;
        lane.velocityFactor = l.ampVelocityAmount->load() * blockMix.noteVelocity;
        lane.levelFactor = l.levelFactor;
        lane.sampleRate = oscillator.sampleRate;
        lane.sine = oscillator.tables != nullptr ? oscillator.tables->sine.begin() : nullptr;
        lane.saw = oscillator.tables != nullptr ? oscillator.tables->saw.begin() : nullptr;
        lane.triangle = oscillator.tables != nullptr ? oscillator.tables->triangle.begin() : nullptr;
        lane.square = oscillator.tables != nullptr ? oscillator.tables->square.begin() : nullptr;
        lane.sineWrapped = oscillator.tables != nullptr ? oscillator.tables->sineWrapped.begin() : nullptr;
        lane.triangleWrapped = oscillator.tables != nullptr ? oscillator.tables->triangleWrapped.begin() : nullptr;
        lane.tableLength = oscillator.tables != nullptr ? oscillator.tables->sine.size() : 0;
        lane.phase = oscillator.phase;
        lane.masterPhase = oscillator.masterPhase;
        lane.increment = oscillator.increment;
        lane.syncLength = oscillator.syncLength;

        const auto& filter = *l.filter;
        lane.stage1 = filter.stage1;
        lane.stage2 = filter.stage2;
        lane.stage3 = filter.stage3;
        lane.stage4 = filter.stage4;
    }

    voiceLane.fm = blockMix.fmAmount->load();
    voiceLane.ring = blockMix.ring;
    voiceLane.ringComplement = blockMix.ringComplement;
    voiceLane.upperBound = blockMix.upperBound;
    voiceLane.lowerBound = blockMix.lowerBound;
    voiceLane.output = renderedChunk.data();
}

void SynthVoice::finishLane() noexcept
{
    for (int layer = 0; layer < numLayers; ++layer)
    {
        const auto& lane = voiceLane.layers[layer];
        auto& oscillator = *layerOscillators[layer];
        oscillator.phase = lane.phase;
        oscillator.masterPhase = lane.masterPhase;
        oscillator.increment = lane.increment;
        oscillator.syncLength = lane.syncLength;

        auto& filter = *layerFilters[layer];
        filter.stage1 = lane.stage1;
        filter.stage2 = lane.stage2;
        filter.stage3 = lane.stage3;
        filter.stage4 = lane.stage4;
    }
}

void SynthVoice::renderTogether (SynthVoice* const* voices, int numVoices, juce::AudioBuffer<float>& outputBuffer,
                                 int startSample, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // In batches, each rendered whole before the next: every sample still gets the voices in
    // their order.
    constexpr int batchSize = 16;

    for (int batchStart = 0; batchStart < numVoices; batchStart += batchSize)
    {
        SynthVoice* active[batchSize];
        int numActive = 0;

        for (int v = batchStart; v < juce::jmin (numVoices, batchStart + batchSize); ++v)
            if (voices[v]->beginBlock (numSamples))
                active[numActive++] = voices[v];

        for (int chunkStart = 0; chunkStart < numSamples && numActive > 0; chunkStart += renderChunkLength)
        {
            const int chunkLength = juce::jmin (renderChunkLength, numSamples - chunkStart);

            for (int v = 0; v < numActive; ++v)
                active[v]->prepareLane (chunkLength);

            renderLaneGroups (active, numActive, chunkLength);

            int numStillActive = 0;

            for (int v = 0; v < numActive; ++v)
            {
                active[v]->finishLane();

                if (active[v]->finishChunk (outputBuffer, startSample + chunkStart, chunkLength))
                    active[numStillActive++] = active[v];
            }

            numActive = numStillActive;
        }

        for (int v = 0; v < numActive; ++v)
            active[v]->endBlock();
    }
}

void SynthVoice::renderLaneGroups (SynthVoice* const* voices, int numVoices, int chunkLength) noexcept
{
   #if VELUN_VOICE_LANES
    const auto settingsOf = [] (const SynthVoice& voice)
    {
        VoiceLaneSettings settings {};

        for (int layer = 0; layer < numLayers; ++layer)
        {
            settings.waves[layer] = voice.blockSettings[layer].waveNumber;
            settings.modes[layer] = voice.blockLoop[layer].filter->mode;
        }

        return settings;
    };

    const auto same = [] (const VoiceLaneSettings& a, const VoiceLaneSettings& b)
    {
        return a.waves[0] == b.waves[0] && a.waves[1] == b.waves[1] && a.modes[0] == b.modes[0] && a.modes[1] == b.modes[1];
    };

    // Consecutive voices with the same waves and filter modes share a call; so do all of them
    // but where a host moved a setting between two voices' reads.
    for (int first = 0; first < numVoices;)
    {
        // With AVX2, up to six voices in one call: four lanes of AVX2 and two of SSE2 stepped side
        // by side hide each other's waits on the sample before. Without it, SSE2 runs two vectors
        // side by side where there are voices for them. One or two voices take SSE2's two lanes.
        const auto path = voices[first]->renderPath;
        const auto settings = settingsOf (*voices[first]);
        const int most = path == RenderPath::avx2Lanes ? 6 : 4;
        int count = 1;

        while (count < most && first + count < numVoices && voices[first + count]->renderPath == path
               && same (settingsOf (*voices[first + count]), settings))
            ++count;

        const auto render = count <= 2 ? renderVoiceLanesSse2
                          : path != RenderPath::avx2Lanes ? renderVoiceLanesSse2Twice
                          : count <= 4 ? renderVoiceLanesAvx2 : renderVoiceLanesAvx2Sse2;
        const int width = count <= 2 ? 2 : (count <= 4 ? 4 : 6);

        // lanes left over compute a copy of the last voice into a spare output
        VoiceLane spare[6];
        float spareOutput[renderChunkLength];
        VoiceLane* lanes[6];

        for (int lane = 0; lane < width; ++lane)
        {
            if (lane < count)
            {
                lanes[lane] = &voices[first + lane]->voiceLane;
            }
            else
            {
                spare[lane] = voices[first + count - 1]->voiceLane;
                spare[lane].output = spareOutput;
                lanes[lane] = &spare[lane];
            }
        }

        render (lanes, settings, chunkLength);

        first += count;
    }
   #else
    juce::ignoreUnused (voices, numVoices, chunkLength);
    jassertfalse;   // no lanes on this processor: canRenderPath() says so
   #endif
}

void SynthVoice::renderChunkPerSample (const LayerBlockSettings* settings, LayerLoopState* loop,
                                       const BlockMix& mix, int chunkLength) noexcept
{
    const auto noteVelocity = mix.noteVelocity;

    for (int i = 0; i < chunkLength; ++i)
    {
        double previous = 0.0, sum = 0.0;
        double layerOutputs[numLayers] {};

        for (int layer = 0; layer < numLayers; ++layer)
        {
            const auto& s = settings[layer];
            auto& l = loop[layer];
            auto& filter = *l.filter;

            const auto gain = l.gain->getNextValue();
            const auto pitchFrequency = s.pitch + nextLfoSample (*l.pitch, s.pitchLfoDepth) * s.pitchLfoDepth;

            // the filter envelope drives the cutoff every sample, the LFO moves it within a range
            // that shrinks with the envelope
            const auto filterEnvelopeSample = l.filterEnvelope->getNextSample();
            const auto env = static_cast<double> (filterEnvelopeSample) * filterEnvelopeSample
                             * l.filterEnvelopeAmount->load();
            const auto c = env * s.cutoff;
            const auto range = juce::jmin (static_cast<float> (c), s.filterLfoDepth, l.cutoffHeadroom);
            auto m = nextLfoSample (*l.filterModulation, range) * range + c;
            m = m + l.filterVelocityAmount->load() * noteVelocity * m;

            if (env >= 1.0)
                m = 1.0;

            if (std::abs (m + 0.01) > 0.001)
            {
                filter.cutoff = std::abs (m + 0.01);
                filter.updateCoefficients();
            }

            const auto syncDepth = l.syncDepth->load();
            const auto ratio = juce::jlimit (1.0f, 12.0f, l.syncRatio + syncDepth * nextLfoSample (*l.sync, syncDepth));

            const auto frequency = mix.fmAmount->load() * previous * s.pitch + pitchFrequency;
            const auto oscillatorFrequency = static_cast<float> (ratio * frequency);
            const auto o = l.oscillator->nextSample (oscillatorFrequency, ratio, s.waveNumber);

            const auto a = l.ampEnvelope->getNextSample();
            const auto amplitudeLfoSample = nextLfoSample (*l.amplitude, s.amplitudeLfoDepth);

            auto b = (amplitudeLfoSample * s.amplitudeLfoDepth + 1.0f) * (a * a) * gain * o;
            b = b + l.ampVelocityAmount->load() * noteVelocity * b;
            layerOutputs[layer] = b;
            previous = b;

            auto y = b * l.levelFactor;

            // the ring product ignores the layer levels
            if (layer == 1)
                y = layerOutputs[0] * layerOutputs[1] * mix.ring * 0.25 + mix.ringComplement * y;

            sum += filter.processSample (y);
        }

        // fold back once at the bounds
        if (sum > mix.upperBound)
            sum = mix.upperBound - (sum - mix.upperBound);
        else if (sum < mix.lowerBound)
            sum = (mix.lowerBound - sum) + mix.lowerBound;

        renderedChunk[(size_t) i] = static_cast<float> (sum);
    }
}

void SynthVoice::renderEnvelopes (int n) noexcept
{
    VoiceEnvelope* moving[2 * numLayers];
    float* levels[2 * numLayers];
    int count = 0;

    for (int layer = 0; layer < numLayers; ++layer)
    {
        auto& steps = envelopeSteps[layer];
        auto& r = layerRuns[layer];
        steps.filterHeld = filterEnvelopes[layer].getHeldLevel (steps.filterLevel);
        steps.ampHeld = ampEnvelopes[layer].getHeldLevel (steps.ampLevel);

        if (! steps.filterHeld)
        {
            moving[count] = &filterEnvelopes[layer];
            levels[count++] = r.envelope.data();
        }

        if (! steps.ampHeld)
        {
            moving[count] = &ampEnvelopes[layer];
            levels[count++] = r.amplitude.data();
        }
    }

    switch (count)
    {
        case 1:  moving[0]->renderRun (levels[0], n); break;
        case 2:  VoiceEnvelope::renderRunsTogether<2> (moving, levels, n); break;
        case 3:  VoiceEnvelope::renderRunsTogether<3> (moving, levels, n); break;
        case 4:  VoiceEnvelope::renderRunsTogether<4> (moving, levels, n); break;
        default: break;
    }
}

void SynthVoice::fillLayerRuns (int layer, const LayerBlockSettings& s, LayerLoopState& l, double noteVelocity,
                                int n) noexcept
{
    auto& r = layerRuns[layer];

    const auto fill = [n] (auto& run, auto value)
    {
        std::fill (run.begin(), run.begin() + n, value);
    };

    // the runs the sample loop reads: a steady one often holds this chunk's value already
    const auto fillHeld = [n] (auto& run, auto value, HeldRun& held)
    {
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (value));

        if (held.length >= n && held.bits == bits)
            return;

        std::fill (run.begin(), run.begin() + n, value);
        held = { bits, n };
    };

    // Where every input of a run's expression is the same for the whole chunk (a settled
    // smoother, an envelope in sustain, an LFO that is skipped or stands still), the run is
    // that expression worked out once: the same operations on the same inputs give the same bits.
    const bool gainHeld = ! l.gain->isSmoothing();
    const auto heldGain = l.gain->getTargetValue();   // what a settled smoother gives every sample

    if (! gainHeld)
        fillSmoothedRun (*l.gain, r.gain.data(), n);

    // Each LFO's value is replaced by 0 wherever the factor it is multiplied by is 0, as the
    // per-sample path skips it there; when that factor is 0 throughout, no waveform is worked out.
    // The phases were advanced before, all the voice's LFOs together. True when the chunk's
    // values are all one, given in heldValue; otherwise they are in r.value.
    const auto* phaseArguments = lfoPhaseArguments.data() + lfosPerLayer * layer * renderChunkLength;

    const auto lfoRun = [this, &r, n, layer, phaseArguments] (int role, bool anyFactorNonZero, float& heldValue)
    {
        heldValue = 0.0f;

        if (! anyFactorNonZero)
            return true;

        auto& bank = getLfo (layer, role);

        if (lfoHeld[(size_t) (lfosPerLayer * layer + role)])
        {
            bank.evaluateRun (phaseArguments + role * renderChunkLength, 1, &heldValue, 1);
            return true;
        }

        bank.evaluateRun (phaseArguments + role * renderChunkLength, 1, r.value.data(), n);
        return false;
    };

    // A moving LFO of a ramp or the square goes from its phase arguments straight into the run
    // it feeds, in one pass (fused fills it); the samples short of a whole vector are left for
    // the two passes, their values in r.value. Returns how many samples fused wrote.
    const auto fusedRampFill = [this, &r, n, layer, phaseArguments] (int role, bool anyFactorNonZero, auto&& fused)
    {
        int done = 0;

       #if VELUN_VOICE_RUN_FILLS
        if (getRunFills().lfoMapsWithAvx2 && anyFactorNonZero && ! lfoHeld[(size_t) (lfosPerLayer * layer + role)])
        {
            const auto& bank = getLfo (layer, role);
            const auto* arguments = phaseArguments + role * renderChunkLength;
            done = fused (bank.selectedIndex, arguments);

            if (done > 0 && done < n)
                bank.evaluateRun (arguments + done, 1, r.value.data() + done, n - done);
        }
       #else
        juce::ignoreUnused (role, anyFactorNonZero, fused);
       #endif

        return done;
    };

    // pitch
    float pitchValue;

   #if VELUN_VOICE_RUN_FILLS
    const int pitchFused = fusedRampFill (pitchLfo, s.pitchLfoDepth != 0.0f, [&s, &r, n] (int waveform, const float* arguments)
    {
        return fillPitchFrequenciesOfRampAvx2 (waveform, arguments, s.pitch, s.pitchLfoDepth, r.pitchFrequency.data(), n);
    });

    if (pitchFused > 0)
    {
        r.heldPitchFrequency.length = 0;
        fillPitchFrequenciesAvx2 (r.value.data() + pitchFused, s.pitch, s.pitchLfoDepth,
                                  r.pitchFrequency.data() + pitchFused, n - pitchFused);
    }
    else
   #endif
    if (lfoRun (pitchLfo, s.pitchLfoDepth != 0.0f, pitchValue))
    {
        fillHeld (r.pitchFrequency, s.pitch + pitchValue * s.pitchLfoDepth, r.heldPitchFrequency);
    }
    else
    {
        r.heldPitchFrequency.length = 0;

       #if VELUN_VOICE_RUN_FILLS
        if (getRunFills().lfoMapsWithAvx2)
            fillPitchFrequenciesAvx2 (r.value.data(), s.pitch, s.pitchLfoDepth, r.pitchFrequency.data(), n);
        else
       #endif
        for (int i = 0; i < n; ++i)
            r.pitchFrequency[(size_t) i] = s.pitch + r.value[(size_t) i] * s.pitchLfoDepth;
    }

    // filter cutoff: the envelope, then the LFO within a range that shrinks with it. All four
    // envelopes are stepped together, with the first layer; the amplitude's levels wait in
    // r.amplitude.
    jassert (l.filterEnvelope == &filterEnvelopes[layer] && l.ampEnvelope == &ampEnvelopes[layer]);

    if (layer == 0)
        renderEnvelopes (n);

    const auto& steps = envelopeSteps[layer];
    const bool filterEnvelopeHeld = steps.filterHeld, ampEnvelopeHeld = steps.ampHeld;
    const auto filterLevel = steps.filterLevel, ampLevel = steps.ampLevel;

    if (! ampEnvelopeHeld)
        r.heldAmplitude.length = 0;

    const auto filterEnvelopeAmount = l.filterEnvelopeAmount->load();
    const auto filterLfoDepth = s.filterLfoDepth;
    const auto cutoffHeadroom = l.cutoffHeadroom;
    // juce::jmin (c, depth, headroom) with its two constant arguments compared once: without
    // branches the loop vectorises
    const auto depthOrHeadroom = cutoffHeadroom < filterLfoDepth ? cutoffHeadroom : filterLfoDepth;

    const auto cutoffStartOf = [filterEnvelopeAmount, &s] (float e, double& env)
    {
        env = static_cast<double> (e) * e * filterEnvelopeAmount;
        return env * s.cutoff;
    };

    const auto rangeOf = [filterLfoDepth, cutoffHeadroom, depthOrHeadroom] (double c)
    {
        const auto a = static_cast<float> (c);
        const auto headroomOrA = cutoffHeadroom < a ? cutoffHeadroom : a;
        return filterLfoDepth < a ? depthOrHeadroom : headroomOrA;
    };

    auto& filter = *l.filter;
    const auto velocityFactor = l.filterVelocityAmount->load() * noteVelocity;

    // Each sample's candidate cutoff, |m + 0.01|, ahead of the one sequential step; r.cutoff
    // holds it until the cutoff carried over is known. Where the envelope holds still its terms
    // are worked out once, and where the LFO does too (or the envelope is fully open, which
    // leaves the LFO out), so is the whole run.
    bool anySmall = false;
    bool cutoffHeld = false;
    double heldCandidate = 0.0;

    // where the cutoffs and feedback were finished with the candidates, and the last candidate
    bool limitedAlready = false;
    double lastCandidate = 0.0;

    if (filterEnvelopeHeld)
    {
        double env;
        const auto c = cutoffStartOf (filterLevel, env);
        const auto range = rangeOf (c);
        float filterValue = 0.0f;

        if (env >= 1.0)
        {
            heldCandidate = std::abs (1.0 + 0.01);
            cutoffHeld = true;
        }
        else if (lfoRun (filterLfo, range != 0.0f, filterValue))
        {
            const auto value = range == 0.0f ? 0.0f : filterValue;
            auto m = value * range + c;
            m = m + velocityFactor * m;
            heldCandidate = std::abs (m + 0.01);
            cutoffHeld = true;
        }
        else
        {
           #if VELUN_VOICE_RUN_FILLS
            // mostly no candidate is small: then the limits and the feedback come in the same pass
            limitedAlready = ! getRunFills().heldCutoffsAndFeedback (r.value.data(), range, c, velocityFactor,
                                                                     std::min (filter.resonance, VoiceFilter::maximumResonance),
                                                                     r.cutoff.data(), r.feedback.data(), lastCandidate, n);

            if (! limitedAlready)
                anySmall = getRunFills().heldCandidates (r.value.data(), range, c, velocityFactor, r.cutoff.data(), n);
           #else
            for (int i = 0; i < n; ++i)
            {
                auto m = r.value[(size_t) i] * range + c;
                m = m + velocityFactor * m;
                r.cutoff[(size_t) i] = std::abs (m + 0.01);
                anySmall = anySmall || ! (r.cutoff[(size_t) i] > 0.001);
            }
           #endif
        }
    }
    else
    {
        int numRanges = 0;

        for (int i = 0; i < n; ++i)
        {
            double env;
            const auto c = cutoffStartOf (r.envelope[(size_t) i], env);
            const auto range = rangeOf (c);
            r.filterEnvelope[(size_t) i] = env;
            r.cutoffStart[(size_t) i] = c;
            r.range[(size_t) i] = range;
            numRanges += range != 0.0f ? 1 : 0;
        }

        // with no range anywhere the candidates leave the values out, whatever r.value holds
        float filterValue;

        if (lfoRun (filterLfo, numRanges > 0, filterValue) && numRanges > 0)
            fill (r.value, filterValue);

       #if VELUN_VOICE_RUN_FILLS
        limitedAlready = ! getRunFills().cutoffsAndFeedback (r.value.data(), r.range.data(), r.cutoffStart.data(),
                                                             r.filterEnvelope.data(), velocityFactor,
                                                             std::min (filter.resonance, VoiceFilter::maximumResonance),
                                                             r.cutoff.data(), r.feedback.data(), lastCandidate, n);

        if (! limitedAlready)
            anySmall = getRunFills().candidates (r.value.data(), r.range.data(), r.cutoffStart.data(),
                                                 r.filterEnvelope.data(), velocityFactor, r.cutoff.data(), n);
       #else
        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            const auto range = r.range[k];
            const auto value = range == 0.0f ? 0.0f : r.value[k];
            auto m = value * range + r.cutoffStart[k];
            m = m + velocityFactor * m;
            m = r.filterEnvelope[k] >= 1.0 ? 1.0 : m;
            r.cutoff[k] = std::abs (m + 0.01);
            anySmall = anySmall || ! (r.cutoff[k] > 0.001);
        }
       #endif
    }

    if (cutoffHeld)
    {
        // one sample's cutoff for them all; a small candidate leaves the carried one as it is
        const auto cutoff = heldCandidate > 0.001 ? heldCandidate : filter.cutoff;
        const auto limited = VoiceFilter::limitCutoff (cutoff);
        fillHeld (r.cutoff, limited, r.heldCutoff);
        fillHeld (r.feedback, filter.feedbackFor (limited), r.heldFeedback);
        filter.cutoff = cutoff;
        filter.updateCoefficients();
    }
    else
    {
        r.heldCutoff.length = 0;
        r.heldFeedback.length = 0;

        // the cutoff only moves where the candidate is far enough from 0; where every one is, the
        // candidates are the cutoffs already
        auto cutoff = filter.cutoff;

        if (limitedAlready)
        {
            cutoff = n > 0 ? lastCandidate : cutoff;
        }
        else if (! anySmall)
        {
            cutoff = n > 0 ? r.cutoff[(size_t) n - 1] : cutoff;
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                const auto k = (size_t) i;
                cutoff = r.cutoff[k] > 0.001 ? r.cutoff[k] : cutoff;
                r.cutoff[k] = cutoff;
            }
        }

        // The feedback for every sample rather than only where the cutoff moved: the same operation
        // on the same inputs as feedbackFor (the resonance held to its maximum as there), so the same
        // bits as the filter's cached value.
       #if VELUN_VOICE_RUN_FILLS
        if (! limitedAlready)
            getRunFills().limitedCutoffsAndFeedback (r.cutoff.data(), r.feedback.data(),
                                                     std::min (filter.resonance, VoiceFilter::maximumResonance), n);
       #else
        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            const auto limited = VoiceFilter::limitCutoff (r.cutoff[k]);
            r.cutoff[k] = limited;
            r.feedback[k] = filter.feedbackFor (limited);
        }
       #endif

        filter.cutoff = cutoff;
        filter.updateCoefficients();
    }

    // sync ratio
    const auto syncDepth = l.syncDepth->load();
    float syncValue;

   #if VELUN_VOICE_RUN_FILLS
    const auto syncRatio = l.syncRatio;
    const int ratioFused = fusedRampFill (syncLfo, syncDepth != 0.0f, [syncRatio, syncDepth, &r, n] (int waveform, const float* arguments)
    {
        return fillRatiosOfRampAvx2 (waveform, arguments, syncRatio, syncDepth, r.ratio.data(), n);
    });

    if (ratioFused > 0)
    {
        r.heldRatio.length = 0;
        fillRatiosAvx2 (r.value.data() + ratioFused, syncRatio, syncDepth, r.ratio.data() + ratioFused, n - ratioFused);
    }
    else
   #endif
    if (lfoRun (syncLfo, syncDepth != 0.0f, syncValue))
    {
        fillHeld (r.ratio, juce::jlimit (1.0f, 12.0f, l.syncRatio + syncDepth * syncValue), r.heldRatio);
    }
    else
    {
        r.heldRatio.length = 0;

       #if VELUN_VOICE_RUN_FILLS
        if (getRunFills().lfoMapsWithAvx2)
            fillRatiosAvx2 (r.value.data(), l.syncRatio, syncDepth, r.ratio.data(), n);
        else
       #endif
        for (int i = 0; i < n; ++i)
            r.ratio[(size_t) i] = juce::jlimit (1.0f, 12.0f, l.syncRatio + syncDepth * r.value[(size_t) i]);
    }

    // amplitude, all but the oscillator's sample
   #if VELUN_VOICE_RUN_FILLS
    {
        const auto depth = s.amplitudeLfoDepth;
        const auto* levels = ampEnvelopeHeld ? nullptr : r.amplitude.data();
        const auto* gains = gainHeld ? nullptr : r.gain.data();
        const int amplitudeFused = fusedRampFill (amplitudeLfo, depth != 0.0f,
                                                  [depth, levels, ampLevel, gains, heldGain, &r, n] (int waveform, const float* arguments)
        {
            return fillAmplitudesOfRampAvx2 (waveform, arguments, depth, levels, ampLevel, gains, heldGain,
                                             r.amplitude.data(), n);
        });

        if (amplitudeFused > 0)
        {
            r.heldAmplitude.length = 0;
            const auto offset = (size_t) amplitudeFused;
            fillAmplitudesAvx2 (r.value.data() + offset, depth, levels != nullptr ? levels + offset : nullptr, ampLevel,
                                gains != nullptr ? gains + offset : nullptr, heldGain, r.amplitude.data() + offset,
                                n - amplitudeFused);
            return;
        }
    }
   #endif

    float amplitudeValue;
    const bool amplitudeValueHeld = lfoRun (amplitudeLfo, s.amplitudeLfoDepth != 0.0f, amplitudeValue);

    if (amplitudeValueHeld && ampEnvelopeHeld && gainHeld)
    {
        fillHeld (r.amplitude, (amplitudeValue * s.amplitudeLfoDepth + 1.0f) * (ampLevel * ampLevel) * heldGain,
                  r.heldAmplitude);
        return;
    }

    r.heldAmplitude.length = 0;

    // the moving inputs read from their runs and the held ones as they are, one loop for each mix
    const auto depth = s.amplitudeLfoDepth;

    const auto fromRun = [] (const std::array<float, renderChunkLength>& run)
    {
        return [&run] (int i) { return run[(size_t) i]; };
    };

    const auto held = [] (float x)
    {
        return [x] (int) { return x; };
    };

    const auto fillAmplitude = [&r, depth, n] (auto valueAt, auto levelAt, auto gainAt)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto a = levelAt (i);
            r.amplitude[(size_t) i] = (valueAt (i) * depth + 1.0f) * (a * a) * gainAt (i);
        }
    };

    const auto withGain = [&] (auto valueAt, auto levelAt)
    {
        if (gainHeld)
            fillAmplitude (valueAt, levelAt, held (heldGain));
        else
            fillAmplitude (valueAt, levelAt, fromRun (r.gain));
    };

    const auto withLevel = [&] (auto valueAt)
    {
        if (ampEnvelopeHeld)
            withGain (valueAt, held (ampLevel));
        else
            withGain (valueAt, fromRun (r.amplitude));
    };

    if (amplitudeValueHeld)
    {
        withLevel (held (amplitudeValue));
        return;
    }

   #if VELUN_VOICE_RUN_FILLS
    if (getRunFills().lfoMapsWithAvx2)
    {
        fillAmplitudesAvx2 (r.value.data(), depth, ampEnvelopeHeld ? nullptr : r.amplitude.data(), ampLevel,
                            gainHeld ? nullptr : r.gain.data(), heldGain, r.amplitude.data(), n);
        return;
    }
   #endif

    withLevel (fromRun (r.value));
}

void SynthVoice::renderChunkInRuns (const LayerBlockSettings* settings, LayerLoopState* loop,
                                    const BlockMix& mix, int chunkLength) noexcept
{
    advanceLfos (chunkLength);

    for (int layer = 0; layer < numLayers; ++layer)
        fillLayerRuns (layer, settings[layer], loop[layer], mix.noteVelocity, chunkLength);

    const auto& r0 = layerRuns[0];
    const auto& r1 = layerRuns[1];
    auto& oscillator0 = *loop[0].oscillator;
    auto& oscillator1 = *loop[1].oscillator;
    auto& filter0 = *loop[0].filter;
    auto& filter1 = *loop[1].filter;
    const auto pitch0 = settings[0].pitch, pitch1 = settings[1].pitch;
    const auto wave0 = settings[0].waveNumber, wave1 = settings[1].waveNumber;
    const auto velocityFactor0 = loop[0].ampVelocityAmount->load() * mix.noteVelocity;
    const auto velocityFactor1 = loop[1].ampVelocityAmount->load() * mix.noteVelocity;
    const auto levelFactor0 = loop[0].levelFactor, levelFactor1 = loop[1].levelFactor;
    const auto fm = mix.fmAmount->load();
    const auto ring = mix.ring, ringComplement = mix.ringComplement;
    const auto upperBound = mix.upperBound, lowerBound = mix.lowerBound;

    for (int i = 0; i < chunkLength; ++i)
    {
        const auto k = (size_t) i;

        // layer one: nothing modulates its frequency
        const double previous = 0.0;
        const auto frequency0 = fm * previous * pitch0 + r0.pitchFrequency[k];
        const auto o0 = oscillator0.nextSample (static_cast<float> (r0.ratio[k] * frequency0), r0.ratio[k], wave0);
        auto b0 = r0.amplitude[k] * o0;
        b0 = b0 + velocityFactor0 * b0;
        const auto y0 = b0 * levelFactor0;
        double sum = 0.0;
        sum += filter0.processSampleWith (y0, r0.cutoff[k], r0.feedback[k]);

        // layer two, frequency-modulated by layer one; the ring product ignores the layer levels
        const auto frequency1 = fm * b0 * pitch1 + r1.pitchFrequency[k];
        const auto o1 = oscillator1.nextSample (static_cast<float> (r1.ratio[k] * frequency1), r1.ratio[k], wave1);
        auto b1 = r1.amplitude[k] * o1;
        b1 = b1 + velocityFactor1 * b1;
        const auto y1 = b0 * b1 * ring * 0.25 + ringComplement * (b1 * levelFactor1);
        sum += filter1.processSampleWith (y1, r1.cutoff[k], r1.feedback[k]);

        // fold back once at the bounds
        if (sum > upperBound)
            sum = upperBound - (sum - upperBound);
        else if (sum < lowerBound)
            sum = (lowerBound - sum) + lowerBound;

        renderedChunk[k] = static_cast<float> (sum);
    }
}
