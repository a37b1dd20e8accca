#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

TEST (ParameterModelTests, EveryIdentifierIsDistinctAndTheSetHas478)
{
    _velunSynthAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    std::set<juce::String> ids;

    for (auto* parameter : parameters)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            ids.insert (withId->getParameterID());

    EXPECT_EQ (parameters.size(), 478);
    EXPECT_EQ (ids.size(), (size_t) 478);
}

TEST (ParameterModelTests, RawTableHoldsPointersGroupedByLayerAndSection)
{
    _velunSynthAudioProcessor processor;
    const auto& raw = processor.rawParameters;
    auto& state = processor.valueTreeState;

    for (int layer = 0; layer < 2; ++layer)
    {
        EXPECT_EQ (raw.oscillator[layer].size(), 5u);
        EXPECT_EQ (raw.ampEnvelope[layer].size(), 6u);
        EXPECT_EQ (raw.filterEnvelope[layer].size(), 6u);
        EXPECT_EQ (raw.filter[layer].size(), 3u);
        EXPECT_EQ (raw.lfoSync[layer].size(), 4u);
    }

    for (auto& lfo : raw.lfo)
        EXPECT_EQ (lfo.size(), 4u);

    EXPECT_EQ (raw.delay.size(), 5u);
    EXPECT_EQ (raw.global.size(), 5u);

    // Spot checks that each pointer is the right parameter's value.
    struct Case { std::atomic<float>* pointer; const char* id; };
    const Case cases[] {
        { raw.oscillator[1][4], "oscsync2" },      { raw.ampEnvelope[0][5], "envVelEnvAmp" },
        { raw.filterEnvelope[1][1], "decayEnnvFilter2" }, { raw.filter[0][2], "ftype" },
        { raw.lfo[6][1], "_2lforate3sync" },       { raw.lfo[3][3], "lfotypr4" },
        { raw.lfoSync[1][2], "_2lfosync3" },       { raw.delay[4], "delaysync" },
        { raw.global[2], "wvefront" },             { raw.global[4], "volumegen" },
        { raw.mono, "syhthMono" },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.pointer, state.getRawParameterValue (c.id)) << c.id;

    EXPECT_EQ (raw.tempoRate, 0.5f);
    EXPECT_EQ (raw.smoothedRing, 0.0f);
    EXPECT_EQ (raw.smoothedSync[0], 0.0f);
    EXPECT_EQ (raw.smoothedLevel[1], 0.0f);
}

TEST (ParameterModelTests, FrequencyRangeHasGeometricMeanAtHalfTravel)
{
    const auto range = makeFrequencyRange (100.0f, 20000.0f, 1.0f);

    EXPECT_NEAR (range.skew, 0.2550697f, 1.0e-6f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1414.2f, 0.1f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 100.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
}

TEST (ParameterModelTests, ClassNumberOutsideTheThreeCreatesNothing)
{
    _velunSynthAudioProcessor processor;
    const ParameterDescriptor row { "notAParameter", "X", 0.0, 1.0, 0.5, 0.0f, nullptr };

    EXPECT_EQ (processor.rawParameters.createParameter (row, 3), nullptr);
    EXPECT_EQ (processor.rawParameters.createParameter (row, -1), nullptr);
    EXPECT_EQ (processor.valueTreeState.getParameter ("notAParameter"), nullptr);
    EXPECT_EQ (processor.getParameters().size(), 478);
}

TEST (ParameterModelTests, RoutingIdentifiersFollowTheDecimalRule)
{
    EXPECT_EQ (connectionSwitchId (1, 11), "EFFECTCONN1-11");
    EXPECT_EQ (connectionGainId (0, 11), "PAREFFECTCONNVOL0-11");
    EXPECT_EQ (connectionSwitchId (11, 10), "EFFECTCONN11-10");
    EXPECT_EQ (nodeXId (0), "XCOORD0");
    EXPECT_EQ (nodeYId (11), "YCOORD11");
}
