/*
 * Runs the preset randomiser with seeded generators and compares parameter values read before and
 * after. The table rows are kept in a map by id, while the effect, routing and node parameters go
 * into a flat list, so that what must move is told from what must stay. A fixed seed makes a run
 * repeatable, and a second generator with the same seed supplies the numbers from which expected
 * values are worked out. The last test takes a randomised state through capture, bank file and
 * program load. The fixture keeps file output in a temporary folder.
 */
#include "PresetTestHelpers.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/ProcessorTestHelpers.h"
#include "presets/PresetRandomiser.h"

using namespace PresetTestHelpers;

namespace
{
    using PresetRandomiser = PluginFolderTest;

    // Keyed by row id, so a test can look up one row or compare two processors without knowing the
    // table order.
    std::map<juce::String, float> tableValues (_velunSynthAudioProcessor& processor)
    {
        std::map<juce::String, float> values;

        forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
        {
            for (auto& row : table)
                values[row.id] = TestHelpers::getParameter (processor, row.id);
        });

        return values;
    }

    // The fixed order (effects, then for each node its gains and switches followed by its
    // position) lets two snapshots be compared with ==. The mono parameter is not part of it,
    // because randomising does change that one.
    std::vector<float> nonSynthValues (_velunSynthAudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto& id : effectParameterIds)
            values.push_back (TestHelpers::getParameter (processor, id));

        for (int i = 0; i < numEffectNodes; ++i)
        {
            for (int j = 0; j < numEffectNodes; ++j)
            {
                values.push_back (TestHelpers::getParameter (processor, connectionGainId (i, j)));
                values.push_back (TestHelpers::getParameter (processor, connectionSwitchId (i, j)));
            }

            values.push_back (TestHelpers::getParameter (processor, nodeXId (i)));
            values.push_back (TestHelpers::getParameter (processor, nodeYId (i)));
        }

        return values;
    }

    // The six rows, three per layer, whose drawn value is scaled by 0.95 after it has been mapped
    // to the row's range.
    bool isFilterRow (const juce::String& id)
    {
        return id == "cutoff" || id == "q" || id == "ftype" || id == "cutoff2" || id == "q2" || id == "ftype2";
    }
}

TEST_F (PresetRandomiser, ChangesEverySynthRowButFineTuneWithinTheRowRanges)
{
    for (const juce::int64 seed : { 1, 7, 42, 1234, 99991 })
    {
        SCOPED_TRACE (seed);
        _velunSynthAudioProcessor processor;
        // Mono starts switched on, so that reading 0 afterwards shows that randomising switched it
        // off.
        TestHelpers::setParameter (processor, monoParameterId, 1.0f);
        TestHelpers::setParameter (processor, "finetune", 3.0f);
        const auto before = tableValues (processor);
        const auto others = nonSynthValues (processor);

        juce::Random random (seed);
        randomizeParameters (processor, random);
        const auto after = tableValues (processor);

        int changed = 0;

        forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
        {
            for (auto& row : table)
            {
                const juce::String id (row.id);
                const auto value = after.at (id);
                // The factor applies to the finished value, not to the draw, so both limits shrink
                // with it: cutoff with a range of 0.001 to 1 must lie between 0.00095 and 0.95,
                // give or take the slack.
                const auto factor = isFilterRow (id) ? 0.95 : 1.0;

                // Integer and choice rows are rounded by their parameter, so allow half a step.
                const auto slack = (row.kind >= 1.0f || id.contains ("ocatave") || id.contains ("wave")) ? 0.5 : 0.011;
                EXPECT_GE (value, row.minValue * factor - slack) << row.id;
                EXPECT_LE (value, row.maxValue * factor + slack) << row.id;
                changed += value != before.at (id) ? 1 : 0;
            }
        });

        EXPECT_EQ (after.at ("finetune"), before.at ("finetune"));
        EXPECT_EQ (after.at ("finetune2"), before.at ("finetune2"));
        EXPECT_EQ (after.at ("volumegen"), 0.5f);
        EXPECT_EQ (TestHelpers::getParameter (processor, monoParameterId), 0.0f);

        // At most 0.95 of the range, which the parameter then snaps to its 0.01 grid from 0.001.
        EXPECT_LE (after.at ("cutoff"), 0.951f);
        // The limit worked out: 0.95 lies 0.949 above the grid's start, which is 94.9 steps of
        // 0.01; that rounds to 95 steps and gives 0.951.
        EXPECT_LE (after.at ("cutoff2"), 0.951f);
        EXPECT_GT (changed, 80);   // choices and switches may land on their old value by chance
        EXPECT_EQ (nonSynthValues (processor), others);
    }
}

TEST_F (PresetRandomiser, ExcludedRowsKeepTheirValuesAndTheOthersDrawTheSameNumbers)
{
    _velunSynthAudioProcessor plain, excluding;

    juce::Random first (1234);
    randomizeParameters (plain, first);

    excluding.randomizeExclusions.add ("decayEnvAmp");
    excluding.randomizeExclusions.add ("volumegen");
    excluding.randomizeExclusions.add (monoParameterId);
    excluding.randomizeExclusions.add ("Q");   // not "q": exclusions match exactly
    // 1.7 differs from the 0.5 that randomising otherwise leaves here, so a kept value cannot be
    // mistaken for a written one.
    TestHelpers::setParameter (excluding, "volumegen", 1.7f);
    TestHelpers::setParameter (excluding, monoParameterId, 1.0f);
    const auto before = tableValues (excluding);

    // The same seed as the first run. An excluded row must still use up its number, otherwise each
    // row after decayEnvAmp would get its neighbour's draw and differ from the first processor.
    juce::Random second (1234);
    randomizeParameters (excluding, second);

    const auto withAll = tableValues (plain);
    const auto withExclusions = tableValues (excluding);

    for (auto& [id, value] : withAll)
    {
        if (id == "decayEnvAmp" || id == "volumegen")
            EXPECT_EQ (withExclusions.at (id), before.at (id)) << id;
        else
            EXPECT_EQ (withExclusions.at (id), value) << id;
    }

    EXPECT_EQ (TestHelpers::getParameter (excluding, monoParameterId), 0.0f);   // switched off all the same
}

TEST_F (PresetRandomiser, RowsTakeTheDrawsInTableOrderWithoutTheFineTuneRows)
{
    // Draw numbers counted by hand: 24 envelope rows (0 … 23), the six filter rows (24 … 29),
    // four oscillator rows per layer without fine tune (30 … 37), then the LFOs, five rows each,
    // from 38; the globals are the last five of the 98 draws.
    struct Case { const char* id; int draw; float minimum, maximum; double factor; };
    // The cases sit at the edges of the groups, where a miscount shows first. volumeosc2 is 30 + 4
    // = 34, and _2lforate follows four LFOs of five rows, so 38 + 4 × 5 = 58.
    const Case cases[]
    {
        { "attackEnvAmp",  0,  0.01f,  5.0f, 1.0 },
        { "envVelEnvFilter2", 23, 0.01f, 100.0f, 1.0 },
        { "cutoff",       24,  0.001f, 1.0f, 0.95 },
        { "q2",           28,  0.01f,  1.0f, 0.95 },
        { "volumeosc1",   30,  0.0f,   1.0f, 1.0 },
        { "volumeosc2",   34,  0.0f,   1.0f, 1.0 },
        { "lforate",      38,  0.0f,  10.0f, 1.0 },
        { "_2lforate",    58,  0.0f,  10.0f, 1.0 },
        { "fm",           94,  0.0f,   8.0f, 1.0 },
        { "gliss",        96,  0.0f,   1.0f, 1.0 },
    };

    constexpr juce::int64 seed = 987654321;
    juce::Random reference (seed);
    std::vector<float> draws;

    // Two more than the 98 that randomising uses, because draws[98] is needed at the end to show
    // where the generator stopped.
    for (int i = 0; i < 100; ++i)
        draws.push_back (reference.nextFloat());

    _velunSynthAudioProcessor processor;
    juce::Random random (seed);
    randomizeParameters (processor, random);

    for (auto& c : cases)
    {
        // For cutoff, a draw of 0.5 gives 0.001 + 0.999 × 0.5 = 0.5005, times 0.95 = 0.475475,
        // which the parameter then snaps to 0.471.
        const auto drawn = (double) (c.minimum + (c.maximum - c.minimum) * draws[(size_t) c.draw]) * c.factor;

        // The parameter puts the value on its own step when it is set.
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto expected = parameter->getNormalisableRange().snapToLegalValue ((float) drawn);
        // The tolerance grows with the row's width: about 0.001 for a range up to 100, but 0.00001
        // for a range of 0 to 1.
        EXPECT_NEAR (TestHelpers::getParameter (processor, c.id), expected, 1.0e-5 * (c.maximum - c.minimum)) << c.id;
    }

    // Exactly 98 numbers were taken: the generator goes on with the 99th.
    EXPECT_EQ (random.nextFloat(), draws[98]);
}

TEST_F (PresetRandomiser, ACapturedPresetSavesAndLoadsWithTheParametersValues)
{
    _velunSynthAudioProcessor processor;
    juce::Random random (2024);
    randomizeParameters (processor, random);
    // Randomising leaves effects, routing and node positions alone, so these are set by hand to
    // give the capture recognisable values there.
    TestHelpers::setParameter (processor, "DISTDRIVE", 42.0f);
    TestHelpers::setParameter (processor, connectionSwitchId (4, 7), 1.0f);
    TestHelpers::setParameter (processor, nodeXId (5), 777.0f);
    TestHelpers::setParameter (processor, monoParameterId, 1.0f);
    // Assigned directly, which loads nothing; capturing a preset must append it without moving the
    // selection.
    processor.currentProgram = 2;

    addPresetFromCurrentState (processor, "Captured");
    addPresetFromCurrentState (processor, {});

    ASSERT_EQ (processor.presets.size(), 2u);
    EXPECT_EQ (processor.presets[1].name, "");
    EXPECT_EQ (processor.currentProgram, 2);

    // A reference into the vector, so no preset may be added while it is in use.
    const auto& captured = processor.presets[0];
    EXPECT_TRUE (hasFullShape (captured));
    EXPECT_TRUE (captured.mono);
    EXPECT_EQ (captured.effectValues[EffectParam::distDrive], TestHelpers::getParameter (processor, "DISTDRIVE"));
    EXPECT_EQ (captured.routingSwitches[4][7], 1);
    EXPECT_EQ (captured.nodeX[5], 777);
    // The first index is the layer and the second the row within it, so [1][0] belongs to the
    // second layer, as the ids with a 2 do.
    EXPECT_EQ (captured.filterValues[1][0], TestHelpers::getParameter (processor, "cutoff2"));
    EXPECT_EQ (captured.lfoSyncValues[1][2], TestHelpers::getParameter (processor, "_2lfosync3"));

    ASSERT_TRUE (savePresetBank (processor).wasOk());
    const auto loaded = readPresetBankFile (processor.currentBankFile);
    ASSERT_EQ (loaded.size(), 2u);
    // The comparison is exact. A missing table value is read as NaN, which equals nothing, so an
    // incomplete preset cannot pass.
    EXPECT_EQ (allValues (loaded[0]), allValues (captured));

    // Loading it into a fresh instance gives the same parameter values back.
    _velunSynthAudioProcessor other;
    other.presets = loaded;
    // Program 0 is "Init", so the first preset of the bank is program 1.
    other.setCurrentProgram (1);

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_NEAR (TestHelpers::getParameter (other, ranged->getParameterID()),
                     TestHelpers::getParameter (processor, ranged->getParameterID()), 1.0e-5f) << ranged->getParameterID();
    }
}
