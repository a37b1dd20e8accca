/*
 * Checks the plug-in's parameter set from two sides: as a newly built processor registers it, and
 * as the descriptor tables declare it. The processor tests look at the count, the identifiers and
 * the table of raw value pointers, which must agree with the value tree state. The table tests
 * read the rows directly, without a processor, and compare their range values, units and kinds.
 * The tests share no state, since those that need a processor build their own. Many expectations
 * depend on row positions, so reordering a table means changing them here as well.
 */
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <set>

// The set drops duplicates and the cast skips a parameter without an identifier. Two parameters
// sharing one identifier would give 478 parameters but only 477 ids, so both counts are needed.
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

// First the size of each group, then which parameter sits at chosen positions. The first index is
// the layer for the oscillator, envelope, filter and lfoSync groups, while lfo is one run over
// both layers: lfo[6] is the third LFO of the second layer, 4 + 2.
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

    // The descriptor tables have five rows for an LFO but its entry here has four. The sync switch
    // is kept in lfoSync, by layer and number within the layer.
    for (auto& lfo : raw.lfo)
        EXPECT_EQ (lfo.size(), 4u);

    EXPECT_EQ (raw.delay.size(), 5u);
    EXPECT_EQ (raw.global.size(), 5u);

    // Spot checks that each pointer is the right parameter's value.
    struct Case { std::atomic<float>* pointer; const char* id; };
    // The identifiers must match the registered text letter for letter. getRawParameterValue
    // returns null for one it does not know, so tidying a spelling such as "syhthMono" here would
    // break the comparison.
    const Case cases[] {
        { raw.oscillator[1][4], "oscsync2" },      { raw.ampEnvelope[0][5], "envVelEnvAmp" },
        { raw.filterEnvelope[1][1], "decayEnnvFilter2" }, { raw.filter[0][2], "ftype" },
        { raw.lfo[6][1], "_2lforate3sync" },       { raw.lfo[3][3], "lfotypr4" },
        { raw.lfoSync[1][2], "_2lfosync3" },       { raw.delay[4], "delaysync" },
        { raw.global[2], "wvefront" },             { raw.global[4], "volumegen" },
        { raw.mono, "syhthMono" },
    };

    // Addresses are compared, not values, because two different parameters may well hold the same
    // value.
    for (auto& c : cases)
        EXPECT_EQ (c.pointer, state.getRawParameterValue (c.id)) << c.id;

    // These are starting values, checked before the processor has been prepared or has played a
    // block.
    EXPECT_EQ (raw.tempoRate, 0.5f);
    EXPECT_EQ (raw.smoothedRing, 0.0f);
    EXPECT_EQ (raw.smoothedSync[0], 0.0f);
    EXPECT_EQ (raw.smoothedLevel[1], 0.0f);
}

// The geometric mean of the ends is sqrt (100 * 20000) = 1414.2. For that to lie at half travel
// the skew must be log (0.5) / log ((1414.2 - 100) / 19900), which is about 0.25507.
TEST (ParameterModelTests, FrequencyRangeHasGeometricMeanAtHalfTravel)
{
    const auto range = makeFrequencyRange (100.0f, 20000.0f, 1.0f);

    EXPECT_NEAR (range.skew, 0.2550697f, 1.0e-6f);
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), 1414.2f, 0.1f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 100.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20000.0f);
}

// Tries the numbers just outside 0, 1 and 2 on both sides. The row itself is an ordinary one, so
// the refusal has to come from the second argument.
TEST (ParameterModelTests, ClassNumberOutsideTheThreeCreatesNothing)
{
    _velunSynthAudioProcessor processor;
    const ParameterDescriptor row { "notAParameter", "X", 0.0, 1.0, 0.5, 0.0f, nullptr };

    EXPECT_EQ (processor.rawParameters.createParameter (row, 3), nullptr);
    EXPECT_EQ (processor.rawParameters.createParameter (row, -1), nullptr);
    // A null return alone would not show that nothing was registered, so the lookup and the count
    // are checked too.
    EXPECT_EQ (processor.valueTreeState.getParameter ("notAParameter"), nullptr);
    EXPECT_EQ (processor.getParameters().size(), 478);
}

// Numbers are written in plain decimal without padding. The hyphen keeps pairs apart: without it,
// 1 to 11 and 11 to 1 would both end in 111.
TEST (ParameterModelTests, RoutingIdentifiersFollowTheDecimalRule)
{
    EXPECT_EQ (connectionSwitchId (1, 11), "EFFECTCONN1-11");
    EXPECT_EQ (connectionGainId (0, 11), "PAREFFECTCONNVOL0-11");
    EXPECT_EQ (connectionSwitchId (11, 10), "EFFECTCONN11-10");
    EXPECT_EQ (nodeXId (0), "XCOORD0");
    EXPECT_EQ (nodeYId (11), "YCOORD11");
}

TEST (ParameterModelTests, RangeValuesAreSinglePrecisionConstantsExceptTheThreeDoubles)
{
    // Only the cutoff defaults, the fold-threshold maximum and the glide default are written as
    // doubles; every other range value is the float nearest its decimal, held in a double.
    auto isDoubleConstant = [] (const juce::String& id, int field)
    {
        // The field numbers follow the values array below: 0 is the minimum, 1 the maximum and 2
        // the default.
        return ((id == "cutoff" || id == "cutoff2") && field == 2)
            || (id == "wvefront" && field == 1)
            || (id == "gliss" && field == 2);
    };

    int rows = 0;
    int doubles = 0;

    forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
    {
        for (const auto& row : table)
        {
            ++rows;
            const double values[] { row.minValue, row.maxValue, row.defaultValue };

            for (int field = 0; field < 3; ++field)
            {
                const auto v = values[field];
                // A value that began as a float survives the trip to float and back. The double
                // 0.99 does not: it returns as about 0.9900000095. Values such as 0.5 or 1.0 are
                // exact in both types and count as floats here.
                const bool roundTripsThroughFloat = (double) (float) v == v;

                if (isDoubleConstant (row.id, field))
                {
                    ++doubles;
                    EXPECT_FALSE (roundTripsThroughFloat) << row.id << " field " << field;
                }
                else
                {
                    EXPECT_TRUE (roundTripsThroughFloat) << row.id << " field " << field;
                }
            }
        }
    });

    EXPECT_EQ (rows, 100);
    // One each for cutoff, cutoff2, wvefront and gliss. The count fails if one of these rows
    // disappears, which the checks inside the loop could not notice.
    EXPECT_EQ (doubles, 4);
    EXPECT_EQ (filterParameters[0][0].defaultValue, 0.99);
    EXPECT_EQ (filterParameters[1][0].defaultValue, 0.99);
    EXPECT_EQ (globalParameters[2].maxValue, 0.99);
    EXPECT_EQ (globalParameters[3].defaultValue, 0.1);
    EXPECT_EQ ((float) globalParameters[3].defaultValue, 0.1f);   // converting gives the written decimal
    // A plain 0.98 would not compare equal, because the nearest float widens to about 0.980000019.
    EXPECT_EQ (chorusParameters[4].maxValue, (double) 0.98f);
    EXPECT_EQ (ampEnvelopeParameters[0][0].minValue, (double) 0.01f);
}

TEST (ParameterModelTests, UnitsFollowTheRowRoles)
{
    // Keeps a null unit apart from an empty one. Both would look blank in a message, but the
    // tables use them for different rows.
    auto unitOf = [] (const ParameterDescriptor& row) { return row.unit == nullptr ? juce::String ("<none>")
                                                                                     : juce::String (row.unit); };

    // Envelopes: seconds for A, D and R, the empty text for S, none for gain and velocity.
    const char* envelopeUnits[] { "s", "s", "", "s", "<none>", "<none>" };

    for (int layer = 0; layer < 2; ++layer)
    {
        for (const auto* table : { &ampEnvelopeParameters[(size_t) layer], &filterEnvelopeParameters[(size_t) layer] })
        {
            // Fatal, because the loop below indexes six rows and would read past the end of a
            // shorter table.
            ASSERT_EQ (table->size(), 6u);

            for (size_t row = 0; row < 6; ++row)
                EXPECT_EQ (unitOf ((*table)[row]), envelopeUnits[row]) << (*table)[row].id;
        }

        for (const auto* table : { &filterParameters[(size_t) layer], &oscillatorParameters[(size_t) layer] })
            for (const auto& row : *table)
                EXPECT_EQ (unitOf (row), "<none>") << row.id;
    }

    for (const auto& table : lfoParameters)
    {
        ASSERT_EQ (table.size(), 5u);

        // Only the first row, the rate, has a unit.
        for (size_t row = 0; row < 5; ++row)
            EXPECT_EQ (unitOf (table[row]), row == 0 ? "Hz" : "<none>") << table[row].id;
    }

    // In the three effect tables, too, only the first row has a unit.
    for (const auto* table : { &delayParameters, &reverbParameters, &chorusParameters })
        for (size_t row = 0; row < table->size(); ++row)
            EXPECT_EQ (unitOf ((*table)[row]), row == 0 ? "%" : "<none>") << (*table)[row].id;

    for (const auto& row : globalParameters)
        EXPECT_EQ (unitOf (row), "<none>") << row.id;
}

TEST (ParameterModelTests, KindsGiveClassesAndStepsAsTheTablesDeclare)
{
    // Holds a reference to the table's own row, not a copy; the tables outlive the test.
    struct Case { const ParameterDescriptor& row; float kind; };

    const Case cases[]
    {
        { filterParameters[0][0], 0.0f },       { filterParameters[1][2], 1.0f },        // "cutoff", "ftype2"
        { oscillatorParameters[0][1], 2.0f },   { oscillatorParameters[1][2], 1.0f },    // "waveselect", "ocatave2"
        { oscillatorParameters[1][4], 0.0f },                                            // "oscsync2"
        { lfoParameters[0][0], 0.0f },          { lfoParameters[5][1], 2.0f },           // rate, division
        { lfoParameters[6][2], 0.0f },          { lfoParameters[7][3], 2.0f },           // depth, waveform
        { lfoParameters[3][4], 1.0f },                                                   // sync switch
        { delayParameters[2], 1.0f },           { delayParameters[4], 1.0f },            // "timedelaysync", "delaysync"
        { delayParameters[1], 0.0f },           { chorusParameters[5], 1.0f },           // "timedelay", "cftype"
        { globalParameters[3], 0.0f },          { ampEnvelopeParameters[1][5], 0.0f },   // "gliss", "envVelEnvAmp2"
    };

    // The kind is a float, but 0, 1 and 2 are exact in it, so comparing for equality is sound.
    for (const auto& c : cases)
        EXPECT_EQ (c.row.kind, c.kind) << c.row.id;
}
