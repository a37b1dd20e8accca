#include "VelunSynthAudioProcessor.h"

_velunSynthAudioProcessor::NodeBlock _velunSynthAudioProcessor::beginNode (int node) noexcept
{
    auto& buffer = nodeBuffers[(size_t) node];
    jassert (currentBlockLength <= buffer.getNumSamples());   // block longer than prepared

    return { buffer,
             juce::jlimit (0, buffer.getNumSamples(), currentBlockLength),
             juce::jlimit (0, 2, numChannelsInUse) };
}

// The effect nodes' share of prepareToPlay. Everything the node process functions touch is
// sized here, so processing never allocates.
void _velunSynthAudioProcessor::prepareEffectNodes (double sampleRate, int samplesPerBlock)
{
    jassert (sampleRate > 0.0 && samplesPerBlock > 0);   // the host must give a real rate and size

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), 2 };
    const auto wholeRate = (int) sampleRate;

    reverb.setSampleRate (sampleRate);

    combDelay.reset (sampleRate, 0.5);
    combDelay.setCurrentAndTargetValue (combDelay.getTargetValue());

    // A fresh line: five seconds is the longest synced delay the node can hold.
    delayLine = std::make_unique<EffectDelayLine> ((int) (sampleRate * 5.0));

    delayTimeSmoothed = 0.0f;
    delaySamples = 0.0f;
    delayFeedbackSample[0] = delayFeedbackSample[1] = 0.0f;

    chorus.prepare (spec);
    chorus.reset();
    phaser.prepare (spec);
    phaser.reset();

    distortionShaper = std::make_unique<DistortionShaper>();
    pitchShiftState = std::make_unique<PitchShiftState> ((float) sampleRate);
    pitchSampleRate = sampleRate;

    // resized, not cleared: at an unchanged rate the rings keep what they held
    for (auto& ring : pitchBuffers)
        ring.resize ((size_t) wholeRate, 0.0f);

    for (auto& ring : combBuffers)
        ring.resize ((size_t) wholeRate, 0.0f);

    pitchLength = combLength = wholeRate;
    pitchWriteIndex = combWriteIndex = 0;

    for (auto* smoother : { &distortionDrive, &distortionThreshold, &distortionCutoff })
    {
        smoother->reset (sampleRate, 0.01);
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
    }

    for (auto* lfo : { &tremoloLfo, &vibratoLfo, &combFilterLfo })
        lfo->prepare (spec);

    chorusCentreDelay.reset (sampleRate, 0.01);
    chorusCentreDelay.setCurrentAndTargetValue (chorusCentreDelay.getTargetValue());

    vibratoLength = wholeRate * 5;

    for (auto& ring : vibratoBuffers)
        ring.assign ((size_t) vibratoLength, 0.0f);

    vibratoWriteIndex = 0;
}
