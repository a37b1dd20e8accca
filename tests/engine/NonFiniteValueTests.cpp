#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    /** The parameters whose NaN used to reach every output sample. */
    const char* const nanSensitiveIds[]
    {
        "q", "q2", "sustainEnvAmp", "sustainEnvAmp2", "envGainEnvAmp", "envGainEnvAmp2",
        "envVelEnvAmp", "envVelEnvAmp2", "lfodept", "_2lfodept", "ring", "volumeosc1",
        "volumeosc2", "volumegen", "EFFECTDRYWET", "PAREFFECTCONNVOL0-11",
    };

    constexpr int blockSize = 256;
    constexpr double sampleRate = 44100.0;

    enum class Route { chunk, host };

    /** One instance playing notes and programs, recording everything it renders. */
    struct PlayingInstance
    {
        PlayingInstance()
        {
            processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        /** Renders blocks with a note starting in the first one; returns every sample. */
        std::vector<float> play (int noteNumber, int numBlocks)
        {
            std::vector<float> samples;
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 0.9f), 0);

            for (int b = 0; b < numBlocks; ++b)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                buffer.clear();
                processor.processBlock (buffer, midi);
                midi.clear();

                for (int channel = 0; channel < 2; ++channel)
                    samples.insert (samples.end(), buffer.getReadPointer (channel),
                                    buffer.getReadPointer (channel) + blockSize);
            }

            return samples;
        }

        /** Restores the instance's own state with one parameter's value replaced by `text`,
            or unchanged if id is empty.
        */
        void restoreOwnStateWith (const juce::String& id, const juce::String& text)
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
            ASSERT_NE (xml, nullptr);

            if (id.isNotEmpty())
            {
                auto* row = xml->getChildByAttribute ("id", id);
                ASSERT_NE (row, nullptr) << id;
                row->setAttribute ("value", text);
            }

            juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }

        _velunSynthAudioProcessor processor;
    };

    /** What an instance renders while a parameter may be non-finite, and after the next program. */
    struct Rendering
    {
        std::vector<float> whileBad, afterGoodProgram;
    };

    /** Plays a program, sets `id` to `badValue` through `route` (nothing if id is empty),
        plays on, then loads another program and plays it.
    */
    Rendering renderAround (const juce::String& id, float badValue, Route route)
    {
        PlayingInstance instance;
        instance.processor.setCurrentProgram (2);
        instance.play (60, 4);

        if (route == Route::chunk)
            instance.restoreOwnStateWith (id, id.isEmpty() ? juce::String() : juce::String (badValue));
        else if (id.isNotEmpty())
            instance.processor.valueTreeState.getParameter (id)->setValueNotifyingHost (badValue);

        Rendering result;
        result.whileBad = instance.play (64, 8);
        instance.processor.setCurrentProgram (1);
        result.afterGoodProgram = instance.play (67, 8);
        return result;
    }

    bool allFiniteAndInRange (const std::vector<float>& samples)
    {
        return std::all_of (samples.begin(), samples.end(),
                            [] (float x) { return std::isfinite (x) && std::abs (x) <= 1.0f; });
    }

    bool hasSound (const std::vector<float>& samples)
    {
        return std::any_of (samples.begin(), samples.end(), [] (float x) { return std::abs (x) > 1.0e-3f; });
    }
}

//==============================================================================
TEST (NonFiniteValues, ANonFiniteParameterValueKeepsTheLastFiniteOneThroughAChunkOrTheHost)
{
    const float badValues[] { std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (auto route : { Route::chunk, Route::host })
    {
        // the same sequence with nothing bad in it
        const auto control = renderAround ({}, 0.0f, route);
        ASSERT_TRUE (hasSound (control.whileBad));
        ASSERT_TRUE (hasSound (control.afterGoodProgram));

        for (auto* id : nanSensitiveIds)
        {
            for (auto bad : badValues)
            {
                SCOPED_TRACE (juce::String (route == Route::chunk ? "chunk " : "host ") + id + " = " + juce::String (bad));
                const auto rendering = renderAround (id, bad, route);
                EXPECT_TRUE (allFiniteAndInRange (rendering.whileBad));
                EXPECT_TRUE (allFiniteAndInRange (rendering.afterGoodProgram));

                // A host's normalised infinity is limited to the end of the range like any
                // other out-of-range value; every other non-finite value is not taken at all.
                if (route == Route::host && std::isinf (bad))
                    continue;

                EXPECT_TRUE (rendering.whileBad == control.whileBad);
                EXPECT_TRUE (rendering.afterGoodProgram == control.afterGoodProgram);
            }
        }
    }
}

TEST (NonFiniteValues, EveryFloatParameterRefusesNaNAndStillSnapsFiniteValuesAsBefore)
{
    _velunSynthAudioProcessor processor;
    int numFloats = 0;

    for (auto* parameter : processor.getParameters())
    {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);

        if (floatParameter == nullptr)
            continue;

        ++numFloats;
        const auto id = floatParameter->getParameterID();
        SCOPED_TRACE (id);
        auto& raw = *processor.valueTreeState.getRawParameterValue (id);

        // a plain range with the parameter's ends, interval and skew snaps as before
        juce::NormalisableRange<float> plain (floatParameter->range.start, floatParameter->range.end,
                                              floatParameter->range.interval, floatParameter->range.skew,
                                              floatParameter->range.symmetricSkew);

        for (auto proportion : { 0.0f, 0.1234f, 0.37f, 0.5f, 0.999f, 1.0f })
        {
            floatParameter->setValueNotifyingHost (proportion);
            EXPECT_EQ (floatParameter->get(), plain.snapToLegalValue (plain.convertFrom0to1 (proportion)));
        }

        floatParameter->setValueNotifyingHost (0.37f);
        const auto value = floatParameter->get();
        const auto rawValue = raw.load();

        floatParameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ (floatParameter->get(), value);
        EXPECT_EQ (raw.load(), rawValue);
    }

    EXPECT_GT (numFloats, 100);
}
