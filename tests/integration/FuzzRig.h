#pragma once

#include "LoadedPlugin.h"
#include "parameters/ParameterDescriptors.h"
#include "tests/helpers/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

/** What the fuzz tests of damaged state chunks and bank files share: a watchdog against hangs,
    the checks every render must pass, and the good state that must sound the same after any
    damaged input.
*/
namespace FuzzRig
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    //==============================================================================
    /** Empty when every sample is finite and within -1 .. 1, else where the first one is not. */
    inline std::string firstBadSample (const juce::AudioBuffer<float>& audio)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = audio.getSample (channel, i);

                if (! std::isfinite (x) || std::abs (x) > 1.0f)
                    return std::to_string (channel) + ":" + std::to_string (i) + " = " + std::to_string (x);
            }

        return {};
    }

    /** Empty when both renders hold the same bits, else where they first differ. */
    inline std::string firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return "different sizes";

        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (std::memcmp (a.getReadPointer (channel) + i, b.getReadPointer (channel) + i, sizeof (float)) != 0)
                    return std::to_string (channel) + ":" + std::to_string (i) + " " + std::to_string (a.getSample (channel, i))
                         + " vs " + std::to_string (b.getSample (channel, i));

        return {};
    }

    inline bool isSilent (const juce::AudioBuffer<float>& audio)
    {
        return audio.getMagnitude (0, audio.getNumSamples()) == 0.0f;
    }

    /** A note held from the start of the block on. */
    inline juce::MidiBuffer heldNote (int noteNumber)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.8f), 0);
        return midi;
    }

    /** The phrase every comparison renders: two notes over three blocks. */
    constexpr int phraseBlocks = 3;

    inline juce::MidiBuffer phrase()
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 0.9f), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.6f), 100);
        midi.addEvent (juce::MidiMessage::noteOff (1, 57), 400);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 700);
        return midi;
    }

    //==============================================================================
    /** The good state: the defaults with a brighter filter and a routing through the reverb and
        the delay beside the dry path, so that the comparisons hear the effect nodes too. Made
        once, in a fresh instance.
    */
    inline juce::MemoryBlock makeGoodState()
    {
        LoadedPlugin maker;
        EXPECT_TRUE (maker.isLoaded()) << maker.getLoadError();

        if (! maker.isLoaded())
            return {};

        maker.setValue (connectionSwitchId (EffectNode::in, EffectNode::reverb), 1.0f);
        maker.setValue (connectionSwitchId (EffectNode::reverb, EffectNode::delay), 1.0f);
        maker.setValue (connectionSwitchId (EffectNode::delay, EffectNode::out), 1.0f);
        maker.setValue (connectionGainId (EffectNode::delay, EffectNode::out), 0.7f);
        maker.prepare (sampleRate, blockSize, 2);
        maker.renderBlocks (1);
        return maker.saveState();
    }

    /** How an instance is brought back to the good state from anything: the state, a new
        start, one silent block that takes the settings in, and a new start again. A fresh
        instance treated so renders exactly what one that has been through damaged inputs does.
    */
    inline void restartInGoodState (LoadedPlugin& plugin, const juce::MemoryBlock& goodState)
    {
        plugin.restoreState (goodState);
        plugin.prepare (sampleRate, blockSize, 2);
        plugin.renderBlocks (1);
        plugin.prepare (sampleRate, blockSize, 2);
    }
}
