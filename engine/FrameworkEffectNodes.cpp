#include "VelunSynthAudioProcessor.h"

#include <cstring>

// "Reverb", "Delay", "Chorus" and "Phasor": the nodes built on the framework's effects.

namespace
{

    int syncDivisionIndex (float rawValue) noexcept
    {
        return juce::jlimit (0, (int) effectSyncDivisions.size() - 1, (int) rawValue);
    }
}

void _velunSynthAudioProcessor::processReverb() noexcept
{
    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::reverb);

    reverbSettings.roomSize = effectParameterValues[EffectParam::reverbRoomSize]->load();
    reverbSettings.damping  = effectParameterValues[EffectParam::reverbDamping]->load();
    reverbSettings.wetLevel = effectParameterValues[EffectParam::reverbWetLevel]->load();
    reverbSettings.dryLevel = effectParameterValues[EffectParam::reverbDryLevel]->load();
    reverbSettings.width    = effectParameterValues[EffectParam::reverbWidth]->load();
    reverb.setParameters (reverbSettings);

    reverb.processStereo (nodeBuffer.getWritePointer (0), nodeBuffer.getWritePointer (1), numSamples);
}

void _velunSynthAudioProcessor::processDelay() noexcept
{
    jassert (delayLine != nullptr);   // prepareToPlay first

    if (delayLine == nullptr)
        return;

    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::delay);

    // One division of a four-beat bar at the host tempo, or the free time in seconds.
    float targetSeconds = effectParameterValues[EffectParam::delayTime]->load();

    if (effectParameterValues[EffectParam::delaySync]->load() != 0.0f)
    {
        const auto index = syncDivisionIndex (effectParameterValues[EffectParam::delayTimeSync]->load());
        const auto division = effectSyncDivisions[(size_t) index];
        const auto syncedSeconds = (float) (division * 4.0 / (hostBpm / 60.0));

        // a tempo the host cannot mean must not leave the smoothed time stuck at NaN for good
        targetSeconds = (std::isfinite (syncedSeconds) && syncedSeconds >= 0.0f) ? syncedSeconds
                                                                                  : delayTimeSmoothed;
    }

    const auto feedback = effectParameterValues[EffectParam::delayFeedback]->load();
    const auto mix = effectParameterValues[EffectParam::delayDryWet]->load();
    const auto sampleRate = (float) getSampleRate();
    const auto maximumDelay = (float) delayLine->getMaximumDelayInSamples();
    auto& line = *delayLine;
    auto* left = nodeBuffer.getWritePointer (0);
    auto* right = nodeBuffer.getWritePointer (1);

    auto processSample = [&] (int i)
    {
        // limited here as the line would, without its debug assertion; a negative or NaN
        // time keeps the delay the line had
        if (delaySamples >= 0.0f)
            line.setDelay (juce::jmin (delaySamples, maximumDelay));

        // the input is scaled by the feedback too, so feedback 0 sends nothing in
        const auto x = left[i];
        line.pushSample (0, (x + delayFeedbackSample[0]) * feedback);
        const auto delayed = line.popSample (0);
        delayFeedbackSample[0] = delayed;
        left[i] = (1.0f - mix) * x + mix * delayed;

        if (numChannels > 1)
        {
            const auto y = right[i];
            line.pushSample (1, (y + delayFeedbackSample[1]) * feedback);
            const auto delayedRight = line.popSample (1);
            delayFeedbackSample[1] = delayedRight;
            right[i] = (1.0f - mix) * y + mix * delayedRight;
        }
    };

    int i = 0;

    // The smoothed time moves every sample until a step leaves it exactly where it was; from
    // then on every step would, so the rest of the block runs at that one time.
    for (; i < numSamples; ++i)
    {
        const auto previous = delayTimeSmoothed;
        delayTimeSmoothed = delayTimeSmoothed - (delayTimeSmoothed - targetSeconds) * 0.001f;
        delaySamples = delayTimeSmoothed * sampleRate;

        if (numChannels > 0)
            processSample (i);

        if (std::memcmp (&previous, &delayTimeSmoothed, sizeof (float)) == 0)
        {
            ++i;
            break;
        }
    }

    if (i < numSamples && numChannels > 0)
    {
        if (delaySamples >= 0.0f)
            line.setDelay (juce::jmin (delaySamples, maximumDelay));

        const auto dry = 1.0f - mix;

        // both channels side by side, while their line positions are together
        if (numChannels > 1 && line.channelsTogether())
        {
            const auto feedbackLanes = FloatLanes::broadcast (feedback);
            const auto dryLanes = FloatLanes::broadcast (dry), mixLanes = FloatLanes::broadcast (mix);
            auto fed = FloatLanes::loadPair (delayFeedbackSample);

            for (; i < numSamples; ++i)
            {
                const auto x = FloatLanes::of (left[i], right[i], 0.0f, 0.0f);
                fed = line.pushAndPopBoth ((x + fed) * feedbackLanes);
                const auto mixed = dryLanes * x + mixLanes * fed;
                left[i] = mixed.lane0();
                right[i] = mixed.lane1();
            }

            fed.storePair (delayFeedbackSample);
        }

        for (; i < numSamples; ++i)
        {
            const auto x = left[i];
            line.pushSample (0, (x + delayFeedbackSample[0]) * feedback);
            const auto delayed = line.popSample (0);
            delayFeedbackSample[0] = delayed;
            left[i] = dry * x + mix * delayed;

            if (numChannels > 1)
            {
                const auto y = right[i];
                line.pushSample (1, (y + delayFeedbackSample[1]) * feedback);
                const auto delayedRight = line.popSample (1);
                delayFeedbackSample[1] = delayedRight;
                right[i] = dry * y + mix * delayedRight;
            }
        }
    }
}

void _velunSynthAudioProcessor::processChorus() noexcept
{
    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::chorus);

    chorus.setRate (effectParameterValues[EffectParam::chorusRate]->load());
    chorus.setDepth (effectParameterValues[EffectParam::chorusDepth]->load());

    // the centre delay moves one step per block
    chorusCentreDelay.setTargetValue (effectParameterValues[EffectParam::chorusDelay]->load());
    chorus.setCentreDelay (chorusCentreDelay.getNextValue());

    chorus.setFeedback (effectParameterValues[EffectParam::chorusFeedback]->load());
    chorus.setMix (effectParameterValues[EffectParam::chorusMix]->load());

    // both channels always run, whatever the bus carries
    chorus.process (nodeBuffer.getWritePointer (0), nodeBuffer.getWritePointer (1), numSamples);
}

void _velunSynthAudioProcessor::processPhaser() noexcept
{
    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::phaser);

    phaser.setRate (effectParameterValues[EffectParam::phaserRate]->load());
    phaser.setDepth (effectParameterValues[EffectParam::phaserDepth]->load());
    // the mix parameter runs -1 .. 1, the phaser's mix 0 .. 1
    phaser.setMix ((effectParameterValues[EffectParam::phaserMix]->load() + 1.0f) * 0.5f);
    phaser.setFeedback (effectParameterValues[EffectParam::phaserFeedback]->load());
    phaser.setCentreFrequency (effectParameterValues[EffectParam::phaserDecay]->load());

    // both channels always run, whatever the bus carries
    phaser.process (nodeBuffer.getWritePointer (0), nodeBuffer.getWritePointer (1), numSamples);
}
