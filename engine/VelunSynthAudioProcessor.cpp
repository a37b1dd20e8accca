/*
 * Sets up the processor for the host: the constructor registers the parameters and sizes the
 * routing tables from the node catalogue, and prepareToPlay builds whatever depends on the sample
 * rate or block length. Voices are made in createVoices(), which records in builtVoices which set
 * it installed. A message-thread timer compares that record with the mono switch and asks for a
 * rebuild when they differ. Since prepareToPlay may run on another thread at that moment, voice
 * building and the stored rate and block size share voiceRebuildLock.
 */
#include "VelunSynthAudioProcessor.h"
#include "SynthVoice.h"
#include "../parameters/FiniteParameterValues.h"
#include "../presets/BankFiles.h"

#include <cmath>

//==============================================================================
const std::vector<EffectNodeInfo> effectCatalog
{
    { EffectNode::in,         "In",         &_velunSynthAudioProcessor::processInNode,     0xFFF5F5DC },
    { EffectNode::reverb,     "Reverb",     &_velunSynthAudioProcessor::processReverb,     0xFF91B2C7 },
    { EffectNode::delay,      "Delay",      &_velunSynthAudioProcessor::processDelay,      0xFF9E91C7 },
    { EffectNode::chorus,     "Chorus",     &_velunSynthAudioProcessor::processChorus,     0xFFC791C2 },
    { EffectNode::phaser,     "Phasor",     &_velunSynthAudioProcessor::processPhaser,     0xFFC79193 },
    { EffectNode::distortion, "Distortion", &_velunSynthAudioProcessor::processDistortion, 0xFFC7BD91 },
    { EffectNode::decimator,  "Decimator",  &_velunSynthAudioProcessor::processDecimator,  0xFFA3C791 },
    { EffectNode::vibrato,    "Vibrato",    &_velunSynthAudioProcessor::processVibrato,    0xFF91C7AD },
    { EffectNode::tremolo,    "Tremola",    &_velunSynthAudioProcessor::processTremolo,    0xFFFDE0D9 },
    { EffectNode::pitchShift, "PitchShift", &_velunSynthAudioProcessor::processPitchShift, 0xFFCAEFD1 },
    { EffectNode::combFilter, "CombFilter", &_velunSynthAudioProcessor::processCombFilter, 0xFFFCFFE9 },
    { EffectNode::out,        "Out",        &_velunSynthAudioProcessor::processOutNode,    0xFFF5F5DC },
};

//==============================================================================
_velunSynthAudioProcessor::_velunSynthAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager),
      rawParameters (valueTreeState)
{
    scopeRingBuffer.clear();
    // Relaxed order is enough, as no other data is published through these values.
    for (auto& value : scopeSnapshot)
        value.store (0.0f, std::memory_order_relaxed);

    createEffectParameters (valueTreeState, effectParameterValues);
    createRoutingParameters (valueTreeState, connectionGainPointers, connectionSwitchPointers);
    createNodePositionParameters (valueTreeState, nodeXPointers, nodeYPointers);
    rawParameters.createParameters();
    keepParameterValuesFinite (*this);

    // Has to follow the creation of the parameters: this value tree state was constructed without
    // a layout, and JUCE wants parameters added before the state receives a valid tree.
    valueTreeState.state = juce::ValueTree (juce::Identifier ("DorvSynth"));

    synth.clearSounds();
    synth.addSound (new SynthSound());

    currentProgram = 0;

    const auto numNodes = effectCatalog.size();
    // With twelve nodes this is 12 rows of 12 zeros, so no connection is active yet.
    activeConnections.assign (numNodes, std::vector<int> (numNodes, 0));
    nodeInputCounts.assign (numNodes, NodeInputCount {});

    for (auto& node : effectCatalog)
        nodeProcessors.push_back (node.process);

    // About 1.05946, the frequency ratio of one semitone: its twelfth power is 2, an octave.
    semitoneRatio = std::pow (2.0, 1.0 / 12.0);

    // The tables above start empty, so the first block has to build the routing from the switches.
    routingChanged = true;

    selectPresetBank (*this, "Factory");

    monoSwitchFollower = std::make_unique<MonoSwitchFollower> (*this);
}

_velunSynthAudioProcessor::~_velunSynthAudioProcessor() = default;

//==============================================================================
const juce::String _velunSynthAudioProcessor::getName() const   { return "VelunSynthV-3-1"; }
double _velunSynthAudioProcessor::getTailLengthSeconds() const  { return 0.0; }
bool _velunSynthAudioProcessor::acceptsMidi() const             { return true; }
bool _velunSynthAudioProcessor::producesMidi() const            { return true; }
bool _velunSynthAudioProcessor::isMidiEffect() const            { return false; }
bool _velunSynthAudioProcessor::hasEditor() const               { return true; }

// Mono and stereo pass; a disabled main output is an empty set, equals neither and is refused.
bool _velunSynthAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void _velunSynthAudioProcessor::releaseResources() {}

//==============================================================================
/** Keeps the voice count on the "syhthMono" switch, whoever changes it: host automation, a state
    restore, a program, randomising or the editor. It looks at the raw value from a message-thread
    timer, so nothing runs on the thread that made the change, which may be the audio thread.
*/
class _velunSynthAudioProcessor::MonoSwitchFollower  : private juce::Timer
{
public:
    explicit MonoSwitchFollower (_velunSynthAudioProcessor& processorToFollow)
        : processor (processorToFollow)
    {
        // Timers need the message manager; without one no host is running the instance either.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            startTimer (pollIntervalMs);
    }

    ~MonoSwitchFollower() override
    {
        // Stopped while timerCallback() still has its object; by the time the base class
        // destructor runs, this part is already gone.
        stopTimer();
    }

    // In milliseconds, so about 50 looks a second. A switch flipped and flipped back between two
    // looks causes no rebuild.
    static constexpr int pollIntervalMs = 20;

private:
    void timerCallback() override   { processor.followMonoSwitch(); }

    _velunSynthAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (MonoSwitchFollower)
};

void _velunSynthAudioProcessor::followMonoSwitch()
{
    // Read once, so that both tests below judge the same value even if prepareToPlay stores a new
    // one meanwhile.
    const auto built = builtVoices.load();

    // before the first prepareToPlay there is nothing to follow: that call builds the voices
    if (built != VoiceSet::none && built != wantedVoices())
        rebuildVoicesForMonoSwitch();
}

// Both createVoices() and followMonoSwitch() decide through this one rule. If they differed, the
// timer could find a mismatch after a rebuild and start another at its next tick.
_velunSynthAudioProcessor::VoiceSet _velunSynthAudioProcessor::wantedVoices() const noexcept
{
    // Exactly 1.0 means monophonic; anything else, NaN included, gives the full six.
    return rawParameters.mono->load() == 1.0f ? VoiceSet::monophonic : VoiceSet::polyphonic;
}

// The lock is re-entrant, so prepareToPlay can call this while already holding it.
void _velunSynthAudioProcessor::createVoices (double sampleRate, int samplesPerBlock)
{
    // prepareToPlay may come on a host thread while the message thread follows the switch.
    const juce::ScopedLock sl (voiceRebuildLock);
    // One reading settles both the number of voices and the value stored in builtVoices. If the
    // switch moves during the build, the record still describes what was built, and the timer
    // notices the difference.
    const auto wanted = wantedVoices();
    const int numVoices = wanted == VoiceSet::monophonic ? 1 : 6;

    // Built and prepared off the synthesiser's lock; the audio thread then sees the whole new
    // set at once, and the old one is deleted after the lock is released.
    juce::OwnedArray<juce::SynthesiserVoice> voices;

    for (int i = 0; i < numVoices; ++i)
    {
        auto voice = std::make_unique<SynthVoice> (&waveTables, &rawParameters, i);
        voice->prepare (sampleRate, samplesPerBlock);
        // The array takes ownership here; until then the unique_ptr would free the voice on an
        // early exit.
        voices.add (voice.release());
    }

    synth.replaceVoices (voices);
    // Stored after the swap, so the record never announces voices that are not yet in the
    // synthesiser.
    builtVoices = wanted;
}

void _velunSynthAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);

    {
        // Rate, block size and voices change under one hold, so a rebuild on the message thread
        // cannot pair a new rate with an old block size.
        const juce::ScopedLock sl (voiceRebuildLock);
        preparedSampleRate = sampleRate;
        preparedBlockSize = samplesPerBlock;
        createVoices (sampleRate, samplesPerBlock);
    }

    scopeWriteIndex = 0;

    nodeBuffers.resize (effectCatalog.size());

    // Node buffers have two channels even when the output is mono. One that already has the right
    // shape is not reallocated.
    for (auto& buffer : nodeBuffers)
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != samplesPerBlock)
            buffer.setSize (2, samplesPerBlock);

    prepareEffectNodes (sampleRate, samplesPerBlock);

    for (auto& meter : levelMeters)
    {
        // Level changes ramp over half a second, 24000 steps at 48 kHz, starting from the -100 dB
        // that stands for silence.
        meter.reset (sampleRate, 0.5);
        meter.setCurrentAndTargetValue (-100.0f);
    }

    // The editor reads these copies rather than the smoothers, so they are put back to silence
    // too.
    for (auto& value : levelMeterValues)
        value = -100.0f;

    for (auto& smoother : rawParameters.smoothers)
        smoother.reset (sampleRate, 0.1);

    // Sync ratio and level of both layers jump to their present parameter values; otherwise the
    // first 0.1 s could glide from whatever the smoothers held before.
    for (int layer = 0; layer < 2; ++layer)
    {
        const auto& oscillator = rawParameters.oscillator[layer];
        rawParameters.smoothers[RawParameterTable::syncSmoother (layer)]
            .setCurrentAndTargetValue (oscillator[OscillatorRow::syncRatio]->load());
        rawParameters.smoothers[RawParameterTable::levelSmoother (layer)]
            .setCurrentAndTargetValue (oscillator[OscillatorRow::level]->load());
    }

    // Ring has a single smoother for both layers, hence its place outside the loop.
    rawParameters.smoothers[RawParameterTable::ringSmoother]
        .setCurrentAndTargetValue (rawParameters.global[GlobalRow::ring]->load());
}
