// The fixture's own promises, checked against the real module: MIDI reaches the plug-in at
// the right sample, parameters set by id reach it, and saved state restores into a new instance.

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

namespace
{

struct MidiAt
{
    bool isNoteOn;
    int noteNumber;
    int samplePosition;
};

std::vector<MidiAt> collectNotes (const juce::MidiBuffer& midi)
{
    std::vector<MidiAt> notes;

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isNoteOnOrOff())
            notes.push_back ({ message.isNoteOn(), message.getNoteNumber(), metadata.samplePosition });
    }

    return notes;
}

} // namespace

//==============================================================================
TEST (LoadedPlugin, DeliversMidiAtItsSampleAcrossBlocks)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_TRUE (plugin.prepare (48000.0, 512, 2));

    // The plug-in passes each block's MIDI back, so its output shows where the host put the
    // events: 1000 is block 1 offset 488, 1535 the last sample of block 2.
    auto midi = LoadedPlugin::makeNote (60, 0.8f, 1000, 1535);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.5f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 2000);   // past the rendered span: dropped

    const auto audio = plugin.renderBlocks (3, midi);
    EXPECT_EQ (audio.getNumSamples(), 1536);

    const auto notes = collectNotes (plugin.getLastMidiOutput());
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_TRUE (notes[0].isNoteOn);
    EXPECT_EQ (notes[0].noteNumber, 64);
    EXPECT_EQ (notes[0].samplePosition, 0);
    EXPECT_TRUE (notes[1].isNoteOn);
    EXPECT_EQ (notes[1].noteNumber, 60);
    EXPECT_EQ (notes[1].samplePosition, 1000);
    EXPECT_FALSE (notes[2].isNoteOn);
    EXPECT_EQ (notes[2].samplePosition, 1535);
}

TEST (LoadedPlugin, SequenceTimesInSecondsBecomeSamplePositions)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_TRUE (plugin.prepare (44100.0, 300, 1));

    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::noteOn (1, 70, 0.8f), 0.01);    // sample 441
    sequence.addEvent (juce::MidiMessage::noteOff (1, 70), 0.02);         // sample 882: next call

    plugin.renderSequence (sequence, 800);
    auto notes = collectNotes (plugin.getLastMidiOutput());
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].samplePosition, 441);

    // The second call continues at sample 800, so the note-off lands 82 samples into it.
    plugin.renderSequence (sequence, 800);
    notes = collectNotes (plugin.getLastMidiOutput());
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_FALSE (notes[0].isNoteOn);
    EXPECT_EQ (notes[0].samplePosition, 82);
}

TEST (LoadedPlugin, SettersByIdReachThePluginsOwnConversions)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();

    ASSERT_TRUE (plugin.setValue ("CHORUSRATE", 12.34f));
    EXPECT_EQ (plugin.getText ("CHORUSRATE"), "12.34");

    ASSERT_TRUE (plugin.setText ("DISTMODE", "FoldBack"));
    EXPECT_EQ (plugin.getText ("DISTMODE"), "FoldBack");
    EXPECT_NEAR (plugin.getNormalised ("DISTMODE"), 6.0f / 11.0f, 1.0e-6f);

    ASSERT_TRUE (plugin.setChoiceIndex ("lforatesync", 8));
    EXPECT_EQ (plugin.getText ("lforatesync"), "1/2");

    ASSERT_TRUE (plugin.setValue ("ocatave", -1.0f));
    EXPECT_EQ (plugin.getText ("ocatave"), "-1");

    ASSERT_TRUE (plugin.setNormalised ("EFFECTCONN3-7", 1.0f));
    EXPECT_EQ (plugin.getText ("EFFECTCONN3-7"), "1");

    EXPECT_EQ (plugin.findParameter ("noSuchParameter"), nullptr);
    EXPECT_FLOAT_EQ (plugin.getNormalised ("noSuchParameter"), -1.0f);
}

TEST (LoadedPlugin, SavedStateRestoresIntoAFreshInstance)
{
    juce::MemoryBlock state;

    {
        LoadedPlugin original;
        ASSERT_TRUE (original.isLoaded()) << original.getLoadError();
        ASSERT_TRUE (original.setValue ("cutoff", 0.25f));
        ASSERT_TRUE (original.setText ("DISTMODE", "Hard Clip"));
        ASSERT_TRUE (original.setNormalised ("EFFECTCONN0-4", 1.0f));
        state = original.saveState();
    }

    // The plug-in's chunk is the framework's binary-wrapped XML of the "DorvSynth" tree.
    const auto chunk = LoadedPlugin::getPluginChunk (state);
    ASSERT_GT (chunk.getSize(), 8u);
    EXPECT_EQ (std::memcmp (chunk.getData(), "VC2!", 4), 0);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("DorvSynth")) << xml->getTagName();

    LoadedPlugin restored;
    ASSERT_TRUE (restored.isLoaded()) << restored.getLoadError();
    ASSERT_EQ (restored.getText ("cutoff"), "0.99");

    restored.restoreState (state);

    EXPECT_EQ (restored.getText ("cutoff"), "0.25");
    EXPECT_EQ (restored.getText ("DISTMODE"), "Hard Clip");
    EXPECT_EQ (restored.getText ("EFFECTCONN0-4"), "1");
    EXPECT_EQ (restored.getText ("EFFECTCONN0-11"), "1");
}
