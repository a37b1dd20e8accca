#include "VelunSynthAudioProcessor.h"
#include "SynthVoice.h"
#include "../parameters/FiniteParameterValues.h"
#include "../presets/BankFiles.h"

#include <cmath>

//==============================================================================
const std::vector<EffectNodeInfo> effectCatalog
{
    {  0, "In",         &_velunSynthAudioProcessor::processInNode,     0xFFF5F5DC },
    {  1, "Reverb",     &_velunSynthAudioProcessor::processReverb,     0xFF91B2C7 },
    {  2, "Delay",      &_velunSynthAudioProcessor::processDelay,      0xFF9E91C7 },
    {  3, "Chorus",     &_velunSynthAudioProcessor::processChorus,     0xFFC791C2 },
    {  4, "Phasor",     &_velunSynthAudioProcessor::processPhaser,     0xFFC79193 },
    {  5, "Distortion", &_velunSynthAudioProcessor::processDistortion, 0xFFC7BD91 },
    {  6, "Decimator",  &_velunSynthAudioProcessor::processDecimator,  0xFFA3C791 },
    {  7, "Vibrato",    &_velunSynthAudioProcessor::processVibrato,    0xFF91C7AD },
    {  8, "Tremola",    &_velunSynthAudioProcessor::processTremolo,    0xFFFDE0D9 },
    {  9, "PitchShift", &_velunSynthAudioProcessor::processPitchShift, 0xFFCAEFD1 },
    { 10, "CombFilter", &_velunSynthAudioProcessor::processCombFilter, 0xFFFCFFE9 },
    { 11, "Out",        &_velunSynthAudioProcessor::processOutNode,    0xFFF5F5DC },
};

//==============================================================================
namespace
{
    enum class EffectClass { floating, frequency, integer, choice, toggle };

    /** One effect parameter in host order: its code, class, range and default. */
    struct EffectParameterRow
    {
        int code;
        EffectClass type;
        float minValue, maxValue, defaultValue;
        const juce::StringArray* choices;
    };

    using EP = EffectClass;

    const EffectParameterRow effectParameterRows[]
    {
        { EffectParam::chorusRate,            EP::floating,  0.0f,    30.0f,    0.5f,   nullptr },
        { EffectParam::chorusDepth,           EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::chorusDelay,           EP::floating,  1.0f,    50.0f,    1.0f,   nullptr },
        { EffectParam::chorusFeedback,        EP::floating,  -0.99f,  0.99f,    0.6f,   nullptr },
        { EffectParam::chorusMix,             EP::floating,  0.0f,    1.0f,     1.0f,   nullptr },
        { EffectParam::reverbRoomSize,        EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::reverbDamping,         EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::reverbWetLevel,        EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::reverbDryLevel,        EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::reverbWidth,           EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::reverbInst,            EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::delayDryWet,           EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::delayTime,             EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::delayTimeSync,         EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::delayFeedback,         EP::floating,  0.0f,    1.0f,     0.4f,   nullptr },
        { EffectParam::delaySync,             EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::phaserDepth,           EP::floating,  0.0f,    0.99f,    0.65f,  nullptr },
        { EffectParam::phaserFeedback,        EP::floating,  -0.99f,  0.99f,    0.75f,  nullptr },
        { EffectParam::phaserMix,             EP::floating,  -1.0f,   1.0f,     1.0f,   nullptr },
        { EffectParam::phaserDecay,           EP::floating,  0.0f,    100.0f,   90.0f,  nullptr },
        { EffectParam::phaserRate,            EP::floating,  0.0f,    5.0f,     1.0f,   nullptr },
        { EffectParam::distMode,              EP::choice,    0.0f,    0.0f,     1.0f,   &distortionModeNames },
        { EffectParam::distDrive,             EP::floating,  1.0f,    100.0f,   15.0f,  nullptr },
        { EffectParam::distMix,               EP::floating,  -1.0f,   1.0f,     1.0f,   nullptr },
        { EffectParam::distThreshold,         EP::floating,  0.02f,   1.0f,     1.0f,   nullptr },
        { EffectParam::distCutoff,            EP::frequency, 100.0f,  20000.0f, 20000.0f, nullptr },
        { EffectParam::pitchValue,            EP::floating,  -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalSet,       EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalOctave,    EP::integer,   -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::pitchMusicalFine,      EP::integer,   -12.0f,  12.0f,    0.0f,   nullptr },
        { EffectParam::rateDecimator,         EP::floating,  1.0f,    30.0f,    10.0f,  nullptr },
        { EffectParam::bitDecimator,          EP::integer,   1.0f,    16.0f,    16.0f,  nullptr },
        { EffectParam::cutoffDecimator,       EP::frequency, 100.0f,  20000.0f, 20000.0f, nullptr },
        { EffectParam::combFilterDelay,       EP::floating,  0.0f,    10.0f,    5.0f,   nullptr },
        { EffectParam::combFilterLfoWave,     EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::combFilterLfoFreq,     EP::floating,  0.0f,    50.0f,    2.0f,   nullptr },
        { EffectParam::combFilterDepth,       EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::combFilterSync,        EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::combFilterLfoFreqSync, EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::repeaterDivide,        EP::integer,   1.0f,    64.0f,    1.0f,   nullptr },
        { EffectParam::pitchSlideValue,       EP::floating,  -3.0f,   3.0f,     0.0f,   nullptr },
        { EffectParam::lfoFreq,               EP::floating,  0.0f,    10.0f,    1.0f,   nullptr },
        { EffectParam::lfoDepth,              EP::floating,  0.0f,    10.0f,    0.01f,  nullptr },
        { EffectParam::lfoWaveType,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::lfoSync,               EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::lfoSyncFreq,           EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::repeatFadeOut,         EP::floating,  0.0f,    10.0f,    0.01f,  nullptr },
        { EffectParam::filterApplyEffect,     EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::tremoloWave,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::tremoloFreq,           EP::floating,  0.0f,    50.0f,    2.0f,   nullptr },
        { EffectParam::tremoloDepth,          EP::floating,  0.0f,    1.0f,     0.5f,   nullptr },
        { EffectParam::tremoloSync,           EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::tremoloFreqSync,       EP::choice,    0.0f,    0.0f,     3.0f,   &syncDivisionNames },
        { EffectParam::ringLfoWave,           EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::ringLfoFreq,           EP::floating,  0.0f,    10000.0f, 0.01f,  nullptr },
        { EffectParam::ringDepth,             EP::floating,  0.0f,    1.0f,     0.3f,   nullptr },
        { EffectParam::ringMusicalSet,        EP::toggle,    0.0f,    1.0f,     0.0f,   nullptr },
        { EffectParam::ringMusicalNote,       EP::choice,    0.0f,    0.0f,     0.0f,   &noteNames },
        { EffectParam::ringMusicalOctave,     EP::integer,   2.0f,    9.0f,     1.0f,   nullptr },
        { EffectParam::ringMusicalFine,       EP::floating,  -100.0f, 100.0f,   0.0f,   nullptr },
        { EffectParam::vibratoLfoWave,        EP::choice,    0.0f,    0.0f,     0.0f,   &lfoShapeCodes },
        { EffectParam::vibratoInterpolation,  EP::choice,    0.0f,    0.0f,     0.0f,   &interpolationModeNames },
        { EffectParam::vibratoLfoFreq,        EP::floating,  0.0f,    40.0f,    2.0f,   nullptr },
        { EffectParam::vibratoWidth,          EP::floating,  0.0f,    1.0f,     0.1f,   nullptr },
        { EffectParam::effectDryWet,          EP::floating,  0.0f,    1.0f,     1.0f,   nullptr },
    };

    static_assert (std::size (effectParameterRows) == EffectParam::numEffectParameters);

    juce::ParameterID makeId (const juce::String& id)  { return { id, 1 }; }

    std::unique_ptr<juce::RangedAudioParameter> makeEffectParameter (const EffectParameterRow& row)
    {
        const auto id = effectParameterIds[row.code];

        switch (row.type)
        {
            case EP::floating:
                return std::make_unique<juce::AudioParameterFloat> (makeId (id), id, row.minValue, row.maxValue,
                                                                    row.defaultValue);
            case EP::frequency:
                return std::make_unique<juce::AudioParameterFloat> (makeId (id), id,
                                                                    makeFrequencyRange (row.minValue, row.maxValue, 1.0f),
                                                                    row.defaultValue);
            case EP::integer:
                return std::make_unique<juce::AudioParameterInt> (makeId (id), id, (int) row.minValue,
                                                                  (int) row.maxValue, (int) row.defaultValue);
            case EP::choice:
                return std::make_unique<juce::AudioParameterChoice> (makeId (id), id, *row.choices,
                                                                     (int) row.defaultValue);
            case EP::toggle:
                break;
        }

        return std::make_unique<juce::AudioParameterBool> (makeId (id), id, row.defaultValue != 0.0f);
    }

    int defaultNodeX (int node) noexcept
    {
        if (node == 0)  return 100;
        if (node == numEffectNodes - 1)  return 950;
        return 80 * node + 20;
    }

    int defaultNodeY (int node) noexcept
    {
        if (node == 0 || node == numEffectNodes - 1)  return 50;
        return (node % 2 != 0) ? 250 : 200;
    }
}

//==============================================================================
_velunSynthAudioProcessor::_velunSynthAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, &undoManager),
      rawParameters (valueTreeState)
{
    scopeRingBuffer.clear();
    scopeSnapshot.clear();

    createEffectParameters();
    createRoutingParameters();
    rawParameters.createParameters();
    keepParameterValuesFinite (*this);

    valueTreeState.state = juce::ValueTree (juce::Identifier ("DorvSynth"));

    synth.clearSounds();
    synth.addSound (new SynthSound());

    currentProgram = 0;

    const auto numNodes = effectCatalog.size();
    activeConnections.assign (numNodes, std::vector<int> (numNodes, 0));
    nodeInputCounts.assign (numNodes, NodeInputCount {});

    for (auto& node : effectCatalog)
        nodeProcessors.push_back (node.process);

    semitoneRatio = std::pow (2.0, 1.0 / 12.0);

    routingChanged = true;

    selectPresetBank (*this, "Factory");
}

_velunSynthAudioProcessor::~_velunSynthAudioProcessor() = default;

void _velunSynthAudioProcessor::createEffectParameters()
{
    for (auto& row : effectParameterRows)
    {
        const auto id = effectParameterIds[row.code];
        valueTreeState.createAndAddParameter (makeEffectParameter (row));
        effectParameterValues[row.code] = valueTreeState.getRawParameterValue (id);
    }
}

void _velunSynthAudioProcessor::createRoutingParameters()
{
    for (int source = 0; source < numEffectNodes; ++source)
    {
        for (int destination = 0; destination < numEffectNodes; ++destination)
        {
            const auto index = (size_t) (source * numEffectNodes + destination);
            const auto gainId = connectionGainId (source, destination);
            const auto switchId = connectionSwitchId (source, destination);
            const bool isDefaultConnection = source == 0 && destination == numEffectNodes - 1;

            valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterFloat> (makeId (gainId), gainId,
                                                                                               0.01f, 1.0f, 0.95f));
            connectionGainPointers[index] = valueTreeState.getRawParameterValue (gainId);

            valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (switchId), switchId,
                                                                                             0, 1, isDefaultConnection ? 1 : 0));
            connectionSwitchPointers[index] = valueTreeState.getRawParameterValue (switchId);
        }
    }

    for (int node = 0; node < numEffectNodes; ++node)
    {
        const auto xId = nodeXId (node);
        const auto yId = nodeYId (node);

        valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (xId), xId, 0, 10000,
                                                                                         defaultNodeX (node)));
        nodeXPointers[node] = valueTreeState.getRawParameterValue (xId);

        valueTreeState.createAndAddParameter (std::make_unique<juce::AudioParameterInt> (makeId (yId), yId, 0, 10000,
                                                                                         defaultNodeY (node)));
        nodeYPointers[node] = valueTreeState.getRawParameterValue (yId);
    }
}

//==============================================================================
const juce::String _velunSynthAudioProcessor::getName() const   { return "VelunSynthV-3-1"; }
double _velunSynthAudioProcessor::getTailLengthSeconds() const  { return 0.0; }
bool _velunSynthAudioProcessor::acceptsMidi() const             { return true; }
bool _velunSynthAudioProcessor::producesMidi() const            { return true; }
bool _velunSynthAudioProcessor::isMidiEffect() const            { return false; }
bool _velunSynthAudioProcessor::hasEditor() const               { return true; }

bool _velunSynthAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void _velunSynthAudioProcessor::releaseResources() {}

//==============================================================================
void _velunSynthAudioProcessor::createVoices (double sampleRate, int samplesPerBlock)
{
    synth.clearVoices();

    // Exactly 1.0 means monophonic; anything else, NaN included, gives the full six.
    const bool isMono = rawParameters.mono->load() == 1.0f;
    const int numVoices = isMono ? 1 : 6;

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SynthVoice (&waveTables, &rawParameters, i));

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<SynthVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate, samplesPerBlock);
}

void _velunSynthAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    createVoices (sampleRate, samplesPerBlock);

    scopeWriteIndex = 0;

    nodeBuffers.resize (effectCatalog.size());

    for (auto& buffer : nodeBuffers)
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != samplesPerBlock)
            buffer.setSize (2, samplesPerBlock);

    prepareEffectNodes (sampleRate, samplesPerBlock);

    for (auto& meter : levelMeters)
    {
        meter.reset (sampleRate, 0.5);
        meter.setCurrentAndTargetValue (-100.0f);
    }

    for (auto& value : levelMeterValues)
        value = -100.0f;

    const float presentValues[5] { rawParameters.oscillator[0][4]->load(), rawParameters.oscillator[1][4]->load(),
                                   rawParameters.oscillator[0][0]->load(), rawParameters.oscillator[1][0]->load(),
                                   rawParameters.global[0]->load() };

    for (int i = 0; i < 5; ++i)
    {
        rawParameters.smoothers[i].reset (sampleRate, 0.1);
        rawParameters.smoothers[i].setCurrentAndTargetValue (presentValues[i]);
    }
}
