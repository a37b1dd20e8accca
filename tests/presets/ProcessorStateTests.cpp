/*
 * Checks that saving, restoring, program loads, randomising and bank choices leave a complete
 * state behind, whichever thread asks for them. Helpers turn an index and a salt into recognisable
 * in-range values, fill parameters or presets with them and compare the outcome. A program change
 * made inside processBlock is only noted in programChangeHandOff; loadPendingProgram carries it
 * out later, called either by the test itself or by the timer on the message thread. Reads that
 * must see one whole state while other threads work are made under stateLock.
 */
#include "PresetTestHelpers.h"
#include "helpers/AllocationCounter.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/ProcessorTestHelpers.h"

#include "presets/PresetRandomiser.h"

#include <future>
#include <thread>

using namespace PresetTestHelpers;

namespace
{
    using ProcessorState = PluginFolderTest;
    using ProgramInterface = PluginFolderTest;

    /** A normalised value in (0, 1) that differs from parameter to parameter. */
    float distinctNormalised (int parameterIndex, int salt)
    {
        // Results run from 1/99 to 97/99, so neither end of the range occurs. For salt 3, index 0
        // gives 33 + 1 = 34/99 and index 1 gives 70 + 1 = 71/99. As 97 is prime, 97 consecutive
        // indices get different values before they repeat. Index and salt must not be negative,
        // because the remainder would then be negative too.
        return (float) ((parameterIndex * 37 + salt * 11) % 97 + 1) / 99.0f;
    }

    // Values come in the processor's own parameter order, so the lists of two instances can be
    // compared directly with ==.
    std::vector<float> normalisedValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // Gives the parameters a recognisable state; another salt gives another state. The trip to the
    // real value and back puts each fraction on a legal step: for a switch, 71/99 becomes 1 and
    // 34/99 becomes 0. Without it, a value restored from its stored real value could differ from
    // the one set here.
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
        // Counts the values handed out, not parameter indices. It runs on through table rows,
        // effects and gains, so neighbouring entries get different settings. The processor only
        // lends its ranges; none of its parameters is changed.
        int counter = 0;

        const auto realValueFor = [&] (const juce::String& id)
        {
            auto* parameter = state.getParameter (id);
            // The id must name an existing parameter, as the pointer is used without a check.
            return parameter->convertFrom0to1 (distinctNormalised (counter++, salt));
        };

        Preset preset (name);

        forEachPresetRow (preset, [&] (const ParameterDescriptor& row, std::vector<float>& values, size_t)
        {
            values.push_back (realValueFor (row.id));
        });

        // Even salts give a monophonic preset and odd salts a polyphonic one; the voice test
        // relies on this.
        preset.mono = (salt % 2) == 0;

        for (int k = 0; k < effectParameterIds.size(); ++k)
            preset.effectValues[(size_t) k] = realValueFor (effectParameterIds[k]);

        for (int i = 0; i < numEffectNodes; ++i)
        {
            for (int j = 0; j < numEffectNodes; ++j)
            {
                preset.routingGains[(size_t) i][(size_t) j] = realValueFor (connectionGainId (i, j));
                // One connection in three is on, and the salt shifts the pattern. With salt 1,
                // nodes 1 and 1 add up to 3 and are connected, while nodes 0 and 0 add up to 1 and
                // are not.
                preset.routingSwitches[(size_t) i][(size_t) j] = ((i + j + salt) % 3) == 0 ? 1 : 0;
            }
        }

        for (int n = 0; n < numEffectNodes; ++n)
        {
            // Positions are whole numbers and are not taken from the parameter's range. Node 2
            // with salt 1 is at 81, 441.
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
            // A failed ASSERT leaves only this lambda, so an unknown id is reported and the
            // remaining ids are still checked.
            ASSERT_NE (parameter, nullptr) << id;
            const auto range = parameter->getNormalisableRange();
            // The preset's number is snapped first, because the parameter rests on its own steps.
            // The tolerance is a fraction of the range, so wide and narrow parameters are judged
            // alike.
            EXPECT_NEAR (TestHelpers::getParameter (processor, id), range.snapToLegalValue (expected),
                         1.0e-5f * (range.end - range.start)) << id;
        };

        forEachPresetRow (preset, [&] (const ParameterDescriptor& row, const std::vector<float>& values, size_t i)
        {
            // Relies on a preset with all its rows filled; a shorter one would be read past its
            // end.
            expectReal (row.id, values[i]);
        });

        // Mono is a separate flag in the preset and not a table row, so the loop above does not
        // reach it.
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


    //==============================================================================
    /** A host that asks for program changes from inside processBlock: the block asks its play
        head for the position, and this play head then calls setCurrentProgram, counting what
        those calls allocate.
    */
    struct ProgramChangingPlayHead  : public juce::AudioPlayHead
    {
        explicit ProgramChangingPlayHead (_velunSynthAudioProcessor& processorToChange)
            : processor (processorToChange)
        {
            // Room for eight requests is taken up front, so that filling the list for a block need
            // not allocate.
            requests.reserve (8);
        }

        // The base class makes this method const, which is why the request list and the allocation
        // count are mutable.
        juce::Optional<PositionInfo> getPosition() const override
        {
            // Covers just the program calls, so that what the rest of the block allocates is not
            // added to the count.
            ScopedAllocationCounter counter;

            for (auto index : requests)
                processor.setCurrentProgram (index);

            allocations += counter.getCount();
            // Emptied after use, so that a second position query does not repeat the requests.
            requests.clear();
            return {};
        }

        _velunSynthAudioProcessor& processor;
        mutable std::vector<int> requests;
        mutable std::size_t allocations = 0;
    };

    /** A prepared processor with two distinct presets, rendering through a play head that can ask
        for programs inside processBlock.
    */
    struct RenderingProcessor
    {
        // Program 1 is "First", polyphonic, and program 2 is "Second", monophonic. No program is
        // selected here, so a test starts at program 0.
        RenderingProcessor()
        {
            processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
            processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));
            processor.setPlayHead (&playHead);
            processor.prepareToPlay (48000.0, blockSize);
        }

        ~RenderingProcessor()
        {
            // Members are destroyed in reverse order, the play head before the processor. Without
            // this line the processor would still point at a destroyed play head during its own
            // destruction.
            processor.setPlayHead (nullptr);
        }

        /** Renders one block, asking for these programs from inside it. */
        void renderBlock (std::initializer_list<int> programsToAskFor = {})
        {
            // Replaces what was asked for before; with the default empty list the block simply
            // renders.
            playHead.requests.assign (programsToAskFor);
            midi.clear();
            processor.processBlock (buffer, midi);
        }

        static constexpr int blockSize = 256;

        // Must stay declared before playHead, which is initialised with a reference to it.
        _velunSynthAudioProcessor processor;
        ProgramChangingPlayHead playHead { processor };
        juce::AudioBuffer<float> buffer { 2, blockSize };
        juce::MidiBuffer midi;
    };

    /** Runs `call` on a thread of its own, as a host's controller thread would, and waits for it. */
    template <typename Call>
    void callFromHostThread (Call&& call)
    {
        // Joining keeps the variables that the call captured by reference alive until it ends. The
        // calling thread delivers no messages meanwhile, so a call that waited for the message
        // loop would hang here.
        std::thread host (std::forward<Call> (call));
        host.join();
    }

}

//==============================================================================
TEST_F (ProcessorState, ChunkHasTheFrameworkLayoutAroundOneLineOfXml)
{
    _velunSynthAudioProcessor processor;
    const auto chunk = chunkOf (processor);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());

    // Stops the test before the fixed offsets below are read from a chunk that is too short for
    // them.
    ASSERT_GT (chunk.getSize(), 9u);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // Four bytes of magic, four of length and a closing zero surround the text, and the length
    // counts the text alone. 100 bytes of text therefore make a chunk of 109.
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

    // A child tree and a property that are not parameters, as the editor keeps them, to show that
    // they travel in the same chunk.
    juce::ValueTree size ("lastSizeMainWindow");
    size.setProperty ("width", 1437, nullptr);
    original.valueTreeState.state.appendChild (size, nullptr);
    original.valueTreeState.state.setProperty ("themeColour", "ff123456", nullptr);

    const auto chunk = chunkOf (original);
    const auto expected = normalisedValues (original);

    _velunSynthAudioProcessor restored;
    // The fresh instance must differ first, otherwise the comparison after the restore would prove
    // nothing.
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

    // Overwrites bytes 4 to 7, where the length is stored, in a copy. The text stays intact, so
    // only the length is at odds with the data.
    const auto withLength = [&good] (juce::uint32 length)
    {
        juce::MemoryBlock copy (good);
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (static_cast<char*> (copy.getData()) + 4, &littleEndian, 4);
        return copy;
    };

    // A well-formed chunk with a valid header and readable XML, so the root tag alone gives a
    // reason to reject it.
    const auto foreignRoot = [&source]
    {
        auto xml = source.valueTreeState.copyState().createXml();
        xml->setTagName ("OtherSynth");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }();

    juce::MemoryBlock garbage (good.getSize());
    // A formula instead of random bytes keeps the run repeatable. The first byte is 7, so the
    // magic does not match either.
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 131 + 7);

    juce::MemoryBlock wrongMagic (good);
    wrongMagic[0] = 'X';

    // The cases fail at different depths: too few bytes, a wrong magic, an impossible length, text
    // that ends too early, and finally a sound document with another root. Read as a signed
    // number, 0x80000001 is -2147483647.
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
    // Another salt than the source's, so a chunk accepted by mistake would show up as changed
    // values.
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
    // This restore has to succeed, which also shows that the rejected chunks left the target able
    // to take a good one.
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

    // 49 presets and "Init" make 50 programs. The preset at index 20 has no name, so program 21
    // must report an empty string although it exists.
    for (int i = 0; i < 49; ++i)
        processor.presets.push_back (makeFullPreset (i == 20 ? juce::String() : "P" + juce::String (i + 1), 0.5f));

    EXPECT_EQ (processor.getNumPrograms(), 50);
    EXPECT_EQ (processor.getProgramName (1), "P1");
    EXPECT_EQ (processor.getProgramName (21), "");
    EXPECT_EQ (processor.getProgramName (49), "P49");   // program i is preset i - 1
    EXPECT_EQ (processor.getProgramName (50), "");
    // Both sides of the range give an empty name, just like the unnamed program 21, so an empty
    // name alone does not tell whether a program exists.
    EXPECT_EQ (processor.getProgramName (-1), "");

    // Renaming through the host interface is ignored; the name stays as the bank has it.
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
    // Cleared first, so that finding it set afterwards can only come from the program load.
    processor.routingChanged = false;

    processor.setCurrentProgram (3);

    EXPECT_EQ (processor.getCurrentProgram(), 3);
    expectParametersHold (processor, processor.presets[2]);
    EXPECT_TRUE (processor.routingChanged.load());

    // The announcement reaches listeners as a posted message, so the count is read only after the
    // queue has been emptied.
    dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);

    // "Init" and indices outside the bank change nothing.
    const auto before = normalisedValues (processor);

    // With three presets the loadable programs are 1 to 3, so 4 is the first index beyond the end.
    // The selection must stay at 3 even for 0.
    for (int index : { 0, 4, -1, 1000 })
    {
        processor.routingChanged = false;
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_EQ (normalisedValues (processor), before);
        EXPECT_FALSE (processor.routingChanged.load());
    }

    dispatchPendingMessages();
    EXPECT_EQ (counter.count, 1);
    // The counter was declared after the processor and is destroyed first, so it has to leave the
    // listener list while both exist.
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
    // A load that compared the preset only with the tree would find these two values unchanged and
    // leave 4.0 and mono on in the parameters.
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
    // Copying the state first writes the values set above into the tree. Clearing before that
    // would let those writes enter the undo history later and mix with the program load.
    processor.undoManager.clearUndoHistory();
    const auto before = normalisedValues (processor);

    processor.presets.push_back (makeDistinctPreset (processor, "Target", 4));
    processor.setCurrentProgram (1);
    ASSERT_NE (normalisedValues (processor), before);

    ASSERT_TRUE (processor.undoManager.canUndo());
    // A single undo has to bring back the whole state. If the load were split into several steps,
    // only part of the values would return.
    processor.undoManager.undo();
    EXPECT_EQ (normalisedValues (processor), before);
}

TEST_F (ProgramInterface, AMonophonicProgramGivesOneVoiceAtTheNextPrepare)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "Poly", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Mono", 2));
    ASSERT_FALSE (processor.presets[0].mono);
    ASSERT_TRUE (processor.presets[1].mono);

    processor.prepareToPlay (48000.0, 256);
    // Six voices while mono is off. The count is checked again after each change, because it
    // follows the parameter only when the processor is prepared.
    EXPECT_EQ (processor.synth.getNumVoices(), 6);

    processor.setCurrentProgram (2);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);   // no editor: the voices wait for the next prepare
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 1);

    processor.setCurrentProgram (1);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.synth.getNumVoices(), 6);
}


TEST_F (ProgramInterface, AChangeFromAnyHostThreadHasLoadedWhenItReturns)
{
    struct Case { const char* description; bool fromOtherThread; };
    const Case cases[] { { "the message thread", false }, { "a host's own thread", true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        _velunSynthAudioProcessor processor;
        processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
        processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));
        processor.routingChanged = false;

        // Two loads in a row without any message delivery between them: the second has to replace
        // the first completely.
        const auto select = [&processor] { processor.setCurrentProgram (1); processor.setCurrentProgram (2); };

        if (c.fromOtherThread)
            callFromHostThread (select);
        else
            select();

        // No message has been delivered: the load happened inside the calls.
        EXPECT_EQ (processor.getCurrentProgram(), 2);
        expectParametersHold (processor, processor.presets[1]);
        EXPECT_TRUE (processor.routingChanged.load());
        // -1 means that no request is waiting; calls from outside a block do not leave their work
        // to the timer.
        EXPECT_EQ (processor.programChangeHandOff.getPendingProgram(), -1);

        // A state saved at once holds the program.
        _velunSynthAudioProcessor copy;
        const auto chunk = chunkOf (processor);
        copy.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (normalisedValues (copy), normalisedValues (processor));
    }
}

TEST_F (ProgramInterface, SelectingThenRestoringFromAHostThreadLeavesTheChunksValues)
{
    _velunSynthAudioProcessor source;
    setDistinctValues (source, 6);
    const auto chunk = chunkOf (source);
    const auto expected = normalisedValues (source);

    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "First", 1));

    callFromHostThread ([&]
    {
        // Both calls come from one thread in this order, so the restore is the newer one and must
        // decide the final values.
        processor.setCurrentProgram (1);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    });

    EXPECT_EQ (normalisedValues (processor), expected);
    EXPECT_EQ (processor.getCurrentProgram(), 1);   // the chunk does not name a program

    // Nothing is left to overwrite the chunk later.
    EXPECT_FALSE (processor.programChangeHandOff.loadPendingProgram());
    // Gives anything that the two calls may have posted its chance to run before the values are
    // compared again.
    dispatchPendingMessages();
    EXPECT_EQ (normalisedValues (processor), expected);
    // A byte-for-byte comparison, which also covers the parts of the state that are not
    // parameters.
    EXPECT_EQ (chunkOf (processor), chunk);
}

TEST_F (ProgramInterface, AChangeInsideProcessBlockWaitsWithoutAllocatingOrLockingAndLoadsAfterIt)
{
    RenderingProcessor rendering;
    auto& processor = rendering.processor;
    const auto before = normalisedValues (processor);

    // The state lock is held elsewhere all the while: the block must neither wait for it nor
    // allocate, and nothing may change yet.
    {
        // Held by the test's own thread while the block runs on another one. The lock is
        // re-entrant, so a block rendered on this thread would pass it and show nothing.
        const juce::ScopedLock heldByAnotherThread (processor.stateLock);
        // Of the requests 2, 0 and 1, the first is noted, 0 loads nothing and leaves it standing,
        // and 1 takes its place.
        auto block = std::async (std::launch::async, [&rendering] { rendering.renderBlock ({ 2, 0, 1 }); });

        // The time limit turns a block that waits for the lock into a reported failure.
        ASSERT_EQ (block.wait_for (std::chrono::seconds (10)), std::future_status::ready)
            << "processBlock waited for the state lock";
    }

    EXPECT_EQ (rendering.playHead.allocations, 0u);
    EXPECT_EQ (processor.programChangeHandOff.getPendingProgram(), 1);   // the latest; "Init" replaced nothing
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (normalisedValues (processor), before);

    // What the message thread's timer does next, then the following block plays it.
    EXPECT_TRUE (processor.programChangeHandOff.loadPendingProgram());
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    expectParametersHold (processor, processor.presets[0]);
    EXPECT_TRUE (processor.routingChanged.load());

    // Rendering a block takes up the changed routing and clears the flag that the load had set.
    rendering.renderBlock();
    EXPECT_FALSE (processor.routingChanged.load());   // the new routing is built
    EXPECT_EQ (processor.programChangeHandOff.getPendingProgram(), -1);
    EXPECT_FALSE (processor.programChangeHandOff.loadPendingProgram());
}

TEST_F (ProgramInterface, AWaitingRequestFromProcessBlockLoadsOnlyIfNothingNewerCameFirst)
{
    _velunSynthAudioProcessor chunkSource;
    setDistinctValues (chunkSource, 9);
    const auto chunk = chunkOf (chunkSource);

    auto foreignChunk = [&chunkSource]
    {
        auto xml = chunkSource.valueTreeState.copyState().createXml();
        xml->setTagName ("OtherSynth");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }();

    // Names whose values must remain at the end: those of the request that was waiting (program
    // 1), of program 2, of the restored chunk or of the randomiser.
    enum class Outcome { firstLoads, secondLoads, chunkStays, randomStays };

    struct Case
    {
        const char* description;
        // Receives the case's own processor, since each case starts from a new one with program 1
        // waiting.
        std::function<void (RenderingProcessor&)> laterCall;
        Outcome outcome;
    };

    const Case cases[]
    {
        { "a restore",                      [&] (auto& r) { callFromHostThread ([&] { r.processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); }); }, Outcome::chunkStays },
        { "a load from a host thread",      [] (auto& r) { callFromHostThread ([&] { r.processor.setCurrentProgram (2); }); }, Outcome::secondLoads },
        { "a load on the message thread",   [] (auto& r) { r.processor.setCurrentProgram (2); }, Outcome::secondLoads },
        { "randomising",                    [] (auto& r) { juce::Random rng (77); randomizeParameters (r.processor, rng); }, Outcome::randomStays },
        { "a later request in a block",     [] (auto& r) { r.renderBlock ({ 2 }); }, Outcome::secondLoads },
        // None of these loads or replaces anything, so the waiting request still stands.
        { "Init inside a block",            [] (auto& r) { r.renderBlock ({ 0, -3 }); }, Outcome::firstLoads },
        { "Init from a host thread",        [] (auto& r) { callFromHostThread ([&] { r.processor.setCurrentProgram (0); }); }, Outcome::firstLoads },
        { "a program beyond the bank",      [] (auto& r) { callFromHostThread ([&] { r.processor.setCurrentProgram (3); }); }, Outcome::firstLoads },
        { "a chunk of another synth",       [&] (auto& r) { r.processor.setStateInformation (foreignChunk.getData(), (int) foreignChunk.getSize()); }, Outcome::firstLoads },
        { "saving the state",               [] (auto& r) { chunkOf (r.processor); }, Outcome::firstLoads },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        RenderingProcessor rendering;
        auto& processor = rendering.processor;

        // Asked for inside a block, so it is only noted. The check that follows makes sure there
        // is something for the later call to replace or leave alone.
        rendering.renderBlock ({ 1 });
        ASSERT_EQ (processor.programChangeHandOff.getPendingProgram(), 1);

        c.laterCall (rendering);
        // The random values are not known in advance, so they are recorded before the timer's
        // turn, when a stale request could still overwrite them.
        const auto afterLaterCall = normalisedValues (processor);

        // The timer's turn, twice: a request loads once at most.
        processor.programChangeHandOff.loadPendingProgram();
        processor.programChangeHandOff.loadPendingProgram();
        rendering.renderBlock();

        switch (c.outcome)
        {
            case Outcome::firstLoads:
                EXPECT_EQ (processor.getCurrentProgram(), 1);
                expectParametersHold (processor, processor.presets[0]);
                break;
            case Outcome::secondLoads:
                EXPECT_EQ (processor.getCurrentProgram(), 2);
                expectParametersHold (processor, processor.presets[1]);
                break;
            case Outcome::chunkStays:
                // The chunk does not select a program and the waiting request was dropped, so the
                // selection remains where it started.
                EXPECT_EQ (processor.getCurrentProgram(), 0);
                EXPECT_EQ (normalisedValues (processor), normalisedValues (chunkSource));
                break;
            case Outcome::randomStays:
                EXPECT_EQ (processor.getCurrentProgram(), 0);
                EXPECT_EQ (normalisedValues (processor), afterLaterCall);
                break;
        }

        // Whatever the outcome, the request must be used up or dropped by now, so that it cannot
        // load at some later time.
        EXPECT_EQ (processor.programChangeHandOff.getPendingProgram(), -1);
    }
}

TEST_F (ProgramInterface, TheMessageThreadsTimerLoadsAWaitingRequestAndAProcessorDeletedBeforeItIsLeftAlone)
{
    // Deleted with a request waiting: its timer must be gone with it.
    {
        // Leaves scope with its request still unloaded. The message delivery further down would
        // then run a timer that had outlived it.
        RenderingProcessor doomed;
        doomed.renderBlock ({ 2 });
        ASSERT_EQ (doomed.processor.programChangeHandOff.getPendingProgram(), 2);
    }

    RenderingProcessor rendering;
    rendering.renderBlock ({ 2 });

    // Nothing here calls loadPendingProgram, so the selection can reach 2 only through the timer.
    // The wait gives up after the helper's default of ten seconds.
    EXPECT_TRUE (dispatchMessagesUntil ([&rendering] { return rendering.processor.getCurrentProgram() == 2; }));
    expectParametersHold (rendering.processor, rendering.processor.presets[1]);
}

TEST_F (ProgramInterface, StateWideOperationsFromSeveralThreadsNeverInterleave)
{
    _velunSynthAudioProcessor processor;
    processor.presets.push_back (makeDistinctPreset (processor, "First", 1));
    processor.presets.push_back (makeDistinctPreset (processor, "Second", 2));

    _velunSynthAudioProcessor chunkSource;
    setDistinctValues (chunkSource, 4);
    const auto chunk = chunkOf (chunkSource);

    // The three whole states that the operations below leave behind.
    processor.setCurrentProgram (1);
    // Each operation replaces all parameter values, so these three lists serve as references
    // whatever order the threads run in later.
    const auto first = normalisedValues (processor);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto restored = normalisedValues (processor);
    processor.setCurrentProgram (2);
    const auto second = normalisedValues (processor);

    const auto isWhole = [&] (const std::vector<float>& values)
    {
        // Compared exactly: a list that mixes values from two operations matches none of the
        // three.
        return values == first || values == second || values == restored;
    };

    processor.prepareToPlay (48000.0, 256);

    constexpr int rounds = 150;
    std::atomic<bool> stopRendering { false };
    // The three workers are the loader, the restorer and the observer; the audio thread is stopped
    // separately. Mixed states are counted in atomics and judged once the threads have ended.
    std::atomic<int> workersLeft { 3 }, mixedStates { 0 }, mixedChunks { 0 }, mixedCaptures { 0 };
    // Used by the observer while the threads run and by this thread only after the join, so it
    // needs no lock of its own.
    _velunSynthAudioProcessor checker;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // The note starts in the first block and is not sent again, as the buffer is cleared after
        // each block. It gives the voices something to play while the state changes.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

        while (! stopRendering)
        {
            processor.processBlock (buffer, midi);
            midi.clear();
        }
    });

    std::thread loader ([&]
    {
        // Alternates between programs 1 and 2. The observer appends its captures behind them, so
        // these two keep their places in the bank.
        for (int i = 0; i < rounds; ++i)
            processor.setCurrentProgram (1 + i % 2);

        --workersLeft;
    });

    std::thread restorer ([&]
    {
        for (int i = 0; i < rounds; ++i)
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        --workersLeft;
    });

    // Looks at the state as the editor would, under the lock, and saves it as a host would.
    std::thread observer ([&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            std::vector<float> values;

            {
                // Parameters are read one by one, so without the lock a load or restore could fall
                // between two reads and look like a mixed state.
                const juce::ScopedLock lock (processor.stateLock);
                values = normalisedValues (processor);
            }

            mixedStates += isWhole (values) ? 0 : 1;

            // Called without the lock on purpose: saving has to produce a whole state by itself.
            // Restoring the chunk into the checker makes its content comparable.
            const auto saved = chunkOf (processor);
            checker.setStateInformation (saved.getData(), (int) saved.getSize());
            mixedChunks += isWhole (normalisedValues (checker)) ? 0 : 1;

            addPresetFromCurrentState (processor, "Captured");
        }

        --workersLeft;
    });

    // The message thread keeps delivering: the parameter state's timer writes the tree there.
    while (workersLeft > 0)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::yield();

    // Set only after the workers have finished, so blocks are rendered during all their
    // operations. Without it the audio thread would not end and its join would wait for good.
    stopRendering = true;
    audio.join();
    loader.join();
    restorer.join();
    observer.join();

    EXPECT_EQ (mixedStates.load(), 0);
    EXPECT_EQ (mixedChunks.load(), 0);

    // Every captured preset is one whole state too.
    ASSERT_EQ (processor.presets.size(), 2u + (size_t) rounds);

    // Starts behind the two original presets; the remaining 150 are the observer's captures, one
    // per round.
    for (size_t k = 2; k < processor.presets.size(); ++k)
    {
        // The bank is replaced by this one preset, which makes it program 1 whatever its place was
        // in the original bank.
        checker.presets = { processor.presets[k] };
        checker.setCurrentProgram (1);
        mixedCaptures += isWhole (normalisedValues (checker)) ? 0 : 1;
    }

    EXPECT_EQ (mixedCaptures.load(), 0);
}

TEST_F (ProgramInterface, ChoosingBanksFromAHostThreadNeverShowsHalfABank)
{
    // Writes a bank into the test's temporary folder, with presets named after it: A1 to A3, or B1
    // to B7. The names and the different sizes show which bank a preset list came from.
    const auto writeBank = [this] (const juce::String& name, int size)
    {
        std::vector<Preset> presets;

        for (int i = 0; i < size; ++i)
            presets.push_back (makeFullPreset (name + juce::String (i + 1), 0.5f));

        ASSERT_TRUE (writePresetBankFile (presets, folder().getChildFile (name + ".json")).wasOk());
    };

    writeBank ("A", 3);
    writeBank ("B", 7);

    _velunSynthAudioProcessor processor;
    std::atomic<bool> done { false };
    std::atomic<int> halfBanks { 0 };

    std::thread chooser ([&]
    {
        // Even rounds choose A and odd rounds B, so the loop below keeps meeting a bank that is
        // about to be replaced.
        for (int i = 0; i < 200; ++i)
            selectPresetBank (processor, i % 2 == 0 ? "A" : "B");

        done = true;
    });

    while (! done)
    {
        // File, names and program count are read under one lock. Separate locks would allow a
        // choice in between, and a correct switch would look like half a bank.
        const juce::ScopedLock lock (processor.stateLock);
        const auto bank = processor.currentBankFile.getFileNameWithoutExtension();
        const auto names = presetNames (processor);

        if (bank == "Factory")
            continue;   // the constructor's bank, before the first choice

        const auto expectedSize = bank == "A" ? 3 : 7;
        // For B this asks for seven names, eight programs with "Init", and "B7" as the last name.
        // The size is tested first, so the last name is looked up only when it exists.
        const bool whole = names.size() == expectedSize && processor.getNumPrograms() == expectedSize + 1
                            && names[expectedSize - 1] == bank + juce::String (expectedSize);
        halfBanks += whole ? 0 : 1;
    }

    // The chooser uses this test's processor and flag by reference, so it has to end before they
    // go out of scope.
    chooser.join();
    EXPECT_EQ (halfBanks.load(), 0);
}
