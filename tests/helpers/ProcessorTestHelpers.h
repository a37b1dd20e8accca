#pragma once

#include "engine/VelunSynthAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace TestHelpers
{
    /** Sets a parameter by id to a real (denormalised) value, as a host would. */
    inline void setParameter (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                              const juce::String& id, float realValue)
    {
        juce::ignoreUnused (processor);
        auto* parameter = state.getParameter (id);
        jassert (parameter != nullptr);   // unknown parameter id
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    inline void setParameter (_velunSynthAudioProcessor& processor, const juce::String& id, float realValue)
    {
        setParameter (processor, processor.valueTreeState, id, realValue);
    }

    inline float getParameter (_velunSynthAudioProcessor& processor, const juce::String& id)
    {
        return processor.valueTreeState.getRawParameterValue (id)->load();
    }

    /** Switches every connection off, so a test can build its own routing. */
    inline void clearRouting (_velunSynthAudioProcessor& processor)
    {
        for (int i = 0; i < numEffectNodes; ++i)
            for (int j = 0; j < numEffectNodes; ++j)
                setParameter (processor, connectionSwitchId (i, j), 0.0f);
    }

    inline void connect (_velunSynthAudioProcessor& processor, int source, int destination, float gain)
    {
        setParameter (processor, connectionSwitchId (source, destination), 1.0f);
        setParameter (processor, connectionGainId (source, destination), gain);
    }

    /** A play head that reports a fixed tempo, or none. */
    struct FixedTempoPlayHead  : public juce::AudioPlayHead
    {
        explicit FixedTempoPlayHead (std::optional<double> newBpm) : bpm (newBpm) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;

            if (bpm.has_value())
                info.setBpm (*bpm);

            return info;
        }

        std::optional<double> bpm;
    };
}
