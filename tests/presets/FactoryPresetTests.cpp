/*
 * Checks the table of 49 built-in presets and the builder that turns it into a processor's preset
 * list. The first test examines the table alone: its shape, ranges and distinct rows. The others
 * call buildFactoryPresets, which fills processor.presets in memory, and then follow the values
 * further: into the presets, into a saved bank file, and into the parameters when a program is
 * selected. The parameters and the bank file are expected to stay as they were until
 * setCurrentProgram or savePresetBank is called.
 */
#include "PresetTestHelpers.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/ProcessorTestHelpers.h"
#include "presets/FactoryPresets.h"

using namespace PresetTestHelpers;

namespace
{
    using FactoryPresets = PluginFolderTest;

    // 0.94 / 0.99 is about 0.949495: the plain gain 0.95 expressed as its position in the range
    // 0.01 to 1. Factory presets hold this normalised figure, not 0.95.
    constexpr float gainDefault = (0.95f - 0.01f) / (1.0f - 0.01f);   // the gain range's normalised default
}

TEST (FactoryPresetTable, HasFortyNineDistinctRowsOfTheDocumentedLayout)
{
    ASSERT_EQ (factoryPresetValues.size(), 49u);

    for (size_t k = 0; k < factoryPresetValues.size(); ++k)
    {
        SCOPED_TRACE ("Factory " + std::to_string (k + 1));
        const auto& row = factoryPresetValues[k];
        ASSERT_EQ (row.size(), 101u);

        EXPECT_EQ (row[34], 0.0f);   // sync ratios, raised to 1 by the parameter
        EXPECT_EQ (row[39], 0.0f);
        EXPECT_EQ (row[98], 0.0f);   // glide
        // The last value of a row is the mono flag. It is set for the zero-based rows 1 and 42,
        // which are Factory 2 and Factory 43.
        EXPECT_EQ (row[100] != 0.0f, k == 1 || k == 42);

        for (size_t other = 0; other < k; ++other)
            EXPECT_NE (row, factoryPresetValues[other]) << "same as Factory " << other + 1;

        // Every value lies inside its descriptor row's range, except the sync ratios.
        size_t index = 0;
        // The tables are visited one after another, and the counter outside the callback runs on
        // across them, so it is also the column in the row.
        forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
        {
            for (auto& descriptor : table)
            {
                // Layer two's wave parameter takes all five waves, noise (4) included; its
                // descriptor maximum of 3 only bounds randomising.
                const auto maximum = index == 36 ? 4.0f : (float) descriptor.maxValue;

                if (index != 34 && index != 39)
                {
                    EXPECT_GE (row[index], (float) descriptor.minValue) << descriptor.id;
                    EXPECT_LE (row[index], maximum) << descriptor.id;
                }

                ++index;
            }
        });
    }

    // Spot checks of the three given rows.
    EXPECT_EQ (factoryPresetValues[0][24], 0.99f);
    EXPECT_EQ (factoryPresetValues[0][91], 10.0f);
    EXPECT_EQ (factoryPresetValues[1][31], 4.0f);
    EXPECT_EQ (factoryPresetValues[1][37], -2.0f);
    EXPECT_EQ (factoryPresetValues[1][95], 0.345719f);
    EXPECT_EQ (factoryPresetValues[1][99], 1.5f);
    EXPECT_EQ (factoryPresetValues[42][23], 81.090004f);
    EXPECT_EQ (factoryPresetValues[42][70], 3.577682f);
    EXPECT_EQ (factoryPresetValues[42][99], 0.0f);
}

TEST_F (FactoryPresets, BuildingReplacesThePresetsAndTouchesNothingElse)
{
    _velunSynthAudioProcessor processor;
    processor.presets = { makeFullPreset ("Old", 0.5f) };
    // Seven lies beyond the single preset in the list, so a builder that reset or clamped the
    // program would be noticed.
    processor.currentProgram = 7;
    TestHelpers::setParameter (processor, "cutoff", 0.4f);
    const auto cutoffBefore = TestHelpers::getParameter (processor, "cutoff");
    const auto factoryFile = folder().getChildFile ("Factory.json");
    const auto sizeBefore = factoryFile.getSize();

    buildFactoryPresets (processor);

    ASSERT_EQ (processor.presets.size(), 49u);

    for (size_t k = 0; k < 49; ++k)
    {
        SCOPED_TRACE (k);
        const auto& preset = processor.presets[k];
        EXPECT_EQ (preset.name, "Factory " + juce::String ((int) k + 1));
        EXPECT_TRUE (hasFullShape (preset));
        EXPECT_EQ (preset.mono, k == 1 || k == 42);

        // The row's first 100 values in table order, the LFO sync switches in their own vectors.
        std::vector<float> tableValues;
        forEachPresetRow (preset, [&tableValues] (const ParameterDescriptor&, const std::vector<float>& v, size_t i)
        {
            tableValues.push_back (v[i]);
        });
        EXPECT_EQ (tableValues, std::vector<float> (factoryPresetValues[k].begin(), factoryPresetValues[k].begin() + 100));
        // Each LFO takes five values from column 40 on, the sync switch last. LFO 3 of layer one
        // is block 2, column 40 + 10 + 4 = 54; layer two starts at block 4, so its LFO 4 is block
        // 7, column 40 + 35 + 4 = 79.
        EXPECT_EQ (preset.lfoSyncValues[0][2], factoryPresetValues[k][40 + 2 * 5 + 4]);   // LFO 3 of layer one
        EXPECT_EQ (preset.lfoSyncValues[1][3], factoryPresetValues[k][40 + 7 * 5 + 4]);   // LFO 4 of layer two

        int switchesOn = 0;

        for (int i = 0; i < numEffectNodes; ++i)
        {
            for (int j = 0; j < numEffectNodes; ++j)
            {
                switchesOn += preset.routingSwitches[(size_t) i][(size_t) j];
                EXPECT_NEAR (preset.routingGains[(size_t) i][(size_t) j], 0.949495f, 1.0e-6f);
            }
        }

        // A total of four, with the four switches below at 1, leaves no other connection on.
        // Together they form the chain 0, 3, 2, 1, 11.
        EXPECT_EQ (switchesOn, 4);
        EXPECT_EQ (preset.routingSwitches[0][3], 1);
        EXPECT_EQ (preset.routingSwitches[3][2], 1);
        EXPECT_EQ (preset.routingSwitches[2][1], 1);
        EXPECT_EQ (preset.routingSwitches[1][11], 1);

        // The nodes of that chain lie in one row at y 100 with x rising along it: 100, 250, 400,
        // 650, 900. The unconnected nodes 4 to 10 sit at y 200, from x 160 in steps of 110.
        const std::array<int, 12> xs { 100, 650, 400, 250, 160, 270, 380, 490, 600, 710, 820, 900 };
        const std::array<int, 12> ys { 100, 100, 100, 100, 200, 200, 200, 200, 200, 200, 200, 100 };
        EXPECT_EQ (preset.nodeX, xs);
        EXPECT_EQ (preset.nodeY, ys);
    }

    EXPECT_EQ (processor.currentProgram, 7);
    EXPECT_EQ (TestHelpers::getParameter (processor, "cutoff"), cutoffBefore);
    EXPECT_EQ (factoryFile.getSize(), sizeBefore) << factoryFile.getFullPathName();
}

TEST_F (FactoryPresets, EffectValuesAreDefaultsExceptTheCarriedDelayReverbAndChorusRows)
{
    _velunSynthAudioProcessor processor;
    buildFactoryPresets (processor);

    // Carried from the row: effect index, row index.
    const std::pair<int, int> carried[]
    {
        { EffectParam::delayDryWet, 80 }, { EffectParam::delayTime, 81 }, { EffectParam::delayTimeSync, 82 },
        { EffectParam::delayFeedback, 83 }, { EffectParam::delaySync, 84 },
        { EffectParam::reverbWetLevel, 85 }, { EffectParam::reverbRoomSize, 86 }, { EffectParam::reverbDamping, 87 },
        { EffectParam::reverbWidth, 88 },
        { EffectParam::chorusMix, 89 }, { EffectParam::chorusDepth, 90 }, { EffectParam::chorusRate, 91 },
        { EffectParam::chorusFeedback, 92 },
    };

    for (size_t k = 0; k < 49; ++k)
    {
        const auto& effects = processor.presets[k].effectValues;

        for (int e = 0; e < effectParameterIds.size(); ++e)
        {
            // Effect parameters without an entry in the list are passed over here; some of them
            // are compared with fixed numbers below.
            const auto match = std::find_if (std::begin (carried), std::end (carried), [e] (auto& c) { return c.first == e; });

            if (match != std::end (carried))
            {
                EXPECT_EQ (effects[(size_t) e], factoryPresetValues[k][(size_t) match->second]) << effectParameterIds[e];
            }
        }

        // Declared defaults of this build, by hand: the chorus delay 1 ms, the reverb dry level 0.5,
        // the tremolo rate 2 Hz, the distortion mode 1.
        EXPECT_FLOAT_EQ (effects[EffectParam::chorusDelay], 1.0f);
        EXPECT_FLOAT_EQ (effects[EffectParam::reverbDryLevel], 0.5f);
        EXPECT_FLOAT_EQ (effects[EffectParam::tremoloFreq], 2.0f);
        EXPECT_FLOAT_EQ (effects[EffectParam::distMode], 1.0f);

        // The ring octave is declared with a default of 1 below its range 2 … 9: the parameter's in-range value.
        EXPECT_FLOAT_EQ (effects[EffectParam::ringMusicalOctave], 2.0f);
    }
}

TEST_F (FactoryPresets, ASavedFactoryBankWritesTheNormalisedGainDefault)
{
    _velunSynthAudioProcessor processor;
    buildFactoryPresets (processor);
    processor.currentBankFile = folder().getChildFile ("Factory.json");
    ASSERT_TRUE (savePresetBank (processor).wasOk());

    const auto text = processor.currentBankFile.loadFileAsString();
    // The float is widened to double before formatting because the file's digits come from the
    // stored float; 0.94 / 0.99 worked out in double would give other digits.
    const auto expectedGain = juce::String (": ") + juce::JSON::toString ((double) gainDefault, true, 15);
    EXPECT_EQ (text.indexOf ("0.95"), -1);

    int gainLines = 0;
    auto rest = text;

    for (int at = rest.indexOf ("\"PAREFFECTCONNVOL"); at >= 0; at = rest.indexOf ("\"PAREFFECTCONNVOL"))
    {
        // Dropping everything up to one character past the match makes the next search find the
        // following key instead of the same one.
        rest = rest.substring (at + 1);
        const auto line = rest.upToFirstOccurrenceOf ("\r\n", false, false).upToLastOccurrenceOf (",", false, false);
        EXPECT_TRUE (line.endsWith (expectedGain)) << line;
        ++gainLines;
    }

    // 12 × 12 gains in each of 49 presets make 7056 lines.
    EXPECT_EQ (gainLines, 144 * 49);

    const auto loaded = readPresetBankFile (processor.currentBankFile);
    ASSERT_EQ (loaded.size(), 49u);
    EXPECT_EQ (allValues (loaded[12]), allValues (processor.presets[12]));
}

TEST_F (FactoryPresets, AFactoryProgramLoadsItsRowIntoTheParameters)
{
    _velunSynthAudioProcessor processor;
    buildFactoryPresets (processor);
    // Program 43 is the row at index 42: programs count from 1 here, and the mono flag expected
    // below is set in that row but not in the row at index 43.
    processor.setCurrentProgram (43);

    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "attackEnvAmp"), 1.14f);
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, monoParameterId), 1.0f);
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "oscsync"), 1.0f);   // 0 raised to the minimum
    // values that only their own rows hold: the oscillator's and the filter's, side by side
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "waveselect"), 3.0f);
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "ocatave"), -1.0f);
    // JUCE counts a range's steps from its start, so a snapped value need not be a multiple of the
    // step.
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "cutoff"), 0.881f);   // 0.880678 on the 0.01 step
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "REVERBWETLEVEL"), 0.02f);   // the parameter's 0.01 step
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "EFFECTCONN1-11"), 1.0f);
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "EFFECTCONN0-11"), 0.0f);
    // With a range starting at 0.01, 0.949495 is 93.95 steps up, which rounds to 94 and gives 0.01
    // + 0.94 = 0.95.
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "PAREFFECTCONNVOL5-6"), 0.95f);   // 0.949495 on the 0.01 step
    EXPECT_FLOAT_EQ (TestHelpers::getParameter (processor, "XCOORD1"), 650.0f);
}
