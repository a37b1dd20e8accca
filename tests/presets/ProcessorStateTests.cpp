#include "PresetTestHelpers.h"
#include "helpers/AllocationCounter.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/ProcessorTestHelpers.h"

#include <thread>

using namespace PresetTestHelpers;

namespace
{
    using ProcessorState = PluginFolderTest;
    using ProgramInterface = PluginFolderTest;

    /** A normalised value in (0, 1) that differs from parameter to parameter. */
    float distinctNormalised (int parameterIndex, int salt)
    {
        return (float) ((parameterIndex * 37 + salt * 11) % 97 + 1) / 99.0f;
    }

    std::vector<float> normalisedValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    void setDistinctValues (juce::AudioProcessor& processor, int salt)
    {
        const auto& parameters = processor.getParameters();

        // Legal values only: a switch or choice keeps whatever fraction it is given.
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (distinctNormalised (i, salt))));
    }

    juce::MemoryBlock chunkOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    /** A complete preset whose every value is the real value of a distinct in-range setting. */
    Preset makeDistinctPreset (_velunSynthAudioProcessor& processor, const juce::String& name, int salt)
    {
        auto& state = processor.valueTreeState;
        int counter = 0;

        const auto realValueFor = [&] (const juce::String& id)
        {
            auto* parameter = state.getParameter (id);
            return parameter->convertFrom0to1 (distinctNormalised (counter++, salt));
        };

        Preset preset (name);

        forEachPresetRow (preset, [&] (const ParameterDescriptor& row, std::vector<float>& values, size_t)
        {
            values.push_back (realValueFor (row.id));
        });

        preset.mono = (salt % 2) == 0;

        for (int k = 0; k < effectParameterIds.size(); ++k)
            preset.effectValues[(size_t) k] = realValueFor (effectParameterIds[k]);

        for (int i = 0; i < numEffectNodes; ++i)
        {
            for (int j = 0; j < numEffectNodes; ++j)
            {
                preset.routingGains[(size_t) i][(size_t) j] = realValueFor (connectionGainId (i, j));
                preset.routingSwitches[(size_t) i][(size_t) j] = ((i + j + salt) % 3) == 0 ? 1 : 0;
            }
        }

        for (int n = 0; n < numEffectNodes; ++n)
        {
            preset.nodeX[(size_t) n] = 40 * n + salt;
            preset.nodeY[(size_t) n] = 500 - 30 * n + salt;
        }

        return preset;
    }

    /** Checks that the processor's parameters hold the preset's values. */
    void expectParametersHold (_velunSynthAudioProcessor& processor, const Preset& preset)
    {
        const auto expectReal = [&processor] (const juce::String& id, float expected)
        {
            auto* parameter = processor.valueTreeState.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            const auto range = parameter->getNormalisableRange();
            EXPECT_NEAR (TestHelpers::getParameter (processor, id), range.snapToLegalValue (expected),
                         1.0e-5f * (range.end - range.start)) << id;
        };

        forEachPresetRow (preset, [&] (const ParameterDescriptor& row, const std::vector<float>& values, size_t i)
        {
            expectReal (row.id, values[i]);
        });

        expectReal (monoParameterId, preset.mono ? 1.0f : 0.0f);

        for (int k = 0; k < effectParameterIds.size(); ++k)
            expectReal (effectParameterIds[k], preset.effectValues[(size_t) k]);

        for (int i = 0; i < numEffectNodes; ++i)
        {
            for (int j = 0; j < numEffectNodes; ++j)
            {
                expectReal (connectionGainId (i, j), preset.routingGains[(size_t) i][(size_t) j]);
                expectReal (connectionSwitchId (i, j), (float) preset.routingSwitches[(size_t) i][(size_t) j]);
            }
        }

        for (int n = 0; n < numEffectNodes; ++n)
        {
            expectReal (nodeXId (n), (float) preset.nodeX[(size_t) n]);
            expectReal (nodeYId (n), (float) preset.nodeY[(size_t) n]);
        }
    }

    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++count; }
        int count = 0;
    };

}

//==============================================================================
TEST_F (ProcessorState, ChunkHasTheFrameworkLayoutAroundOneLineOfXml)
{
    _velunSynthAudioProcessor processor;
    const auto chunk = chunkOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());

    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    ASSERT_EQ (length + 9, chunk.getSize());
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto xml = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (xml.contains ("<DorvSynth"));
    EXPECT_FALSE (xml.containsAnyOf ("\r\n"));
}

TEST_F (ProcessorState, ARestoredChunkGivesBackEveryParameterAndTheEditorSettings)
{
    _velunSynthAudioProcessor original;
    setDistinctValues (original, 3);

    juce::ValueTree size ("lastSizeMainWindow");
    size.setProperty ("width", 1437, nullptr);
    original.valueTreeState.state.appendChild (size, nullptr);
    original.valueTreeState.state.setProperty ("themeColour", "ff123456", nullptr);

    const auto chunk = chunkOf (original);
    const auto expected = normalisedValues (original);

    _velunSynthAudioProcessor restored;
    ASSERT_NE (normalisedValues (restored), expected);
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());

    EXPECT_EQ (normalisedValues (restored), expected);
    EXPECT_EQ ((int) restored.valueTreeState.state.getChildWithName ("lastSizeMainWindow").getProperty ("width"), 1437);
    EXPECT_EQ (restored.valueTreeState.state.getProperty ("themeColour").toString(), "ff123456");
    EXPECT_FALSE (restored.undoManager.canUndo());
}

TEST_F (ProcessorState, DamagedOrForeignChunksChangeNothing)
{
    _velunSynthAudioProcessor source;
    setDistinctValues (source, 5);
    const auto good = chunkOf (source);
    const auto* goodBytes = static_cast<const char*> (good.getData());

    const auto withLength = [&good] (juce::uint32 length)
    {
        juce::MemoryBlock copy (good);
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (copy.getData()) + 4, &littleEndian, 4);
        return copy;
    };

    const auto foreignRoot = [&source]
    {
        auto xml = source.valueTreeState.copyState().createXml();
        xml->setTagName ("OtherSynth");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }();

    juce::MemoryBlock garbage (good.getSize());
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 131 + 7);

    juce::MemoryBlock wrongMagic (good);
    wrongMagic[0] = 'X';

    const std::pair<const char*, juce::MemoryBlock> chunks[]
    {
        { "another root tag", foreignRoot },
        { "empty", juce::MemoryBlock() },
        { "header only", juce::MemoryBlock (goodBytes, 8) },
        { "cut inside the text", juce::MemoryBlock (goodBytes, good.getSize() / 2) },
        { "garbage", garbage },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "negative length", withLength (0x80000001u) },
        { "length cutting the text", withLength ((juce::uint32) (good.getSize() / 3)) },
    };

    _velunSynthAudioProcessor target;
    setDistinctValues (target, 8);
    const auto before = normalisedValues (target);

    for (auto& [description, chunk] : chunks)
    {
        SCOPED_TRACE (description);
        target.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (normalisedValues (target), before);
        EXPECT_EQ (target.valueTreeState.state.getType().toString(), "DorvSynth");
    }

    target.setStateInformation (nullptr, 0);
    EXPECT_EQ (normalisedValues (target), before);

    // The root tag is compared without regard to case, as the framework does.
    auto xml = source.valueTreeState.copyState().createXml();
    xml->setTagName ("dorvsynth");
    juce::MemoryBlock lowerCase;
    juce::AudioProcessor::copyXmlToBinary (*xml, lowerCase);
    target.setStateInformation (lowerCase.getData(), (int) lowerCase.getSize());
    EXPECT_EQ (normalisedValues (target), normalisedValues (source));
}

//==============================================================================
TEST_F (ProgramInterface, ProgramsAreInitFollowedByTheBank)
{
    _velunSynthAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (1), "");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    for (int i = 0; i < 49; ++i)
        processor.presets.push_back (makeFullPreset (i == 20 ? juce::String() : "P" + juce::String (i + 1), 0.5f));

    EXPECT_EQ (processor.getNumPrograms(), 50);
    EXPECT_EQ (processor.getProgramName (1), "P1");
    EXPECT_EQ (processor.getProgramName (21), "");
    EXPECT_EQ (processor.getProgramName (49), "P49");   // program i is preset i - 1
    EXPECT_EQ (processor.getProgramName (50), "");
    EXPECT_EQ (processor.getProgramName (-1), "");

    processor.changeProgramName (1, "Renamed");
    EXPECT_EQ (processor.getProgramName (1), "P1");
}

TEST_F (ProgramInterface, SelectingAProgramLoadsEveryValueAndAnnouncesIt)
{
    _velunSynthAudioProcessor processor;

    for (int salt = 1; salt <= 3; ++salt)
        processor.presets.push_back (makeDistinctPreset (processor, "P" + juce::String (salt), salt));

    ChangeCounter counter;
    processor.presetChangeBroadcaster.addChangeListener (&counter);
    processor.routingChanged = false;

    processor.setCurrentProgram (3);

    EXPECT_EQ (processor.getCurrentProgram(), 3);
    expectParametersHold (processor, processor.presets[2]);
    EXPECT_TRUE (processor.routingChanged.load());

    processor.presetChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    // "Init" and indices outside the bank change nothing.
    const auto before = normalisedValues (processor);

    for (int index : { 0, 4, -1, 1000 })
    {
        processor.routingChanged = false;
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_EQ (normalisedValues (processor), before);
        EXPECT_FALSE (processor.routingChanged.load());
    }

    processor.presetChangeBroadcaster.dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    processor.presetChangeBroadcaster.removeChangeListener (&counter);
}

TEST_F (ProgramInterface, ALoadReachesParametersThatTheHostChangedDirectly)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "Target", 1));
    const auto& preset = processor.presets[0];

    // The host moves parameters without the state tree hearing of it yet; the preset holds
    // what the tree still remembers.
    processor.presets[0].ampEnvelopeValues[0][0] = TestHelpers::getParameter (processor, "attackEnvAmp");
    processor.presets[0].mono = false;
    TestHelpers::setParameter (processor, "attackEnvAmp", 4.0f);
    TestHelpers::setParameter (processor, monoParameterId, 1.0f);

    processor.setCurrentProgram (1);
    expectParametersHold (processor, preset);
}

TEST_F (ProgramInterface, AProgramLoadIsOneStepOfUndo)
{
    _velunSynthAudioProcessor processor;
    setDistinctValues (processor, 2);
    processor.valueTreeState.copyState();   // as the state's timer would, between user actions
    processor.undoManager.clearUndoHistory();
    const auto before = normalisedValues (processor);

    processor.presets.push_back (makeDistinctPreset (processor, "Target", 4));
    processor.setCurrentProgram (1);
    ASSERT_NE (normalisedValues (processor), before);

    ASSERT_TRUE (processor.undoManager.canUndo());
    processor.undoManager.undo();
    EXPECT_EQ (normalisedValues (processor), before);
}

TEST_F (ProgramInterface, AChangeFromAnotherThreadLoadsOnTheMessageThread)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));
    const auto before = normalisedValues (processor);

    std::thread host ([&processor] { processor.setCurrentProgram (1); processor.setCurrentProgram (2); });
    host.join();

    // Nothing happened on the host's thread; the latest request loads once the messages run.
    EXPECT_EQ (normalisedValues (processor), before);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    processor.programChangeHandOff.loadPendingProgram();
    EXPECT_EQ (processor.getCurrentProgram(), 2);
    expectParametersHold (processor, processor.presets[1]);

    // A request still waiting when the message thread picks a program itself is dropped.
    std::thread late ([&processor] { processor.setCurrentProgram (1); });
    late.join();
    processor.setCurrentProgram (2);
    processor.programChangeHandOff.loadPendingProgram();
    EXPECT_EQ (processor.getCurrentProgram(), 2);
}

TEST_F (ProgramInterface, InitOrAnUnknownProgramLeavesAWaitingRequestToLoad)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));

    struct Case { const char* description; int index; bool fromHostThread; };
    const Case cases[]
    {
        { "Init on the message thread",              0, false },
        { "beyond the bank on the message thread",   3, false },
        { "negative on the message thread",         -1, false },
        { "Init from the host's thread",             0, true },
        { "negative from the host's thread",        -1, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        processor.setCurrentProgram (1);
        ASSERT_EQ (processor.getCurrentProgram(), 1);

        // The host asks for the second program, then for one that loads nothing.
        std::thread host ([&processor, &c]
        {
            processor.setCurrentProgram (2);

            if (c.fromHostThread)
                processor.setCurrentProgram (c.index);
        });
        host.join();

        if (! c.fromHostThread)
            processor.setCurrentProgram (c.index);

        processor.programChangeHandOff.loadPendingProgram();
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        expectParametersHold (processor, processor.presets[1]);
    }
}

TEST_F (ProgramInterface, ARequestOutlivedByItsProcessorIsDropped)
{
    _velunSynthAudioProcessor bystander;
    bystander.presets.push_back (makeDistinctPreset (bystander, "Other", 2));
    const auto bystanderValues = normalisedValues (bystander);

    auto processor = std::make_unique<_velunSynthAudioProcessor>();
    processor->presets.push_back (makeDistinctPreset (*processor, "First", 1));

    std::thread host ([&processor] { processor->setCurrentProgram (1); });
    host.join();
    ASSERT_EQ (processor->programChangeHandOff.getPendingProgram(), 1);
    processor.reset();

    // The timers run: the deleted processor's request goes nowhere, in particular not into
    // the instance that is still there.
    runMessageLoop (100);
    EXPECT_EQ (bystander.getCurrentProgram(), 0);
    EXPECT_EQ (normalisedValues (bystander), bystanderValues);
}

TEST_F (ProgramInterface, AMonophonicProgramGivesOneVoiceWithoutAPrepare)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "Poly", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Mono", 2));
    ASSERT_FALSE (processor.presets[0].mono);
    ASSERT_TRUE (processor.presets[1].mono);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);   // the voices are rebuilt on the message thread
    ProcessorTestAccess (processor).followMonoSwitch();
    EXPECT_EQ (processor.synth.getNumVoices(), 1);

    processor.setCurrentProgram (1);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);
}

TEST_F (ProgramInterface, AChangeFromTheAudioThreadNeitherAllocatesNorBlocks)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));

    std::size_t allocations = 1;
    std::thread audio ([&processor, &allocations]
    {
        ScopedAllocationCounter counter;
        processor.setCurrentProgram (2);
        processor.setCurrentProgram (1);
        allocations = counter.getCount();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (processor.programChangeHandOff.getPendingProgram(), 1);

    processor.programChangeHandOff.loadPendingProgram();
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    expectParametersHold (processor, processor.presets[0]);
}
